// Lua globals of the path model and the directory commands.
#pragma once

#include <lua.hpp>

int l_cd(lua_State* L);
int l_ls(lua_State* L);
int l_mkdir(lua_State* L);
int l_folder(lua_State* L);
int l_desktop_path(lua_State* L);
int l_pref_path(lua_State* L);
int l_namefind(lua_State* L);
int l_rm(lua_State* L);
int l_isfile(lua_State* L);
int l_isfolder(lua_State* L);
