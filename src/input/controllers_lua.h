// Lua globals of controllers: ctrlr, rumble.
#pragma once

#include <lua.hpp>

int l_ctrlr(lua_State* L);
int l_rumble(lua_State* L);
