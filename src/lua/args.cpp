/*
 * Turns Lua arguments into C++ text and C++ text lists into Lua tables. The readers differ in how
 * they treat zero bytes: arg_string and arg_text_view stop at the first one, while arg_path and
 * arg_whole_text ask Lua for the length and keep them. Those last two hand non-strings to
 * arg_string, which also decides that values without a text read as "".
 */
#include "lua/args.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "files/paths.h"

std::string arg_string(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TSTRING: return lua_tostring(L, index);
    case LUA_TNUMBER: {
        // Convert a copy, so the argument itself stays a number.
        lua_pushvalue(L, index);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    default: return "";
    }
}

// For a non-string the view points into converted, which must therefore outlive it and stay
// unchanged.
std::string_view arg_text_view(lua_State* L, int index, std::string& converted) {
    if (lua_type(L, index) == LUA_TSTRING) return lua_tostring(L, index);
    converted = arg_string(L, index);
    return converted;
}

std::string arg_path(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING) return arg_string(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return bounded_path(std::string_view(text, length));
}

std::string arg_whole_text(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING) return arg_string(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

std::string lua_value_text(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL: return "[nil]";
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
    case LUA_TSTRING: {
        size_t length = 0;
        // lua_tolstring turns a number into a string in place, so it works on a pushed copy.
        lua_pushvalue(L, index);
        const char* text = lua_tolstring(L, -1, &length);
        std::string copy(text, length);
        lua_pop(L, 1);
        return copy;
    }
    default: return std::string("[") + lua_typename(L, lua_type(L, index)) + "]";
    }
}

void push_text_list(lua_State* L, const std::vector<std::string>& texts) {
    lua_createtable(L, int(texts.size()), 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        push_text(L, texts[i]);
        // Stores the text on top into the table below it and pops it; index 0 goes to key 1.
        lua_rawseti(L, -2, int(i + 1));
    }
}
