// Presenting a 480 × 270 screen: the conversion of every screen byte
// through the screen palette map and the palette into the window's locked
// ARGB streaming texture, beside the least any conversion must do (each
// byte through one 256-entry colour table into a plain buffer), and the
// whole present for scale.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/memory_chunks.h"
#include "display/present.h"
#include "display/windows.h"
#include "graphics/draw_state.h"
#include "graphics/palettes.h"
#include "graphics/surfaces.h"

namespace {

constexpr int width = 480;
constexpr int height = 270;

void fill_noise(uint8_t* bytes, size_t count) {
    std::mt19937 random(5);
    for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(random());
}

// A renderer-path window with a 480 × 270 screen full of varied indices and
// a screen palette map that is not the identity, under SDL's dummy driver.
Window* bench_window() {
    static Window* window = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        if (!current_state()) new_state();
        create_chunk(1, "present_bench");
        set_palette(default_palette, 34);
        create_window("bench", width, height, 1, "fixed", "fixed", -1, 0);
        Window* made = find_window("bench");
        if (!made) std::abort();
        fill_noise(surface_pixels(made->screen), size_t(width) * height);
        for (int i = 0; i < 256; ++i) made->screen_palette_map[i] = uint8_t(255 - i);
        return made;
    }();
    return window;
}

void BM_present_screen_into_texture(benchmark::State& state) {
    Window* window = bench_window();
    for (auto _ : state) {
        update_screen_texture(window);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height);
}

// The best plain one-lookup loop: eight indices per 64-bit load, each
// looked up and stored on its own. Kept out of the vectoriser, which would
// otherwise assemble each lookup into a vector lane (an emulated gather)
// and end slower than these scalar loads and stores.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-vectorize")))
#endif
__attribute__((noinline)) void convert_reference(const uint8_t* in, size_t n, const uint32_t* table, uint32_t* o) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, in + i, 8);
        o[i + 0] = table[eight & 0xFF];
        o[i + 1] = table[(eight >> 8) & 0xFF];
        o[i + 2] = table[(eight >> 16) & 0xFF];
        o[i + 3] = table[(eight >> 24) & 0xFF];
        o[i + 4] = table[(eight >> 32) & 0xFF];
        o[i + 5] = table[(eight >> 40) & 0xFF];
        o[i + 6] = table[(eight >> 48) & 0xFF];
        o[i + 7] = table[eight >> 56];
    }
    for (; i < n; ++i) o[i] = table[in[i]];
}

void BM_reference_one_table(benchmark::State& state) {
    std::vector<uint8_t> indices(size_t(width) * height);
    fill_noise(indices.data(), indices.size());
    std::vector<uint32_t> out(indices.size());
    uint32_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | uint32_t(i * 0x010203);
    for (auto _ : state) {
        convert_reference(indices.data(), indices.size(), table, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height);
}

void BM_present_whole_window(benchmark::State& state) {
    Window* window = bench_window();
    for (auto _ : state) present_window(window);
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height);
}

}  // namespace

BENCHMARK(BM_present_screen_into_texture);
BENCHMARK(BM_reference_one_table);
BENCHMARK(BM_present_whole_window);
