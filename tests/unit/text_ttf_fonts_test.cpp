// TrueType fonts: Debian's DejaVu faces rendered through our loader and
// compared, glyph by glyph, with FreeType's own monochrome rendering at two
// sizes; metrics, printing from the baseline, the packed project, broken and
// missing files, and FreeType on mutated bytes.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

#include "fuzz.h"
#include "text/print_text.h"
#include "text/ttf_fonts.h"
#include "text_files_fixture.h"

namespace {

const char* const dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const dejavu_mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

std::string file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// FreeType's own rendering of one character, as rows of '#' and '.'.
struct Reference {
    int w = 0, h = 0, left = 0, top = 0, advance = 0;
    std::vector<std::string> rows;
};

class TtfFontTest : public FontFilesTest {
protected:
    void SetUp() override {
        FontFilesTest::SetUp();
        if (!std::filesystem::exists(dejavu_sans) || !std::filesystem::exists(dejavu_mono))
            GTEST_SKIP() << "fonts-dejavu-core is not installed (scripts/setup.sh installs it)";
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
    }
    void TearDown() override {
        if (library) FT_Done_FreeType(library);
        FontFilesTest::TearDown();
    }

    std::map<FT_ULong, Reference> reference(const char* path, int size, const std::u16string& characters) {
        std::map<FT_ULong, Reference> out;
        FT_Face face = nullptr;
        EXPECT_EQ(FT_New_Face(library, path, 0, &face), 0);
        EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)), 0);
        for (char16_t c : characters) {
            EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_MONOCHROME), 0);
            const FT_Bitmap& b = face->glyph->bitmap;
            EXPECT_EQ(b.pixel_mode, FT_PIXEL_MODE_MONO);
            Reference r{int(b.width), int(b.rows), face->glyph->bitmap_left, face->glyph->bitmap_top,
                        int(face->glyph->advance.x >> 6), {}};
            for (unsigned y = 0; y < b.rows; ++y) {
                std::string row;
                for (unsigned x = 0; x < b.width; ++x) row += (b.buffer[y * b.pitch + x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
                r.rows.push_back(row);
            }
            out[c] = r;
        }
        FT_Done_Face(face);
        return out;
    }

    static std::vector<std::string> glyph_rows(const Font* font, const Glyph& g) {
        std::vector<std::string> rows;
        const uint8_t* bits = font_bits(font) + g.offset;
        for (int y = 0, i = 0; y < g.h; ++y) {
            std::string row;
            for (int x = 0; x < g.w; ++x, ++i) row += (bits[i >> 3] >> (i & 7)) & 1 ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    std::string load(const std::string& name, const std::string& path, int size) {
        std::string made;
        quietly([&] { made = create_font_from_ttf(name, path, size); });
        return made;
    }

    FT_Library library = nullptr;
};

TEST_F(TtfFontTest, GlyphsMatchFreeTypesOwnMonochromeRendering) {
    std::u16string characters;
    for (char16_t c = 0x21; c < 0x7F; ++c) characters += c;
    characters += u"\u00E9\u00DF\u20AC\u2588";
    for (int size : {9, 16}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(load("dv", dejavu_sans, size), "dv");
        const Font* f = find_registered_font("dv");
        for (const auto& [code, want] : reference(dejavu_sans, size, characters)) {
            SCOPED_TRACE(code);
            ASSERT_TRUE(f->glyphs.contains(uint16_t(code)));
            const Glyph& g = f->glyphs.at(uint16_t(code));
            EXPECT_EQ(std::vector<int>({g.w, g.h, g.x_offset, g.y_offset, g.advance}),
                      std::vector<int>({want.w, want.h, want.left, -want.top, want.advance}));
            EXPECT_EQ(glyph_rows(f, g), want.rows);
        }
        EXPECT_EQ(f->h, size);
        EXPECT_EQ(f->space_width, reference(dejavu_sans, size, u"\u0020").begin()->second.advance);
        EXPECT_LT(f->top, 0) << "ascenders above the baseline";
        EXPECT_GT(f->bottom, 0) << "descenders below it";
        EXPECT_GE(f->max_width, f->glyphs.at('W').advance);
        EXPECT_GT(f->glyphs.size(), 3000u) << "every character of the map";
    }
}

TEST_F(TtfFontTest, TextHangsFromTheBaseline) {
    ASSERT_EQ(load("dv", dejavu_sans, 12), "dv");
    Surface* s = make("canvas", 40, 40);
    target(s);
    quietly([] { select_font("dv"); });
    print_text_col(u"Ag", 2, 20, 1);
    int highest = 40, lowest = -1;
    const uint8_t* p = surface_pixels(s);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (p[y * 40 + x]) highest = std::min(highest, y), lowest = std::max(lowest, y);
    const Font* f = find_registered_font("dv");
    EXPECT_EQ(highest, 20 + f->glyphs.at('A').y_offset) << "the capital's top above y";
    EXPECT_EQ(lowest, 20 + f->glyphs.at('g').y_offset + f->glyphs.at('g').h - 1) << "the descender below it";
    EXPECT_LT(highest, 20);
    EXPECT_GE(lowest, 20);
}

TEST_F(TtfFontTest, FromThePackedProjectOrTheDisk) {
    pack({{"fonts/mono.ttf", file_bytes(dejavu_mono)}});
    std::vector<std::string> lines = logged([] { create_font_from_ttf("packed", "fonts/mono.ttf", 10); });
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("  . The ") && lines.back().ends_with(" font 'packed' was loaded from fonts/mono.ttf"))
        << lines.back();
    ASSERT_EQ(load("disk", dejavu_mono, 10), "disk");
    EXPECT_EQ(find_registered_font("packed")->glyphs.size(), find_registered_font("disk")->glyphs.size());
    const std::string with_extension = write_disk("copy.ttf", file_bytes(dejavu_mono));
    std::string made;
    lines = logged([&] { made = create_font_from_ttf("copy", (folder / "copy").string(), 10); });
    EXPECT_EQ(made, "copy") << ".ttf is added";
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().ends_with(" font 'copy' was loaded from " + with_extension)) << lines.back();
}

