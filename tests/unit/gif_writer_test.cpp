// The GIF writer: bytes worked out by hand from the format for the smallest
// files, and every other file read back by giflib and by Pillow (frame
// count, sizes, boxes, palette, delays, transparency, looping, pixels);
// then gif_write's checks, path and messages.
#include <bit>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <random>

#include "gif_decoders.h"
#include "graphics/palettes.h"
#include "graphics_fixture.h"
#include "tools/gif_recorder.h"
#include "tools/gif_writer.h"

namespace {

namespace fs = std::filesystem;

Palette palette_of(uint16_t size) {
    Palette palette;
    for (int i = 0; i < 256; ++i) palette.colors[i] = 0xFF000000u | uint32_t(i * 0x0A0503 + 0x102030) % 0x1000000u;
    palette.size = size;
    return palette;
}

std::string bytes_of(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes.push_back(char(v));
    return bytes;
}

std::string colour_table(const Palette& palette, unsigned entries) {
    std::string table;
    for (unsigned i = 0; i < entries; ++i) {
        const uint32_t c = i < palette.size ? palette.colors[i] : (i << 16 | i);
        table += bytes_of({int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)});
    }
    return table;
}

const std::string looping_block = bytes_of({0x21, 0xFF, 0x0B}) + "NETSCAPE2.0" + bytes_of({3, 1, 0, 0, 0});

// Frames held as byte strings, handed to the writer.
struct Recording {
    uint32_t width, height, delay;
    std::vector<std::string> frames;

    std::string encode(const Palette& palette, uint32_t scale = 1) const {
        GifFrames source{width, height, delay, {}};
        for (const std::string& f : frames) source.frames.push_back(reinterpret_cast<const uint8_t*>(f.data()));
        std::string file;
        encode_gif(source, palette, scale, file);
        return file;
    }
};

// A GIF file built here from the format, step by step, for comparison with
// the writer's: codes packed from bit 0 into sub-blocks of at most 255
// bytes, a clear code whenever the dictionary reaches 4095, and each frame
// after the first reduced to its changed box with unchanged pixels
// transparent. `mid_frame_clears` counts the dictionary clears inside frames.
struct FormatGif {
    std::string out;
    int mid_frame_clears = 0;

