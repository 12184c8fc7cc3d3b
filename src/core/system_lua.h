// Lua globals of the system queries and the URL opener.
#pragma once

#include <lua.hpp>

int l_sysbat(lua_State* L);
int l_syslang(lua_State* L);
int l_config(lua_State* L);
int l_url(lua_State* L);
