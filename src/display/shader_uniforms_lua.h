// Lua globals of the game's shader uniforms: shdrf, shdrf2, shdrf3, shdrf4,
// shdri, shdri2, shdri3, shdri4 and shdrsrf.
#pragma once

#include <lua.hpp>

int l_shdrf(lua_State* L);
int l_shdrf2(lua_State* L);
int l_shdrf3(lua_State* L);
int l_shdrf4(lua_State* L);
int l_shdri(lua_State* L);
int l_shdri2(lua_State* L);
int l_shdri3(lua_State* L);
int l_shdri4(lua_State* L);
int l_shdrsrf(lua_State* L);
