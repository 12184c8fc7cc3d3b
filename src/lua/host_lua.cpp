/*
 * Thin bindings that read their Lua arguments and pass control to the host functions. Require,
 * step and execute hold a LuaNesting while they run, because scripts can nest them without end. A
 * refused level makes them return no values.
 */
#include "lua/host_lua.h"

#include "lua/args.h"
#include "lua/host.h"
#include "lua/nesting.h"

int l_require(lua_State* L) {
    LuaNesting nesting("require");
    if (!nesting.entered()) return 0;
    std::string path = arg_path(L, 1);
    const bool once = arg_bool(L, 2);
    const int height = lua_gettop(L);
    require_script(L, path, once);
    // Whatever require_script left above the arguments becomes the results: a stack grown from 2
    // to 3 returns one value.
    return lua_gettop(L) - height;
}

int l_stop(lua_State*) {
    // False marks a stop that is not a crash.
    stop_program(false);
    return 0;
}

int l_run(lua_State*) {
    run_main_script();
    return 0;
}

int l_step(lua_State*) {
    LuaNesting nesting("step");
    if (!nesting.entered()) return 0;
    lua_update_draw();
    return 0;
}

int l_resume(lua_State*) {
    resume_program();
    return 0;
}

int l_mem(lua_State* L) {
    lua_pushinteger(L, lua_memory_kb());
    return 1;
}

int l_watch_me(lua_State*) {
    watch_current_script();
    return 0;
}

int l_load(lua_State* L) {
    set_main_script(arg_path(L, 1));
    return 0;
}

int l_execute(lua_State* L) {
    LuaNesting nesting("execute");
    if (!nesting.entered()) return 0;
    // The code runs on the host state, which keeps its results: drop them.
    lua_State* host = lua_host_state();
    const int height = lua_gettop(host);
    run_lua_string(arg_string(L, 1));
    // If the executed code replaced the host state, the old pointer and height no longer apply, so
    // only an unchanged state is cut back.
    if (lua_host_state() == host) lua_settop(host, height);
    return 0;
}
