// Lua globals of quitting: quit, quitting.
#pragma once

#include <lua.hpp>

int l_quit(lua_State* L);
int l_quitting(lua_State* L);
