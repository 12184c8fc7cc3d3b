// Lua globals of rotated and scaled sprites: aspr, asspr.
#pragma once

#include <lua.hpp>

int l_aspr(lua_State* L);
int l_asspr(lua_State* L);
