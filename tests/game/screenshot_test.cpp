// Surface screenshots in a running game: indexed PNGs with the installed
// palette exactly, the size rules of srfshot's argument forms, the layout
// of a window's screen mode with its screen palette map, and the messages
// of every refusal, including a file that cannot be written.
#include <sstream>

#include "game_harness.h"
#include "png_check.h"

namespace {

// Sixteen colours, none repeated.
const char* palette_lua =
    "palette({0x000000, 0x110000, 0x220000, 0x330000, 0x440000, 0x550000, 0x660000, 0x770000,\n"
    "         0x000011, 0x000022, 0x000033, 0x000044, 0x000055, 0x000066, 0x000077, 0x000088})\n";
const uint32_t palette_rgb[16] = {0x000000, 0x110000, 0x220000, 0x330000, 0x440000, 0x550000, 0x660000, 0x770000,
                                  0x000011, 0x000022, 0x000033, 0x000044, 0x000055, 0x000066, 0x000077, 0x000088};

class ScreenshotGame : public GameTest {
protected:
    // An indexed PNG the game saved: 8-bit palette image with exactly the
    // sixteen colours, opaque.
    StoredPng indexed_shot(const std::string& file, unsigned width, unsigned height) {
        EXPECT_TRUE(file_exists(file)) << file << " was not written";
        StoredPng png = read_stored_png(read_file(file));
        EXPECT_EQ(png.error, 0u) << file << ": " << lodepng_error_text(png.error);
        EXPECT_EQ(png.colour_type, LCT_PALETTE) << file;
        EXPECT_EQ(png.bit_depth, 8u) << file;
        EXPECT_EQ(png.width, width) << file;
        EXPECT_EQ(png.height, height) << file;
        std::vector<uint32_t> want;
        for (uint32_t c : palette_rgb) want.push_back(0xFF000000u | c);
        EXPECT_EQ(png.palette, want) << file;
        if (png.pixels.size() != size_t(width) * height) png.pixels.assign(size_t(width) * height, 0xEE);
        return png;
    }

    // Every pixel against `expected`, the first few differences printed.
    template <typename Expected>
    void expect_indices(const StoredPng& png, const std::string& file, Expected expected) {
        int wrong = 0;
        for (unsigned y = 0; y < png.height; ++y)
            for (unsigned x = 0; x < png.width; ++x)
                if (png.index(x, y) != expected(x, y) && ++wrong <= 8)
                    ADD_FAILURE() << file << " pixel (" << x << "," << y << ") got " << int(png.index(x, y))
                                  << " want " << int(expected(x, y));
        EXPECT_EQ(wrong, 0) << file << ": pixels that differ";
    }

    static std::vector<std::string> shot_lines(const GameRun& r) {
        std::vector<std::string> found;
        for (const std::string& line : lines_of(r.log))
            if (line.find("srfshot") != std::string::npos) found.push_back(line);
        return found;
    }
};

TEST_F(ScreenshotGame, WithoutAWindowTheTargetIsScaledAndIndicesWrapAtThePaletteSize) {
    write_main(std::string(palette_lua).append(R"(
newsrf('s', 3, 2) target('s') cls(0)
pset(0, 0, 1) pset(1, 0, 15) pset(2, 1, 20)
srfshot('plain')
srfshot('scaled.png', 3)
srfshot('sized', 5, 3)
srfshot('zero', 0)
srfshot('negative', -1)
srfshot('narrow', 0, 10)
srfshot('flat', 10, -1)
log('end')
)"));
    const GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(shot_lines(r), (std::vector<std::string>{"  . Saved srfshot at plain.png",
                                                       "  . Saved srfshot at scaled.png",
                                                       "  . Saved srfshot at sized.png",
                                                       " !! srfshot() failed: dimensions should be above 0.",
                                                       " !! srfshot() failed: dimensions should be above 0."}));
    for (const char* missing : {"zero.png", "negative.png", "narrow.png", "flat.png"})
        EXPECT_FALSE(file_exists(missing)) << missing;

    // 20 is written as 20 mod 16 = 4.
    auto target = [](unsigned x, unsigned y) -> uint8_t {
        const uint8_t pixels[2][3] = {{1, 15, 0}, {0, 0, 4}};
        return pixels[y][x];
    };
    expect_indices(indexed_shot("plain.png", 6, 4), "plain.png",
                   [&](unsigned x, unsigned y) { return target(x / 2, y / 2); });
    expect_indices(indexed_shot("scaled.png", 9, 6), "scaled.png",
                   [&](unsigned x, unsigned y) { return target(x / 3, y / 3); });
    expect_indices(indexed_shot("sized.png", 5, 3), "sized.png",
                   [&](unsigned x, unsigned y) { return target(x * 3 / 5, y * 2 / 3); });
}

TEST_F(ScreenshotGame, AWindowShotIsLaidOutAsTheScreenModeShowsIt) {
    write_main(std::string(palette_lua).append(R"(
newwin('main', 320, 180, 1, 'resize', 'intscale')
cls(1)
for y = 0, 179 do pset(0, y, 3) end
pset(319, 0, 2)
pal(1, 7, true)
srfshot('big', 1000, 600)
srfshot('small', 100, 100)
srfshot('window')
log('end')
)"));
    const GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(shot_lines(r), (std::vector<std::string>{"  . Saved srfshot at big.png",
                                                       " !! srfshot() failed: dimensions not big enough for render.",
                                                       "  . Saved srfshot at window.png"}));
    EXPECT_FALSE(file_exists("small.png"));
    // The screen as the window shows it: 1 goes through the map to 7.
    auto shown = [](int x, int y) -> uint8_t {
        if (x == 0) return 3;
        if (x == 319 && y == 0) return 2;
        return 7;
    };
    // k = 3: 960 × 540 at (20, 30). The pixel just outside the placed
    // screen still shows its first column or row (the quotient truncates
    // toward zero); from the next one outward the margin is 0.
    expect_indices(indexed_shot("big.png", 1000, 600), "big.png", [&](unsigned x, unsigned y) -> uint8_t {
        const int dx = int(x) - 20, dy = int(y) - 30;
        const int sx = dx * 320 / 960, sy = dy * 180 / 540;
        if (sx < 0 || sy < 0 || sx >= 320 || sy >= 180) return 0;
        return shown(sx, sy);
    });
    const StoredPng big = read_stored_png(read_file("big.png"));
    ASSERT_EQ(big.pixels.size(), 600000u);
    EXPECT_EQ(big.index(17, 100), 0);
    EXPECT_EQ(big.index(18, 100), 3);
    EXPECT_EQ(big.index(979, 28), 2);
    EXPECT_EQ(big.index(980, 100), 0);
    // Without arguments the window's own size.
    expect_indices(indexed_shot("window.png", 320, 180), "window.png",
                   [&](unsigned x, unsigned y) { return shown(int(x), int(y)); });
}

TEST_F(ScreenshotGame, AShotThatCannotBeWrittenIsNotReportedAsSaved) {
    write_main(std::string(palette_lua).append(R"(
newsrf('s', 2, 2) target('s')
srfshot('no_such_folder/shot', 4, 4)
log('end')
)"));
    const GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    const std::vector<std::string> lines = shot_lines(r);
    ASSERT_EQ(lines.size(), 1u) << r.log;
    EXPECT_TRUE(lines[0].starts_with(" !! Couldn't save srfshot at no_such_folder/shot.png: ")) << lines[0];
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . end"})) << "a failed write does not stop the game";
}

}  // namespace
