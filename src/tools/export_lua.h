// Lua global of export: export(target, ...).
#pragma once

#include <lua.hpp>

int l_export(lua_State* L);
