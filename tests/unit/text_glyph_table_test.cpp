// Glyph-table texts: reading hand-made tables, refusing broken ones, the
// region the bits go to, exporting the current font and reading it back.
#include <algorithm>

#include "fuzz.h"
#include "text/builtin_fonts.h"
#include "text_fixture.h"

namespace {

// Works on fonts made from table text, whose glyphs point by offset into one block of bits. The
// tests decode such tables, have broken ones refused, choose where the block goes and export it
// again, with bits_of fetching the bytes to compare.
class GlyphTableTest : public FontWorldTest {
protected:
    // The glyph's bytes as the region holds them.
    static std::vector<uint8_t> bits_of(const Font* font, uint16_t code) {
        // at() throws for a code the font lacks, so the tests that read hand-made tables assert
        // contains() first.
        const Glyph& g = font->glyphs.at(code);
        // An offset counts from the start of the font's own region, so the same glyph may sit at
        // different offsets in two fonts and still compare equal.
        const uint8_t* start = font_bits(font) + g.offset;
        return {start, start + glyph_byte_count(g)};
    }
};

TEST_F(GlyphTableTest, ReadsEveryFieldOfAHandMadeTable) {
    ASSERT_EQ(make_font("tiny", tiny_font_table), "tiny");
    const Font* f = find_registered_font("tiny");
    EXPECT_EQ(f->space_width, 2);
    EXPECT_EQ(f->glyphs.size(), 4u);
    struct Row {
        uint16_t code;
        int w, h, x, y, advance;
        uint32_t offset;
        std::vector<uint8_t> bits;
    };
    // Each glyph here fits one byte, so the offsets run 0, 1, 2, 3. A has 2 × 2 set bits, giving
    // 0F; B's pixels 1, 0, 1 give 05, the first pixel in the lowest bit.
    const Row rows[] = {{'A', 2, 2, 0, 0, 3, 0, {0x0F}},
                        {'B', 3, 1, 0, 0, 4, 1, {0x05}},
                        {'C', 1, 1, 1, 1, 3, 2, {0x01}},
                        {0x2B1C, 2, 3, 0, 0, 3, 3, {0x3F}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        ASSERT_TRUE(f->glyphs.contains(r.code));
        const Glyph& g = f->glyphs.at(r.code);
        EXPECT_EQ(std::vector<int>({g.w, g.h, g.x_offset, g.y_offset, g.advance}),
                  std::vector<int>({r.w, r.h, r.x, r.y, r.advance}));
        EXPECT_EQ(g.offset, r.offset);
        EXPECT_EQ(bits_of(f, r.code), r.bits);
    }
    EXPECT_TRUE(f->has_byte_glyph['A']);
    EXPECT_FALSE(f->has_byte_glyph['D']);
    EXPECT_EQ(f->max_width, 4) << "widest + 1";
    EXPECT_EQ(f->top, 0);
    EXPECT_EQ(f->bottom, 3) << "the largest y offset + height";
    // The height is two rows more than the bottom: 3 + 2.
    EXPECT_EQ(f->h, 5);
    EXPECT_EQ(f->dy, 0);
    EXPECT_EQ(f->chunk_name, system_chunk_name);
    // The region field points at an address, so it is followed once and must lead to the same
    // place as the offset within the chunk.
    EXPECT_EQ(*f->region, chunk_address(f->region_offset));
}

TEST_F(GlyphTableTest, FieldForms) {
    struct Case {
        const char* what;
        const char* table;
        uint16_t code;
        int x, y, advance;
        std::vector<uint8_t> bits;
    };
    // An entry such as 41=02028080830 has two hex digits each for width, height, x, y and advance,
    // and the rest is the offset. The last three of those pairs are stored with 80 added, so 83 is
    // an advance of 3 and 7F is -1.
    const Case cases[] = {
        {"lower-case digits", "a|41=0202808083000|0f", 'A', 0, 0, 3, {0x0F}},
        {"a code above FFFF keeps its low 16 bits", "4|1F641=02028080830|0F", 0xF641, 0, 0, 3, {0x0F}},
        {"7F is -1, 81 is 1", "4|41=02027F817F0|0F", 'A', -1, 1, -1, {0x0F}},
        {"an odd last digit is ignored", "4|41=02028080830|0F5", 'A', 0, 0, 3, {0x0F}},
        {"a code present keeps its first entry", "4|41=02028080830|41=01018080841|0F01", 'A', 0, 0, 3, {0x0F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name stays the same, so each table replaces the font of the case before and the font
        // has to be looked up again.
        ASSERT_EQ(make_font("f", c.table), "f");
        const Font* f = find_registered_font("f");
        ASSERT_TRUE(f->glyphs.contains(c.code));
        const Glyph& g = f->glyphs.at(c.code);
        EXPECT_EQ(std::vector<int>({g.x_offset, g.y_offset, g.advance}), std::vector<int>({c.x, c.y, c.advance}));
        EXPECT_EQ(bits_of(f, c.code), c.bits);
    }
    // Only the last case's font is left by now, the one that lists 41 twice. Had the second entry
    // won, the advance would be 4 and the byte 01.
    EXPECT_EQ(find_registered_font("f")->glyphs.size(), 1u);
}

TEST_F(GlyphTableTest, BrokenTablesAreRefusedAndTheOldFontIsGone) {
    const char* broken[] = {
        "4 |41=02028080830|0F",      // a space
        "4|41=02028080830|0F\n",     // a line feed
        "4",                         // no bar
        "4|41x02028080830|0F",       // not a table character
        "4|4102028080830|0F",        // no '='
        "4|41=0202808083|0F",        // no offset
        "4|=02028080830|0F",         // no code
        "|41=02028080830|0F",        // no space width
        "4||0F",                     // an empty entry
        "4|41=02028080830|0F=0",     // '=' in the bit block
        "4|41=02028080831|0F",       // the glyph's byte lies past the bit block
        "4|41=10108080830|0F",       // 16 × 16 pixels need 32 bytes
        "4|41=020280808FFFFFFFFFFF|0F",  // an offset far outside
    };
    for (const char* table : broken) {
        SCOPED_TRACE(table);
        // A table with no entries and no bits is valid. It puts an old font under the name, so
        // that the refusal below can be seen to remove it.
        ASSERT_EQ(make_font("f", "4|"), "f");
        std::string made = "?";
        EXPECT_EQ(logged([&] { made = create_font_from_glyph_table("f", table, -1); }),
                  (std::vector<std::string>{"  . Replacing previous 'f' font.", "ERR data format is wrong."}));
        EXPECT_EQ(made, "");
        EXPECT_EQ(find_registered_font("f"), nullptr);
        EXPECT_EQ(find_region("f_font"), nullptr) << "nothing requested";
    }
}

TEST_F(GlyphTableTest, TheRegionGoesWhereAsked) {
    uint32_t size_before = 0;
    chunk_info(&size_before);
    std::string made;
    // The offset asked for lies 100 bytes past the chunk's end, so the region fits only if the
    // chunk grows. The refusal and fuzz tests pass -1 instead, which names no offset.
    quietly([&] { made = create_font_from_glyph_table("far", tiny_font_table, int32_t(size_before + 100)); });
    ASSERT_EQ(made, "far");
    const Font* f = find_registered_font("far");
    EXPECT_EQ(f->region_offset, size_before + 100);
    uint32_t size_after = 0;
    chunk_info(&size_after);
    EXPECT_EQ(size_after, size_before + 104) << "the chunk grew to the region's end";
    // The table's four bytes fill 100 to 103, and the last one is the 2 × 3 glyph's 3F.
    EXPECT_EQ(peek8(size_before + 103), 0x3F);
    quietly([] { delete_font("far"); });
    EXPECT_EQ(find_region("far_font"), nullptr);
}

TEST_F(GlyphTableTest, ExportReadsBackToTheSameFont) {
    EXPECT_TRUE(export_font().starts_with("4|")) << "thin";
    for (const BuiltinFontText& builtin : builtin_font_texts) {
        SCOPED_TRACE(builtin.name);
        quietly([&] { select_font(builtin.name); });
        const std::string text = export_font();
        // Only the length is compared with the built-in text, so the order of the entries is free;
        // the loop below compares the glyphs themselves.
        EXPECT_EQ(text.size(), std::string(builtin.text).size());
        ASSERT_EQ(make_font("copy", text), "copy");
        const Font* original = find_registered_font(builtin.name);
        const Font* copy = find_registered_font("copy");
        EXPECT_EQ(copy->space_width, original->space_width);
        ASSERT_EQ(copy->glyphs.size(), original->glyphs.size());
        for (const auto& [code, g] : original->glyphs) {
            const Glyph& c = copy->glyphs.at(code);
            // The offset is left out on purpose: the copy may pack its bits in another order, and
            // bits_of follows each font's own offsets.
            EXPECT_EQ(std::vector<int>({c.w, c.h, c.x_offset, c.y_offset, c.advance}),
                      std::vector<int>({g.w, g.h, g.x_offset, g.y_offset, g.advance}))
                << code;
            EXPECT_EQ(bits_of(copy, code), bits_of(original, code)) << code;
        }
    }
}

TEST_F(GlyphTableTest, ExportReadsItsBitsInTheFontsOwnChunk) {
    make_font("tiny", tiny_font_table);
    // The font is made before the new chunk, so its bits stay in the system chunk while "other" is
    // the current one during the export.
    quietly([] {
        create_chunk(16, "other");
        select_font("tiny");
    });
    const std::string text = export_font();
    EXPECT_EQ(chunk_info(), "other") << "the current chunk comes back";
    EXPECT_TRUE(text.starts_with("2|")) << text;
    EXPECT_TRUE(text.ends_with("|0F05013F")) << text;
    // Each entry is looked for by itself, with a bar on both sides, so their order does not matter
    // but each must be complete.
    for (const char* entry : {"|41=02028080830|", "|42=03018080841|", "|43=01018181832|", "|2B1C=02038080833|"})
        EXPECT_NE(text.find(entry), std::string::npos) << entry;
    quietly([] {
        select_chunk(system_chunk_name);
        delete_chunk("other");
    });
}

TEST_F(GlyphTableTest, WithoutAFontExportIsAnError) {
    quietly([] { delete_all_fonts(true); });
    std::string text = "?";
    EXPECT_EQ(logged([&] { text = export_font(); }), std::vector<std::string>{"ERR No font is set."});
    EXPECT_EQ(text, "");
}

// Whatever the text, a font made from it keeps every glyph inside its region.
TEST_F(GlyphTableTest, FuzzedTablesNeverPointOutsideTheirBits) {
    // The last sample's second glyph has offset F, which is 15, in a block of two bytes. It starts
    // the mutations right at the bounds check.
    const std::vector<std::string> samples = {tiny_font_table, builtin_font_texts[4].text,
                                              "4|41=02028080830|42=0101808084F|0F05"};
    fuzz_loop(samples, [&](const std::string& input) {
        std::string made;
        quietly([&] { made = create_font_from_glyph_table("fuzz", input, -1); });
        // A refusal is a valid outcome here; only an accepted table has glyphs to check.
        if (made.empty()) return;
        expect_glyphs_inside_region("fuzz", input);
    }, {.seed = 18, .rounds = 3000, .seconds = 2.0, .random_size_limit = 64});
    quietly([] {
        // The last round may have been refused, which also removes the font of the round before,
        // so there may be nothing to delete.
        if (find_registered_font("fuzz")) delete_font("fuzz");
    });
}

}  // namespace
