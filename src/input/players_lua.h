// Lua globals of players and buttons: controls, defbtn, btn, btnp, btnr,
// btnv, btnclr, allinputs, usingctrlr.
#pragma once

#include <lua.hpp>

int l_controls(lua_State* L);
int l_defbtn(lua_State* L);
int l_btn(lua_State* L);
int l_btnp(lua_State* L);
int l_btnr(lua_State* L);
int l_btnv(lua_State* L);
int l_btnclr(lua_State* L);
int l_allinputs(lua_State* L);
int l_usingctrlr(lua_State* L);
