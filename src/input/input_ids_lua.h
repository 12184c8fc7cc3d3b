// Lua global of input ids: inpnum.
#pragma once

#include <lua.hpp>

int l_inpnum(lua_State* L);