    FormatGif(uint32_t width, uint32_t height, uint32_t delay, const std::vector<std::string>& frames,
              const Palette& palette) {
        // Bits to write the palette size, 1 to 8.
        const int d = palette.size <= 1 ? 1 : std::min(8, int(std::bit_width(unsigned(palette.size))));
        const int transparent = (1 << d) - 1;
        out = "GIF89a" + le16(width) + le16(height) + bytes_of({0xF0 | (d - 1), 0, 0}) +
              colour_table(palette, 1u << d);
        if (delay != 0) out += looping_block;
        for (size_t k = 0; k < frames.size(); ++k) {
            const std::string& frame = frames[k];
            uint32_t x0 = 0, y0 = 0, x1 = width, y1 = height;
            if (k > 0) {
                uint32_t top = height, left = width, right = 0, bottom = 0;
                for (uint32_t y = 0; y < height; ++y)
                    for (uint32_t x = 0; x < width; ++x)
                        if (frame[y * width + x] != frames[k - 1][y * width + x]) {
                            top = std::min(top, y);
                            bottom = y;
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                x0 = left, x1 = right + 1, y0 = top, y1 = bottom + 1;
                if (x1 < x0 || y1 < y0) x0 = 0, y0 = 0, x1 = 1, y1 = 1;
            }
            out += bytes_of({0x21, 0xF9, 4, 5}) + le16(delay) + bytes_of({transparent, 0});
            out += bytes_of({0x2C}) + le16(x0) + le16(y0) + le16(x1 - x0) + le16(y1 - y0) + bytes_of({0});
            const int m = std::max(d, 2);
            out += char(m);
            std::vector<int> values;
            for (uint32_t y = y0; y < y1; ++y)
                for (uint32_t x = x0; x < x1; ++x) {
                    int v = uint8_t(frame[y * width + x]) % palette.size;
                    if (k > 0 && int(uint8_t(frames[k - 1][y * width + x]) % palette.size) == v) v = transparent;
                    values.push_back(v & ((1 << d) - 1));
                }
            lzw(values, m);
        }
        out += "\x3B";
    }

private:
    static std::string le16(uint32_t n) { return bytes_of({int(n & 0xFF), int(n >> 8 & 0xFF)}); }

    // One frame's image data: the codes, then the sub-blocks and their terminator.
    void lzw(const std::vector<int>& values, int m) {
        std::vector<uint8_t> bytes;
        uint32_t partial = 0;
        int filled = 0;
        const auto put = [&](int code, int bits) {
            for (int i = 0; i < bits; ++i) {
                partial |= uint32_t(code >> i & 1) << filled;
                if (++filled == 8) bytes.push_back(uint8_t(partial)), partial = 0, filled = 0;
            }
        };
        const int clear = 1 << m, end = clear + 1;
        std::map<std::pair<int, int>, int> dictionary;
        int size = m + 1, next = end, prefix = -1;
        put(clear, m + 1);
        for (const int v : values) {
            if (prefix < 0) {
                prefix = v;
                continue;
            }
            if (const auto found = dictionary.find({prefix, v}); found != dictionary.end()) {
                prefix = found->second;
                continue;
            }
            put(prefix, size);
            dictionary[{prefix, v}] = ++next;
            if (next >= 1 << size) ++size;
            if (next == 4095) {
                put(clear, size);
                dictionary.clear();
                next = end;
                size = m + 1;
                ++mid_frame_clears;
            }
            prefix = v;
        }
        put(prefix < 0 ? (1 << size) - 1 : prefix, size);
        put(clear, size);
        put(clear, size);
        put(end, m + 1);
        if (filled != 0) bytes.push_back(uint8_t(partial));
        for (size_t at = 0; at < bytes.size(); at += 255) {
            const size_t n = std::min<size_t>(255, bytes.size() - at);
            out += char(n);
            out.append(reinterpret_cast<const char*>(bytes.data() + at), n);
        }
        out += '\0';
    }
};

class GifWriterTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        dir = fs::temp_directory_path() / ("zelto-gif-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        gif_new(0, 0, 0, 0.03);
        set_palette(default_palette, 34);
        fs::remove_all(dir);
        GraphicsTest::TearDown();
    }

