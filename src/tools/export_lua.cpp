/*
 * Hands every argument of the Lua call, in order, to export_project as targets.
 */
#include "tools/export_lua.h"

#include "lua/args.h"
#include "tools/export.h"

int l_export(lua_State* L) {
    std::vector<std::string> targets;
    for (int i = 1; i <= arg_count(L); ++i) targets.push_back(arg_string(L, i));
    export_project(std::move(targets));
    return 0;
}
