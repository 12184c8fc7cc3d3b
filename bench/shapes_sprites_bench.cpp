// Sprites and shapes on a 480 × 270 target: 1,000 8 × 8 sprites (with
// colour 0 transparent, fully opaque so rows are copied whole, and
// flipped), 100 filled circles of radius 40, and 100 rotated 16 × 16
// sprites.
//
// Against references in the same run:
//   - 2,000 keyed 8 × 8 sprites (and 13 × 11 sheet parts) against SDL's own
//     colour-key blit of the same 8-bit sprites to an 8-bit target with the
//     same palette (SDL copies indices without mapping them);
//   - 2,000 keyed 8 × 8 cells against the best simple loops for the same
//     cells, one of SSE4.1 and one of AVX2 (a row at a time, its rows
//     unrolled), pictures checked equal first;
//   - 200 turned and scaled 16 × 16 sprites against the turned drawing as it
//     was (two divisions and the general pixel call per pixel);
//   - 500 lines of about 20 pixels against the line drawing as it was (the
//     ink resolved and the pixel clipped through plot_pixel per pixel).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "../tests/unit/rotated_sprite_reference.h"

#include "bench_scene.h"
#include "core/memory_chunks.h"
#include "graphics/draw_state.h"
#include "graphics/pixels.h"
#include "graphics/rotated_sprites.h"
#include "graphics/shape_writes.h"
#include "graphics/shapes.h"
#include "graphics/sprite_grid.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"

