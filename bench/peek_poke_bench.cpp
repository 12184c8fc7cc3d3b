// A million pokes (and peeks) through the Lua bindings, the way a game's
// tight loop calls them: interpreter only, as the runtime runs LuaJIT.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "core/memory_chunks.h"
#include "core/memory_chunks_lua.h"
#include "graphics/draw_state.h"
#include "graphics/pixels_lua.h"
#include "graphics/surfaces.h"
#include "lua/bind.h"

namespace {

constexpr uint32_t chunk_size = 1u << 20;

// The floor under every binding: the interpreter's call of a C function
// that does nothing, registered raw (the reference) and as a binding.
int l_nothing(lua_State*) { return 0; }

// One Lua state with the bindings installed as the runtime installs them,
// over a 1 MiB chunk; the loop is compiled once.
struct PokeLoop {
    explicit PokeLoop(const char* code) : L(luaL_newstate()) {
        luaL_openlibs(L);
        luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
        lua_register(L, "poke", bound<l_poke>);
        lua_register(L, "peek", bound<l_peek>);
        lua_register(L, "pget", bound<l_pget>);
        lua_register(L, "nothing", bound<l_nothing>);
        lua_register(L, "raw", l_nothing);
        if (!current_state()) new_state();
        if (!find_chunk("bench")) {
            create_chunk(chunk_size, "bench");
            // pget reads a 64 × 32 target (made in the chunk, before the
            // chunk that the pokes own is selected).
            int32_t address = -1;
            current_state()->target = make_surface_record(64, 32, "pget_bench", address);
            reset_clip();
        }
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

// A million calls of a Lua loop, timed whole.
void run_million(benchmark::State& state, const char* code) {
    PokeLoop bench(code);
    for (auto _ : state) bench.run();
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void BM_MillionPeeks(benchmark::State& state) {
    run_million(state, "local s = 0 for i = 0, 999999 do s = s + peek(i) end");
}
BENCHMARK(BM_MillionPeeks)->Unit(benchmark::kMillisecond);

void BM_MillionEmptyCalls(benchmark::State& state) { run_million(state, "for i = 0, 999999 do nothing(i, i) end"); }
BENCHMARK(BM_MillionEmptyCalls)->Unit(benchmark::kMillisecond);

void BM_MillionRawCalls(benchmark::State& state) { run_million(state, "for i = 0, 999999 do raw(i, i) end"); }
BENCHMARK(BM_MillionRawCalls)->Unit(benchmark::kMillisecond);

// pget's reference is the raw function called with the same arguments, so
// the two differ only in the binding.
void BM_MillionPgets(benchmark::State& state) { run_million(state, "for i = 0, 999999 do pget(i % 64, i % 32) end"); }
BENCHMARK(BM_MillionPgets)->Unit(benchmark::kMillisecond);

void BM_MillionRawCallsPgetArguments(benchmark::State& state) {
    run_million(state, "for i = 0, 999999 do raw(i % 64, i % 32) end");
}
BENCHMARK(BM_MillionRawCallsPgetArguments)->Unit(benchmark::kMillisecond);

}  // namespace
