// Installs the sandbox and every engine global in a fresh Lua state.
#pragma once

#include <lua.hpp>

#include <string>
#include <vector>

void register_lua_api(lua_State* L);

struct RegisteredGlobal {
    const char* name;
    bool built;  // false while the subsystem that provides it is not built
};

// Every engine global in registration order, the ones not built yet
// included, for checks that the documentation keeps up with the table.
std::vector<RegisteredGlobal> list_registered_globals();
// The names of the globals the table installs (those built), in its order;
// the sandbox's snippets later replace or remove some of them.
std::vector<std::string> registered_global_names();
