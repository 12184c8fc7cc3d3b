// Lua globals of the pixel writers: fillp, cls, pset, pget.
#pragma once

#include <lua.hpp>

int l_fillp(lua_State* L);
int l_cls(lua_State* L);
int l_pset(lua_State* L);
int l_pget(lua_State* L);
