// Lua bindings of the quit flag.
#include "input/input_lua.h"

#include "core/quit.h"
#include "input/input.h"

int l_quit(lua_State*) {
    request_quit();
    return 0;
}

int l_quitting(lua_State* L) {
    lua_pushboolean(L, quit_requested());
    return 1;
}
