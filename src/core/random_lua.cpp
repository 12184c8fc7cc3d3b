/*
 * Maps Lua arguments onto one shared generator state, so a seed given to srand fixes what later
 * rnd and irnd calls draw.
 */
#include "core/random_lua.h"

#include "core/random.h"
#include "lua/args.h"

int l_o_srand(lua_State* L) {
    if (!arg_given(L, 1)) rng_reseed_from_clock();
    else rng_seed(uint32_t(arg_trunc32(L, 1)));
    return 0;
}

int l_o_rnd(lua_State* L) {
    if (!arg_given(L, 1)) {
        // Draws from 2^31 up come back negative.
        lua_pushinteger(L, int32_t(rng_next()));
        return 1;
    }
    if (!lua_istable(L, 1)) {
        lua_pushnumber(L, rng_scaled(arg_number(L, 1)));
        return 1;
    }
    // An empty table gives nil without consuming a draw; otherwise 0 to n - 1 is shifted to 1 to
    // n.
    const size_t n = lua_objlen(L, 1);
    if (n == 0) {
        lua_pushnil(L);
        return 1;
    }
    // Read through the table's metamethods, like t[i] in Lua.
    lua_pushinteger(L, lua_Integer(rng_below(uint32_t(n))) + 1);
    lua_gettable(L, 1);
    return 1;
}

int l_o_irnd(lua_State* L) {
    // For 6 this gives 0 to 5, and 6 only on the largest draw.
    lua_pushinteger(L, rng_floor_scaled(arg_number(L, 1)));
    return 1;
}
