// A text test's world: the graphics world of graphics_fixture.h with the
// built-in fonts made afresh ("thin" current), the default print symbols and
// a small hand-made font whose glyphs are easy to find in a picture.
#pragma once

#include <string>
#include <vector>

#include "core/utf16.h"
#include "graphics_fixture.h"
#include "text/fonts.h"
#include "text/glyph_table.h"
#include "text/print_effects.h"

// A picture as rows of text, one character per pixel.
using Rows = std::vector<std::string>;

// "tiny", space width 2, written by hand from the glyph-table format:
//   A (41): 2 × 2, all ink, advance 3, bits 0F at byte 0
//   B (42): 3 × 1, ink . ink, advance 4, bits 05 at byte 1
//   C (43): 1 × 1 at x offset 1, y offset 1, advance 3, bits 01 at byte 2
//   U+2B1C: 2 × 3, an outline (ink, ink / ink, ink / ink, ink), advance 3, bits 3F at byte 3
inline const char* const tiny_font_table = "2|41=02028080830|42=03018080841|43=01018181832|2B1C=02038080833|0F05013F";

class FontWorldTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        quietly([] {
            delete_all_fonts(false);
            select_default_font();
        });
        set_default_psyms();
        reset_print_effect_state();
    }
    void TearDown() override {
        // Fonts the test made go and built-ins it deleted come back: the
        // console and the print tests of the process draw with them.
        quietly([] {
            delete_all_fonts(false);
            select_default_font();
        });
        set_default_psyms();
        GraphicsTest::TearDown();
    }

    template <typename Calls>
    static void quietly(Calls calls) {
        ::testing::internal::CaptureStdout();
        calls();
        ::testing::internal::GetCapturedStdout();
    }

    // Creates a font from a glyph table without its log lines; "" on failure.
    static std::string make_font(const std::string& name, const std::string& table) {
        std::string made;
        quietly([&] { made = create_font_from_glyph_table(name, table, -1); });
        return made;
    }

    // A surface made the target, cleared to colour 0, and "tiny" current.
    Surface* canvas(int width, int height) {
        Surface* s = make("canvas", width, height);
        target(s);
        make_font("tiny", tiny_font_table);
        quietly([] { select_font("tiny"); });
        return s;
    }

    // The target's rows, one character a pixel: '.' for 0, else the colour
    // in base 36.
    static std::vector<std::string> rows(const Surface* s) {
        std::vector<std::string> out;
        const uint8_t* p = surface_pixels(s);
        for (int y = 0; y < s->height; ++y) {
            std::string row;
            for (int x = 0; x < s->width; ++x) {
                const int c = p[size_t(y) * s->width + x];
                row += c == 0 ? '.' : c < 10 ? char('0' + c) : c < 36 ? char('a' + c - 10) : '?';
            }
            out.push_back(row);
        }
        return out;
    }

    static std::u16string u(const std::string& text) { return to_utf16(text); }

    // The size of the current chunk's region of that name; 0 without one.
    static uint32_t region_size(const std::string& name) {
        std::vector<std::string> names;
        std::vector<uint32_t> offsets, sizes;
        list_regions(names, offsets, sizes);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return sizes[i];
        return 0;
    }

    // Every glyph of the font lies inside its region (what fuzzed input must
    // never break).
    static void expect_glyphs_inside_region(const std::string& font_name, const std::string& input) {
        const Font* f = find_registered_font(font_name);
        ASSERT_NE(f, nullptr);
        const uint32_t size = region_size(font_name + "_font");
        for (const auto& [code, g] : f->glyphs)
            ASSERT_LE(uint64_t(g.offset) + glyph_byte_count(g), size) << "glyph " << code << " of input " << input.size()
                                                                     << " bytes";
    }
};
