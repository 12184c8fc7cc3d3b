// Lua globals of the manual: help, man, changelog, mantxt.
#pragma once

#include <lua.hpp>

int l_help(lua_State* L);
int l_man(lua_State* L);
int l_changelog(lua_State* L);
int l_mantxt(lua_State* L);
