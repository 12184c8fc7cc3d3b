// How a binding is installed: wrapped so that the host always knows which
// Lua thread called into the engine.
#pragma once

#include "lua/host.h"

template <lua_CFunction binding>
int bound(lua_State* L) {
    LuaThreadScope scope(L);
    return binding(L);
}
