// The picture of a palette for the documentation: one numbered swatch per
// colour, eight to a row, so a reader sees which colour each index is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PalettePicture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> rgb;  // width × height × 3 bytes, row-major
};

constexpr unsigned swatch_columns = 8;
constexpr unsigned swatch_width = 48;
constexpr unsigned swatch_height = 36;
constexpr unsigned swatch_gap = 6;  // between swatches and around them all
constexpr uint32_t swatch_background = 0x404040;

// The top-left corner of swatch `index` in the picture.
unsigned swatch_x(size_t index);
unsigned swatch_y(size_t index);

// Draws `count` colours (0x00RRGGBB), each swatch labelled with its index in
// its top-left corner, in black or white, whichever stands out.
PalettePicture draw_palette_picture(const uint32_t* colours, size_t count);
