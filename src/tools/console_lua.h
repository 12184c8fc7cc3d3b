// The console's Lua global: console_print, which the prelude's print and
// cprint wrappers keep and then remove.
#pragma once

#include <lua.hpp>

int l_console_print(lua_State* L);
