// The five built-in fonts against every figure their table fixes: space
// width, advances, widest glyph, glyph heights, line height, the length of
// the glyph-table text and its bit bytes, and the character set; and the
// replacement glyph as an outlined box.
#include <cstring>
#include <set>

#include "text/builtin_fonts.h"
#include "text_fixture.h"

namespace {

// One built-in font's expected figures, both the parameter of the per-font tests and a step in the
// walk over the system chunk.
struct Figures {
    const char* name;
    int space;
    int widest;
    size_t text_length;
    // Decoded size of the bitmap, which the text spells with two hex digits a byte: 645 bytes are
    // 1290 digits.
    size_t bit_bytes;
};

// The order matters: the system chunk test adds up bit_bytes row by row to predict where each
// font's region starts.
const Figures figures[] = {
    {"big", 8, 7, 3073, 645},
    {"console", 6, 5, 2743, 487},
    {"icons", 8, 7, 3049, 633},
    {"old_console", 6, 5, 2771, 501},
    {"thin", 4, 3, 2360, 314},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Figures;
// failures then show the font's name instead of raw bytes.
void PrintTo(const Figures& figures, std::ostream* out) { *out << figures.name; }

const char* text_of(const char* name) {
    for (const BuiltinFontText& entry : builtin_font_texts)
        if (std::strcmp(entry.name, name) == 0) return entry.text;
    // Never null, because the caller builds a std::string from the result.
    return "";
}

// 94 printable ASCII codes and 12 others, 106 in all. The space is left out: its width is checked
// through space_width instead.
std::set<uint16_t> character_set() {
    std::set<uint16_t> codes;
    for (uint16_t c = 0x21; c <= 0x7E; ++c) codes.insert(c);
    for (uint16_t c : {0xD7, 0xFF, 0x2588, 0x25A1, 0x25B2, 0x25B3, 0x25B6, 0x25BC, 0x25C0, 0x25CB, 0x25CF, 0x2B1C})
        codes.insert(c);
    return codes;
}

bool is(const char* font, const char* name) { return std::strcmp(font, name) == 0; }

// The advance each glyph must have: the font's, except big's lower case.
int expected_advance(const char* font, uint16_t code) {
    if (is(font, "big") && ((code >= 'a' && code <= 'z') || code == 0xFF))
        return code == 'r' || code == 't' ? 6 : code == 'm' || code == 'w' ? 8 : 7;
    return is(font, "thin") ? 4 : is(font, "console") || is(font, "old_console") ? 6 : 8;
}

// Descenders, brackets and the replacement box take 9 rows; thin's small
// signs 6; everything else 7 or 9.
void check_height(const char* font, uint16_t code, int h) {
    const bool letter_or_sign = !is(font, "icons") || code > 0x7E;
    // The cast keeps only the low byte, so 0x2567 would pass for 'g' (0x67); the code < 0x7F test
    // below rules such codes out.
    const bool descends = std::string_view("gjpqy()[]{}|").find(char(code)) != std::string_view::npos;
    if ((letter_or_sign && descends && code < 0x7F) || code == 0xFF || code == 0x2B1C) {
        EXPECT_EQ(h, 9);
    } else if (is(font, "thin") &&
               (code == '+' || code == '=' || code == '~' || code == 0xD7 || (code >= 0x25A1 && code <= 0x25CF))) {
        EXPECT_EQ(h, 6);
    } else if (is(font, "icons") && code <= 0x7E) {
        EXPECT_EQ(h, 7) << "pictograms";
    } else {
        EXPECT_TRUE(h == 7 || h == 9) << h;
    }
}

class BuiltinFontsTest : public FontWorldTest, public ::testing::WithParamInterface<Figures> {};

TEST_P(BuiltinFontsTest, MeetsItsFigures) {
    const Figures& want = GetParam();
    const std::string text = text_of(want.name);
    EXPECT_EQ(text.size(), want.text_length);
    // The bitmap digits are the last field of the text, after the final '|'.
    EXPECT_EQ(text.size() - text.rfind('|') - 1, 2 * want.bit_bytes);

    const Font* f = find_registered_font(want.name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->space_width, want.space);
    EXPECT_EQ(f->top, 0);
    EXPECT_EQ(f->bottom, 9);
    EXPECT_EQ(f->h, 11);
    EXPECT_EQ(f->max_width, want.widest + 1);

    std::set<uint16_t> codes;
    int widest = 0;
    size_t bytes = 0;
    for (const auto& [code, g] : f->glyphs) {
        SCOPED_TRACE(code);
        codes.insert(code);
        widest = std::max<int>(widest, g.w);
        // Summed over the glyphs, this must equal the whole bitmap, so shared or left-over bytes
        // show up as a wrong total.
        bytes += glyph_byte_count(g);
        EXPECT_EQ(g.y_offset, 0);
        EXPECT_GE(g.x_offset, 0);
        EXPECT_LE(g.x_offset, 3);
        EXPECT_LE(g.x_offset + g.w, g.advance) << "ink stays in the cell";
        EXPECT_EQ(g.advance, expected_advance(want.name, code));
        check_height(want.name, code, g.h);
    }
    EXPECT_EQ(codes, character_set());
    EXPECT_EQ(widest, want.widest);
    EXPECT_EQ(bytes, want.bit_bytes) << "every bit byte belongs to one glyph";
}

TEST_P(BuiltinFontsTest, TheReplacementGlyphIsAnOutlinedBoxAsTallAsTheFont) {
    const Font* f = find_registered_font(GetParam().name);
    ASSERT_NE(f, nullptr);
    const Glyph& g = f->glyphs.at(replacement_char);
    EXPECT_EQ(g.h, 9);
    const uint8_t* bits = font_bits(f) + g.offset;
    for (int r = 0; r < g.h; ++r)
        for (int c = 0; c < g.w; ++c) {
            // Pixels are packed row after row with no padding between rows, lowest bit first. In a
            // glyph 5 wide, (2,1) is bit 7 of the first byte and (3,1) is bit 0 of the next.
            const uint32_t i = uint32_t(r * g.w + c);
            const bool ink = (bits[i >> 3] >> (i & 7)) & 1;
            const bool edge = r == 0 || r == g.h - 1 || c == 0 || c == g.w - 1;
            EXPECT_EQ(ink, edge) << "(" << c << "," << r << ")";
        }
}

// The font name becomes the test name's suffix, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fonts, BuiltinFontsTest, ::testing::ValuesIn(figures),
                         [](const ::testing::TestParamInfo<Figures>& info) { return std::string(info.param.name); });

TEST_F(FontWorldTest, TheBuiltInsFillTheSystemChunkInOrder) {
    // Games see these regions: their places follow from the figures.
    uint32_t at = 1;
    for (const Figures& f : figures) {
        const Font* font = find_registered_font(f.name);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->region_offset, at) << f.name;
        // Regions adjoin without gaps: big starts at 1, console at 1 + 645 = 646, icons at 646 +
        // 487 = 1133.
        at += uint32_t(f.bit_bytes);
    }
}

}  // namespace
