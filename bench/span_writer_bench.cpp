// The span writer filling a whole 480 × 270 target row by row, as rectfill
// does: plain, with a fill pattern, and with a palette map and a blend
// table, beside memset references over the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>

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

// The whole target as rectfill fills it: one block of rows, the ink and
// the first row resolved once, each row through the span writer.
void fill_rows() { fill_hspans(0, height - 1, 0, width - 1); }

// The same rows, one span call each (the road of shapes that write single
// rows), so every row resolves its ink and row pointer again.
void fill_rows_one_call_each() {
    for (int y = 0; y < height; ++y) draw_hspan(y, 0, width - 1);
}

void BM_span_plain(benchmark::State& state) {
    Surface* target = bench_target();
    for (auto _ : state) {
        fill_rows();
        benchmark::DoNotOptimize(surface_pixels(target));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height);
}

void BM_span_plain_one_call_per_row(benchmark::State& state) {
    Surface* target = bench_target();
    for (auto _ : state) {
        fill_rows_one_call_each();
        benchmark::DoNotOptimize(surface_pixels(target));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height);
}

void BM_span_pattern(benchmark::State& state) {
    Surface* target = bench_target();
    set_fill_pattern(0x5A5A, false);
    for (auto _ : state) {
        fill_rows();
        benchmark::DoNotOptimize(surface_pixels(target));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height);
}

void BM_span_map_blend(benchmark::State& state) {
    Surface* target = bench_target();
    set_pal_entry(3, 7, false);
    // A blend that depends on the destination, so every pixel needs the table.
    for (int d = 0; d < 256; ++d) set_blend_entry(7, uint8_t(d), uint8_t(d ^ 7));
    for (auto _ : state) {
        fill_rows();
        benchmark::DoNotOptimize(surface_pixels(target));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height);
}

// The reference: the same bytes, one memset per row as a fill must do.
void BM_memset_rows(benchmark::State& state) {
    uint8_t* pixels = surface_pixels(bench_target());
    // Not a constant, so the library memset runs as it does for a span.
    size_t row_bytes = width;
    benchmark::DoNotOptimize(row_bytes);
    for (auto _ : state) {
        for (int y = 0; y < height; ++y) std::memset(pixels + size_t(y) * width, 3, row_bytes);
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height);
}

// The same bytes in one memset, the least any fill could cost.
void BM_memset_whole(benchmark::State& state) {
    uint8_t* pixels = surface_pixels(bench_target());
    for (auto _ : state) {
        std::memset(pixels, 3, size_t(width) * height);
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height);
}

}  // namespace

BENCHMARK(BM_memset_whole);
BENCHMARK(BM_memset_rows);
BENCHMARK(BM_span_plain);
BENCHMARK(BM_span_plain_one_call_per_row);
BENCHMARK(BM_span_pattern);
BENCHMARK(BM_span_map_blend);
