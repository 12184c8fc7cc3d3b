// A million pokes (and peeks) through the Lua bindings, the way a game's
// tight loop calls them: interpreter only, as the runtime runs LuaJIT.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "core/memory_chunks.h"
#include "core/memory_chunks_lua.h"
#include "graphics/draw_state.h"
#include "lua/bind.h"

namespace {

constexpr uint32_t chunk_size = 1u << 20;

// The floor under every binding: the interpreter's call of an empty one.
int l_nothing(lua_State*) { return 0; }

// One Lua state with the bindings installed as the runtime installs them,
// over a 1 MiB chunk; the loop is compiled once.
struct PokeLoop {
    explicit PokeLoop(const char* code) : L(luaL_newstate()) {
        luaL_openlibs(L);
        luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
        lua_register(L, "poke", bound<l_poke>);
        lua_register(L, "peek", bound<l_peek>);
        lua_register(L, "nothing", bound<l_nothing>);
        if (!current_state()) new_state();
        if (!find_chunk("bench")) create_chunk(chunk_size, "bench");
        select_chunk("bench");
        luaL_loadstring(L, code);
        loop = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~PokeLoop() { lua_close(L); }

    void run() {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_call(L, 0, 0);
    }

    lua_State* L;
    int loop = LUA_NOREF;
};

void BM_MillionPokes(benchmark::State& state) {
    PokeLoop bench("for i = 0, 999999 do poke(i, i) end");
    for (auto _ : state) bench.run();
    benchmark::DoNotOptimize(peek8(999999));
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_MillionPokes)->Unit(benchmark::kMillisecond);

void BM_MillionPeeks(benchmark::State& state) {
    PokeLoop bench("local s = 0 for i = 0, 999999 do s = s + peek(i) end");
    for (auto _ : state) bench.run();
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_MillionPeeks)->Unit(benchmark::kMillisecond);

void BM_MillionEmptyCalls(benchmark::State& state) {
    PokeLoop bench("for i = 0, 999999 do nothing(i, i) end");
    for (auto _ : state) bench.run();
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_MillionEmptyCalls)->Unit(benchmark::kMillisecond);

}  // namespace
