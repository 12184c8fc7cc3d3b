// Spritesheets, their grids, the sprite fill table and sprite drawing.
#include "graphics/sprites.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/log.h"
#include "graphics/draw_state.h"
#include "graphics/row_kernels.h"
#include "graphics/sprite_grid.h"
#include "graphics/sprite_ink.h"
#include "graphics/surfaces.h"

namespace {

const char* const no_sheet = "Attempt to draw from inexistent spritesheet.";
// draw_sprite_ext words it differently.
const char* const no_sheet_ext = "Attempting to draw from inexistant spritesheet.";

// Truncated toward zero, saturating far outside any sheet; NaN gives 0.
int64_t trunc_saturated(double v) {
    constexpr double far = 4611686018427387904.0;  // 2^62
    if (!(v == v)) return 0;
    if (v >= far) return int64_t(far);
    if (v <= -far) return -int64_t(far);
    return int64_t(v);
}

}  // namespace

// --- sheet and grids -----------------------------------------------------------

void reset_sprite_grid() {
    DrawState& s = *current_state();
    if (!s.spritesheet) {
        log_warning("sprgrid cannot be called without a spritesheet.");
        return;
    }
    s.sheet_grid = s.spritesheet->grid;
    s.sprite_grid = s.spritesheet->grid;
    note_draw_change();
}

void set_sheet_grid(int32_t cell_width, int32_t cell_height, int32_t columns) {
    DrawState& s = *current_state();
    if (s.spritesheet) {
        Surface& sheet = *s.spritesheet;
        sheet.grid = make_sprite_grid(sheet.width, sheet.height, 0, 0, cell_width, cell_height, columns);
        s.sheet_grid = sheet.grid;
    } else {
        s.sheet_grid = make_sprite_grid(1, 1, 0, 0, cell_width, cell_height, columns);
    }
    s.sprite_grid = s.sheet_grid;
    note_draw_change();
}

void set_square_grid(int32_t size) { set_sheet_grid(size, size, -1); }

void set_sprite_grid(int32_t x_offset, int32_t y_offset, int32_t cell_width, int32_t cell_height, int32_t columns) {
    DrawState& s = *current_state();
    if (!s.spritesheet) return;
    s.sprite_grid = make_sprite_grid(s.spritesheet->width, s.spritesheet->height, x_offset, y_offset, cell_width,
                                     cell_height, columns);
    note_draw_change();
}

void set_spritesheet(const std::string& name) {
    Surface* surface = find_surface(name);
    if (!surface) {
        log_error("Cannot set inexistent surface '" + name + "' as spritesheet.");
        return;
    }
    current_state()->spritesheet = surface;
    note_draw_change();
    reset_sprite_grid();
}

std::string spritesheet_name() {
    const Surface* sheet = current_state()->spritesheet;
    return sheet ? sheet->name : "";
}

void apply_grid_args(int count, const int32_t* a) {
    switch (count) {
    case 0: reset_sprite_grid(); break;
    case 1: set_square_grid(a[0]); break;
    case 2: set_sheet_grid(a[0], a[1], -1); break;
    case 3: set_sheet_grid(a[0], a[1], a[2]); break;
    case 4: set_sprite_grid(a[0], a[1], a[2], a[3], -1); break;
    default: set_sprite_grid(a[0], a[1], a[2], a[3], a[4]); break;
    }
}

void set_spritesheet_with_grid(const std::string& name, int count, const int32_t* args) {
    set_spritesheet(name);
    if (count > 0) apply_grid_args(count, args);
}

void set_sfillp_entry(uint8_t colour, uint16_t pattern, uint16_t colours) {
    DrawState& s = *current_state();
    s.sprite_fill[colour] = uint32_t(pattern) << 16 | colours;
    note_ink_change(s);
}

// --- drawing ----------------------------------------------------------------------

