// Sprite grids and the reset of the sprite fill table.
#include "graphics/sprite_grid.h"

#include "core/log.h"
#include "graphics/draw_state.h"

SpriteGrid make_sprite_grid(int32_t width, int32_t height, int32_t x_offset, int32_t y_offset,
                            int32_t cell_width, int32_t cell_height, int32_t columns) {
    if (cell_width == 0) {
        log_warning("sprgrid cell width cannot be 0.");
        cell_width = 8;
    }
    if (cell_height == 0) {
        log_warning("sprgrid cell height cannot be 0.");
        cell_height = cell_width;
    }
    // The divisions are unsigned on purpose: a negative remainder gives a
    // huge count rather than a negative one, as the grid numbering expects.
    if (columns < 1) columns = int32_t((uint32_t(width) - uint32_t(x_offset)) / uint32_t(cell_width));
    SpriteGrid grid;
    grid.cell_width = cell_width;
    grid.cell_height = cell_height;
    grid.x_offset = x_offset;
    grid.y_offset = y_offset;
    grid.columns = columns;
    grid.rows = int32_t((uint32_t(height) - uint32_t(y_offset)) / uint32_t(cell_height));
    grid.count = int32_t(uint32_t(grid.rows) * uint32_t(columns));
    return grid;
}

void reset_sfillp() {
    DrawState* state = current_state();
    if (!state) return;
    for (uint32_t c = 0; c < 256; ++c) state->sprite_fill[c] = c;
    note_ink_change(*state);
}
