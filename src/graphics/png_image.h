// PNG decoding to 8-bit RGB for surfaces and palette images (LodePNG).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    std::vector<uint8_t> rgb;  // width × height × 3 bytes, row-major
    unsigned width = 0;
    unsigned height = 0;
};

// Both return 0 or an error code for png_error_text. An image whose decoded
// size would pass the request ceiling is refused before decoding; its width
// and height are then left in `image` for the message.
unsigned decode_png_bytes(const std::string& bytes, RgbImage& image);
unsigned decode_png_file(const std::string& path, RgbImage& image);
std::string png_error_text(unsigned error, const RgbImage& image);
