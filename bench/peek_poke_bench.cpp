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

// Raw functions doing the work of poke and pget without the binding's
// conventions, the references the bindings are held to: both arguments
// read as numbers and cut to integers, the address checked against the
// chunk and the same byte written, or the pixel checked against the clip
// of the same target, read and returned.
uint8_t* raw_chunk = nullptr;
const uint8_t* raw_target = nullptr;
constexpr int raw_target_w = 64, raw_target_h = 32;

int l_raw_poke(lua_State* L) {
    const int64_t address = int64_t(lua_tonumber(L, 1)), value = int64_t(lua_tonumber(L, 2));
    if (address >= 0 && address < chunk_size) raw_chunk[address] = uint8_t(value);
    return 0;
}

int l_raw_pget(lua_State* L) {
    const int64_t x = int64_t(lua_tonumber(L, 1)), y = int64_t(lua_tonumber(L, 2));
    lua_pushinteger(L, x >= 0 && x < raw_target_w && y >= 0 && y < raw_target_h ? raw_target[y * raw_target_w + x] : 0);
    return 1;
}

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
        lua_register(L, "rawpoke", l_raw_poke);
        lua_register(L, "rawpget", l_raw_pget);
        if (!current_state()) new_state();
        if (!find_chunk("bench")) {
            create_chunk(chunk_size, "bench");
            // pget reads a 64 × 32 target (made in the chunk, before the
            // chunk that the pokes own is selected).
            int32_t address = -1;
            current_state()->target = make_surface_record(raw_target_w, raw_target_h, "pget_bench", address);
            reset_clip();
        }
        select_chunk("bench");
        // Neither the chunk nor the target grows while the loops run.
        raw_chunk = chunk_address(0);
        raw_target = surface_pixels(current_state()->target);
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

void BM_MillionRawPokes(benchmark::State& state) { run_million(state, "for i = 0, 999999 do rawpoke(i, i) end"); }
BENCHMARK(BM_MillionRawPokes)->Unit(benchmark::kMillisecond);

void BM_MillionRawPgets(benchmark::State& state) {
    run_million(state, "for i = 0, 999999 do rawpget(i % 64, i % 32) end");
}
BENCHMARK(BM_MillionRawPgets)->Unit(benchmark::kMillisecond);

}  // namespace
