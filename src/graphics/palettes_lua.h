// Lua globals of palettes and colours: palette, rgb, hsv.
#pragma once

#include <lua.hpp>

int l_palette(lua_State* L);
int l_rgb(lua_State* L);
int l_hsv(lua_State* L);
