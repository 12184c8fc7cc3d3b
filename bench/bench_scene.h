// The surfaces the drawing benchmarks share: a 480 × 270 target and a
// 128 × 128 sheet of 8 × 8 cells (a pattern of 16 colours, some 0s), in a
// memory chunk of their own, and a draw state pointed at them with the
// settings the drawing reads at their reset values.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>

#include "core/memory_chunks.h"
#include "graphics/draw_state.h"
#include "graphics/pixels.h"
#include "graphics/row_kernels.h"
#include "graphics/sprite_grid.h"
#include "graphics/surfaces.h"

#include <string>

constexpr int bench_width = 480;
constexpr int bench_height = 270;

struct BenchSurfaces {
    Surface* target = nullptr;
    Surface* sheet = nullptr;
};

// Once per benchmark file: `name` names the chunk and prefixes the surfaces.
inline BenchSurfaces make_bench_surfaces(const std::string& name) {
    if (!current_state()) new_state();
    // New surfaces take their cell size from the sheet grid.
    current_state()->sheet_grid = make_sprite_grid(1, 1, 0, 0, 8, 8, -1);
    create_chunk(1, name);
    BenchSurfaces made;
    int32_t address = -1;
    made.target = make_surface_record(bench_width, bench_height, name + "_target", address);
    address = -1;
    made.sheet = make_surface_record(128, 128, name + "_sheet", address);
    uint8_t* p = surface_pixels(made.sheet);
    for (int i = 0; i < 128 * 128; ++i) p[i] = uint8_t((i * 37 + i / 128 * 11) % 16);
    return made;
}

inline void draw_into_bench_surfaces(const BenchSurfaces& surfaces) {
    DrawState& st = *current_state();
    st.target = surfaces.target;
    st.spritesheet = surfaces.sheet;
    st.camera_x = st.camera_y = 0;
    reset_clip();
    reset_pal();
    reset_sfillp();
    reset_blend();
    set_fill_pattern(0, false);
}

// The kernels limited for one benchmark of a tier's case: argument 0 the
// widest tier the processor has, 1 the next narrower (AVX2), 2 the one
// below that (portable), so that scripts/bench_ratios.sh can set each tier
// against the next narrower one in one process. The label names the tier
// that ran: on a processor without the wider tier, or under a narrower
// ZELTO_KERNELS cap, both sides of a pair run the same kernels, which the
// script then says instead of judging the ratio.
struct BenchKernelTier {
    explicit BenchKernelTier(benchmark::State& state) {
        limit_row_kernels(KernelTier(std::max(0, int(widest_kernel_tier) - int(state.range(0)))));
        state.SetLabel(kernel_tier_name(row_kernel_tier()));
    }
    ~BenchKernelTier() { limit_row_kernels(widest_kernel_tier); }
};
