// Lua global of the packed project.
#pragma once

#include <lua.hpp>

int l_restype(lua_State* L);
