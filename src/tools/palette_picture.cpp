// Drawing the palette picture: swatches on a dark background, each with its
// index written in a small digit font of our own (the text subsystem's fonts
// are not needed for ten digits).
#include "tools/palette_picture.h"

#include <string>

namespace {

// Digits of 3 × 5 pixels, one row of three bits per entry, high bit left.
constexpr uint8_t digit_rows[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr unsigned digit_scale = 2;
constexpr unsigned label_margin = 4;

void fill(PalettePicture& picture, unsigned x0, unsigned y0, unsigned w, unsigned h, uint32_t colour) {
    for (unsigned y = y0; y < y0 + h; ++y) {
        uint8_t* pixel = &picture.rgb[(size_t(y) * picture.width + x0) * 3];
        for (unsigned x = 0; x < w; ++x, pixel += 3) {
            pixel[0] = uint8_t(colour >> 16);
            pixel[1] = uint8_t(colour >> 8);
            pixel[2] = uint8_t(colour);
        }
    }
}

void draw_number(PalettePicture& picture, unsigned x, unsigned y, size_t number, uint32_t colour) {
    for (const char digit : std::to_string(number)) {
        const uint8_t* rows = digit_rows[digit - '0'];
        for (unsigned row = 0; row < 5; ++row)
            for (unsigned column = 0; column < 3; ++column)
                if (rows[row] & (4 >> column))
                    fill(picture, x + column * digit_scale, y + row * digit_scale, digit_scale, digit_scale, colour);
        x += 4 * digit_scale;
    }
}

// Black on light colours, white on dark ones (perceived brightness).
uint32_t label_colour(uint32_t colour) {
    const unsigned r = (colour >> 16) & 255, g = (colour >> 8) & 255, b = colour & 255;
    return 299 * r + 587 * g + 114 * b > 140000 ? 0x000000 : 0xFFFFFF;
}

}  // namespace

unsigned swatch_x(size_t index) { return swatch_gap + unsigned(index % swatch_columns) * (swatch_width + swatch_gap); }
unsigned swatch_y(size_t index) { return swatch_gap + unsigned(index / swatch_columns) * (swatch_height + swatch_gap); }

PalettePicture draw_palette_picture(const uint32_t* colours, size_t count) {
    PalettePicture picture;
    const size_t rows = (count + swatch_columns - 1) / swatch_columns;
    picture.width = swatch_gap + swatch_columns * (swatch_width + swatch_gap);
    picture.height = swatch_gap + unsigned(rows) * (swatch_height + swatch_gap);
    picture.rgb.resize(size_t(picture.width) * picture.height * 3);
    fill(picture, 0, 0, picture.width, picture.height, swatch_background);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t colour = colours[i] & 0xFFFFFF;
        fill(picture, swatch_x(i), swatch_y(i), swatch_width, swatch_height, colour);
        draw_number(picture, swatch_x(i) + label_margin, swatch_y(i) + label_margin, i, label_colour(colour));
    }
    return picture;
}
