// PNG fonts: strips made here with LodePNG, cut into glyphs (background
// colour, empty columns, the connector row, the number of characters), read
// from the packed project or the disk, and their failures.
#include <lodepng.h>

#include "fuzz.h"
#include "text/png_fonts.h"
#include "text/print_text.h"
#include "text_files_fixture.h"

namespace {

// A strip from rows of characters: '.' the background (opaque white), '#'
// ink (opaque black), 'a' the background's colour at half alpha.
std::string strip_png(const std::vector<std::string>& rows) {
    // The width comes from the first row, so there must be at least one row and the others must be
    // as long, or the pixel buffer does not match width × height.
    const unsigned w = unsigned(rows[0].size()), h = unsigned(rows.size());
    std::vector<unsigned char> rgba;
    for (const std::string& row : rows)
        for (char c : row) {
            // 'a' gets the same white as '.', and only its alpha differs. That lets a test tell
            // whether alpha takes part in the background comparison.
            const unsigned char v = c == '#' ? 0 : 255;
            rgba.insert(rgba.end(), {v, v, v, c == 'a' ? (unsigned char)128 : (unsigned char)255});
        }
    std::vector<unsigned char> png;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(lodepng::encode(png, rgba, w, h), 0u);
    // Built from a range, since PNG data holds zero bytes that would end a C string.
    return std::string(png.begin(), png.end());
}

// Three 3 × 5 glyphs in rows 0 to 4, each followed by an empty column, over
// an empty connector row. The top-left pixel is the background.
const std::vector<std::string> three_glyphs = {
    ".#..#.#.##..",
    "#.#.#.#.#.#.",
    "###.###.##..",
    "#.#...#.#.#.",
    "#.#...#.##..",
    "............",
};

// Makes a font named "strip" from drawn rows, then reads its glyphs back as drawn rows, so that a
// test's input and its expected result look alike.
class PngFontTest : public FontFilesTest {
protected:
    // Goes through a real file and the full loader, and returns the font's name, or an empty
    // string on failure. Each call makes "strip" anew, so a glyph pointer taken before it must not
    // be used afterwards.
    std::string cut(const std::vector<std::string>& rows, const std::string& characters, int32_t spacing = 1) {
        const std::string path = write_disk("strip.png", strip_png(rows));
        std::string made;
        quietly([&] { made = create_font_from_png("strip", path, characters, spacing); });
        return made;
    }
    const Glyph* glyph(char16_t c) {
        const Font* f = find_registered_font("strip");
        // Both a missing font and a character without a glyph give null, which lets tests assert
        // that no glyph was made.
        if (!f || !f->glyphs.contains(c)) return nullptr;
        return &f->glyphs.at(c);
    }
    // The glyph's rows as '#' and '.'.
    std::vector<std::string> bitmap(char16_t c) {
        const Glyph* g = glyph(c);
        std::vector<std::string> rows;
        if (!g) return rows;
        const uint8_t* bits = font_bits(find_registered_font("strip")) + g->offset;
        // The bit counter i runs on from row to row, because rows are not padded to whole bytes.
        // In a glyph 3 wide, row 1 starts at bit 3, and bit 9 is bit 1 of the second byte.
        for (int r = 0, i = 0; r < g->h; ++r) {
            std::string row;
            for (int col = 0; col < g->w; ++col, ++i) row += (bits[i >> 3] >> (i & 7)) & 1 ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(PngFontTest, CutsAStripIntoGlyphs) {
    ASSERT_EQ(cut(three_glyphs, "AHD"), "strip");
    const Font* f = find_registered_font("strip");
    EXPECT_EQ(f->glyphs.size(), 3u);
    // The characters hold no space, so the first cell stands in for it: 3 columns + 1.
    EXPECT_EQ(f->space_width, 4) << "the first cell's width + 1";
    EXPECT_EQ(f->bottom, 5);
    EXPECT_EQ(f->h, 7);
    EXPECT_EQ(f->max_width, 4);
    EXPECT_EQ(f->fallback, find_registered_font("thin"));
    for (char16_t c : {u'A', u'H', u'D'}) {
        ASSERT_NE(glyph(c), nullptr);
        EXPECT_EQ(glyph(c)->advance, 4) << "spacing 1 + the cell's 3 columns";
        EXPECT_EQ(glyph(c)->w, 3);
        EXPECT_EQ(glyph(c)->h, 5);
    }
    EXPECT_EQ(bitmap(u'A'), (std::vector<std::string>{".#.", "#.#", "###", "#.#", "#.#"}));
    // Characters are given to cells in order and not by shape, so this second cell belongs to 'H'
    // whatever it looks like.
    EXPECT_EQ(bitmap(u'H'), (std::vector<std::string>{"#.#", "#.#", "###", "..#", "..#"}));
    EXPECT_EQ(bitmap(u'D'), (std::vector<std::string>{"##.", "#.#", "##.", "#.#", "##."}));
    // 3 × 5 pixels are 15 bits, rounded up to two bytes, so the third glyph starts at byte 4.
    EXPECT_EQ(glyph(u'D')->offset, 4u) << "two bytes a glyph";
}

TEST_F(PngFontTest, CellsBitmapsAndOffsets) {
    // Two empty columns before 'b', which sits in rows 1 and 2; a '"' held
    // together by a pixel of the connector row; a cell that starts with a
    // connector-only column.
    const std::vector<std::string> rows = {
        ".#....#.#....",
        ".#..#......#.",
        ".#..#......#.",
        "...........#.",
        ".#....###.#..",
    };
    // The cells are column 1, column 4, columns 6 to 8 and columns 10 to 11. The bottom row is the
    // connector: its ink keeps a cell together but is not drawn, so 'a' is three rows high
    // although its column has ink there too.
    ASSERT_EQ(cut(rows, "abcde"), "strip");
    EXPECT_EQ(bitmap(u'a'), (std::vector<std::string>{"#", "#", "#"}));
    EXPECT_EQ(glyph(u'a')->advance, 2);
    EXPECT_EQ(glyph(u'b')->y_offset, 1);
    EXPECT_EQ(glyph(u'b')->h, 2);
    EXPECT_EQ(glyph(u'b')->advance, 2) << "the two empty columns before it count once";
    EXPECT_EQ(bitmap(u'c'), (std::vector<std::string>{"#.#"})) << "one cell across the gap";
    // Spacing 1 + the 3 columns 6 to 8; column 7 has ink only in the connector row and still
    // counts.
    EXPECT_EQ(glyph(u'c')->advance, 4);
    EXPECT_EQ(glyph(u'd')->x_offset, 1) << "the connector-only column stays in the cell";
    EXPECT_EQ(glyph(u'd')->advance, 3);
    EXPECT_EQ(bitmap(u'd'), (std::vector<std::string>{"#", "#", "#"}));
    // Five characters for four cells: the last one goes without.
    EXPECT_EQ(glyph(u'e'), nullptr);
    // Set by 'd', which starts in row 1 and is 3 high: 1 + 3 = 4, the connector's own row number.
    EXPECT_EQ(find_registered_font("strip")->bottom, 4) << "the connector row is never part of a glyph";
}

TEST_F(PngFontTest, CharactersDecideHowManyGlyphsAreCut) {
    ASSERT_EQ(cut(three_glyphs, "AHDXYZ"), "strip");
    EXPECT_EQ(find_registered_font("strip")->glyphs.size(), 3u) << "extra characters get no glyph";
    ASSERT_EQ(cut(three_glyphs, "A"), "strip");
    EXPECT_EQ(find_registered_font("strip")->glyphs.size(), 1u);
    // The second ink column is the last column of the image. A cell is finished by an empty column
    // after it, and here none follows.
    ASSERT_EQ(cut({".#..#", "....."}, "AB"), "strip");
    EXPECT_EQ(find_registered_font("strip")->glyphs.size(), 1u) << "a glyph open at the image's end is not made";
    const std::vector<std::string> narrow_middle = {
        ".#..#.##..", "#.#.#.#.#.", "###.#.##..", "#.#.#.#.#.", "#.#.#.##..", "..........",
    };
    // The middle cell, one column wide, goes to the space. Had the first cell been used, the space
    // width would be 4. It is 1 + 1 = 2 even with spacing 0, so the added 1 is not the spacing.
    ASSERT_EQ(cut(narrow_middle, "A D", 0), "strip");
    EXPECT_EQ(find_registered_font("strip")->space_width, 2) << "the space's own cell + 1, wherever it is";
    EXPECT_EQ(glyph(u'D')->advance, 3) << "spacing 0";
}

TEST_F(PngFontTest, OnlyTheTopLeftColourIsBackground) {
    // The three pixels differ from the corner in one way each or not at all: the '.' match it, 'a'
    // differs in alpha alone, '#' in colour. The last row is an empty connector.
    ASSERT_EQ(cut({"..a..#.", ".......", "......."}, "ab"), "strip");
    EXPECT_EQ(bitmap(u'a'), (std::vector<std::string>{"#"})) << "half alpha is another colour";
    EXPECT_EQ(glyph(u'a')->x_offset, 0);
    EXPECT_EQ(bitmap(u'b'), (std::vector<std::string>{"#"}));
}

TEST_F(PngFontTest, PrintsLikeAnyFont) {
    ASSERT_EQ(cut(three_glyphs, "AHD"), "strip");
    Surface* s = make("canvas", 12, 6);
    target(s);
    quietly([] { select_font("strip"); });
    // H is second in the strip and printed first, so each glyph has to be read at its own offset,
    // 2 for H and 0 for A. Two advances of 4 end at 8.
    EXPECT_EQ(print_text_col(u"HA", 0, 0, 2), 8);
    EXPECT_EQ(rows(s), (std::vector<std::string>{"2.2..2......", "2.2.2.2.....", "222.222.....", "..2.2.2.....",
                                                 "..2.2.2.....", "............"}));
}

TEST_F(PngFontTest, FromThePackedProjectFirst) {
    pack({{"fonts/strip.png", strip_png(three_glyphs)}});
    std::vector<std::string> lines = logged([] { create_font_from_png("packed", "fonts/strip.png", "AHD", 1); });
    // Only the last line is compared, which leaves room for other messages before it.
    EXPECT_EQ(lines.back(), "  . The 3 glyphs font 'packed' was loaded from fonts/strip.png");
    write_disk("disk.png", strip_png({".#.", "..."}));
    std::string made;
    // The path is given without its extension and is not in the pack, so it has to be found on
    // disk.
    lines = logged([&] { made = create_font_from_png("disk", (folder / "disk").string(), "x", 1); });
    EXPECT_EQ(made, "disk") << "found on disk with .png added";
    EXPECT_EQ(find_registered_font("disk")->glyphs.size(), 1u);
    EXPECT_EQ(lines.back(), "  . The 1 glyphs font 'disk' was loaded from " + (folder / "disk.png").string())
        << "the message names the path with the extension added";
}

TEST_F(PngFontTest, FailuresNameTheFile) {
    const std::string missing = (folder / "missing.png").string();
    std::string made = "?";
    std::vector<std::string> lines = logged([&] { made = create_font_from_png("f", missing, "A", 1); });
    EXPECT_EQ(made, "");
    EXPECT_EQ(lines.back(), "ERR Could not find '" + missing + "'.");
    const std::string junk = "not a png at all";
    const std::string broken = write_disk("broken.png", junk);
    unsigned char* none = nullptr;
    unsigned w = 0, h = 0;
    // Asks LodePNG itself for the error code of the same bytes, so the expected message does not
    // depend on how the library numbers its errors.
    const unsigned code = lodepng_decode32(&none, &w, &h, reinterpret_cast<const unsigned char*>(junk.data()), junk.size());
    std::free(none);
    lines = logged([&] { made = create_font_from_png("f", broken, "A", 1); });
    EXPECT_EQ(lines.back(), "ERR Can't load " + broken + ": " + lodepng_error_text(code));
    const std::string unsuffixed = (folder / "broken").string();
    lines = logged([&] { made = create_font_from_png("f", unsuffixed, "A", 1); });
    EXPECT_EQ(lines.back(), "ERR Can't load " + unsuffixed + ".png: " + lodepng_error_text(code));
    // A good font takes the name first, to show that the old font is removed even though the file
    // then fails to load.
    make_font("f", tiny_font_table);
    lines = logged([&] { made = create_font_from_png("f", broken, "A", 1); });
    EXPECT_EQ(lines.front(), "  . Replacing previous 'f' font.");
    EXPECT_EQ(find_registered_font("f"), nullptr) << "the old font is gone anyway";
}

TEST_F(PngFontTest, PacksBitsFromBit0) {
    // 3 × 3 pixels, ink where marked, from the top-left colour (white):
    //   # . #
    //   . # .
    //   # # #     → bits 1,0,1, 0,1,0, 1,1,1 → 0b1_1101_0101 → D5 01
    std::vector<uint8_t> image;
    for (int r = 0; r < 3; ++r) {
        // Each row starts with a background pixel, so the image is 4 wide and the glyph begins at
        // x = 1. Reading from x = 0, or stepping by the glyph's width, would give other bits.
        image.insert(image.end(), {255, 255, 255, 255});
        for (int c = 0; c < 3; ++c) {
            const char p = std::string("#.#.#.###")[size_t(r * 3 + c)];
            // Ink differs from the background in the red channel only, so a comparison that
            // skipped that channel would find no ink.
            image.insert(image.end(), {uint8_t(p == '#' ? 0 : 255), 255, 255, 255});
        }
    }
    // Filled with AA so that leftovers show: the second byte must become exactly 01, which means
    // its unused high bits are cleared and not kept.
    uint8_t bits[3] = {0xAA, 0xAA, 0xAA};
    pack_glyph_bits(image.data(), 4, bits, 1, 0, 3, 3);
    EXPECT_EQ(bits[0], 0xD5);
    EXPECT_EQ(bits[1], 0x01);
    EXPECT_EQ(bits[2], 0xAA) << "bytes past the glyph are not touched";
}

// Random strips, decoded as the loader decodes them, and mutated PNG files:
// every glyph stays inside the region and inside the image.
TEST_F(PngFontTest, FuzzedStrips) {
    const std::string sample = strip_png(three_glyphs);
    fuzz_loop({sample}, [&](const std::string& input) {
        unsigned char* data = nullptr;
        unsigned w = 0, h = 0;
        std::vector<uint8_t> pixels;
        if (lodepng_decode32(&data, &w, &h, reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 0) {
            // The cast comes first so that the product is computed in size_t and not in 32 bits.
            pixels.assign(data, data + size_t(w) * h * 4);
        } else if (input.size() >= 2) {
            // Not a PNG: make a strip of its bytes instead, in three colours.
            w = 1 + uint8_t(input[0]) % 40;
            h = 1 + uint8_t(input[1]) % 12;
            for (size_t i = 0; i < size_t(w) * h; ++i) {
                // The index wraps around, so a short input repeats its bytes to fill the strip.
                // The remainder times 120 gives the greys 0, 120 and 240.
                const uint8_t v = uint8_t(input[(i + 2) % input.size()]) % 3 * 120;
                pixels.insert(pixels.end(), {v, v, v, 255});
            }
        }
        // Runs for both outcomes of the decoding; freeing null does nothing.
        std::free(data);
        if (pixels.empty()) return;
        std::string made;
        quietly([&] {
            // The strip function is called directly here, without the loader's steps before it, so
            // the name is cleared by hand.
            replace_existing_font("fuzz");
            made = create_font_from_strip("fuzz", "fuzz.png", pixels.data(), w, h, u"ABCDEFGHIJKLMNOP \"", 1);
        });
        // Unlike a damaged file, a decoded strip has no way to be refused here: even one without a
        // single cell must give a font.
        ASSERT_EQ(made, "fuzz");
        expect_glyphs_inside_region("fuzz", "a strip");
        for (const auto& [code, g] : find_registered_font("fuzz")->glyphs) ASSERT_LE(g.y_offset + g.h, int(h));
    }, {.seed = 19, .rounds = 2000, .seconds = 2.0, .random_size_limit = 200});
    // Rounds that return early leave the previous font in place, so no check is made before
    // deleting.
    quietly([] { delete_font("fuzz"); });
}

// The loader itself on mutated files whose chunk checksums still hold, so
// the header's width, height and colour type vary: a font or an error,
// every glyph inside its region.
TEST_F(PngFontTest, FuzzedFilesThroughTheLoader) {
    const std::string sample = strip_png(three_glyphs);
    // The repair step recomputes the checksums after each mutation. Without it, most changed files
    // would be turned away at the checksum and never reach the code that cuts glyphs.
    fuzz_loop({sample}, [&](const std::string& input) {
        const std::string path = write_disk("fuzz.png", input);
        std::string made;
        quietly([&] { made = create_font_from_png("fuzz", path, "ABCDEFGHIJKLMNOP \"", 1); });
        if (made.empty()) return;
        expect_glyphs_inside_region("fuzz", "a mutated file");
    }, {.rounds = 1500, .seconds = 2.0, .random_size_limit = 200, .repair = fix_png_crcs});
    quietly([] {
        // A failed load also removes the font of the round before, so the last round may leave
        // none.
        if (find_registered_font("fuzz")) delete_font("fuzz");
    });
}

}  // namespace