TEST_F(TtfFontTest, FailuresNameTheFileAndFreeTypesReason) {
    const std::string broken = write_disk("broken.ttf", "this is not a font file, just some text");
    std::string made = "?";
    std::vector<std::string> lines = logged([&] { made = create_font_from_ttf("f", broken, 12); });
    EXPECT_EQ(made, "");
    EXPECT_EQ(lines.back(), "ERR Could not open " + broken + " font: unknown file format");
    lines = logged([&] { made = create_font_from_ttf("f", (folder / "broken").string(), 12); });
    EXPECT_EQ(lines.back(), "ERR Could not open " + broken + " font: unknown file format")
        << "the message names the path with .ttf added";

    const std::string missing = (folder / "missing.ttf").string();
    lines = logged([&] { made = create_font_from_ttf("f", missing, 12); });
    EXPECT_EQ(lines.back(), "ERR Could not find '" + missing + "'.");

    // An OpenType name not in the packed project gets ".ttf" added on disk.
    const std::string otf = write_disk("face.otf", file_bytes(dejavu_mono));
    lines = logged([&] { made = create_font_from_ttf("f", otf, 12); });
    EXPECT_EQ(lines.back(), "ERR Could not find '" + otf + ".ttf'.");

    const std::string good = write_disk("good.ttf", file_bytes(dejavu_mono));
    // FreeType would take 0 as "as wide" and clamp -3 to 65535 pixels.
    for (int size : {0, -3, 256}) {
        lines = logged([&] { made = create_font_from_ttf("f", good, size); });
        EXPECT_EQ(made, "") << size;
        EXPECT_EQ(lines.back(), "ERR Could not open " + good + " font: invalid pixel size") << size;
    }
}

// An editor saving a font over itself while the game loads it: the file is
// cut short and written again in place, over and over. Every load gives a
// font or an error, never a signal from reading past the file's new end.
TEST_F(TtfFontTest, AFileRewrittenWhileItLoadsNeverEndsTheProcess) {
    const std::string whole = file_bytes(dejavu_mono);
    const std::string path = write_disk("changing.ttf", whole);
    std::atomic<bool> done{false};
    std::atomic<int> rewrites{0};
    std::thread editor([&] {
        const int fd = open(path.c_str(), O_WRONLY);
        if (fd < 0) return;
        while (!done) {
            // Shrinks to a header's worth, then grows back to the whole face.
            if (ftruncate(fd, 64) != 0 || pwrite(fd, whole.data(), whole.size(), 0) != ssize_t(whole.size())) break;
            ++rewrites;
        }
        close(fd);
    });
    int loaded = 0;
    // Loads go on until the file has changed under several of them.
    for (int n = 0; n < 12 || (rewrites < 50 && n < 2000); ++n)
        if (load("changing", path, 10) == "changing") ++loaded;
    done = true;
    editor.join();
    EXPECT_GE(rewrites.load(), 1) << "the file never changed";
    // The file is whole again: it loads as before.
    ASSERT_EQ(load("changing", path, 10), "changing");
    ASSERT_EQ(load("steady", dejavu_mono, 10), "steady");
    EXPECT_EQ(find_registered_font("changing")->glyphs.size(), find_registered_font("steady")->glyphs.size());
}

