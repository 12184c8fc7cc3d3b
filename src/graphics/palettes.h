// The one palette of the process, its preset lists and the colour
// conversions rgb and hsv.
//
// The palette always has 256 entries: a list of 1 to 256 colours is
// repeated over them, so lookups never need a modulo or a bounds test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 0xAARRGGBB. Palette entries and rgb/hsv results are opaque (alpha 0xFF);
// the preset tables hold 0x00RRGGBB.
using ArgbColor = uint32_t;

struct Palette {
    ArgbColor colors[256] = {};
    uint16_t size = 0;  // colours in the installed list; 0 only before start-up
    uint8_t darkest = 0;
    uint8_t lightest = 0;
};

extern const uint32_t default_palette[34];

const Palette& installed_palette();

// Installs count colours (0x00RRGGBB, top byte ignored); returns the new
// size, or 0 after reporting an empty list.
uint16_t set_palette(const uint32_t* colors, uint16_t count);
uint16_t set_palette_vector(const std::vector<uint32_t>& colors);
// A preset name, or a palette image when the name ends with ".png".
uint16_t set_preset_palette(const std::string& name);
// Installs the distinct colours of a PNG in row-major order (at most 256).
uint16_t generate_palette_from_png(const std::string& file);
// The first size entries, opaque.
std::vector<ArgbColor> get_palette_colors();
void get_palette_extremes(uint8_t* darkest, uint8_t* lightest);

// OKLab lightness of 8-bit channels taken as linear values.
double oklab_lightness(uint8_t r, uint8_t g, uint8_t b);
ArgbColor rgb_to_argb(uint8_t r, uint8_t g, uint8_t b);
// The hue covers the circle in 256 steps.
ArgbColor hsv_to_argb(uint8_t h, uint8_t s, uint8_t v);
