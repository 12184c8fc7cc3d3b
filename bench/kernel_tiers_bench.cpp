// Kernels at each tier (see BenchKernelTier) where no drawing case of the
// engine reaches them on its own: ink under the bits of glyphs wider than
// a word, as a TrueType face of about 32 pixels gives, ink under runs of
// glyphs of one word each (as printing gathers them where it has no cell
// kernel), a byte lookup span by span, and the conversion of a screen's
// indices into colours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_scene.h"
#include "graphics/row_kernels.h"

namespace {

constexpr int glyphs = 2000, glyph_w = 20, glyph_h = 24;

std::vector<uint8_t> noise(size_t n) {
    std::vector<uint8_t> bytes(n);
    uint32_t x = 12345;
    for (uint8_t& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    return bytes;
}

void BM_ink_under_bits_2000_20x24_tier(benchmark::State& state) {
    const BenchKernelTier tier(state);
    std::vector<uint8_t> target(size_t(bench_width) * bench_height);
    // Each glyph's bits row after row, with 8 readable bytes past the last.
    const uint32_t glyph_bits = glyph_w * glyph_h;
    const std::vector<uint8_t> bits = noise(size_t(glyphs) * glyph_bits / 8 + 8);
    for (auto _ : state) {
        for (int k = 0; k < glyphs; ++k) {
            const int x = k * 23 % (bench_width - glyph_w), y = k * 7 % (bench_height - glyph_h);
            ink_under_bits(target.data() + size_t(y) * bench_width + x, bench_width, glyph_w, glyph_h, bits.data(),
                           uint32_t(k) * glyph_bits, glyph_w, uint8_t(7 + k % 3), bench_width - x);
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * glyphs);
}

void BM_convert_indices_480x270_tier(benchmark::State& state) {
    const BenchKernelTier tier(state);
    const std::vector<uint8_t> indices = noise(size_t(bench_width) * bench_height);
    std::vector<uint32_t> out(indices.size());
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u | uint32_t(i * 0x010203);
    for (auto _ : state) {
        convert_indices(indices.data(), indices.size(), colours, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(indices.size()));
}

// 40 lines of 50 glyphs 7 × 7, each 8 pixels right of the one before,
// handed over 64 at a time as printing does.
void BM_ink_under_glyphs_2000_7x7_tier(benchmark::State& state) {
    const BenchKernelTier tier(state);
    std::vector<uint8_t> target(size_t(bench_width) * bench_height);
    const std::vector<uint8_t> bits = noise(size_t(glyphs) * 8);
    std::vector<InkGlyph> runs;
    for (int k = 0; k < glyphs; ++k) {
        const int line = k / 50, x = line * 2 % 60 + k % 50 * 8, y = line * 13 % (bench_height - 7);
        uint64_t bitmap;
        std::memcpy(&bitmap, bits.data() + size_t(k) * 8, 8);
        runs.push_back({target.data() + size_t(y) * bench_width + x, bitmap, 7, 7});
    }
    for (auto _ : state) {
        for (size_t k = 0; k < runs.size(); k += 64)
            ink_under_glyphs(runs.data() + k, std::min<size_t>(64, runs.size() - k), bench_width, uint8_t(7));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * glyphs);
}

// Every row of a 480 × 270 screen through one colour's blend column, a span
// a row (lookup_bytes, as a blended span of pixels takes it).
void BM_lookup_bytes_480x270_tier(benchmark::State& state) {
    const BenchKernelTier tier(state);
    std::vector<uint8_t> target = noise(size_t(bench_width) * bench_height);
    const std::vector<uint8_t> table = noise(256);
    for (auto _ : state) {
        for (int y = 0; y < bench_height; ++y)
            lookup_bytes(target.data() + size_t(y) * bench_width + y % 7, bench_width - 7, table.data());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench_height) * (bench_width - 7));
}

}  // namespace

BENCHMARK(BM_ink_under_glyphs_2000_7x7_tier)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_lookup_bytes_480x270_tier)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_ink_under_bits_2000_20x24_tier)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_convert_indices_480x270_tier)->Arg(0)->Arg(1)->Arg(2);