    std::string save(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // What the frames should look like once decoded: the colour of every
    // pixel of every frame, scaled.
    static std::vector<uint32_t> expected_screen(const Recording& r, size_t k, const Palette& palette, uint32_t scale) {
        std::vector<uint32_t> rgb;
        for (uint32_t y = 0; y < r.height * scale; ++y)
            for (uint32_t x = 0; x < r.width * scale; ++x)
                rgb.push_back(palette.colors[uint8_t(r.frames[k][(y / scale) * r.width + x / scale]) % palette.size] &
                              0xFFFFFF);
        return rgb;
    }

    // Both decoders read the file, and it shows every recorded frame.
    void expect_decodes_to(const Recording& r, const Palette& palette, uint32_t scale, const std::string& path) {
        const GiflibFile giflib = read_with_giflib(path);
        ASSERT_TRUE(giflib.ok) << giflib.error;
        EXPECT_EQ(giflib.images.size(), r.frames.size());
        EXPECT_EQ(giflib.screen_width, int(r.width * scale));
        EXPECT_EQ(giflib.screen_height, int(r.height * scale));
        const PillowFile pillow = read_with_pillow(path);
        ASSERT_TRUE(pillow.ok) << pillow.error;
        ASSERT_EQ(pillow.frames.size(), r.frames.size());
        for (size_t k = 0; k < r.frames.size(); ++k)
            ASSERT_EQ(pillow.frames[k].rgb, expected_screen(r, k, palette, scale)) << "frame " << k << " of " << path;
    }

    fs::path dir;
};

TEST_F(GifWriterTest, TheSmallestFilesByteForByte) {
    const Palette palette = palette_of(2);
    // Two colours: 2 bits, a table of 4, transparent index 3, minimum code
    // size 2 (clear 4, end 5, codes of 3 bits). Pixels 0, 1 give the codes
    // clear, 0, 1, clear, clear, end: 100 000 100 001 001 101 from bit 0 up.
    const std::string header = "GIF89a" + bytes_of({2, 0, 1, 0, 0xF1, 0, 0}) + colour_table(palette, 4);
    const std::string one_frame = header + looping_block + bytes_of({0x21, 0xF9, 4, 5, 3, 0, 3, 0}) +
                                  bytes_of({0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2}) + bytes_of({3, 0x44, 0xC8, 0x02, 0}) +
                                  "\x3B";
    EXPECT_EQ((Recording{2, 1, 3, {std::string("\0\1", 2)}}.encode(palette)), one_frame);
    // No frames: header, colour table, looping block and trailer.
    EXPECT_EQ((Recording{2, 1, 3, {}}.encode(palette)), header + looping_block + "\x3B");
    // Delay 0: no looping block.
    EXPECT_EQ((Recording{2, 1, 0, {}}.encode(palette)), header + "\x3B");
}

TEST_F(GifWriterTest, TwoFramesGiveTheChangedBoxWithUnchangedPixelsTransparent) {
    const Palette palette = palette_of(34);
    Recording r{10, 6, 7, {std::string(60, '\x05'), std::string(60, '\x05')}};
    // Changes in a 3 × 2 box at (4, 1); one pixel inside it keeps its value.
    for (int y = 1; y <= 2; ++y)
        for (int x = 4; x <= 6; ++x) r.frames[1][y * 10 + x] = char(9 + x);
    r.frames[1][1 * 10 + 5] = 5;
    const std::string path = save("two.gif", r.encode(palette));

    const GiflibFile giflib = read_with_giflib(path);
    ASSERT_TRUE(giflib.ok) << giflib.error;
    ASSERT_EQ(giflib.images.size(), 2u);
    const GiflibImage& box = giflib.images[1];
    EXPECT_EQ((std::vector<int>{box.left, box.top, box.width, box.height}), (std::vector<int>{4, 1, 3, 2}));
    EXPECT_EQ(box.delay, 7);
    EXPECT_EQ(box.transparent, 63);
    // The first image whole, then the box with its unchanged pixel at 63.
    EXPECT_EQ(giflib.indices, std::string(60, '\x05') + bytes_of({13, 63, 15, 13, 14, 15}));

    const PillowFile pillow = read_with_pillow(path);
    ASSERT_TRUE(pillow.ok) << pillow.error;
    EXPECT_EQ(pillow.loop, 0);
    ASSERT_EQ(pillow.frames.size(), 2u);
    EXPECT_EQ(pillow.frames[1].duration, 70);
    EXPECT_EQ(pillow.frames[1].transparency, 63);
    EXPECT_EQ((std::vector<int>{pillow.frames[1].left, pillow.frames[1].top, pillow.frames[1].right,
                                pillow.frames[1].bottom}),
              (std::vector<int>{4, 1, 7, 3}));
    for (size_t k = 0; k < 2; ++k) EXPECT_EQ(pillow.frames[k].rgb, expected_screen(r, k, palette, 1)) << k;
}

TEST_F(GifWriterTest, PaletteSizesGiveTheTableTransparentIndexAndCodeSize) {
    struct Case {
        uint16_t size;
        int depth;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 3}, Case{34, 6}, Case{128, 8}, Case{255, 8},
                         Case{256, 8}}) {
        const Palette palette = palette_of(c.size);
        EXPECT_EQ(gif_palette_depth(c.size), c.depth);
        const unsigned entries = 1u << c.depth;
        Recording r{3, 2, 3, {bytes_of({0, 1, 2, 3, 4, 5}), bytes_of({0, 1, 2, 3, 4, 6})}};
        if (c.size == 256) r.frames = {bytes_of({0, 1, 2, 3, 4, 5}), bytes_of({0, 1, 2, 3, 4, 255})};
        const std::string file = r.encode(palette);
        ASSERT_GT(file.size(), 13 + 3 * entries);
        EXPECT_EQ(uint8_t(file[10]), 0xF0 | (c.depth - 1)) << c.size;
        EXPECT_EQ(file.substr(13, 3 * entries), colour_table(palette, entries)) << c.size;
        const size_t control = 13 + 3 * entries + looping_block.size();
        // Below 256 colours the table's last entry is no colour; with 256
        // the index must be one the changed pixels do not show (below).
        if (c.size < 256) {
            EXPECT_EQ(uint8_t(file[control + 6]), entries - 1) << "transparent index, " << c.size;
        }
        EXPECT_EQ(uint8_t(file[control + 8 + 10]), std::max(c.depth, 2)) << "minimum code size, " << c.size;

        const std::string path = save("p" + std::to_string(c.size) + ".gif", file);
        const GiflibFile giflib = read_with_giflib(path);
        ASSERT_TRUE(giflib.ok) << giflib.error;
        std::string indices;
        for (char v : r.frames[0]) indices.push_back(char((uint8_t(v) % c.size) & (entries - 1)));
        ASSERT_EQ(giflib.indices.substr(0, 6), indices) << c.size;
        ASSERT_EQ(giflib.images.size(), 2u);
        // The last pixel: transparent when its colour stays (the values wrap
        // at the palette size), else its value, which is then never the
        // second image's transparent index.
        const uint8_t last = uint8_t(r.frames[1][5]) % c.size;
        const uint8_t before = uint8_t(r.frames[0][5]) % c.size;
        const int transparent = giflib.images[1].transparent;
        EXPECT_EQ(int(uint8_t(giflib.indices.back())), last == before ? transparent : last) << c.size;
        if (last != before) {
            EXPECT_NE(transparent, int(last)) << c.size;
        }
        expect_decodes_to(r, palette, 1, path);
    }
}

