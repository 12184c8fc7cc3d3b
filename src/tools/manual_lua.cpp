// Lua globals of the manual. A name or version given as a number is taken
// as its text.
#include "tools/manual_lua.h"

#include "lua/args.h"
#include "tools/manual.h"

int l_help(lua_State*) {
    print_help();
    return 0;
}

// man([name]) → the welcome, or the entry or category of that name.
int l_man(lua_State* L) {
    push_text(L, !lua_isnoneornil(L, 1) ? print_man_entry(arg_string(L, 1), true) : print_man_welcome(true));
    return 1;
}

// changelog([version]) → the latest version's changes, or those of that version.
int l_changelog(lua_State* L) {
    push_text(L, !lua_isnoneornil(L, 1) ? print_changelog_version(arg_string(L, 1)) : print_changelog());
    return 1;
}

int l_mantxt(lua_State*) {
    write_manual_txt();
    return 0;
}
