// Lua globals of the engine's random generator. They are registered as
// `_o_srand`, `_o_rnd` and `_o_irnd` and moved into `_O` by the prelude's
// closing snippet. (The binding names drop the global's leading underscore:
// a double underscore is reserved in C++.)
#pragma once

#include <lua.hpp>

int l_o_srand(lua_State* L);
int l_o_rnd(lua_State* L);
int l_o_irnd(lua_State* L);
