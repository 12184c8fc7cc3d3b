// Lua global of the mouse: mouse.
#pragma once

#include <lua.hpp>

int l_mouse(lua_State* L);
