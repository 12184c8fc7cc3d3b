// Lua globals of prompt labels: btnlbl, btnlbls.
#pragma once

#include <lua.hpp>

int l_btnlbl(lua_State* L);
int l_btnlbls(lua_State* L);
