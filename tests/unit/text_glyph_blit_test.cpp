// The glyph blitter against its per-pixel form (glyph_blit_reference.h):
// random texts of random fonts (built-in, glyph tables with wide glyphs,
// TrueType, PNG strips) at random positions, clips, cameras, inks and
// print effects, drawn both ways over the same random picture, in every
// row-kernel form.
#include <lodepng.h>

#include <cstdio>
#include <functional>
#include <random>

#include "glyph_blit_reference.h"
#include "graphics/pixels.h"
#include "graphics/row_kernels.h"
#include "text/png_fonts.h"
#include "text/print_effects.h"
#include "text/print_text.h"
#include "text/ttf_fonts.h"
#include "text_files_fixture.h"

namespace {

constexpr int canvas_w = 150, canvas_h = 60;

// A glyph table of six glyphs ("A" to "F") w_min to w_max wide and up to
// 20 high, at random offsets, with random bits; backward: some advances
// below zero.
std::string random_glyph_table(std::mt19937& rng, int w_min, int w_max, bool backward = false) {
    std::string entries, bits;
    uint32_t offset = 0;
    char field[64];
    for (int k = 0; k < 6; ++k) {
        const int w = w_min + int(rng() % unsigned(w_max - w_min + 1)), h = 1 + int(rng() % 20);
        const int x_offset = int(rng() % 7) - 3, y_offset = int(rng() % 7) - 3, advance = backward ? int(rng() % unsigned(w + 6)) - 5 : std::min(w + 1, 127);
        std::snprintf(field, sizeof field, "|%X=%02X%02X%02X%02X%02X%X", 0x41 + k, w, h, 128 + x_offset,
                      128 + y_offset, 128 + advance, offset);
        entries += field;
        const uint32_t bytes = (uint32_t(w) * uint32_t(h) + 7) / 8;
        for (uint32_t i = 0; i < bytes; ++i) {
            std::snprintf(field, sizeof field, "%02X", unsigned(rng() % 256));
            bits += field;
        }
        offset += bytes;
    }
    return "3" + entries + "|" + bits;
}

// A PNG strip of glyphs "A" to "D", 2 to 6 pixels wide and 7 high, each
// followed by an empty column, over an empty connector row.
std::string random_strip(std::mt19937& rng) {
    std::vector<std::string> rows(8);
    for (int k = 0; k < 4; ++k) {
        const int w = 2 + int(rng() % 5);
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < w; ++c) rows[size_t(r)] += rng() % 2 ? '#' : '.';
            rows[size_t(r)] += '.';
        }
        rows[7] += std::string(size_t(w) + 1, '.');
    }
    // The top-left pixel is the background: keep it empty.
    rows[0][0] = '.';
    const int w = int(rows[0].size()), h = 8;
    std::vector<unsigned char> rgba;
    for (const std::string& row : rows)
        for (const char c : row) {
            const unsigned char v = c == '#' ? 0 : 255;
            rgba.insert(rgba.end(), {v, v, v, 255});
        }
    std::vector<unsigned char> png;
    EXPECT_EQ(lodepng::encode(png, rgba, unsigned(w), unsigned(h)), 0u);
    return std::string(png.begin(), png.end());
}

// Restores the widest row kernels however a test ends.
struct RowKernelsLimited {
    explicit RowKernelsLimited(RowKernelLimit limit) { limit_row_kernels(limit); }
    ~RowKernelsLimited() { limit_row_kernels(RowKernelLimit::widest); }
};

struct LimitCase {
    RowKernelLimit limit;
    const char* name;
};
const LimitCase kernel_limits[] = {
    {RowKernelLimit::widest, "widest"}, {RowKernelLimit::avx2, "AVX2"}, {RowKernelLimit::portable, "portable"}};

class GlyphBlitTest : public FontFilesTest {
protected:
    std::vector<uint8_t> picture() const {
        return {surface_pixels(canvas), surface_pixels(canvas) + size_t(canvas_w) * canvas_h};
    }

