// Lua globals of the file dialogs. The prelude wraps askfile (keeping the
// callback) and removes close_askfile once captured.
#pragma once

#include <lua.hpp>

int l_askfile(lua_State* L);
int l_close_askfile(lua_State* L);
