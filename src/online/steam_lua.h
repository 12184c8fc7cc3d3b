// Lua global of the Steam connection, achievements and statistics: steam.
#pragma once

#include <lua.hpp>

int l_steam(lua_State* L);
