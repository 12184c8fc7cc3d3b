// Lua globals of windows: newwin, delwin, window.
#pragma once

#include <lua.hpp>

int l_newwin(lua_State* L);
int l_delwin(lua_State* L);
int l_window(lua_State* L);
