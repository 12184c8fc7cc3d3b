// 2,000 glyphs of the built-in font "big" printed onto a 480 × 270 target
// (40 lines of 50 capitals and digits, every advance 8, some lines cut by
// the right edge), against
//   - the same 2,000 cells drawn as 8 × 8 sprites with colour 0 transparent;
//   - the best simple code for the same glyphs: each glyph row's byte of
//     bits turned into eight bytes of mask by a table and written with one
//     64-bit blend (same picture, checked).
// And a UTF-8 line of 100,000 characters, of which 60 fit on the target,
// against its first 1,000: a print costs what it draws, not its length.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "graphics/draw_state.h"
#include "graphics/pixels.h"
#include "graphics/row_kernels.h"
#include "graphics/sprites.h"
#include "text/fonts.h"
#include "text/print_effects.h"
#include "text/print_text.h"

namespace {

constexpr int lines = 40;
constexpr int per_line = 50;

struct TextScene {
    BenchSurfaces surfaces;
    std::vector<std::u16string> texts;
    std::vector<std::pair<int, int>> starts;
};

TextScene& scene() {
    static TextScene s = [] {
        TextScene made;
        made.surfaces = make_bench_surfaces("text_bench");
        if (!find_registered_font("big")) init_fonts();
        set_default_psyms();
        const std::u16string alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (int line = 0; line < lines; ++line) {
            std::u16string text;
            for (int k = 0; k < per_line; ++k) text += alphabet[(line * 7 + k * 5) % alphabet.size()];
            made.texts.push_back(text);
            made.starts.emplace_back(line * 2 % 80, line * 13 % (bench_height - 11));
        }
        return made;
    }();
    draw_into_bench_surfaces(s.surfaces);
    set_colors(7, 7);
    select_font("big");
    return s;
}

void BM_Print2000Glyphs(benchmark::State& state) {
    TextScene& s = scene();
    for (auto _ : state) {
        for (int line = 0; line < lines; ++line) print_text(s.texts[size_t(line)], s.starts[size_t(line)].first,
                                                            s.starts[size_t(line)].second);
        benchmark::DoNotOptimize(surface_pixels(s.surfaces.target)[0]);
    }
    state.SetItemsProcessed(state.iterations() * lines * per_line);
}
BENCHMARK(BM_Print2000Glyphs);

// The same at each tier (see BenchKernelTier): glyph cells, ink under a
// word and under glyphs.
void BM_Print2000Glyphs_tier(benchmark::State& state) {
    const BenchKernelTier tier(state);
    BM_Print2000Glyphs(state);
}
BENCHMARK(BM_Print2000Glyphs_tier)->Arg(0)->Arg(1)->Arg(2);

// 2,000 lower-case letters in each built-in font of small glyphs ("big",
// "console", "thin": advances of 7, 6 and 4 mostly), at the same places:
// the strips of the cell kernels fill at other paces than with capitals.
void BM_Print2000LowerCaseGlyphs(benchmark::State& state) {
    TextScene& s = scene();
    const char* const fonts[] = {"big", "console", "thin"};
    select_font(fonts[state.range(0)]);
    std::vector<std::u16string> texts;
    for (const std::u16string& text : s.texts) {
        std::u16string lower = text;
        for (char16_t& unit : lower) unit = u'a' + (unit - u'0') % 26;
        texts.push_back(lower);
    }
    for (auto _ : state) {
        for (int line = 0; line < lines; ++line) print_text(texts[size_t(line)], s.starts[size_t(line)].first,
                                                            s.starts[size_t(line)].second);
        benchmark::DoNotOptimize(surface_pixels(s.surfaces.target)[0]);
    }
    state.SetItemsProcessed(state.iterations() * lines * per_line);
    select_font("big");
}
BENCHMARK(BM_Print2000LowerCaseGlyphs)->Arg(0)->Arg(1)->Arg(2);

void BM_Sprites2000Cells(benchmark::State& state) {
    TextScene& s = scene();
    set_sheet_grid(8, 8, 0);
    for (auto _ : state) {
        for (int line = 0; line < lines; ++line) {
            const auto [x, y] = s.starts[size_t(line)];
            for (int k = 0; k < per_line; ++k) draw_sprite(uint32_t((line + k) % 256), x + 8 * k, y);
        }
        benchmark::DoNotOptimize(surface_pixels(s.surfaces.target)[0]);
    }
    state.SetItemsProcessed(state.iterations() * lines * per_line);
}
BENCHMARK(BM_Sprites2000Cells);

// Capitals with a colour tag and an accented letter now and then, as a
// game's text might have.
std::string long_line(size_t characters) {
    const std::string pieces[] = {"A", "B", "$7 ", "C", "\xC3\x89", "D", "E", "F"};
    std::string text;
    for (size_t k = 0; k < characters; ++k) text += pieces[k % 8];
    return text;
}

void print_line(benchmark::State& state, size_t characters) {
    TextScene& s = scene();
    const std::string text = long_line(characters);
    // The two lines draw the same picture: the tail past the edge draws nothing.
    std::vector<std::vector<uint8_t>> pictures;
    for (const std::string& line : {long_line(1000), text}) {
        std::memset(surface_pixels(s.surfaces.target), 0, size_t(bench_width) * bench_height);
        print_utf8(line, 0, 100);
        const uint8_t* pixels = surface_pixels(s.surfaces.target);
        pictures.emplace_back(pixels, pixels + size_t(bench_width) * bench_height);
    }
    if (pictures[0] != pictures[1]) state.SkipWithError("the long line draws another picture");
    for (auto _ : state) {
        benchmark::DoNotOptimize(print_utf8(text, 0, 100));
        benchmark::DoNotOptimize(surface_pixels(s.surfaces.target)[0]);
    }
}

void BM_PrintLineOf100000Characters(benchmark::State& state) { print_line(state, 100000); }
BENCHMARK(BM_PrintLineOf100000Characters);

void BM_PrintLineOf1000Characters(benchmark::State& state) { print_line(state, 1000); }
BENCHMARK(BM_PrintLineOf1000Characters);

// The same texts with the same glyphs, positions and ink, in the best simple
// code for them: a glyph of at most 8 × 8 bits wholly inside the target
// takes its bits in one word from the font, and each of its rows is one
// byte of them turned into eight bytes of mask by a 256-entry table and one
// 64-bit blend, (dst & ~mask) | (ink & mask). Any other glyph goes pixel by
// pixel over its visible part.
void print_reference(const TextScene& s, const Font& font, uint8_t* target, uint8_t ink) {
    const uint8_t* bits = font_bits(&font);
    const uint64_t inks = 0x0101010101010101ull * ink;
    for (int line = 0; line < lines; ++line) {
        int32_t pen = s.starts[size_t(line)].first;
        const int32_t y = s.starts[size_t(line)].second + font.dy;
        for (const char16_t unit : s.texts[size_t(line)]) {
            const Glyph& g = font.byte_glyphs[unit];
            const int32_t gx = pen + g.x_offset, gy = y + g.y_offset;
            pen += g.advance;
            const uint8_t* glyph_bits = bits + g.offset;
            if (g.w <= 8 && g.w * g.h <= 64 && g.offset + 8 <= font.bits_end && gx >= 0 && gy >= 0 &&
                gx + 8 <= bench_width && gy + int32_t(g.h) <= bench_height) {
                uint64_t word;
                std::memcpy(&word, glyph_bits, 8);
                const uint64_t row_bits = (1u << g.w) - 1;
                uint8_t* row = target + size_t(gy) * bench_width + gx;
#pragma GCC unroll 8
                for (uint32_t r = 0; r < g.h; ++r, row += bench_width, word >>= g.w) {
                    const uint64_t mask = bit_byte_masks[word & row_bits];
                    uint64_t d;
                    std::memcpy(&d, row, 8);
                    d = (d & ~mask) | (inks & mask);
                    std::memcpy(row, &d, 8);
                }
                continue;
            }
            const int32_t c0 = std::max(0, -gx), c1 = std::min<int32_t>(g.w, bench_width - gx);
            const int32_t r0 = std::max(0, -gy), r1 = std::min<int32_t>(g.h, bench_height - gy);
            for (int32_t r = r0; r < r1; ++r)
                for (int32_t c = c0; c < c1; ++c) {
                    const uint32_t index = uint32_t(r) * g.w + uint32_t(c);
                    if ((glyph_bits[index >> 3] >> (index & 7)) & 1) target[size_t(gy + r) * bench_width + gx + c] = ink;
                }
        }
    }
}

std::vector<uint8_t>& reference_target() {
    static std::vector<uint8_t> target(size_t(bench_width) * bench_height);
    return target;
}

void print_against_reference(benchmark::State& state, bool reference) {
    TextScene& s = scene();
    const Font& font = *find_registered_font("big");
    std::vector<uint8_t>& target = reference_target();
    uint8_t* ours = surface_pixels(s.surfaces.target);
    std::memset(ours, 77, target.size());
    std::memset(target.data(), 77, target.size());
    for (int line = 0; line < lines; ++line)
        print_text(s.texts[size_t(line)], s.starts[size_t(line)].first, s.starts[size_t(line)].second);
    print_reference(s, font, target.data(), current_state()->palette_map[current_state()->color1]);
    if (std::memcmp(target.data(), ours, target.size()) != 0) {
        state.SkipWithError("printing and the row-mask reference differ");
        return;
    }
    for (auto _ : state) {
        if (reference) {
            print_reference(s, font, target.data(), 7);
            benchmark::DoNotOptimize(target.data());
        } else {
            for (int line = 0; line < lines; ++line)
                print_text(s.texts[size_t(line)], s.starts[size_t(line)].first, s.starts[size_t(line)].second);
            benchmark::DoNotOptimize(ours);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * lines * per_line);
}

void BM_Print2000GlyphsAgainstRowMasks(benchmark::State& state) { print_against_reference(state, false); }
BENCHMARK(BM_Print2000GlyphsAgainstRowMasks);

void BM_RowMaskReference2000Glyphs(benchmark::State& state) { print_against_reference(state, true); }
BENCHMARK(BM_RowMaskReference2000Glyphs);

}  // namespace
