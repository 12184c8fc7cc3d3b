// PNG decoding to 8-bit RGB for surfaces and palette images, and to RGBA for
// font strips (LodePNG).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory_budget.h"

struct RgbImage {
    std::vector<uint8_t> rgb;  // width × height × channels bytes, row-major
    unsigned channels = 3;     // 4 (RGBA) from the rgba decoders
    unsigned width = 0;
    unsigned height = 0;
    BudgetHold hold;  // the decoding's bytes, held from the memory budget while the image lives
};

// Both return 0 or an error code for png_error_text. An image whose decoded
// size would pass the request ceiling or what is left of the memory budget
// is refused before decoding; its width and height are then left in `image`
// for the message. A file is read only up to what the budget leaves.
unsigned decode_png_bytes(const std::string& bytes, RgbImage& image);
unsigned decode_png_file(const std::string& path, RgbImage& image);
// The same with an alpha byte after each pixel's RGB: font strips.
unsigned decode_png_rgba_bytes(const std::string& bytes, RgbImage& image);
unsigned decode_png_rgba_file(const std::string& path, RgbImage& image);
std::string png_error_text(unsigned error, const RgbImage& image);
