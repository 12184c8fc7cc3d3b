// Lua globals of the path model and the directory commands.
#include "files/paths_lua.h"

#include "files/paths.h"
#include "lua/args.h"

namespace {

// The length goes along with the bytes, so a text holding NUL bytes reaches Lua whole.
void push_string(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

void push_names(lua_State* L, const std::vector<std::string>& names) {
    lua_createtable(L, int(names.size()), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        push_string(L, names[i]);
        // Lua arrays start at 1, so names[0] lands at index 1. The table sits at -2 because the
        // string was just pushed above it; rawseti pops that string.
        lua_rawseti(L, -2, int(i + 1));
    }
}

}  // namespace

int l_cd(lua_State* L) {
    // A failed change_dir returns the folder it stayed in, so the script gets a folder text either
    // way.
    push_string(L, arg_given(L, 1) ? change_dir(arg_path(L, 1)) : current_dir_text());
    return 1;
}

int l_ls(lua_State* L) {
    // The quiet flag counts only beside a path: without one the listing is always printed.
    if (!arg_given(L, 1)) push_names(L, list_current_dir());
    else push_names(L, list_path(arg_path(L, 1), arg_given(L, 2) && arg_bool(L, 2)));
    return 1;
}

int l_mkdir(lua_State* L) {
    create_resolved_dir(arg_path(L, 1), false);
    return 0;
}

int l_folder(lua_State* L) {
    if (arg_given(L, 1)) open_folder(arg_path(L, 1));
    else open_current_folder();
    return 0;
}

int l_desktop_path(lua_State* L) {
    push_string(L, get_desktop_path());
    return 1;
}

int l_pref_path(lua_State* L) {
    push_string(L, get_pref_path());
    return 1;
}

int l_namefind(lua_State* L) {
    // With the default of 3, the first number tried is 000.
    const int digits = arg_count(L) > 2 ? arg_trunc32(L, 3) : 3;
    push_string(L, find_free_name(arg_path(L, 1), arg_path(L, 2), digits));
    return 1;
}

int l_rm(lua_State* L) {
    remove_file(arg_path(L, 1));
    return 0;
}

int l_isfile(lua_State* L) {
    lua_pushboolean(L, is_file(arg_path(L, 1)));
    return 1;
}

int l_isfolder(lua_State* L) {
    lua_pushboolean(L, is_folder(arg_path(L, 1)));
    return 1;
}
