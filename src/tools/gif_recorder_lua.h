// Lua globals of GIF recording: newgif, gifframe, giflen, gifstream, endgif.
#pragma once

#include <lua.hpp>

int l_newgif(lua_State* L);
int l_gifframe(lua_State* L);
int l_giflen(lua_State* L);
int l_gifstream(lua_State* L);
int l_endgif(lua_State* L);
