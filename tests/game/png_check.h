// Reading the PNG files a game wrote, as they are stored: the colour type,
// the palette and the raw pixel bytes, without any conversion.
#pragma once

#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdint>
#include <string>
#include <vector>

struct StoredPng {
    unsigned error = 0;
    unsigned width = 0, height = 0;
    LodePNGColorType colour_type = LCT_GREY;
    unsigned bit_depth = 0;
    std::vector<uint32_t> palette;  // 0xAARRGGBB, for an indexed image
    std::vector<uint8_t> pixels;    // raw: one index, or four bytes RGBA, per pixel

    // RGBA of pixel (x, y) of an RGBA image, as 0xRRGGBBAA.
    uint32_t rgba(unsigned x, unsigned y) const {
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    uint8_t index(unsigned x, unsigned y) const { return pixels[size_t(y) * width + x]; }
};

inline StoredPng read_stored_png(const std::string& bytes) {
    StoredPng png;
    lodepng::State state;
    state.decoder.color_convert = 0;
    png.error = lodepng::decode(png.pixels, png.width, png.height, state,
                                reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (png.error) return png;
    png.colour_type = state.info_png.color.colortype;
    png.bit_depth = state.info_png.color.bitdepth;
    for (size_t i = 0; i < state.info_png.color.palettesize; ++i) {
        const unsigned char* c = &state.info_png.color.palette[i * 4];
        png.palette.push_back(uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]);
    }
    return png;
}
