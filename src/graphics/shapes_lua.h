// Lua globals of the shape primitives: rectfill, rect, circfill, circ,
// rrectfill, rrect, ovalfill, oval, trifill, tri, line.
#pragma once

#include <lua.hpp>

int l_rectfill(lua_State* L);
int l_rect(lua_State* L);
int l_circfill(lua_State* L);
int l_circ(lua_State* L);
int l_rrectfill(lua_State* L);
int l_rrect(lua_State* L);
int l_ovalfill(lua_State* L);
int l_oval(lua_State* L);
int l_trifill(lua_State* L);
int l_tri(lua_State* L);
int l_line(lua_State* L);