Palette greys() {
    Palette palette;
    for (uint32_t i = 0; i < 256; ++i) palette.colors[i] = 0xFF000000u | i * 0x010101u;
    palette.size = 256;
    return palette;
}

// Every index of a 256-colour table is a colour, so none is free to stand
// for "unchanged" by itself: a pixel of colour 255 must still come out as
// colour 255, whether it is in the first frame, changes to 255 or stays.
TEST_F(GifWriterTest, UnderTwoHundredFiftySixColoursEveryColourSurvives) {
    std::string all(256, '\0'), shifted(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = char(i), shifted[i] = char((i + 1) % 256);
    std::string mostly_kept = shifted;
    for (int i : {17, 18, 40}) mostly_kept[i] = char(255);
    struct Case {
        const char* name;
        Recording recording;
        uint32_t scale;
    };
    const Case cases[] = {
        // 0 and 255 swap places.
        {"swap", {2, 1, 3, {bytes_of({0, 255}), bytes_of({255, 0})}}, 1},
        {"swap-scaled", {2, 1, 3, {bytes_of({0, 255}), bytes_of({255, 0}), bytes_of({255, 0})}}, 3},
        // A first frame of every colour; then every pixel changes and the
        // changed pixels show every colour; then a few change to 255 in a
        // box whose other pixels stay.
        {"every-colour", {16, 16, 3, {all, shifted, mostly_kept, mostly_kept}}, 1},
        // 255 stays where it is while its neighbour changes.
        {"kept", {3, 1, 3, {bytes_of({255, 255, 7}), bytes_of({255, 9, 7}), bytes_of({0, 255, 255})}}, 2},
    };
    const Palette palette = greys();
    for (const Case& c : cases) {
        const std::string path = save(std::string(c.name) + ".gif", c.recording.encode(palette, c.scale));
        expect_decodes_to(c.recording, palette, c.scale, path);
    }
    // Only a frame whose changed pixels show every colour goes without a
    // transparent index; a frame of a few changes keeps one, so its
    // unchanged pixels still compress.
    const GiflibFile every = read_with_giflib((dir / "every-colour.gif").string());
    ASSERT_TRUE(every.ok) << every.error;
    ASSERT_EQ(every.images.size(), 4u);
    EXPECT_EQ(every.images[1].transparent, -1);
    EXPECT_NE(every.images[2].transparent, -1);

    // The issue's own pair of frames, in colours: (0, 255) then (255, 0).
    const PillowFile pillow = read_with_pillow((dir / "swap.gif").string());
    ASSERT_TRUE(pillow.ok) << pillow.error;
    ASSERT_EQ(pillow.frames.size(), 2u);
    EXPECT_EQ(pillow.frames[0].rgb, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
    EXPECT_EQ(pillow.frames[1].rgb, (std::vector<uint32_t>{0xFFFFFF, 0x000000}));
}

// A 256-colour recording that never shows colour 255 keeps 255 as its
// transparent index: the same bytes as the format gives with it.
TEST_F(GifWriterTest, TwoHundredFiftySixColoursWithoutColour255KeepTheirBytes) {
    std::mt19937 random(5);
    std::vector<std::string> frames(3, std::string(40 * 30, '\0'));
    for (std::string& frame : frames)
        for (char& v : frame) v = char(random() % 255);
    std::copy_n(frames[0].begin(), 600, frames[1].begin());  // a box that changes in part
    const Palette palette = greys();
    const Recording r{40, 30, 3, frames};
    EXPECT_EQ(r.encode(palette), FormatGif(40, 30, 3, frames, palette).out);
}

TEST_F(GifWriterTest, AnUnchangedFrameIsOneTransparentPixelEvenForOnePixelRecordings) {
    const Palette palette = palette_of(34);
    for (const auto& [w, h] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {5, 4}, {1, 3}}) {
        for (uint32_t scale : {1u, 3u}) {
            const std::string frame(w * h, '\x07');
            const Recording r{w, h, 3, {frame, frame}};
            const std::string path = save("same.gif", r.encode(palette, scale));
            const GiflibFile giflib = read_with_giflib(path);
            ASSERT_TRUE(giflib.ok) << giflib.error;
            ASSERT_EQ(giflib.images.size(), 2u);
            const GiflibImage& box = giflib.images[1];
            EXPECT_EQ((std::vector<int>{box.left, box.top, box.width, box.height}),
                      (std::vector<int>{0, 0, int(scale), int(scale)}))
                << w << " x " << h << " scale " << scale;
            EXPECT_EQ(giflib.indices.substr(w * h * scale * scale), std::string(scale * scale, '\x3F'));
            expect_decodes_to(r, palette, scale, path);
        }
    }
}

TEST_F(GifWriterTest, ScaleEnlargesTheScreenTheBoxAndEveryPixel) {
    const Palette palette = palette_of(34);
    Recording r{10, 5, 3, {std::string(50, '\x02')}};
    for (int i = 0; i < 50; ++i) r.frames[0][i] = char(i % 30);
    r.frames.push_back(r.frames[0]);
    for (int y = 1; y <= 2; ++y)
        for (int x = 4; x <= 6; ++x) r.frames[1][y * 10 + x] = char(31 + y);
    const std::string path = save("scaled.gif", r.encode(palette, 2));
    const GiflibFile giflib = read_with_giflib(path);
    ASSERT_TRUE(giflib.ok) << giflib.error;
    ASSERT_EQ(giflib.images.size(), 2u);
    EXPECT_EQ((std::vector<int>{giflib.images[1].left, giflib.images[1].top, giflib.images[1].width,
                                giflib.images[1].height}),
              (std::vector<int>{8, 2, 6, 4}));
    expect_decodes_to(r, palette, 2, path);
}

TEST_F(GifWriterTest, DelayZeroLeavesOutLoopingAndValuesWrapAtThePaletteSize) {
    const Palette palette = palette_of(34);
    const Recording r{4, 1, 0, {bytes_of({40, 33, 34, 0})}};
    const std::string path = save("wrap.gif", r.encode(palette));
    const GiflibFile giflib = read_with_giflib(path);
    ASSERT_TRUE(giflib.ok) << giflib.error;
    EXPECT_EQ(giflib.indices, bytes_of({6, 33, 0, 0}));
    EXPECT_EQ(giflib.images.at(0).delay, 0);
    const PillowFile pillow = read_with_pillow(path);
    ASSERT_TRUE(pillow.ok) << pillow.error;
    EXPECT_EQ(pillow.loop, -1);
    EXPECT_EQ(pillow.frames.at(0).rgb, expected_screen(r, 0, palette, 1));
}

// Noise gives a code per pixel or two: these frames run the code size up to
// 12 bits, through the clear code after 4095 and into every state the end of
// the data can meet (the last code at the first size, at a larger one, or
// just before the decoder widens its codes).
TEST_F(GifWriterTest, LongNoisyRecordingsDecodeEverywhere) {
    std::mt19937 random(17);
    std::vector<std::string> paths;
    std::vector<std::pair<Recording, Palette>> written;
    int index = 0;
    for (uint16_t size : {2, 34, 200}) {
        for (uint32_t length : {5u, 62u, 63u, 64u, 126u, 127u, 254u, 255u, 2045u, 4093u, 4094u, 9000u, 30000u}) {
            const uint32_t width = length > 300 ? 300 : length, height = (length + width - 1) / width;
            Recording r{width, height, 3, {}};
            for (int k = 0; k < 3; ++k) {
                std::string frame(width * height, '\0');
                for (char& v : frame) v = char(random() % size);
                // Runs too, so that long strings build up in the dictionary.
                for (uint32_t i = 0; i + 40 < frame.size(); i += 97) std::fill_n(frame.begin() + i, 40, char(k));
                r.frames.push_back(frame);
            }
            const Palette palette = palette_of(size);
            paths.push_back(save("noise" + std::to_string(index++) + ".gif", r.encode(palette)));
            written.emplace_back(r, palette);
        }
    }
    const std::vector<PillowFile> pillow = read_with_pillow(paths);
    ASSERT_EQ(pillow.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        const auto& [r, palette] = written[i];
        ASSERT_TRUE(pillow[i].ok) << paths[i] << ": " << pillow[i].error;
        ASSERT_EQ(pillow[i].frames.size(), 3u) << paths[i];
        for (size_t k = 0; k < 3; ++k)
            ASSERT_EQ(pillow[i].frames[k].rgb, expected_screen(r, k, palette, 1)) << paths[i] << " frame " << k;
        const GiflibFile giflib = read_with_giflib(paths[i]);
        ASSERT_TRUE(giflib.ok) << paths[i] << ": " << giflib.error;
        ASSERT_EQ(giflib.indices.substr(0, r.frames[0].size()).size(), r.frames[0].size());
        for (size_t p = 0; p < r.frames[0].size(); ++p)
            ASSERT_EQ(uint8_t(giflib.indices[p]), uint8_t(r.frames[0][p]) % palette.size) << paths[i] << " pixel " << p;
    }
}

TEST_F(GifWriterTest, WritingChecksItsInputAndNamesTheFile) {
    set_palette(default_palette, 34);
    const std::string base = dir.string() + "/";
    struct Case {
        std::function<void()> setup;
        std::string path;
        uint32_t scale;
        std::string warning;
    };
    const Case cases[] = {
        {[] {}, base + "none", 1, " !! No gif to end, no gif buffer was allocated."},
        {[] { gif_new(10, 10, 2, 0.03); }, base + "zero", 0, " !! Couldn't make gif, gif scale cannot be 0."},
        {[] { gif_new(10, 10, 2, 0.03); }, base + "big", 6554, " !! Couldn't make gif, scaled size is too big."},
        // 2 × 2^31 wraps to 0 in 32 bits.
        {[] { gif_new(2, 2, 2, 0.03); }, base + "wrap", 0x80000000u, " !! Couldn't make gif, scaled size is too big."},
        {[] { gif_new(2, 2, 2, 0.03); }, base + "no/such/folder/x", 1, " !! Failed to create gif file."},
    };
    for (const Case& c : cases) {
        gif_new(0, 0, 0, 0.03);
        c.setup();
        EXPECT_EQ(logged([&] { gif_write(c.path, c.scale); }), std::vector<std::string>{c.warning}) << c.path;
        EXPECT_TRUE(fs::is_empty(dir)) << c.path;
    }

    // A recording of the draw target, written under a name that gets ".gif".
    Surface* screen = make("screen", 6, 4);
    target(screen);
    ASSERT_TRUE(gif_new(6, 4, 5, 0.05));
    Recording r{6, 4, 5, {}};
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 24; ++i) surface_pixels(screen)[i] = uint8_t((i * (k + 1)) % 34);
        gif_capture(0, 0);
        r.frames.emplace_back(reinterpret_cast<const char*>(surface_pixels(screen)), 24);
    }
    EXPECT_EQ(logged([&] { gif_write(base + "rec", 2); }),
              (std::vector<std::string>{"  . palette bit depth: 6", "  . Done writing gif file " + base + "rec.gif!"}));
    expect_decodes_to(r, installed_palette(), 2, base + "rec.gif");
    EXPECT_EQ(gif_frame_count(), 3) << "writing keeps the recording";
}

