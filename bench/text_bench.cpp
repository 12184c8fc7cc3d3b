// 2,000 glyphs of the built-in font "big" printed onto a 480 × 270 target
// (40 lines of 50 capitals and digits, every advance 8), against the same
// 2,000 cells drawn as 8 × 8 sprites with colour 0 transparent. The goal:
// printing costs at most 1.5 times the sprites.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/memory_chunks.h"
#include "graphics/draw_state.h"
#include "graphics/pixels.h"
#include "graphics/sprite_grid.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"
#include "text/fonts.h"
#include "text/print_effects.h"
#include "text/print_text.h"

namespace {

constexpr int width = 480;
constexpr int height = 270;
constexpr int lines = 40;
constexpr int per_line = 50;

struct TextScene {
    Surface* target;
    Surface* sheet;
    std::vector<std::u16string> texts;
    std::vector<std::pair<int, int>> starts;
};

TextScene& scene() {
    static TextScene s = [] {
        if (!current_state()) new_state();
        current_state()->sheet_grid = make_sprite_grid(1, 1, 0, 0, 8, 8, -1);
        create_chunk(1, "text_bench");
        if (!find_registered_font("big")) init_fonts();
        set_default_psyms();
        TextScene made;
        int32_t address = -1;
        made.target = make_surface_record(width, height, "text_bench_target", address);
        address = -1;
        made.sheet = make_surface_record(128, 128, "text_bench_sheet", address);
        uint8_t* p = surface_pixels(made.sheet);
        for (int i = 0; i < 128 * 128; ++i) p[i] = uint8_t((i * 37 + i / 128 * 11) % 16);  // some 0s
        const std::u16string alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (int line = 0; line < lines; ++line) {
            std::u16string text;
            for (int k = 0; k < per_line; ++k) text += alphabet[(line * 7 + k * 5) % alphabet.size()];
            made.texts.push_back(text);
            made.starts.emplace_back(line * 2 % 80, line * 13 % (height - 11));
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
    set_colors(7, 7);
    select_font("big");
    return s;
}

void BM_Print2000Glyphs(benchmark::State& state) {
    TextScene& s = scene();
    for (auto _ : state) {
        for (int line = 0; line < lines; ++line) print_text(s.texts[size_t(line)], s.starts[size_t(line)].first,
                                                            s.starts[size_t(line)].second);
        benchmark::DoNotOptimize(surface_pixels(s.target)[0]);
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
        benchmark::DoNotOptimize(surface_pixels(s.target)[0]);
    }
    state.SetItemsProcessed(state.iterations() * lines * per_line);
}
BENCHMARK(BM_Sprites2000Cells);

}  // namespace
