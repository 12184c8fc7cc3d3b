// Installs the sandbox and every engine global in a fresh Lua state.
#pragma once

#include <lua.hpp>

#include <string>
#include <vector>

void register_lua_api(lua_State* L);
// The names of the globals the table installs (those built), in its order;
// the sandbox's snippets later replace or remove some of them.
std::vector<std::string> registered_global_names();
