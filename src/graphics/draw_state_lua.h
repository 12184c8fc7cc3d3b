// Lua globals of the draw state: camera, tcamera, clip, color, pal, palt, blend.
#pragma once

#include <lua.hpp>

int l_camera(lua_State* L);
int l_tcamera(lua_State* L);
int l_clip(lua_State* L);
int l_color(lua_State* L);
int l_pal(lua_State* L);
int l_palt(lua_State* L);
int l_blend(lua_State* L);
