// Lua globals of banks: newbnk, delbnk, expbnk, bank, bnksize, bset, bget.
#pragma once

#include <lua.hpp>

int l_newbnk(lua_State* L);
int l_delbnk(lua_State* L);
int l_expbnk(lua_State* L);
int l_bank(lua_State* L);
int l_bnksize(lua_State* L);
int l_bset(lua_State* L);
int l_bget(lua_State* L);
