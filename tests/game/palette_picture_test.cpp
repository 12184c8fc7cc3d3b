// zelto-palette draws the default palette's picture from the engine's own
// table, and docs/palette.png is that picture.
#include <lodepng.h>

#include <fstream>

#include "game_harness.h"
#include "graphics/palettes.h"
#include "tools/palette_picture.h"

namespace {

// Pixels lie row by row without padding, three bytes each: in a picture 10 wide, pixel (2, 1)
// starts at byte (1 * 10 + 2) * 3 = 36. at() returns 0xRRGGBB, the form default_palette is
// compared in. It needs a decoded picture and x, y inside it, so callers look at error first.
struct Picture {
    unsigned error = 0, width = 0, height = 0;
    std::vector<unsigned char> rgb;
    uint32_t at(unsigned x, unsigned y) const {
        const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

Picture decode(const std::string& bytes) {
    Picture picture;
    // LCT_RGB with 8 bits makes lodepng convert whatever the file stores, so two files compare by
    // their colours and not by how they were saved.
    picture.error = lodepng::decode(picture.rgb, picture.width, picture.height,
                                    reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), LCT_RGB, 8);
    return picture;
}

constexpr size_t palette_size = sizeof default_palette / sizeof default_palette[0];

}  // namespace

TEST_F(GameTest, PalettePictureShowsEveryDefaultColourNumbered) {
    std::string errors, output;
    ASSERT_EQ(run_tool(ZELTO_PALETTE_EXE, {"palette.png"}, &errors, &output), 0) << errors;
    EXPECT_EQ(output, "Wrote the 34 colours of the default palette into palette.png\n");
    const Picture picture = decode(read_file("palette.png"));
    ASSERT_EQ(picture.error, 0u) << lodepng_error_text(picture.error);
    // Eight swatches a row, five rows, each framed by the gap.
    ASSERT_EQ(picture.width, swatch_x(swatch_columns - 1) + swatch_width + swatch_gap);
    // The last colour closes the picture: with 34 colours it is index 33, the second swatch of the
    // fifth row.
    ASSERT_EQ(picture.height, swatch_y(palette_size - 1) + swatch_height + swatch_gap);

    for (size_t i = 0; i < palette_size; ++i) {
        SCOPED_TRACE("swatch " + std::to_string(i));
        const uint32_t colour = default_palette[i];
        const unsigned x0 = swatch_x(i), y0 = swatch_y(i);
        // The lower right half of the swatch is the colour alone.
        int wrong = 0;
        // Starting at half the height and half the width keeps clear of the number. wrong rises
        // only for a pixel that differs, and just the first three are printed.
        for (unsigned y = y0 + swatch_height / 2; y < y0 + swatch_height; ++y)
            for (unsigned x = x0 + swatch_width / 2; x < x0 + swatch_width; ++x)
                if (picture.at(x, y) != colour && ++wrong <= 3)
                    ADD_FAILURE() << "(" << x << "," << y << ") got " << std::hex << picture.at(x, y) << " want "
                                  << colour;
        // The number stands in the top left corner, in another colour.
        int label = 0;
        // Counts the pixels of the 24 by 16 corner that differ from the swatch's colour. This
        // shows that something is drawn there, not which digits.
        for (unsigned y = y0; y < y0 + 16; ++y)
            for (unsigned x = x0; x < x0 + 24; ++x) label += picture.at(x, y) != colour;
        EXPECT_GT(label, 10) << "no number drawn";
        // The swatch is framed by the background.
        EXPECT_EQ(picture.at(x0 - 1, y0 + swatch_height / 2), swatch_background);
        // The gap must also stand before the first row and column, or the unsigned y0 - 1 and x0 -
        // 1 would wrap.
        EXPECT_EQ(picture.at(x0 + swatch_width / 2, y0 - 1), swatch_background);
    }
    // Past the last colour: background only.
    EXPECT_EQ(picture.at(swatch_x(palette_size) + swatch_width / 2, swatch_y(palette_size) + swatch_height / 2),
              swatch_background);
}

TEST_F(GameTest, DocumentedPaletteIsTheEnginesDefault) {
    ASSERT_EQ(run_tool(ZELTO_PALETTE_EXE, {"palette.png"}), 0);
    const Picture drawn = decode(read_file("palette.png"));
    std::ifstream in(ZELTO_SOURCE_DIR "/docs/palette.png", std::ios::binary);
    // If the file can't be opened the string is empty, decoding fails, and the assertion below
    // reports it.
    const Picture documented = decode(std::string((std::istreambuf_iterator<char>(in)), {}));
    ASSERT_EQ(documented.error, 0u) << "docs/palette.png: " << lodepng_error_text(documented.error);
    EXPECT_EQ(documented.width, drawn.width);
    EXPECT_EQ(documented.height, drawn.height);
    // The sizes are compared on their own above, because this check only tells equal from
    // different.
    EXPECT_TRUE(documented.rgb == drawn.rgb)
        << "docs/palette.png is out of date: run build/zelto-palette docs/palette.png";
}
