// Lua globals of the host: require, stop, run, step, resume, mem,
// watch_me, load and execute.
#pragma once

#include <lua.hpp>

int l_require(lua_State* L);
int l_stop(lua_State* L);
int l_run(lua_State* L);
int l_step(lua_State* L);
int l_resume(lua_State* L);
int l_mem(lua_State* L);
int l_watch_me(lua_State* L);
int l_load(lua_State* L);
int l_execute(lua_State* L);