    // The fonts to draw from: the built-in ones, random glyph tables (narrow,
    // wide, and wider than one 56-bit step of the row kernels), a TrueType
    // face at two sizes and a PNG strip.
    std::vector<std::string> make_fonts(std::mt19937& rng) {
        std::vector<std::string> names = {"thin", "big", "console", "icons", "old_console", "tiny"};
        EXPECT_EQ(make_font("tiny", tiny_font_table), "tiny");
        for (const auto& [w_min, w_max] : {std::pair{1, 8}, {9, 40}, {41, 120}}) {
            const std::string name = "table" + std::to_string(w_max);
            EXPECT_EQ(make_font(name, random_glyph_table(rng, w_min, w_max)), name);
            names.push_back(name);
        }
        EXPECT_EQ(make_font("backward", random_glyph_table(rng, 1, 8, true)), "backward");
        names.push_back("backward");
        for (const int size : {11, 37}) {
            const std::string name = "dejavu" + std::to_string(size);
            std::string made;
            quietly([&] { made = create_font_from_ttf(name, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", size); });
            EXPECT_EQ(made, name);
            names.push_back(name);
        }
        const std::string path = write_disk("strip.png", random_strip(rng));
        std::string made;
        quietly([&] { made = create_font_from_png("strip", path, "ABCD", 1); });
        EXPECT_EQ(made, "strip");
        names.push_back("strip");
        return names;
    }

    // The canvas made the target, and the fonts.
    std::vector<std::string> canvas_and_fonts(std::mt19937& rng) {
        canvas = make("canvas", canvas_w, canvas_h);
        target(canvas);
        return make_fonts(rng);
    }

    Surface* canvas = nullptr;
};

// Every glyph of a random text drawn with its pen where printing puts it,
// from the font that holds it (a fallback's glyphs come from the fallback).
void draw_text(const Font& font, const std::u16string& text, int32_t x, int32_t y, bool reference) {
    for (const char16_t unit : text) {
        int32_t correction = 0;
        const Font* holder = &font;
        const Glyph* glyph = find_glyph(&font, unit, &correction, &holder);
        if (!glyph) continue;
        (reference ? reference_glyph::draw_glyph : draw_glyph)(*glyph, *holder, x, y + correction);
        x += glyph->advance;
    }
}

TEST_F(GlyphBlitTest, EveryGlyphMatchesThePerPixelBlitter) {
    std::mt19937 rng(36);
    const std::vector<std::string> fonts = canvas_and_fonts(rng);
    const std::u16string alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh0123456789!?#%&@";
    struct Ink {
        const char* what;
        bool pattern, blend, background, map;
    };
    const Ink inks[] = {{"plain", false, false, false, false},       {"mapped", false, false, false, true},
                        {"fill pattern", true, false, false, false}, {"blend table", false, true, false, false},
                        {"background", false, false, true, false},   {"everything", true, true, true, true}};
    for (const auto& [limit, limit_name] : kernel_limits) {
        const RowKernelsLimited kernels(limit);
        for (const Ink& ink : inks)
            for (int k = 0; k < 300; ++k) {
                const std::string& name = fonts[rng() % fonts.size()];
                const Font* font = find_registered_font(name);
                ASSERT_NE(font, nullptr) << name;
                std::u16string text;
                for (int n = 1 + int(rng() % 12); n > 0; --n) text += alphabet[rng() % alphabet.size()];
                const int32_t x = int32_t(rng() % (canvas_w + 40)) - 30, y = int32_t(rng() % (canvas_h + 40)) - 30;
                reset_pal();
                reset_blend();
                set_colors(uint8_t(rng()), uint8_t(rng()));
                set_fill_pattern(ink.pattern ? uint16_t(rng()) : 0, ink.pattern && rng() % 2);
                if (ink.map) set_pal_entry(current_state()->color1, uint8_t(rng()), false);
                if (ink.blend)
                    for (int i = 0; i < 3000; ++i) set_blend_entry(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
                if (rng() % 3 == 0) {
                    set_clip(int(rng() % 60), int(rng() % 40), int(rng() % 120), int(rng() % 50), false);
                } else {
                    reset_clip();
                }
                const int32_t drip = ink.background ? int32_t(rng() % 8) - 1 : -1;
                std::vector<uint8_t> before(size_t(canvas_w) * canvas_h);
                for (uint8_t& b : before) b = uint8_t(rng());
                auto draw = [&](bool reference) {
                    std::memcpy(surface_pixels(canvas), before.data(), before.size());
                    reset_print_effect_state();
                    print_effect_state.bg_on = ink.background;
                    print_effect_state.bg_color1 = 3;
                    print_effect_state.bg_color2 = 11;
                    print_effect_state.drip = drip;
                    draw_text(*font, text, x, y, reference);
                    return picture();
                };
                const auto want = draw(true);
                const auto got = draw(false);
                ASSERT_EQ(got, want) << limit_name << " kernels, " << ink.what << " ink, font " << name << ", case "
                                     << k << " at " << x << "," << y;
            }
    }
    reset_print_effect_state();
}

// Prints the text over a random picture, then draws it over the same
// picture one character at a time, as print did before runs (a text wholly
// outside the clip by the font's extent is not drawn): the pictures must
// be the same.
void expect_print_as_characters(Surface* target, std::mt19937& rng, const std::u16string& text, int32_t x,
                                int32_t y) {
    const size_t size = size_t(target->width) * size_t(target->height);
    uint8_t* const pixels = surface_pixels(target);
    std::vector<uint8_t> before(size);
    for (uint8_t& b : before) b = uint8_t(rng());
    std::memcpy(pixels, before.data(), size);
    print_text(text, x, y);
    const std::vector<uint8_t> printed(pixels, pixels + size);
    std::memcpy(pixels, before.data(), size);
    const Font* font = current_font();
    const DrawState& st = *current_state();
    int32_t pen = x - st.camera_x;
    const int32_t line = y - st.camera_y + font->dy;
    const bool culled = line + font->top > st.clip_y1 || line + font->bottom < st.clip_y0 || pen > st.clip_x1 ||
                        int64_t(pen) + int64_t(font->max_width) * int64_t(text.size()) < st.clip_x0;
    for (const char16_t unit : culled ? std::u16string() : text) {
        print_plain_char(unit, pen, line, font);
        if (pen > st.clip_x1) break;
    }
    ASSERT_EQ(printed, std::vector<uint8_t>(pixels, pixels + size));
}

TEST_F(GlyphBlitTest, PrintedRunsMatchCharacterByCharacter) {
    // print draws runs of plain glyphs together: the same texts drawn one
    // character at a time (the pen stopping past the clip's right edge) must
    // give the same pictures, with plain and patterned ink, cameras, clips,
    // fallbacks and the replacement glyph. With print symbols off, their
    // characters are plain glyphs too.
    std::mt19937 rng(37);
    const std::vector<std::string> fonts = canvas_and_fonts(rng);
    const std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh0123456789!?. \t\u00e9\u2b1c";
    const bool symbols_before = print_symbol_detail::enabled;
    for (const auto& [limit, limit_name] : kernel_limits) {
        const RowKernelsLimited kernels(limit);
        for (int k = 0; k < 600; ++k) {
            const std::string& name = fonts[rng() % fonts.size()];
            quietly([&] { select_font(name); });
            const Font* font = current_font();
            ASSERT_NE(font, nullptr) << name;
            const bool symbols = rng() % 2;
            enable_psyms(symbols);
            const std::u16string alphabet = symbols ? letters : letters + u"$|*~#@%";
            std::u16string text;
            for (int n = 1 + int(rng() % 30); n > 0; --n) text += alphabet[rng() % alphabet.size()];
            const int32_t x = int32_t(rng() % (canvas_w + 40)) - 30, y = int32_t(rng() % (canvas_h + 40)) - 30;
            const int32_t camera_x = int32_t(rng() % 9) - 4, camera_y = int32_t(rng() % 9) - 4;
            set_camera(camera_x, camera_y);
            reset_pal();
            set_colors(uint8_t(rng()), uint8_t(rng()));
            set_fill_pattern(rng() % 4 == 0 ? uint16_t(rng()) : 0, rng() % 2);
            if (rng() % 3 == 0) {
                set_clip(int(rng() % 60), int(rng() % 40), int(rng() % 120), int(rng() % 50), false);
            } else {
                reset_clip();
            }
            ASSERT_NO_FATAL_FAILURE(expect_print_as_characters(canvas, rng, text, x, y))
                << limit_name << " kernels, font " << name << ", case " << k << " at " << x << "," << y
                << (symbols ? "" : ", print symbols off");
        }
    }
    enable_psyms(symbols_before);
    reset_camera();
    reset_clip();
}

TEST_F(GlyphBlitTest, SolidGlyphsAtTheClipEdgesMatchCharacterByCharacter) {
    // Full 8 × 8 squares, so that a column past the clip shows: A moves the
    // pen 8 on, C sits 2 right of the pen, B moves the pen 6 back (in a
    // font of its own: one such glyph changes how a font's runs are
    // drawn), D sits 60 right of the pen (further than glyphs drawn
    // together in one word of a row can be apart), E is one column 20 rows
    // high (more rows than glyphs drawn together can span). In "past",
    // where H makes the small glyphs 16 rows high, W (8 × 9) is over 64
    // bits but within their bounds, while X (5 right of them), J (9 wide)
    // and K (ending below them) lie outside. At every pen around both edges
    // of two clips, runs (also ones walking back over the left edge) draw
    // what one character at a time does.
    std::mt19937 rng(5);
    canvas = make("canvas", canvas_w, canvas_h);
    target(canvas);
    const std::string bits = "|" + std::string(32, 'F');
    EXPECT_EQ(make_font("solid", "8|41=08088080880|43=08088280880" + bits), "solid");
    EXPECT_EQ(make_font("back", "8|41=08088080880|42=080880807A8" + bits), "back");
    EXPECT_EQ(make_font("far", "8|41=08088080880|44=0808BC80880" + bits), "far");
    EXPECT_EQ(make_font("tall", "8|41=08088080880|45=01148080880" + bits), "tall");
    EXPECT_EQ(make_font("past", "8|41=08088080880|48=01108080880|57=08098080880|58=08098580880|4A=09088080890|"
                                "4B=08098088880" + bits),
              "past");
    reset_pal();
    set_colors(9, 0);
    set_fill_pattern(0, false);
    const std::pair<const char*, std::u16string> cases[] = {
        {"solid", u"AAAAAAAA"}, {"solid", u"ACACACAC"}, {"back", u"BBBBBBBB"}, {"back", u"AABBBBBB"},
        {"far", u"ADADADAD"}, {"tall", u"AEAEAEAE"}, {"past", u"AWHWAWHW"}, {"past", u"AXAXAXAX"},
        {"past", u"AJAJAJAJ"},  {"past", u"AKAKAKAK"}};
    for (const auto& [limit, limit_name] : kernel_limits) {
        const RowKernelsLimited kernels(limit);
        for (const auto& [font, text] : cases) {
            quietly([font = font] { select_font(font); });
            for (const int32_t clip_w : {canvas_w - 10, 90})
                for (int32_t x = -10; x < canvas_w; ++x) {
                    set_clip(10, 4, clip_w, 50, false);
                    ASSERT_NO_FATAL_FAILURE(expect_print_as_characters(canvas, rng, text, x, 8))
                        << limit_name << " kernels, " << font << " " << std::string(text.begin(), text.end())
                        << " at " << x << ", clip " << clip_w << " wide";
                }
        }
    }
    reset_clip();
}

TEST_F(GlyphBlitTest, EveryGlyphsBitsAreReadWhereTheyLie) {
    // Rows 8 on of a glyph over 64 bits come from a second word read from
    // where they start (V: 5 × 13 from row 2, so they start 6 bits into a
    // byte; W: 8 × 9), and the last glyph of the font's bits (Z: 5 × 10,
    // 7 bytes) is read from 8 bytes before their end: with bits that differ
    // everywhere, any bit taken from the wrong place shows.
    std::mt19937 rng(9);
    canvas = make("canvas", canvas_w, canvas_h);
    target(canvas);
    std::string bits = "|";
    for (int i = 0; i < 36; ++i) {
        static const char digits[] = "0123456789ABCDEF";
        const uint8_t byte = uint8_t(i * 73 + 29);
        bits += digits[byte >> 4];
        bits += digits[byte & 15];
    }
    EXPECT_EQ(make_font("layout", "8|41=08088080880|48=01108080820|56=050D8082869|57=080980808911|"
                                  "5A=050A8080861D" + bits),
              "layout");
    reset_pal();
    set_colors(9, 0);
    set_fill_pattern(0, false);
    quietly([] { select_font("layout"); });
    for (const auto& [limit, limit_name] : kernel_limits) {
        const RowKernelsLimited kernels(limit);
        for (const char16_t* text : {u"VVVV", u"WWWW", u"ZZZZ", u"AVHWZAVHWZ", u"ZWVHAZWVHA"})
            for (int32_t x = -6; x < canvas_w; x += 7) {
                ASSERT_NO_FATAL_FAILURE(expect_print_as_characters(canvas, rng, text, x, 10))
                    << limit_name << " kernels, " << std::string(text, text + std::char_traits<char16_t>::length(text))
                    << " at " << x;
            }
    }
}

TEST_F(GlyphBlitTest, RunsFollowPrintSymbolsAsTheyChange) {
    // A font keeps which of its glyphs runs may take without a look at the
    // print symbols: after each change below, a doubled symbol printed
    // right after the glyph was printed plainly must still print once.
    canvas = make("canvas", canvas_w, canvas_h);
    target(canvas);
    quietly([] { select_font("big"); });
    reset_pal();
    set_colors(9, 0);
    const bool symbols_before = print_symbol_detail::enabled;
    struct Change {
        const char* what;
        char16_t symbol;
        std::function<void()> before, change;
    };
    const Change changes[] = {
        {"turned on", u'$', [] { set_default_psyms(); enable_psyms(false); }, [] { enable_psyms(true); }},
        {"set", u'Q', [] { set_default_psyms(); }, [] { set_psym(u'Q', u"color"); }},
        {"read from a list", u'Q', [] { set_default_psyms(); }, [] { parse_psyms(u"Q>color"); }},
        {"defaults again", u'~', [] { parse_psyms(u"Q>color"); }, [] { set_default_psyms(); }},
    };
    for (const Change& c : changes) {
        const std::u16string one(1, c.symbol), two(2, c.symbol);
        c.before();
        print_text(two + two, 20, 20);  // plain glyphs for now
        c.change();
        clear_target(0);
        print_text(one, 20, 20);
        const std::vector<uint8_t> once = picture();
        clear_target(0);
        print_text(two, 20, 20);
        EXPECT_EQ(picture(), once) << "symbols " << c.what;
    }
    set_default_psyms();
    enable_psyms(symbols_before);
}

TEST_F(GlyphBlitTest, LongRunsMatchCharacterByCharacter) {
    // Runs longer than the blitter gathers at once, on a target wide enough
    // to keep them inside the clip, broken now and then by a glyph that
    // takes the general path (at the clip's edges) or by a space: the same
    // pictures as one character at a time.
    std::mt19937 rng(61);
    constexpr int wide_w = 1400, wide_h = 24;
    Surface* wide = make("wide", wide_w, wide_h);
    target(wide);
    EXPECT_EQ(make_font("tiny", tiny_font_table), "tiny");
    const std::u16string alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const char* const fonts[] = {"thin", "big", "tiny", "console"};
    for (const auto& [limit, limit_name] : kernel_limits) {
        const RowKernelsLimited kernels(limit);
        for (int k = 0; k < 120; ++k) {
            const char* name = fonts[rng() % std::size(fonts)];
            quietly([&] { select_font(name); });
            const Font* font = current_font();
            ASSERT_NE(font, nullptr) << name;
            std::u16string text;
            for (int n = 60 + int(rng() % 300); n > 0; --n)
                text += rng() % 90 == 0 ? u' ' : alphabet[rng() % alphabet.size()];
            const int32_t x = int32_t(rng() % 40) - 20, y = int32_t(rng() % (wide_h + 8)) - 8;
            reset_pal();
            set_colors(uint8_t(1 + rng() % 255), 0);
            set_fill_pattern(0, false);
            if (rng() % 2) {
                set_clip(int(rng() % 50), int(rng() % 8), 200 + int(rng() % (wide_w - 200)), 8 + int(rng() % 16),
                         false);
            } else {
                reset_clip();
            }
            ASSERT_NO_FATAL_FAILURE(expect_print_as_characters(wide, rng, text, x, y))
                << limit_name << " kernels, font " << name << ", case " << k << " at " << x << "," << y;
        }
    }
    reset_clip();
}

}  // namespace
