// Spritesheets and sprite drawing: choosing the sheet, its cell grids, the
// sprite fill table, drawing cells (spr), sheet rectangles unscaled or
// stretched (sspr), and single sheet pixels (sset, sget).
//
// The current draw state holds two grids: the sheet grid (a copy of the
// spritesheet's own grid) and the sprite grid, by which cells are numbered
// row by row from the top left. No draw reads a sheet pixel outside the
// sheet; all clipping is done once per draw on the rectangle.
#pragma once

#include <cstdint>
#include <string>

// With a spritesheet: both draw-state grids become the sheet's own grid;
// without one: a warning.
void reset_sprite_grid();
// The spritesheet's own grid and both draw-state grids (without a sheet,
// both draw-state grids over a 1 × 1 sheet). Columns below 1: as many as fit.
void set_sheet_grid(int32_t cell_width, int32_t cell_height, int32_t columns);
void set_square_grid(int32_t size);
// Only the numbering grid, and only with a spritesheet.
void set_sprite_grid(int32_t x_offset, int32_t y_offset, int32_t cell_width, int32_t cell_height, int32_t columns);
// An error for a name no surface has; then nothing changes.
void set_spritesheet(const std::string& name);
// "" without a spritesheet.
std::string spritesheet_name();
// The grid calls the sprgrid and spritesheet globals make from their count
// of grid arguments (0: reset_sprite_grid, 1: square, 2 or 3: sheet grid,
// 4 or more: sprite grid); args holds at least min(count, 5) values.
void apply_grid_args(int count, const int32_t* args);
// set_spritesheet, then the grid arguments, which apply to whichever sheet
// is current afterwards (the old one when the name was not found).
void set_spritesheet_with_grid(const std::string& name, int count, const int32_t* args);

// Entry colour = pattern × 65536 + colours (colour 2 × 256 + colour 1).
void set_sfillp_entry(uint8_t colour, uint16_t pattern, uint16_t colours);

// Cell n at (x, y), one cell in size.
void draw_sprite(uint32_t n, int32_t x, int32_t y);
// A block of w × h cells from cell n (sizes in cells, truncated to pixels),
// optionally mirrored.
void draw_sprite_ext(uint32_t n, int32_t x, int32_t y, double w, double h, bool flip_x, bool flip_y);
// The sheet rectangle (sx, sy, sw × sh) at (dx, dy), unscaled.
void draw_sheet_part(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy);
// The same stretched to dw × dh; a negative size mirrors.
void draw_sheet_part_stretched(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy, int32_t dw,
                               int32_t dh);

// Unsigned coordinates: negative ones are outside. No camera, clip or pipeline.
void set_sheet_pixel(uint32_t x, uint32_t y, uint8_t c);
uint8_t get_sheet_pixel(uint32_t x, uint32_t y);
