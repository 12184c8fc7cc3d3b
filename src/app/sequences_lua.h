// Lua globals of the sequences: reset and zelto_step.
#pragma once

#include <lua.hpp>

int l_reset(lua_State* L);
// One whole engine frame from inside the calling Lua code.
int l_zelto_step(lua_State* L);
