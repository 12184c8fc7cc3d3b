// zelto-font-sheet: draws every built-in font with the engine's own text
// code and saves one picture per font, so a person can look at them.
//
//   zelto-font-sheet FOLDER [SCALE]   writes FOLDER/<font>.png for the five
//                                     fonts, magnified 3 times by default
//
// A sheet shows the font's name, its 106 glyphs in code order, 16 to a row,
// and (except for "icons") a sample text printed in a box.
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/sequences.h"
#include "core/memory_chunks.h"
#include "core/utf16.h"
#include "display/screenshots.h"
#include "graphics/draw_state.h"
#include "graphics/pixels.h"
#include "graphics/shapes.h"
#include "graphics/surfaces.h"
#include "text/builtin_fonts.h"
#include "text/fonts.h"
#include "text/print_box.h"
#include "text/print_text.h"

namespace {

constexpr int32_t columns = 16;
constexpr int32_t cell_width = 12;
constexpr int32_t cell_height = 14;
constexpr int32_t margin = 6;

const char16_t* const sample = u"The quick brown fox jumps over the lazy dog. 0123456789 "
                               u"(PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS!) \"Hi\", she said; a+b=c, x*y, 50% & ~$4.20?";

std::u16string glyph_codes() {
    std::u16string codes;
    for (char16_t c = 0x21; c <= 0x7E; ++c) codes += c;
    codes += u"\u00D7\u00FF\u2588\u25A1\u25B2\u25B3\u25B6\u25BC\u25C0\u25CB\u25CF\u2B1C";
    return codes;
}

void draw_sheet(const std::string& font, const std::string& file, double scale) {
    const std::u16string codes = glyph_codes();
    const int32_t rows = int32_t(codes.size() + columns - 1) / columns;
    const bool with_sample = font != "icons";
    const int32_t width = columns * cell_width + 2 * margin;
    select_font("console");
    const int32_t sample_top = margin + 14 + rows * cell_height + 6;
    select_font(font);
    const int32_t sample_height = with_sample ? text_height(sample, width - 2 * margin) + 6 : 0;
    const int32_t height = sample_top + sample_height;
    int32_t address = -1;
    create_surface(uint32_t(width), uint32_t(height), "sheet", address);
    set_target("sheet");
    clear_target(0);
    select_font("console");
    print_text_col(to_utf16("\"" + font + "\""), margin, margin, 33);
    select_font(font);
    for (size_t i = 0; i < codes.size(); ++i) {
        const int32_t x = margin + int32_t(i % columns) * cell_width;
        const int32_t y = margin + 14 + int32_t(i / columns) * cell_height;
        fill_rect_with_color(x, y, x + cell_width - 3, y + cell_height - 3, 1);
        print_char_col(codes[i], x + 1, y + 1, 33);
    }
    if (with_sample) print_box_col(sample, margin, sample_top, width - 2 * margin, 31);
    save_srfshot_scaled(file, scale, false);
    delete_surface("sheet");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: zelto-font-sheet FOLDER [SCALE]\n";
        return 2;
    }
    const double scale = argc == 3 ? std::atof(argv[2]) : 3.0;
    new_state();
    create_chunk(1, system_chunk_name);
    start_graphics();
    for (const BuiltinFontText& entry : builtin_font_texts)
        draw_sheet(entry.name, std::string(argv[1]) + "/" + entry.name + ".png", scale);
    shutdown_graphics();
    return 0;
}
