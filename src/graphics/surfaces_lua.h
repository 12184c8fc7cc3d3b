// Lua globals of surfaces: newsrf, delsrf, expsrf, target, srfname, srfmem, srfsize.
#pragma once

#include <lua.hpp>

int l_newsrf(lua_State* L);
int l_delsrf(lua_State* L);
int l_expsrf(lua_State* L);
int l_target(lua_State* L);
int l_srfname(lua_State* L);
int l_srfmem(lua_State* L);
int l_srfsize(lua_State* L);