namespace {

struct Scene : BenchSurfaces {
    std::vector<std::pair<int, int>> spots;  // 2,000 positions, some cut by the edges
};

// A draw state drawing into its own 480 × 270 surface from a 128 × 128
// sheet of 8 × 8 cells, every setting at its reset value.
Scene& scene() {
    static Scene s = [] {
        Scene made;
        static_cast<BenchSurfaces&>(made) = make_bench_surfaces("sprite_bench");
        uint32_t seed = 12345;
        for (int i = 0; i < 2000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const int x = int(seed >> 8) % (bench_width + 8) - 4;
            seed = seed * 1664525u + 1013904223u;
            const int y = int(seed >> 8) % (bench_height + 8) - 4;
            made.spots.emplace_back(x, y);
        }
        return made;
    }();
    draw_into_bench_surfaces(s);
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
        for (size_t i = 0; i < 1000; ++i) {
            const auto [x, y] = s.spots[i];
            if (flip_x || flip_y) {
                draw_sprite_ext(uint32_t(i % 256), x, y, 1, 1, flip_x, flip_y);
            } else {
                draw_sprite(uint32_t(i % 256), x, y);
            }
        }
        keep(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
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

// --- keyed sprites against SDL's colour-key blit ---------------------------------

// Sprite i of a run: sheet rectangle and its target position.
struct SpriteCut {
    int sx, sy, w, h, x, y;
};

// Cell i % 256 of the 8 × 8 grid, or a w × h sheet part at an odd place.
SpriteCut cut(const Scene& s, size_t i, int w, int h) {
    const auto [x, y] = s.spots[i];
    if (w == 8 && h == 8) return {int(i % 256 % 16) * 8, int(i % 256 / 16) * 8, 8, 8, x, y};
    return {int(i * 13 % (128 - w)), int(i * 11 % (128 - h)), w, h, x, y};
}

void draw_ours(const Scene& s, int w, int h) {
    for (size_t i = 0; i < s.spots.size(); ++i) {
        const SpriteCut c = cut(s, i, w, h);
        if (w == 8 && h == 8) {
            draw_sprite(uint32_t(i % 256), c.x, c.y);
        } else {
            draw_sheet_part(c.sx, c.sy, c.w, c.h, c.x, c.y);
        }
    }
}

struct SdlScene {
    SDL_Surface* sheet;
    SDL_Surface* target;
};

// The scene's sheet as an 8-bit SDL surface keyed on index 0, and an 8-bit
// target, both with one palette.
SdlScene& sdl_scene() {
    static SdlScene made = [] {
        const Scene& s = scene();
        SdlScene m;
        m.sheet = SDL_CreateRGBSurfaceWithFormat(0, 128, 128, 8, SDL_PIXELFORMAT_INDEX8);
        m.target = SDL_CreateRGBSurfaceWithFormat(0, bench_width, bench_height, 8, SDL_PIXELFORMAT_INDEX8);
        SDL_Color colours[256];
        for (int i = 0; i < 256; ++i) colours[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 255};
        SDL_SetPaletteColors(m.sheet->format->palette, colours, 0, 256);
        SDL_SetPaletteColors(m.target->format->palette, colours, 0, 256);
        for (int y = 0; y < 128; ++y)
            std::memcpy(static_cast<uint8_t*>(m.sheet->pixels) + y * m.sheet->pitch, surface_pixels(s.sheet) + y * 128,
                        128);
        SDL_SetColorKey(m.sheet, SDL_TRUE, 0);
        return m;
    }();
    return made;
}

void draw_sdl(const Scene& s, const SdlScene& m, int w, int h) {
    for (size_t i = 0; i < s.spots.size(); ++i) {
        const SpriteCut c = cut(s, i, w, h);
        SDL_Rect from{c.sx, c.sy, c.w, c.h}, to{c.x, c.y, c.w, c.h};
        SDL_BlitSurface(m.sheet, &from, m.target, &to);
    }
}

// Both draw the same pixels: checked once before timing.
bool same_pictures(const Scene& s, const SdlScene& m, int w, int h) {
    std::memset(surface_pixels(s.target), 77, size_t(bench_width) * bench_height);
    for (int y = 0; y < bench_height; ++y)
        std::memset(static_cast<uint8_t*>(m.target->pixels) + y * m.target->pitch, 77, bench_width);
    draw_ours(s, w, h);
    draw_sdl(s, m, w, h);
    for (int y = 0; y < bench_height; ++y)
        if (std::memcmp(static_cast<uint8_t*>(m.target->pixels) + y * m.target->pitch,
                        surface_pixels(s.target) + y * bench_width, bench_width) != 0)
            return false;
    return true;
}

void keyed_sprites(benchmark::State& state, int w, int h, bool sdl) {
    Scene& s = scene();
    SdlScene& m = sdl_scene();
    if (!same_pictures(s, m, w, h)) {
        state.SkipWithError("our sprites and SDL's differ");
        return;
    }
    for (auto _ : state) {
        if (sdl) {
            draw_sdl(s, m, w, h);
            benchmark::DoNotOptimize(m.target->pixels);
        } else {
            draw_ours(s, w, h);
        }
        keep(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.spots.size()));
}

// --- keyed sprites against a plain SSE4.1 loop -----------------------------------

// The best simple code for the same 2,000 keyed 8 × 8 cells: its own
// clipping against the whole target, then per row an 8-byte load, a compare
// with the key (0) and a blend with the target's bytes; a cut sprite's rows
// go a byte at a time over their visible part. It draws into a copy of the
// target of its own.
__attribute__((target("sse4.1"))) void draw_sse_cells(const Scene& s, uint8_t* target) {
    const uint8_t* sheet = surface_pixels(s.sheet);
    const __m128i key = _mm_setzero_si128();
    for (size_t i = 0; i < s.spots.size(); ++i) {
        const auto [x, y] = s.spots[i];
        const uint8_t* cell = sheet + (i % 256 / 16) * 8 * 128 + (i % 256 % 16) * 8;
        if (x >= 0 && y >= 0 && x + 8 <= bench_width && y + 8 <= bench_height) {
            uint8_t* to = target + y * bench_width + x;
            for (int r = 0; r < 8; ++r, to += bench_width, cell += 128) {
                const __m128i src = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell));
                const __m128i dst = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(to));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_blendv_epi8(src, dst, _mm_cmpeq_epi8(src, key)));
            }
            continue;
        }
        const int c0 = std::max(0, -x), c1 = std::min(8, bench_width - x);
        const int r0 = std::max(0, -y), r1 = std::min(8, bench_height - y);
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c)
                if (const uint8_t v = cell[r * 128 + c]) target[(y + r) * bench_width + x + c] = v;
    }
}