namespace {

// Cell n's column and row in a grid of that many columns (at least one,
// which a count above n makes sure of): a division is dearer than the test
// for the usual power of two.
inline void cell_column_row(uint32_t n, uint32_t columns, uint32_t& column, uint32_t& row) {
    if ((columns & (columns - 1)) == 0) {
        column = n & (columns - 1);
        row = n >> std::countr_zero(columns);
    } else {
        column = n % columns;
        row = n / columns;
    }
}

// Cell n drawn pw × ph pixels large (the cell's size times the sizes
// given, truncated) from (x, y) in the caller's coordinates. Inlined into
// each caller with its flips fixed: a cell cut by the clip or the sheet is
// mostly this setup.
template <bool flip_x, bool flip_y>
__attribute__((always_inline)) inline void draw_cells(const DrawState& s, uint32_t n, int32_t x, int32_t y, int64_t pw,
                                                      int64_t ph) {
    const SpriteGrid& grid = s.sprite_grid;
    if (n >= uint32_t(grid.count)) return;
    int64_t dx = int64_t(x) - s.camera_x, dy = int64_t(y) - s.camera_y;
    if (dx > s.clip_x1 || dy > s.clip_y1) return;
    uint32_t column, row;
    cell_column_row(n, uint32_t(grid.columns), column, row);
    int64_t sx = int64_t(column) * grid.cell_width + grid.x_offset;
    int64_t sy = int64_t(row) * grid.cell_height + grid.y_offset;
    // Cut at the sheet's edges; a grid with negative offsets draws nothing.
    int64_t vw = std::min(pw, s.spritesheet->width - sx), vh = std::min(ph, s.spritesheet->height - sy);
    if (vw <= 0 || vh <= 0 || sx < 0 || sy < 0) return;
    if (dx + vw <= s.clip_x0 || dy + vh <= s.clip_y0) return;
    // A flipped block keeps its visible source columns and mirrors them
    // within the drawn width.
    if (dx < s.clip_x0) {
        vw -= s.clip_x0 - dx;
        if (!flip_x) sx += s.clip_x0 - dx;
        dx = s.clip_x0;
    }
    if (dy < s.clip_y0) {
        vh -= s.clip_y0 - dy;
        if (!flip_y) sy += s.clip_y0 - dy;
        dy = s.clip_y0;
    }
    if (dx + vw > int64_t(s.clip_x1) + 1) {
        if (flip_x) sx += dx + vw - (int64_t(s.clip_x1) + 1);
        vw = int64_t(s.clip_x1) + 1 - dx;
    }
    if (dy + vh > int64_t(s.clip_y1) + 1) {
        if (flip_y) sy += dy + vh - (int64_t(s.clip_y1) + 1);
        vh = int64_t(s.clip_y1) + 1 - dy;
    }
    blit_sprite_block(begin_sprite_blit(), dx, dy, vw, vh, flip_x ? sx + vw - 1 : sx, flip_y ? sy + vh - 1 : sy, flip_x,
                      flip_y);
}

}  // namespace

