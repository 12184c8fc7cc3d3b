// Lua globals of whole-file reading and writing. Contents cross into Lua as
// text: a read result is cut at its first zero byte.
#include "files/file_io_lua.h"

#include "core/log.h"
#include "files/file_io.h"
#include "files/hooks.h"
#include "lua/args.h"
#include "lua/bind.h"

namespace {

int push_text_or_nil(lua_State* L, const std::string& text) {
    if (text.empty()) lua_pushnil(L);
    else lua_pushstring(L, text.c_str());
    return 1;
}

// The native `_writing` that the status function of afile calls.
int l_writing(lua_State* L) {
    const std::string path = arg_path(L, 1);
    log_info("Calling _writing with " + escape_log_text(path));
    lua_pushboolean(L, is_writing(path));
    return 1;
}

// The host's guarded call, which stands above this floor; without it a bare
// protected call whose error is dropped the same way.
int guarded_call(lua_State* L, int nargs, int nresults) {
    if (const auto call = files_hooks().guarded_call) return call(L, nargs, nresults);
    const int status = lua_pcall(L, nargs, nresults, 0);
    if (status != 0) lua_pop(L, 1);
    return status;
}

constexpr const char* status_function_maker =
    "return function(foo,a) return function() return foo(a) end end";

}  // namespace

int l_file(lua_State* L) {
    if (arg_count(L) >= 2) {
        save_text_file(arg_path(L, 1), arg_string(L, 2));
        return 0;
    }
    return push_text_or_nil(L, load_text_file(arg_path(L, 1)));
}

int l_encfile(lua_State* L) {
    if (arg_count(L) >= 2) {
        save_enc_file(arg_path(L, 1), arg_string(L, 2));
        return 0;
    }
    return push_text_or_nil(L, load_enc_file(arg_path(L, 1)));
}

int l_afile(lua_State* L) {
    const bool compressed = arg_count(L) > 2 && arg_bool(L, 3);
    write_file_async(arg_path(L, 1), arg_string(L, 2), compressed);
    // The status function: a Lua closure over `_writing` and the path
    // argument as the game gave it.
    if (!arg_given(L, 1)) lua_pushnil(L);
    else lua_pushvalue(L, 1);
    const int path_index = lua_gettop(L);
    if (luaL_loadstring(L, status_function_maker) != 0 || guarded_call(L, 0, 1) != 0) {
        lua_settop(L, path_index);
        lua_pushnil(L);
        return 1;
    }
    lua_pushcfunction(L, bound<l_writing>);
    lua_pushvalue(L, path_index);
    if (guarded_call(L, 2, 1) != 0) {
        lua_settop(L, path_index);
        lua_pushnil(L);
    }
    return 1;
}
