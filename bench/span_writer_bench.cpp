// The span writer filling a rectangle of a 480 × 270 target row by row, as
// rectfill does: plain, with a fill pattern, and with a palette map and a
// blend table, beside one memset of the same number of bytes (the least any
// fill could cost). Each runs on the whole target and on a 479 × 269
// rectangle at (1, 1), whose rows are neither whole target rows nor a
// multiple of any vector width.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_scene.h"
#include "core/memory_chunks.h"
#include "graphics/draw_state.h"
#include "graphics/pixels.h"
#include "graphics/surfaces.h"

namespace {

constexpr int width = 480;
constexpr int height = 270;

// One draw state drawing into a 480 × 270 surface of a chunk of its own,
// with every drawing setting at its reset value.
Surface* bench_target() {
    static Surface* target = [] {
        if (!current_state()) new_state();
        current_state()->sheet_grid = make_sprite_grid(1, 1, 0, 0, 8, 8, -1);
        create_chunk(1, "span_bench");
        int32_t address = -1;
        Surface* surface = make_surface_record(width, height, "span_bench", address);
        current_state()->target = surface;
        return surface;
    }();
    DrawState& s = *current_state();
    s.target = target;
    s.camera_x = s.camera_y = 0;
    reset_pal();
    set_fill_pattern(0, false);
    reset_blend();
    set_colors(3, 9);
    return target;
}

// The rectangle of a run: argument 0 is its left and top edge (0 or 1); it
// reaches the target's last column and row less that edge.
struct Rect {
    int x0, y0, w, h;
    size_t bytes() const { return size_t(w) * size_t(h); }
};

Rect rect_of(int edge) { return {edge, edge, width - edge, height - edge}; }
Rect rect_of(const benchmark::State& state) { return rect_of(int(state.range(0))); }

// The rectangle as rectfill fills it: one block of rows, the ink and the
// first row resolved once, each row through the span writer. edge: as
// argument 0 gives it, unless given here.
void run_fill(benchmark::State& state, Surface* target, int edge = -1) {
    const Rect r = edge < 0 ? rect_of(state) : rect_of(edge);
    for (auto _ : state) {
        fill_hspans(r.y0, r.y0 + r.h - 1, r.x0, r.x0 + r.w - 1);
        benchmark::DoNotOptimize(surface_pixels(target));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.bytes()));
}

void BM_span_plain(benchmark::State& state) {
    run_fill(state, bench_target());
}

void BM_span_pattern(benchmark::State& state) {
    Surface* target = bench_target();
    set_fill_pattern(0x5A5A, false);
    run_fill(state, target);
}

void BM_span_map_blend(benchmark::State& state) {
    Surface* target = bench_target();
    set_pal_entry(3, 7, false);
    // A blend that depends on the destination, so every pixel needs the table.
    for (int d = 0; d < 256; ++d) set_blend_entry(7, uint8_t(d), uint8_t(d ^ 7));
    run_fill(state, target);
}

// The span kernels at each tier (see BenchKernelTier) over the rectangle at
// (1, 1): the pattern fill (fill_word_rows) and the blend (lookup_rows).
void BM_span_pattern_tier(benchmark::State& state) {
    const BenchKernelTier tier(state);
    Surface* target = bench_target();
    set_fill_pattern(0x5A5A, false);
    run_fill(state, target, 1);
}

void BM_span_map_blend_tier(benchmark::State& state) {
    const BenchKernelTier tier(state);
    Surface* target = bench_target();
    set_pal_entry(3, 7, false);
    for (int d = 0; d < 256; ++d) set_blend_entry(7, uint8_t(d), uint8_t(d ^ 7));
    run_fill(state, target, 1);
}

// The rows one span call each (the road of shapes that write single rows),
// so every row resolves its ink and row pointer again.
void BM_span_plain_one_call_per_row(benchmark::State& state) {
    Surface* target = bench_target();
    const Rect r = rect_of(state);
    for (auto _ : state) {
        for (int y = r.y0; y < r.y0 + r.h; ++y) draw_hspan(y, r.x0, r.x0 + r.w - 1);
        benchmark::DoNotOptimize(surface_pixels(target));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.bytes()));
}

// The reference: the rectangle's bytes in one memset of the library, its
// size not a constant so the compiler cannot unfold it.
void BM_memset_whole(benchmark::State& state) {
    uint8_t* pixels = surface_pixels(bench_target());
    size_t bytes = rect_of(state).bytes();
    benchmark::DoNotOptimize(bytes);
    for (auto _ : state) {
        std::memset(pixels, 3, bytes);
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rect_of(state).bytes()));
}

// For scale: the same rows, one memset each, as a fill without a row
// kernel of its own would do.
void BM_memset_rows(benchmark::State& state) {
    uint8_t* pixels = surface_pixels(bench_target());
    const Rect r = rect_of(state);
    size_t row_bytes = size_t(r.w);
    benchmark::DoNotOptimize(row_bytes);
    for (auto _ : state) {
        for (int y = r.y0; y < r.y0 + r.h; ++y) std::memset(pixels + size_t(y) * width + r.x0, 3, row_bytes);
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.bytes()));
}

}  // namespace

// Argument: 0 for the whole target, 1 for the 479 × 269 rectangle at (1, 1).
BENCHMARK(BM_memset_whole)->Arg(0)->Arg(1);
BENCHMARK(BM_memset_rows)->Arg(0)->Arg(1);
BENCHMARK(BM_span_plain)->Arg(0)->Arg(1);
BENCHMARK(BM_span_plain_one_call_per_row)->Arg(0)->Arg(1);
BENCHMARK(BM_span_pattern)->Arg(0)->Arg(1);
BENCHMARK(BM_span_map_blend)->Arg(0)->Arg(1);
BENCHMARK(BM_span_pattern_tier)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_span_map_blend_tier)->Arg(0)->Arg(1)->Arg(2);
