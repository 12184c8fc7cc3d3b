// Surface screenshots: the current draw target saved as an 8-bit indexed PNG
// whose palette is the installed one. With a current window the target is
// laid out the way the window's screen mode shows it and every index goes
// through the window's screen palette map; a shader window can instead be
// shot through its shader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/windows.h"

struct Surface;

// Where the target (tw × th) lands in a W × H image.
struct ShotPlacement {
    int32_t width = 0, height = 0;  // the area the target covers
    int32_t x = 0, y = 0;           // its top-left corner
};

// The placement for a window's screen mode; false when the covered area is
// empty (a scale too small for the image).
bool srfshot_placement(ScreenMode mode, double scale_x, double scale_y, int32_t tw, int32_t th, int32_t w,
                       int32_t h, ShotPlacement& placement);
// Fills the w × h index image: each pixel the target's pixel it falls on,
// through lut (256 entries), or 0 outside the target.
void fill_srfshot_image(const Surface* target, const ShotPlacement& placement, const uint8_t* lut, int32_t w,
                        int32_t h, uint8_t* image);
// The indexed PNG of the image with the first `colours` palette entries.
// 0 or a LodePNG error code.
unsigned encode_indexed_png(const uint8_t* image, int32_t w, int32_t h, const uint32_t* palette, uint32_t colours,
                            std::vector<uint8_t>& png);

void save_srfshot(const std::string& file, int32_t width, int32_t height, bool through_shader);
// Target size times the scale; nothing for a scale of 0 or below.
void save_srfshot_scaled(const std::string& file, double scale, bool through_shader);
// The current window's size (through its shader when it has one), or twice
// the target without a window.
void save_window_srfshot(const std::string& file);
