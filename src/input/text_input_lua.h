// Lua globals of text input and input catches: txtinp, catchtxt, catchinput.
#pragma once

#include <lua.hpp>

#include <string>

int l_txtinp(lua_State* L);
int l_catchtxt(lua_State* L);
int l_catchinput(lua_State* L);

// The text callback txtinp installs: calls the game's function kept in
// "___txtinp_foo" with the text.
void txtinp_callback(const std::string& text);