namespace {

// Where cells of the sprite grid land, worked out once for the draw state
// as it stands (its draw generation) rather than for every spr: the
// commonest sprite, one 8 × 8 cell wholly inside the clip and the sheet,
// then costs two comparisons of its position and one of its number before
// the row kernel. Only a power-of-two grid of 8 × 8 cells whose columns all
// lie inside the sheet, an ink the row kernel draws (one keyed index or
// none, sheet apart from target) and a clip of at least 8 × 8 pixels place
// cells; otherwise count stays 0 and every spr takes the full path. It
// keeps whether the cell is keyed, not a kernel: the cell goes to the
// kernels in use when it is drawn.
struct CellPlacement {
    uint64_t generation = 0;  // 0: never worked out
    uint32_t count = 0;       // cells 0 to count - 1 lie wholly inside the sheet
    uint32_t column_mask = 0;
    uint32_t row_shift = 0;
    // A cell drawn at (x, y) lies wholly inside the clip when x - x0 and
    // y - y0, taken without sign, are at most x_span and y_span.
    int64_t x0 = 0, y0 = 0;
    uint64_t x_span = 0, y_span = 0;
    // Handles, not addresses: chunks move when they grow.
    RegionCell* target_pixels = nullptr;
    int64_t target_width = 0;
    int64_t clip_corner = 0;  // the clip's top left pixel in the target
    RegionCell* sheet_pixels = nullptr;
    int64_t sheet_width = 0;
    int64_t grid_corner = 0;  // cell 0's top left pixel in the sheet
    bool keyed = false;  // false: every byte copied
    uint8_t key = 0;
    bool operator==(const CellPlacement&) const = default;
};

CellPlacement cell_placement;

// fresh: the blit worked out afresh too, not taken from the one kept, so
// that a check of the placement does not lean on another cache.
CellPlacement work_out_cell_placement(const DrawState& s, bool fresh) {
    CellPlacement c;
    const Surface* sheet = s.spritesheet;
    const SpriteGrid& grid = s.sprite_grid;
    const uint32_t columns = uint32_t(grid.columns);
    const int64_t x_span = int64_t(s.clip_x1) - 7 - s.clip_x0, y_span = int64_t(s.clip_y1) - 7 - s.clip_y0;
    const bool placed = sheet && grid.cell_width == 8 && grid.cell_height == 8 && std::has_single_bit(columns) &&
                        grid.x_offset >= 0 && grid.y_offset >= 0 &&
                        int64_t(columns) * 8 + grid.x_offset <= sheet->width &&
                        int64_t(grid.y_offset) + 8 <= sheet->height && x_span >= 0 && y_span >= 0;
    if (placed) {
        static SpriteInk fresh_ink;
        if (fresh) work_out_sprite_ink(s, fresh_ink);
        const SpriteBlit b = fresh ? make_sprite_blit(s, fresh_ink) : begin_sprite_blit();
        if (b.key_kernel) {
            const uint64_t whole_rows = uint64_t(sheet->height - grid.y_offset) / 8;
            c.count = uint32_t(std::min<uint64_t>(uint32_t(grid.count), whole_rows * columns));
            c.column_mask = columns - 1;
            c.row_shift = uint32_t(std::countr_zero(columns));
            c.x0 = int64_t(s.clip_x0) + s.camera_x;
            c.y0 = int64_t(s.clip_y0) + s.camera_y;
            c.x_span = uint64_t(x_span);
            c.y_span = uint64_t(y_span);
            c.target_pixels = s.target->pixels;
            c.target_width = s.target->width;
            c.clip_corner = int64_t(s.clip_y0) * c.target_width + s.clip_x0;
            c.sheet_pixels = sheet->pixels;
            c.sheet_width = sheet->width;
            c.grid_corner = int64_t(grid.y_offset) * c.sheet_width + grid.x_offset;
            c.keyed = b.keyed;
            c.key = b.key;
        }
    }
    // Last: building the blit may have moved the generation on.
    c.generation = draw_generation();
    return c;
}

// Draws cell n at (x, y) when the placement holds for the current state
// and places it; false leaves everything to the full path. The kernel is
// the last call (a jump, no frame).
__attribute__((always_inline)) inline bool draw_placed_cell(uint32_t n, int32_t x, int32_t y) {
    const CellPlacement& c = cell_placement;
    if (c.generation != draw_generation() || n >= c.count) return false;
    const int64_t fx = int64_t(x) - c.x0, fy = int64_t(y) - c.y0;
    if (uint64_t(fx) > c.x_span || uint64_t(fy) > c.y_span) return false;
#ifdef ZELTO_CHECKED_CACHES
    // A writer that forgot note_draw_change would leave the placement
    // stale, and the kernel writing outside the clip or the target.
    if (!(c == work_out_cell_placement(*current_state(), true))) {
        std::fputs("sprite cell placement out of date: a draw-state writer skipped note_draw_change\n", stderr);
        std::abort();
    }
#endif
    uint8_t* dst = *c.target_pixels + c.clip_corner + fy * c.target_width + fx;
    const uint8_t* src = *c.sheet_pixels + c.grid_corner + (int64_t(n >> c.row_shift) * c.sheet_width +
                                                            int64_t(n & c.column_mask)) * 8;
    if (c.keyed) {
        key_rows8(dst, size_t(c.target_width), src, c.sheet_width, 8, c.key);
    } else {
        key_rows(dst, size_t(c.target_width), src, c.sheet_width, 8, 8, 0, false, false);
    }
    return true;
}

// A cell the placement did not take, or a placement out of date: worked out
// again for the state as it is now before the full path.
__attribute__((noinline)) void draw_unplaced_cell(uint32_t n, int32_t x, int32_t y) {
    const DrawState& s = *current_state();
    if (!s.spritesheet) {
        log_warning(no_sheet);
        return;
    }
    if (cell_placement.generation != draw_generation()) {
        cell_placement = work_out_cell_placement(s, false);
        if (draw_placed_cell(n, x, y)) return;
    }
    draw_cells<false, false>(s, n, x, y, s.sprite_grid.cell_width, s.sprite_grid.cell_height);
}

}  // namespace

