// Lua global of surface screenshots: srfshot.
#pragma once

#include <lua.hpp>

int l_srfshot(lua_State* L);
