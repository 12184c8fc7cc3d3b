// Lua globals of text: newfnt, delfnt, fntalias, font, expfnt, fntspec,
// psyms, print, print_col, bprint, bprint_col, strwidth, strheight.
#pragma once

#include <lua.hpp>

int l_newfnt(lua_State* L);
int l_delfnt(lua_State* L);
int l_fntalias(lua_State* L);
int l_font(lua_State* L);
int l_expfnt(lua_State* L);
int l_fntspec(lua_State* L);
int l_psyms(lua_State* L);
int l_print(lua_State* L);
int l_print_col(lua_State* L);
int l_bprint(lua_State* L);
int l_bprint_col(lua_State* L);
int l_strwidth(lua_State* L);
int l_strheight(lua_State* L);
