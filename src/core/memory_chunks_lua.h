// Lua globals of memory chunks: newchk ... poke4.
#pragma once

#include <lua.hpp>

// Each binding's int result is the number of values it leaves on the Lua stack.
int l_newchk(lua_State* L);
int l_delchk(lua_State* L);
int l_modchk(lua_State* L);
int l_chunk(lua_State* L);
int l_chkinfo(lua_State* L);
int l_wipe(lua_State* L);
int l_write(lua_State* L);
int l_read(lua_State* L);
int l_transfer(lua_State* L);
int l_memcpy(lua_State* L);
int l_memset(lua_State* L);
// Arguments 3 and 4 are bytes, or argument 3 is a table.
int l_memsbs(lua_State* L);
int l_peek(lua_State* L);
int l_peek2(lua_State* L);
int l_peek4(lua_State* L);
int l_poke(lua_State* L);
int l_poke2(lua_State* L);
int l_poke4(lua_State* L);
