/*
 * Lua entry points that request a reset and stop the program, or run one frame if the nesting
 * guard lets them.
 */
#include "app/sequences_lua.h"

#include "app/sequences.h"
#include "lua/host.h"
#include "lua/nesting.h"

int l_reset(lua_State*) {
    request_reset();
    stop_program(false);
    return 0;
}

int l_zelto_step(lua_State*) {
    LuaNesting nesting("zelto_step");
    if (!nesting.entered()) return 0;
    engine_frame();
    return 0;
}
