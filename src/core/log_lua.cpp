/*
 * Bridges Lua to the logging, hex and clipboard functions: arguments are read from the Lua stack,
 * and the returned number tells Lua how many results were pushed.
 */
#include "core/log_lua.h"

#include <cstdlib>

#include "core/log.h"
#include "lua/args.h"

int l_log(lua_State* L) {
    log_info(lua_value_text(L, 1));
    return 0;
}

int l_wlog(lua_State* L) {
    log_warning(lua_value_text(L, 1));
    return 0;
}

int l_rlog(lua_State* L) {
    log_error(lua_value_text(L, 1));
    return 0;
}

int l_logdupe(lua_State* L) {
    duplicate_log(arg_given(L, 1) ? arg_path(L, 1) : "log_dupe");
    return 0;
}

int l_hex(lua_State* L) {
    const uint32_t bits = uint32_t(arg_trunc32(L, 1));
    const bool whole_bytes = arg_given(L, 2) ? arg_bool(L, 2) : true;
    const bool prefix = arg_given(L, 3) ? arg_bool(L, 3) : true;
    lua_pushstring(L, to_hex(bits, whole_bytes, prefix).c_str());
    return 1;
}

// The message is read only on failure, so a passing assert needs none.
int l_assert(lua_State* L) {
    if (arg_bool(L, 1)) return 0;
    log_error("Assert failed: " + arg_string(L, 2));
    return 0;
}

int l_abort(lua_State* L) {
    // abort_exit does not return, so the next line runs only with an argument.
    if (!arg_given(L, 1)) abort_exit();
    log_abort(arg_string(L, 1));
}

// Ends the process without the shutdown hook that abort_exit runs.
int l_abort_brutal(lua_State*) { std::abort(); }

int l_clipboard(lua_State* L) {
    if (!arg_given(L, 1)) {
        lua_pushstring(L, get_clipboard().c_str());
        return 1;
    }
    set_clipboard(arg_string(L, 1));
    return 0;
}
