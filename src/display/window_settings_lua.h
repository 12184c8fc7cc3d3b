// Lua global of window settings: winspec; and the close handler that calls
// a game's Lua function kept under its reserved global name.
#pragma once

#include <lua.hpp>

#include <string>

int l_winspec(lua_State* L);

// Calls the global "___winclose_<name>_foo" with the window's name through
// a plain protected call; a failure's message goes to the error log as it is.
void window_close_callback(const std::string& name);
