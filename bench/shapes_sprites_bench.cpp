// Sprites and shapes on a 480 × 270 target: 1,000 8 × 8 sprites (with
// colour 0 transparent, fully opaque so rows are copied whole, and
// flipped), 100 filled circles of radius 40, and 100 rotated 16 × 16
// sprites.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/memory_chunks.h"
#include "graphics/draw_state.h"
#include "graphics/pixels.h"
#include "graphics/rotated_sprites.h"
#include "graphics/shapes.h"
#include "graphics/sprite_grid.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"

namespace {

constexpr int width = 480;
constexpr int height = 270;

struct Scene {
    Surface* target;
    Surface* sheet;
    std::vector<std::pair<int, int>> spots;  // positions, some cut by the edges
};

// A draw state drawing into its own 480 × 270 surface from a 128 × 128
// sheet of 8 × 8 cells, every setting at its reset value.
Scene& scene() {
    static Scene s = [] {
        if (!current_state()) new_state();
        // New surfaces take their cell size from the sheet grid.
        current_state()->sheet_grid = make_sprite_grid(1, 1, 0, 0, 8, 8, -1);
        create_chunk(1, "sprite_bench");
        int32_t address = -1;
        Scene made;
        made.target = make_surface_record(width, height, "sprite_bench_target", address);
        address = -1;
        made.sheet = make_surface_record(128, 128, "sprite_bench_sheet", address);
        uint8_t* p = surface_pixels(made.sheet);
        for (int i = 0; i < 128 * 128; ++i) p[i] = uint8_t((i * 37 + i / 128 * 11) % 16);  // some 0s
        uint32_t seed = 12345;
        for (int i = 0; i < 1000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const int x = int(seed >> 8) % (width + 8) - 4;
            seed = seed * 1664525u + 1013904223u;
            const int y = int(seed >> 8) % (height + 8) - 4;
            made.spots.emplace_back(x, y);
        }
        return made;
    }();
    DrawState& st = *current_state();
    st.target = s.target;
    st.spritesheet = s.sheet;
    st.camera_x = st.camera_y = 0;
    reset_clip();
    reset_pal();
    set_fill_pattern(0, false);
    reset_blend();
    reset_sfillp();
    set_square_grid(8);
    set_colors(3, 9);
    return s;
}

void keep(const Scene& s) {
    benchmark::DoNotOptimize(surface_pixels(s.target));
    benchmark::ClobberMemory();
}

void sprites(benchmark::State& state, bool flip_x, bool flip_y, bool opaque) {
    Scene& s = scene();
    // Nothing transparent: with identity map and blend, rows are copied whole.
    if (opaque) set_palt(0, 0);
    for (auto _ : state) {
        for (size_t i = 0; i < s.spots.size(); ++i) {
            const auto [x, y] = s.spots[i];
            if (flip_x || flip_y) {
                draw_sprite_ext(uint32_t(i % 256), x, y, 1, 1, flip_x, flip_y);
            } else {
                draw_sprite(uint32_t(i % 256), x, y);
            }
        }
        keep(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.spots.size()));
}

void BM_spr_1000_colour0_transparent(benchmark::State& state) { sprites(state, false, false, false); }
void BM_spr_1000_opaque_rows_copied(benchmark::State& state) { sprites(state, false, false, true); }
void BM_spr_1000_flip_x(benchmark::State& state) { sprites(state, true, false, false); }
void BM_spr_1000_flip_xy(benchmark::State& state) { sprites(state, true, true, false); }

void BM_circfill_100_radius_40(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) fill_circle(s.spots[size_t(i)].first, s.spots[size_t(i)].second, 40);
        keep(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}

void BM_aspr_100_rotated_16x16(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            draw_rotated_sprite_centered(uint32_t(i % 120), s.spots[size_t(i)].first, s.spots[size_t(i)].second,
                                         0.01 + i * 0.037, 2, 2, 1, 1);
        keep(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}

}  // namespace

BENCHMARK(BM_spr_1000_colour0_transparent);
BENCHMARK(BM_spr_1000_opaque_rows_copied);
BENCHMARK(BM_spr_1000_flip_x);
BENCHMARK(BM_spr_1000_flip_xy);
BENCHMARK(BM_circfill_100_radius_40);
BENCHMARK(BM_aspr_100_rotated_16x16);
