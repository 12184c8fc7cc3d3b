// Lua globals of logging, hex formatting, assert, abort and the clipboard.
#pragma once

#include <lua.hpp>

int l_log(lua_State* L);
int l_wlog(lua_State* L);
int l_rlog(lua_State* L);
int l_logdupe(lua_State* L);
int l_hex(lua_State* L);
int l_assert(lua_State* L);
int l_abort(lua_State* L);
int l_abort_brutal(lua_State* L);
int l_clipboard(lua_State* L);
