// The text console and the manual. The runtime never opens the console, so
// every call here finds it closed.
#pragma once

#include <string_view>

struct lua_State;

void console_write(std::string_view text, bool raw);
void focus_console();
void update_console();
void close_console();
void free_manual();

int l_console_print(lua_State* L);