// The same with AVX2's instructions, every row of a cell written out in
// turn: per row an 8-byte load, a compare with the key and a blend;
// pointer arithmetic only, nothing placed or looked up. (Four rows gathered
// in one 256-bit register measured three times slower: the gathering costs
// more than the compares it saves.)
__attribute__((target("avx2"))) void draw_avx2_cells(const Scene& s, uint8_t* target) {
    const uint8_t* sheet = surface_pixels(s.sheet);
    const __m128i key = _mm_setzero_si128();
    for (size_t i = 0; i < s.spots.size(); ++i) {
        const auto [x, y] = s.spots[i];
        const uint8_t* cell = sheet + (i % 256 / 16) * 8 * 128 + (i % 256 % 16) * 8;
        if (x >= 0 && y >= 0 && x + 8 <= bench_width && y + 8 <= bench_height) {
            uint8_t* to = target + y * bench_width + x;
#pragma GCC unroll 8
            for (int r = 0; r < 8; ++r) {
                const __m128i src = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell + r * 128));
                const __m128i dst = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(to + r * bench_width));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to + r * bench_width),
                                 _mm_blendv_epi8(src, dst, _mm_cmpeq_epi8(src, key)));
            }
            continue;
        }
        const int c0 = std::max(0, -x), c1 = std::min(8, bench_width - x);
        const int r0 = std::max(0, -y), r1 = std::min(8, bench_height - y);
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c)
                if (const uint8_t v = cell[r * 128 + c]) target[(y + r) * bench_width + x + c] = v;
    }
}

std::vector<uint8_t>& loop_target() {
    static std::vector<uint8_t> target(size_t(bench_width) * bench_height);
    return target;
}

// spr's 2,000 keyed cells (ours) or a plain loop's (reference), the two
// pictures checked equal first.
void keyed_cells_against(benchmark::State& state, void (*loop)(const Scene&, uint8_t*), bool reference) {
    Scene& s = scene();
    std::vector<uint8_t>& target = loop_target();
    std::memset(surface_pixels(s.target), 77, target.size());
    std::memset(target.data(), 77, target.size());
    draw_ours(s, 8, 8);
    loop(s, target.data());
    if (std::memcmp(target.data(), surface_pixels(s.target), target.size()) != 0) {
        state.SkipWithError("our sprites and the plain loop's differ");
        return;
    }
    for (auto _ : state) {
        if (reference) {
            loop(s, target.data());
            benchmark::DoNotOptimize(target.data());
        } else {
            draw_ours(s, 8, 8);
        }
        keep(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.spots.size()));
}

void keyed_cells_sse(benchmark::State& state, bool reference) {
    keyed_cells_against(state, draw_sse_cells, reference);
}

void keyed_cells_avx2(benchmark::State& state, bool reference) {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    keyed_cells_against(state, draw_avx2_cells, reference);
}

void BM_spr_2000_keyed_8x8(benchmark::State& state) { keyed_sprites(state, 8, 8, false); }
void BM_spr_2000_keyed_8x8_sse_reference(benchmark::State& state) { keyed_cells_sse(state, true); }
void BM_spr_2000_keyed_8x8_against_sse(benchmark::State& state) { keyed_cells_sse(state, false); }
void BM_spr_2000_keyed_8x8_avx2_reference(benchmark::State& state) { keyed_cells_avx2(state, true); }
void BM_spr_2000_keyed_8x8_against_avx2(benchmark::State& state) { keyed_cells_avx2(state, false); }
void BM_sdl_colour_key_2000_8x8(benchmark::State& state) { keyed_sprites(state, 8, 8, true); }
void BM_sspr_2000_keyed_13x11(benchmark::State& state) { keyed_sprites(state, 13, 11, false); }
void BM_sdl_colour_key_2000_13x11(benchmark::State& state) { keyed_sprites(state, 13, 11, true); }
// The keyed row kernels at each tier (see BenchKernelTier): 8 × 8 cells
// (key_rows8) and 72 × 20 rectangles (key_rows: whole vectors of both
// widths and a tail).
void BM_spr_2000_keyed_8x8_tier(benchmark::State& state) {
    const BenchKernelTier tier(state);
    keyed_sprites(state, 8, 8, false);
}
void BM_sspr_2000_keyed_72x20_tier(benchmark::State& state) {
    const BenchKernelTier tier(state);
    keyed_sprites(state, 72, 20, false);
}

// --- turned and scaled sprites ---------------------------------------------------------

void turned_sprites(benchmark::State& state, bool before) {
    Scene& s = scene();
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            const auto [x, y] = s.spots[size_t(i)];
            const double angle = 0.01 + i * 0.037, sx = 0.6 + (i % 7) * 0.25, sy = 0.7 + (i % 5) * 0.3;
            if (before) {
                reference_rotated::draw_rotated_sprite(uint32_t(i % 120), x, y, angle, 2, 2, sx, sy, 8, 8);
            } else {
                draw_rotated_sprite(uint32_t(i % 120), x, y, angle, 2, 2, sx, sy, 8, 8);
            }
        }
        keep(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 200);
}

