// Lua globals of the clocks.
#pragma once

#include <lua.hpp>

int l_fpslimit(lua_State* L);
int l_t(lua_State* L);
int l_dt(lua_State* L);
int l_fst(lua_State* L);
int l_sleep(lua_State* L);
int l_freeze(lua_State* L);
int l_fps(lua_State* L);
int l_aft(lua_State* L);
int l_rawtime(lua_State* L);
// Both calendar functions push seven integers in this order: second, minute, hour, day, month,
// year, weekday.
int l_ltime(lua_State* L);
int l_gtime(lua_State* L);
int l_perf(lua_State* L);