// A recording whose ring has wrapped (five captures into three slots) and
// whose noisy first frame fills the dictionary, written by gif_write and
// compared byte for byte with the file built from the format: oldest slot
// first, the clear code mid-frame, sub-blocks, boxes and transparency.
TEST_F(GifWriterTest, AWrappedNoisyRecordingIsTheFormatsBytes) {
    const uint32_t width = 128, height = 96;
    Surface* screen = make("screen", int(width), int(height));
    target(screen);
    ASSERT_TRUE(gif_new(int32_t(width), int32_t(height), 3, 0.04));
    std::mt19937 random(7);
    std::vector<std::string> captured;
    for (int k = 0; k < 5; ++k) {
        uint8_t* pixels = surface_pixels(screen);
        if (k == 0 || k == 2) {
            for (uint32_t i = 0; i < width * height; ++i) pixels[i] = uint8_t(random() % 40);  // 40: some wrap at 34
        } else {
            // A few changes inside a box, some back to what was there.
            for (int n = 0; n < 30; ++n) pixels[(10 + random() % 20) * width + 30 + random() % 25] = uint8_t(random() % 34);
        }
        gif_capture(0, 0);
        captured.emplace_back(reinterpret_cast<const char*>(pixels), width * height);
    }
    ASSERT_EQ(gif_frame_count(), 3);
    const std::string path = (dir / "wrapped.gif").string();
    EXPECT_EQ(logged([&] { gif_write(path, 1); }),
              (std::vector<std::string>{"  . palette bit depth: 6", "  . Done writing gif file " + path + "!"}));
    // The three newest captures, oldest first; a delay of round(0.04 × 100).
    const FormatGif expected(width, height, 4, {captured[2], captured[3], captured[4]}, installed_palette());
    EXPECT_GE(expected.mid_frame_clears, 1) << "the noisy frame must fill the dictionary";
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(written.size(), expected.out.size());
    for (size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(uint8_t(written[i]), uint8_t(expected.out[i])) << "first difference at byte " << i;
}

}  // namespace
