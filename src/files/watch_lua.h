// Lua bindings of the watch list: watch, toggle_watch, unwatch. The sandbox
// prelude wraps watch and unwatch and hides toggle_watch.
#pragma once

#include <lua.hpp>

int l_watch(lua_State* L);
int l_toggle_watch(lua_State* L);
int l_unwatch(lua_State* L);
