// Lua global of the packed project.
#include "files/packed_project_lua.h"

#include "lua/args.h"

// Kept for games written against the authoring side, where it names a
// resource's type; the runtime reads both arguments and does nothing else.
int l_restype(lua_State* L) {
    arg_string(L, 1);
    arg_string(L, 2);
    return 0;
}
