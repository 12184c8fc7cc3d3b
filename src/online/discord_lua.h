// Lua global of Discord rich presence: discord.
#pragma once

#include <lua.hpp>

int l_discord(lua_State* L);