void draw_sprite(uint32_t n, int32_t x, int32_t y) {
    if (!draw_placed_cell(n, x, y)) draw_unplaced_cell(n, x, y);
}

void draw_sprite_ext(uint32_t n, int32_t x, int32_t y, double w, double h, bool flip_x, bool flip_y) {
    const DrawState& s = *current_state();
    if (!s.spritesheet) {
        log_warning(no_sheet_ext);
        return;
    }
    if (!(w > 0) || !(h > 0)) return;
    const SpriteGrid& grid = s.sprite_grid;
    const int64_t pw = trunc_saturated(grid.cell_width * w), ph = trunc_saturated(grid.cell_height * h);
    if (flip_x) {
        if (flip_y) {
            draw_cells<true, true>(s, n, x, y, pw, ph);
        } else {
            draw_cells<true, false>(s, n, x, y, pw, ph);
        }
    } else if (flip_y) {
        draw_cells<false, true>(s, n, x, y, pw, ph);
    } else {
        draw_cells<false, false>(s, n, x, y, pw, ph);
    }
}

void draw_sheet_part(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy) {
    const DrawState& s = *current_state();
    if (!s.spritesheet) {
        log_warning(no_sheet);
        return;
    }
    int64_t x = int64_t(dx) - s.camera_x, y = int64_t(dy) - s.camera_y;
    int64_t sx64 = sx, sy64 = sy;
    if (x > s.clip_x1 || y > s.clip_y1 || x + sw <= s.clip_x0 || y + sh <= s.clip_y0) return;
    int64_t w = std::min({int64_t(sw), s.spritesheet->width - sx64, s.clip_x1 - x + 1});
    int64_t h = std::min({int64_t(sh), s.spritesheet->height - sy64, s.clip_y1 - y + 1});
    if (w <= 0 || h <= 0) return;
    if (x < s.clip_x0) {
        sx64 += s.clip_x0 - x;
        w -= s.clip_x0 - x;
        x = s.clip_x0;
    }
    if (y < s.clip_y0) {
        sy64 += s.clip_y0 - y;
        h -= s.clip_y0 - y;
        y = s.clip_y0;
    }
    if (sx64 < 0) {
        w += sx64;
        x -= sx64;
        sx64 = 0;
    }
    if (sy64 < 0) {
        h += sy64;
        y -= sy64;
        sy64 = 0;
    }
    if (w <= 0 || h <= 0) return;
    blit_sprite_block(begin_sprite_blit(), x, y, w, h, sx64, sy64, false, false);
}

namespace {

// The first drawn index and the count of a stretched axis: destination i
// lies at d + g·i for i < size, and only indices inside [lo, hi] are drawn.
void stretched_range(int64_t d, int64_t size, int64_t g, int64_t lo, int64_t hi, int64_t& first, int64_t& count) {
    first = 0;
    if (g > 0 && d < lo) first = lo - d;
    if (g < 0 && d > hi) first = d - hi;
    count = size;
    if (g > 0 && d + size > hi) count = hi - d + 1;
    if (g < 0 && d - size < lo) count = d - lo + 1;
}

}  // namespace

