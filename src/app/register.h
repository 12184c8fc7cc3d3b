// Installs the sandbox and every engine global in a fresh Lua state.
#pragma once

#include <lua.hpp>

void register_lua_api(lua_State* L);
