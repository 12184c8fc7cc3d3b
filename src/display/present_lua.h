// Lua global of presenting: flip.
#pragma once

#include <lua.hpp>

int l_flip(lua_State* L);
