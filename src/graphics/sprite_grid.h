// The cell grid by which sprites are numbered, and the sprite fill table.
//
// Every surface carries its own grid and the draw state holds two (the
// sheet grid and the sprite grid); start-up and surface creation build them
// here. Sprite drawing itself lives with the sprite code.
#pragma once

#include <cstdint>

struct SpriteGrid {
    int32_t cell_width = 0;
    int32_t cell_height = 0;
    int32_t x_offset = 0;
    int32_t y_offset = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t count = 0;  // columns × rows
};

// A grid over a width × height sheet. A cell size of 0 is corrected with a
// warning; columns below 1 mean "as many as fit in the width".
SpriteGrid make_sprite_grid(int32_t width, int32_t height, int32_t x_offset, int32_t y_offset,
                            int32_t cell_width, int32_t cell_height, int32_t columns);

// Every sprite fill entry of the current state back to c = c.
void reset_sfillp();
