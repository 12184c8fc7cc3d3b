// Lua globals of whole-file reading and writing.
#pragma once

#include <lua.hpp>

int l_file(lua_State* L);
int l_encfile(lua_State* L);
int l_afile(lua_State* L);
