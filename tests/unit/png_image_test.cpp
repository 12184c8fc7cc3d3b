// PNG decoding for surfaces and palette images: random and damaged files,
// and headers whose decoded size passes the ceiling.
#include "graphics/png_image.h"

#include <gtest/gtest.h>
#include <lodepng.h>
#include <zlib.h>

#include "big_endian.h"
#include "fuzz.h"

namespace {

// One chunk: length, type, data and the CRC of type and data.
std::string png_chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
}

// A PNG made by hand from the format: 8-bit RGB of the given size, with one
// row of image data (whatever the height claims).
std::string handmade_png(uint32_t width, uint32_t height) {
    const std::string header = be32(width) + be32(height) + std::string{8, 2, 0, 0, 0};
    const std::string row(1 + 3 * size_t(std::min<uint32_t>(width, 16)), '\0');
    std::string zlib(compressBound(uLong(row.size())), '\0');
    uLongf size = uLongf(zlib.size());
    compress(reinterpret_cast<Bytef*>(zlib.data()), &size, reinterpret_cast<const Bytef*>(row.data()),
             uLong(row.size()));
    zlib.resize(size);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("IDAT", zlib) +
           png_chunk("IEND", "");
}

// A sample in another encoder's hands: LodePNG's writer with a colour type,
// bit depth and interlacing of the test's choice.
std::string encoded_png(unsigned width, unsigned height, LodePNGColorType type, unsigned depth, bool interlaced) {
    lodepng::State state;
    state.encoder.auto_convert = 0;
    state.info_raw.colortype = LCT_RGBA;
    state.info_raw.bitdepth = 8;
    state.info_png.color.colortype = type;
    state.info_png.color.bitdepth = depth;
    state.info_png.interlace_method = interlaced ? 1 : 0;
    if (type == LCT_PALETTE) {
        for (unsigned i = 0; i < 4; ++i) {
            lodepng_palette_add(&state.info_png.color, uint8_t(i * 60), uint8_t(255 - i * 60), 7, 255);
            lodepng_palette_add(&state.info_raw, uint8_t(i * 60), uint8_t(255 - i * 60), 7, 255);
        }
    }
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const uint8_t level = uint8_t((i / 4) % 4 * 60);
        rgba[i] = level, rgba[i + 1] = uint8_t(255 - level), rgba[i + 2] = 7, rgba[i + 3] = 255;
    }
    std::vector<unsigned char> png;
    EXPECT_EQ(lodepng::encode(png, rgba, width, height, state), 0u);
    return std::string(png.begin(), png.end());
}

}  // namespace

TEST(PngImage, HeadersPastTheCeilingAreRefusedBeforeDecoding) {
    RgbImage image;
    const unsigned error = decode_png_bytes(handmade_png(65535, 65535), image);
    ASSERT_NE(error, 0u);
    EXPECT_EQ(png_error_text(error, image), "its 65535 x 65535 pixels would decode over the 1 GiB ceiling");
    EXPECT_TRUE(image.rgb.empty());

    // The same file at a size that fits decodes (its one row of data holds
    // the whole image).
    const unsigned fitting = decode_png_bytes(handmade_png(5, 1), image);
    ASSERT_EQ(fitting, 0u) << png_error_text(fitting, image);
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.rgb, std::vector<uint8_t>(15, 0));
}

// Random and damaged files: every decode either fails with a text or gives
// exactly width × height × 3 bytes. Run under a sanitizer to catch any
// over-read.
TEST(PngImage, FuzzedFilesAreDecodedWholeOrRefused) {
    const std::vector<std::string> samples = {
        handmade_png(3, 1),
        encoded_png(3, 2, LCT_RGB, 8, false),
        encoded_png(4, 4, LCT_PALETTE, 2, false),
        encoded_png(5, 3, LCT_GREY_ALPHA, 16, false),
        encoded_png(7, 5, LCT_RGBA, 8, true),
    };
    int decoded = 0;
    const auto check = [&](const std::string& bytes) {
        RgbImage image;
        const unsigned error = decode_png_bytes(bytes, image);
        if (error) {
            EXPECT_FALSE(png_error_text(error, image).empty());
            return;
        }
        ++decoded;
        EXPECT_GT(image.width, 0u);
        EXPECT_EQ(image.rgb.size(), size_t(image.width) * image.height * 3);
    };
    fuzz_loop(samples, check);
    // With the chunks' CRCs made valid again the header fields reach the decoder.
    fuzz_loop(samples, check, {.repair = fix_png_crcs});
    EXPECT_GT(decoded, int(samples.size())) << "some mutations keep a readable file";
}