// The glyph record keeps its advance in a signed byte, which games read
// from memory: DejaVu Serif Bold gives U+2167 an advance of 133 pixels at
// 70, which the byte would wrap to -123 and so move the pen back. Such an
// advance is held to the most the byte keeps, and the font warns once,
// naming its size and how many glyphs were held.
TEST_F(TtfFontTest, AdvancesWiderThanTheRecordHoldsAreClampedWithOneWarning) {
    const char* const serif_bold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
    if (!std::filesystem::exists(serif_bold)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const struct {
        int size;
        int freetype_advance;  // FreeType's for U+2167
        const char* warning;   // "" for none
    } cases[] = {
        {70, 133, " !! The font 'wide' at size 70 has 1 glyph(s) advancing more than the 127 pixels a glyph can: "
                  "they advance 127."},
        {40, 76, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(reference(serif_bold, c.size, u"\u2167").at(0x2167).advance, c.freetype_advance);
        std::string made;
        const std::vector<std::string> lines = logged([&] { made = create_font_from_ttf("wide", serif_bold, c.size); });
        ASSERT_EQ(made, "wide");
        std::vector<std::string> warnings;
        for (const std::string& line : lines)
            if (line.starts_with(" !! ")) warnings.push_back(line);
        EXPECT_EQ(warnings, *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        const Font* f = find_registered_font("wide");
        const int advance = std::min(c.freetype_advance, 127);
        EXPECT_EQ(f->glyphs.at(0x2167).advance, advance);
        for (const auto& [code, glyph] : f->glyphs) EXPECT_GE(glyph.advance, 0) << "U+" << std::hex << code;
        EXPECT_GE(f->max_width, advance);
        EXPECT_EQ(text_width_in_font(u"\u2167\u2167", f), 2 * advance);
        target(make("canvas" + std::to_string(c.size), 8, 8));
        quietly([] { select_font("wide"); });
        EXPECT_EQ(print_text(u"\u2167", 3, 4), 3 + advance) << "the pen moves on by the advance";
    }
}

TEST(FreetypeBitmaps, EveryPixelModePacksToOneBitAPixel) {
    // Two rows of three pixels: ink, blank, ink / blank, ink, ink.
    unsigned char mono[] = {0b10100000, 0, 0b01100000, 0};
    unsigned char gray[] = {255, 127, 128, 0, 0, 0, 0, 200, 129, 0, 0, 0};
    unsigned char bgra[] = {0, 0, 0, 255, 9, 9, 9, 127, 0, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 255};
    unsigned char upward[] = {0b01100000, 0, 0b10100000, 0};
    struct Case {
        const char* what;
        unsigned char* buffer;
        int pitch;
        unsigned char mode;
    };
    const Case cases[] = {{"mono", mono, 2, FT_PIXEL_MODE_MONO},
                          {"grey", gray, 6, FT_PIXEL_MODE_GRAY},
                          {"colour", bgra, 12, FT_PIXEL_MODE_BGRA},
                          {"mono, rows bottom first", upward, -2, FT_PIXEL_MODE_MONO}};
    for (const Case& c : cases) {
        FT_Bitmap bitmap{};
        bitmap.rows = 2;
        bitmap.width = 3;
        bitmap.pitch = c.pitch;
        bitmap.buffer = c.buffer;
        bitmap.pixel_mode = c.mode;
        bitmap.num_grays = 256;
        uint8_t bits[2] = {0xFF, 0xFF};
        EXPECT_EQ(pack_freetype_bitmap(bitmap, 3, 2, bits), 1u) << c.what;
        EXPECT_EQ(bits[0], 0b110101) << c.what;  // bit 0 first: 1,0,1 then 0,1,1
        EXPECT_EQ(bits[1], 0xFF) << c.what;
    }
}

// FreeType on mutated font files: no crash, no read outside the region,
// whatever it makes of them.
TEST_F(TtfFontTest, FuzzedFontFiles) {
    const std::string sample = file_bytes(dejavu_mono);
    fuzz_loop({sample, sample.substr(0, 4096)}, [&](const std::string& input) {
        const std::string path = write_disk("fuzz.ttf", input);
        const std::string made = load("fuzz", path, 7);
        if (made.empty()) return;
        expect_glyphs_inside_region("fuzz", input);
    }, {.seed = 107, .rounds = 60, .seconds = 3.0, .random_size_limit = 300});
    quietly([] {
        if (find_registered_font("fuzz")) delete_font("fuzz");
    });
}

}  // namespace