void BM_aspr_200_turned_scaled_16x16(benchmark::State& state) { turned_sprites(state, false); }
void BM_aspr_200_turned_scaled_16x16_before(benchmark::State& state) { turned_sprites(state, true); }

// --- lines --------------------------------------------------------------------------------

// The sloped line as it was drawn before: walked along the major axis over
// the clip, each pixel clipped and written through plot_pixel.
void line_before(const ShapeClip& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const int64_t adx = x1 > x0 ? x1 - x0 : x0 - x1, ady = y1 > y0 ? y1 - y0 : y0 - y1;
    const bool x_major = adx >= ady;
    if (x_major ? x0 > x1 : y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int64_t major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
    const int64_t extent = x_major ? adx : ady, other = x_major ? ady : adx;
    const int64_t sign = x_major ? (y1 < y0 ? -1 : 1) : (x1 < x0 ? -1 : 1);
    const int64_t lo = x_major ? c.x0 : c.y0, hi = x_major ? c.x1 : c.y1;
    const int64_t first = std::max<int64_t>(0, lo - major0), last = std::min<int64_t>(extent, hi - major0);
    const __int128 total = __int128(extent >> 1) + __int128(first) * other;
    int64_t minor = minor0 + sign * int64_t(total / extent), err = int64_t(total % extent);
    for (int64_t n = first; n <= last; ++n) {
        if (x_major) {
            clip_point(c, major0 + n, minor);
        } else {
            clip_point(c, minor, major0 + n);
        }
        err += other;
        if (err >= extent) {
            err -= extent;
            minor += sign;
        }
    }
}

void lines(benchmark::State& state, bool before) {
    Scene& s = scene();
    int ends[500][4];
    for (int i = 0; i < 500; ++i) {
        const auto [x, y] = s.spots[size_t(i)];
        const double a = i * 0.7;
        // No axis-parallel line: those are spans, not the walked lines.
        const int ex = int(std::lround(20 * std::cos(a))), ey = int(std::lround(20 * std::sin(a)));
        ends[i][0] = x;
        ends[i][1] = y;
        ends[i][2] = x + (ex ? ex : 1);
        ends[i][3] = y + (ey ? ey : 1);
    }
    const ShapeClip c = shape_clip(*current_state());
    for (auto _ : state) {
        for (const auto& e : ends) {
            if (before) {
                line_before(c, e[0], e[1], e[2], e[3]);
            } else {
                draw_line(e[0], e[1], e[2], e[3]);
            }
        }
        keep(s);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 500);
}

void BM_line_500_about_20px(benchmark::State& state) { lines(state, false); }
void BM_line_500_about_20px_before(benchmark::State& state) { lines(state, true); }

}  // namespace

BENCHMARK(BM_spr_1000_colour0_transparent);
BENCHMARK(BM_spr_1000_opaque_rows_copied);
BENCHMARK(BM_spr_1000_flip_x);
BENCHMARK(BM_spr_1000_flip_xy);
BENCHMARK(BM_circfill_100_radius_40);
BENCHMARK(BM_aspr_100_rotated_16x16);
BENCHMARK(BM_spr_2000_keyed_8x8);
BENCHMARK(BM_sdl_colour_key_2000_8x8);
BENCHMARK(BM_spr_2000_keyed_8x8_against_sse);
BENCHMARK(BM_spr_2000_keyed_8x8_sse_reference);
BENCHMARK(BM_spr_2000_keyed_8x8_against_avx2);
BENCHMARK(BM_spr_2000_keyed_8x8_avx2_reference);
BENCHMARK(BM_sspr_2000_keyed_13x11);
BENCHMARK(BM_sdl_colour_key_2000_13x11);
BENCHMARK(BM_spr_2000_keyed_8x8_tier)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_sspr_2000_keyed_72x20_tier)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_aspr_200_turned_scaled_16x16);
BENCHMARK(BM_aspr_200_turned_scaled_16x16_before);
BENCHMARK(BM_line_500_about_20px);
BENCHMARK(BM_line_500_about_20px_before);
