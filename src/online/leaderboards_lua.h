// Lua global of Steam leaderboards: steamlb.
#pragma once

#include <lua.hpp>

int l_steamlb(lua_State* L);