void draw_sheet_part_stretched(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy, int32_t dw,
                               int32_t dh) {
    const DrawState& s = *current_state();
    if (!s.spritesheet) {
        log_warning(no_sheet);
        return;
    }
    const int64_t sheet_w = s.spritesheet->width, sheet_h = s.spritesheet->height;
    int64_t x0 = sx, y0 = sy, w = sw, h = sh, tx = dx, ty = dy, tw = dw, th = dh;
    if (w < 1 || h < 1 || tw == 0 || th == 0 || x0 > sheet_w || y0 > sheet_h || x0 + w < 1 || y0 + h < 1) return;
    tx -= s.camera_x;
    if (x0 < 0) {
        const int64_t t = tw * x0 / w;
        tw += t;
        tx -= t;
        w += x0;
        x0 = 0;
    }
    ty -= s.camera_y;
    if (y0 < 0) {
        const int64_t t = th * y0 / h;
        th += t;
        ty -= t;
        h += y0;
        y0 = 0;
    }
    if (x0 + w > sheet_w) {
        const int64_t o = x0 + w - sheet_w;
        tw -= tw * o / w;
        w -= o;
    }
    if (y0 + h > sheet_h) {
        const int64_t o = y0 + h - sheet_h;
        th -= th * o / h;
        h -= o;
    }
    if (tw == 0 || th == 0 || w < 1 || h < 1) return;
    const int64_t gx = tw < 0 ? -1 : 1, gy = th < 0 ? -1 : 1;
    int64_t i0, columns, j0, rows;
    stretched_range(tx, tw * gx, gx, s.clip_x0, s.clip_x1, i0, columns);
    stretched_range(ty, th * gy, gy, s.clip_y0, s.clip_y1, j0, rows);
    if (i0 >= columns || j0 >= rows) return;
    const double xs = std::fabs(double(w) / double(tw)), ys = std::fabs(double(h) / double(th));
    // Every row samples the same source columns: work them out once. They
    // are kept inside the rectangle, which rounding could otherwise leave.
    static std::vector<int64_t> source_column;
    source_column.resize(size_t(columns - i0));
    double fx = double(x0) + double(i0) * xs;
    for (int64_t i = i0; i < columns; ++i, fx += xs)
        source_column[size_t(i - i0)] = std::clamp(int64_t(fx), x0, x0 + w - 1);
    const SpriteBlit b = begin_sprite_blit();
    double fy = double(y0) + double(j0) * ys;
    for (int64_t j = j0; j < rows; ++j, fy += ys) {
        const int64_t row = std::clamp(int64_t(fy), y0, y0 + h - 1), target_y = ty + gy * j;
        const uint8_t* src = b.sheet + row * b.sheet_width;
        uint8_t* dst = b.target + target_y * b.target_width;
        for (int64_t i = i0; i < columns; ++i) {
            const int64_t target_x = tx + gx * i;
            blit_sprite_pixel(b, dst[target_x], src[source_column[size_t(i - i0)]], target_x, target_y);
        }
    }
}

// --- single sheet pixels --------------------------------------------------------------

void set_sheet_pixel(uint32_t x, uint32_t y, uint8_t c) {
    const Surface* sheet = current_state()->spritesheet;
    if (!sheet || x >= uint32_t(sheet->width) || y >= uint32_t(sheet->height)) return;
    surface_pixels(sheet)[size_t(y) * size_t(sheet->width) + x] = c;
}

uint8_t get_sheet_pixel(uint32_t x, uint32_t y) {
    const Surface* sheet = current_state()->spritesheet;
    if (!sheet || x >= uint32_t(sheet->width) || y >= uint32_t(sheet->height)) return 0;
    return surface_pixels(sheet)[size_t(y) * size_t(sheet->width) + x];
}
