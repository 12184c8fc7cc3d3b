// Lua globals of audio: newsfx, newmus, delsfx, delmus, sfxvol, musvol,
// sfxlen, muslen, sfx, music, nxtmusic, lockaudio, unlockaudio, chnlfx,
// chnlprog.
#pragma once

#include <lua.hpp>

int l_newsfx(lua_State* L);
int l_newmus(lua_State* L);
int l_delsfx(lua_State* L);
int l_delmus(lua_State* L);
int l_sfxvol(lua_State* L);
int l_musvol(lua_State* L);
int l_sfxlen(lua_State* L);
int l_muslen(lua_State* L);
int l_sfx(lua_State* L);
int l_music(lua_State* L);
int l_nxtmusic(lua_State* L);
int l_lockaudio(lua_State* L);
int l_unlockaudio(lua_State* L);
int l_chnlfx(lua_State* L);
int l_chnlprog(lua_State* L);
