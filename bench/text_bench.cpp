// 2,000 glyphs of the built-in font "big" printed onto a 480 × 270 target
// (40 lines of 50 capitals and digits, every advance 8), against the same
// 2,000 cells drawn as 8 × 8 sprites with colour 0 transparent. The goal:
// printing costs at most 1.5 times the sprites.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_scene.h"
#include "graphics/draw_state.h"
#include "graphics/pixels.h"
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

}  // namespace
