// Lua global of the shader path: shader.
#pragma once

#include <lua.hpp>

int l_shader(lua_State* L);
