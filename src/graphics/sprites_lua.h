// Lua globals of spritesheets and sprite drawing: spritesheet, sprgrid,
// sfillp, spr, sspr, sset, sget.
#pragma once

#include <lua.hpp>

int l_spritesheet(lua_State* L);
int l_sprgrid(lua_State* L);
int l_sfillp(lua_State* L);
int l_spr(lua_State* L);
int l_sspr(lua_State* L);
int l_sset(lua_State* L);
int l_sget(lua_State* L);
