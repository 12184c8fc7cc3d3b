// Lua global of the Steam Workshop: steamws; and the two bridges through
// which workshop callbacks reach the game's functions, kept under the
// reserved global names "__steamws_new" and "__steamws_install".
#pragma once

#include <lua.hpp>

#include <cstdint>

int l_steamws(lua_State* L);

// Calls "__steamws_new" with the item id as decimal text ("0" after a refusal
// or failure), through a plain protected call.
void workshop_new_callback(uint64_t item_id);
// Calls "__steamws_install" without arguments, the same way.
void workshop_install_callback();
