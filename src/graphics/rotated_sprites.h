// Rotated and scaled sprites: a block of grid cells (aspr) or a sheet
// rectangle (asspr), scaled by two factors and turned by an angle in turns
// about an anchor point of the source (in source pixels from its top left),
// with the anchor placed at a target position. An angle of exactly 0 is the
// stretched sheet copy.
//
// At multiples of a quarter turn a rotated sprite covers exactly the pixels
// its unturned copy covers, turned about the anchor, whatever the scale and
// anchor; no source pixel outside the sheet is ever read.
#pragma once

#include <cstdint>

void draw_rotated_sprite(uint32_t n, int32_t x, int32_t y, double angle, double w, double h, double scale_x,
                         double scale_y, double anchor_x, double anchor_y);
// Anchored at the centre of the requested w × h cell block.
void draw_rotated_sprite_centered(uint32_t n, int32_t x, int32_t y, double angle, double w, double h, double scale_x,
                                  double scale_y);
void draw_rotated_sheet_part(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy, double angle,
                             double scale_x, double scale_y, double anchor_x, double anchor_y);
// Anchored at the centre of the requested rectangle.
void draw_rotated_sheet_part_centered(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
                                      double angle, double scale_x, double scale_y);
