// Sprites: grids and cell numbering, spr with flips and clipping at every
// edge, sspr unscaled and stretched, the sprite pixel pipeline on every row
// path, a sheet drawn onto itself, and rotated and scaled sprites. Pictures
// are compared pixel by pixel with slow references; failures print where.
#include <cmath>
#include <functional>
#include <random>
#include <sstream>

#include "core/math.h"
#include "graphics/rotated_sprites.h"
#include "graphics/sprite_grid.h"
#include "graphics/sprite_ink.h"
#include "graphics/sprites.h"
#include "graphics_fixture.h"
#include "graphics/row_kernels.h"
#include "rotated_sprite_reference.h"
#include "sprite_blit_reference.h"

namespace {

constexpr int sheet_w = 32, sheet_h = 24, target_w = 64, target_h = 64;

// The source index of sheet pixel (x, y): never 0, rarely repeated.
uint8_t sheet_colour(int x, int y) { return uint8_t(1 + (x * 7 + y * 31) % 250); }

class SpriteTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        sheet = make("sheet", sheet_w, sheet_h);
        canvas = make("canvas", target_w, target_h);
        ASSERT_TRUE(sheet && canvas);
        for (int y = 0; y < sheet_h; ++y)
            for (int x = 0; x < sheet_w; ++x) surface_pixels(sheet)[y * sheet_w + x] = sheet_colour(x, y);
        target(canvas);
        logged([] { set_spritesheet("sheet"); });
        set_square_grid(8);
        reset_sfillp();
        set_palt(0, 1);
    }

    void TearDown() override {
        current_state()->spritesheet = nullptr;
        reset_sfillp();
        GraphicsTest::TearDown();
    }

    void clear(uint8_t c = 0) { std::memset(surface_pixels(canvas), c, size_t(target_w) * target_h); }
    std::vector<uint8_t> picture() const {
        return {surface_pixels(canvas), surface_pixels(canvas) + size_t(target_w) * target_h};
    }

    // The pipeline for one pixel, as written: fill entry, pattern bit at the
    // target position, transparency of the chosen colour, map, blend.
    static void reference_pixel(uint8_t& d, uint8_t s, int tx, int ty) {
        const DrawState& st = *current_state();
        const uint32_t e = st.sprite_fill[s];
        const bool bit = ((e >> 16) >> ((tx & 3) | ((ty & 3) << 2))) & 1;
        const uint8_t c = bit ? uint8_t(e >> 8) : uint8_t(e);
        if (st.transparent[c]) return;
        d = st.blend_table[size_t(d) * 256 + st.palette_map[c]];
    }

    // Every ink setting reset, nothing transparent, then that many random
    // transparent indices, a random palette map (with map), random blend
    // entries and random sprite fill entries.
    static void random_ink(std::mt19937& rng, int transparent, bool map, int blend_entries, int fill_entries) {
        reset_pal();
        reset_blend();
        reset_sfillp();
        for (int i = 0; i < 256; ++i) set_palt(uint8_t(i), 0);
        for (int i = 0; i < transparent; ++i) set_palt(uint8_t(rng() % 256), 1);
        if (map)
            for (int i = 0; i < 256; ++i) set_pal_entry(uint8_t(i), uint8_t(rng()), false);
        for (int i = 0; i < blend_entries; ++i) set_blend_entry(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
        for (int i = 0; i < fill_entries; ++i) set_sfillp_entry(uint8_t(rng()), uint16_t(rng()), uint16_t(rng()));
    }

    // "" when equal, else the first differences as (x,y) got/want.
    static std::string diff(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
        std::ostringstream out;
        int total = 0;
        for (int y = 0; y < target_h; ++y)
            for (int x = 0; x < target_w; ++x) {
                const size_t i = size_t(y) * target_w + x;
                if (got[i] == want[i]) continue;
                if (total++ < 6) out << " (" << x << "," << y << ") got " << int(got[i]) << " want " << int(want[i]);
            }
        return total ? std::to_string(total) + " pixels differ:" + out.str() : "";
    }

    // A picture where each target pixel in the clip that maps to a source
    // pixel (via source_of) is run through the reference pipeline.
    std::vector<uint8_t> expected(const std::vector<uint8_t>& before,
                                  const std::function<bool(int, int, int&, int&)>& source_of) const {
        std::vector<uint8_t> want = before;
        const DrawState& st = *current_state();
        for (int y = std::max(0, st.clip_y0); y <= std::min(target_h - 1, st.clip_y1); ++y)
            for (int x = std::max(0, st.clip_x0); x <= std::min(target_w - 1, st.clip_x1); ++x) {
                int sx, sy;
                if (!source_of(x, y, sx, sy)) continue;
                EXPECT_TRUE(sx >= 0 && sx < sheet_w && sy >= 0 && sy < sheet_h) << "reference reads outside";
                reference_pixel(want[size_t(y) * target_w + x], surface_pixels(sheet)[sy * sheet_w + sx], x, y);
            }
        return want;
    }

    Surface* sheet = nullptr;
    Surface* canvas = nullptr;
};

// --- grids and numbering -------------------------------------------------------------

TEST_F(SpriteTest, GridsNumberCellsRowByRow) {
    Surface* big = make("big", 128, 128);
    for (int i = 0; i < 128 * 128; ++i) surface_pixels(big)[i] = uint8_t(1 + (i % 13) + (i / 128) % 7);
    logged([] { set_spritesheet("big"); });
    set_square_grid(8);
    EXPECT_EQ(current_state()->sprite_grid.columns, 16);
    EXPECT_EQ(current_state()->sprite_grid.count, 256);
    clear();
    const std::vector<uint8_t> before = picture();
    draw_sprite(17, 3, 5);
    auto cell17 = [&](int x, int y, int& sx, int& sy) {
        sx = x - 3 + 8;
        sy = y - 5 + 8;
        return x >= 3 && x < 11 && y >= 5 && y < 13;
    };
    std::vector<uint8_t> want = before;
    for (int y = 5; y < 13; ++y)
        for (int x = 3; x < 11; ++x) {
            int sx, sy;
            cell17(x, y, sx, sy);
            want[size_t(y) * target_w + x] = surface_pixels(big)[sy * 128 + sx];
        }
    EXPECT_EQ(diff(picture(), want), "") << "spr(17) is the sheet rectangle (8, 8)-(15, 15)";
    clear();
    draw_sprite(256, 3, 5);
    draw_sprite(uint32_t(-1), 3, 5);
    EXPECT_EQ(diff(picture(), before), "") << "cells at or past the count draw nothing";

    // Two columns: cell 2 is the first of the second row.
    set_sheet_grid(8, 8, 2);
    EXPECT_EQ(current_state()->sprite_grid.columns, 2);
    clear();
    draw_sprite(2, 0, 0);
    EXPECT_EQ(picture()[0], surface_pixels(big)[8 * 128 + 0]);
    EXPECT_EQ(big->grid.columns, 2) << "the sheet keeps its own grid";

    // A numbering grid alone; the sheet's own grid comes back on reset.
    set_sprite_grid(4, 4, 8, 8, -1);
    EXPECT_EQ(current_state()->sprite_grid.x_offset, 4);
    EXPECT_EQ(current_state()->sheet_grid.columns, 2);
    clear();
    draw_sprite(0, 0, 0);
    EXPECT_EQ(picture()[0], surface_pixels(big)[4 * 128 + 4]);
    reset_sprite_grid();
    EXPECT_EQ(current_state()->sprite_grid.x_offset, 0);
    EXPECT_EQ(current_state()->sprite_grid.columns, 2);
}

TEST_F(SpriteTest, GridMessagesAndTheMissingSheet) {
    EXPECT_EQ(logged([] { set_sheet_grid(0, 4, -1); }),
              std::vector<std::string>{" !! sprgrid cell width cannot be 0."});
    EXPECT_EQ(current_state()->sprite_grid.cell_width, 8);
    EXPECT_EQ(current_state()->sprite_grid.cell_height, 4);
    EXPECT_EQ(logged([] { set_square_grid(0); }),
              (std::vector<std::string>{" !! sprgrid cell width cannot be 0.", " !! sprgrid cell height cannot be 0."}));
    EXPECT_EQ(current_state()->sprite_grid.cell_height, 8);

    const auto unknown = logged([] { set_spritesheet("nope"); });
    ASSERT_FALSE(unknown.empty());
    EXPECT_EQ(unknown[0], "ERR Cannot set inexistent surface 'nope' as spritesheet.");
    EXPECT_EQ(spritesheet_name(), "sheet") << "an unknown name leaves the sheet as it was";

    current_state()->spritesheet = nullptr;
    EXPECT_EQ(spritesheet_name(), "");
    EXPECT_EQ(logged([] { reset_sprite_grid(); }),
              std::vector<std::string>{" !! sprgrid cannot be called without a spritesheet."});
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } draws[] = {
        {"spr", [] { draw_sprite(0, 0, 0); }, " !! Attempt to draw from inexistent spritesheet."},
        {"spr with sizes", [] { draw_sprite_ext(0, 0, 0, 1, 1, true, false); },
         " !! Attempting to draw from inexistant spritesheet."},
        {"sspr", [] { draw_sheet_part(0, 0, 4, 4, 0, 0); }, " !! Attempt to draw from inexistent spritesheet."},
        {"sspr stretched", [] { draw_sheet_part_stretched(0, 0, 4, 4, 0, 0, 8, 8); },
         " !! Attempt to draw from inexistent spritesheet."},
        {"aspr", [] { draw_rotated_sprite_centered(0, 9, 9, 0.1, 1, 1, 1, 1); },
         " !! Attempt to draw from inexistent spritesheet."},
        {"asspr", [] { draw_rotated_sheet_part(0, 0, 4, 4, 9, 9, 0.1, 1, 1, 0, 0); },
         " !! Attempt to draw from inexistent spritesheet."},
    };
    for (const auto& d : draws) EXPECT_EQ(logged(d.call), std::vector<std::string>{d.message}) << d.what;
    EXPECT_EQ(get_sheet_pixel(0, 0), 0);
    set_sheet_pixel(0, 0, 5);  // nothing to write to
}

// --- spr ------------------------------------------------------------------------------------

TEST_F(SpriteTest, CellsWithFlipsAndClippingAtEveryEdge) {
    // Cell 3 is the last of the first row (32 / 8 = 4 columns).
    struct Case {
        uint32_t n;
        double w, h;
    };
    const Case cells[] = {{0, 1, 1}, {5, 2, 1.5}, {3, 2, 1}, {11, 1, 3}, {6, 1.5, 1}, {0, 1.99, 0.5}};
    const int clip_boxes[][4] = {{0, 0, target_w, target_h}, {6, 5, 20, 17}};
    const int spots[][2] = {{10, 9},   {-5, 4},  {target_w - 6, target_h - 10}, {2, -6}, {20, target_h - 4},
                             {-9, -9}, {target_w - 4, 12}, {7, target_h - 5}};
    for (const auto& clip : clip_boxes)
        for (const Case& c : cells)
            for (const auto& at : spots)
                for (int flips = 0; flips < 4; ++flips) {
                    set_clip(clip[0], clip[1], clip[2], clip[3], false);
                    const bool fx = flips & 1, fy = flips & 2;
                    clear(200);
                    const std::vector<uint8_t> before = picture();
                    draw_sprite_ext(c.n, at[0], at[1], c.w, c.h, fx, fy);
                    // The block: cell origin, size cut at the sheet's edge,
                    // mirrored within that size.
                    const int sx = int(c.n % 4) * 8, sy = int(c.n / 4) * 8;
                    const int vw = std::min(int(8 * c.w), sheet_w - sx), vh = std::min(int(8 * c.h), sheet_h - sy);
                    const auto want = expected(before, [&](int x, int y, int& px, int& py) {
                        const int i = x - at[0], j = y - at[1];
                        if (i < 0 || i >= vw || j < 0 || j >= vh) return false;
                        px = fx ? sx + vw - 1 - i : sx + i;
                        py = fy ? sy + vh - 1 - j : sy + j;
                        return true;
                    });
                    EXPECT_EQ(diff(picture(), want), "")
                        << "spr(" << c.n << ", " << at[0] << ", " << at[1] << ", " << c.w << ", " << c.h << ", " << fx
                        << ", " << fy << ") clip " << clip[0] << "," << clip[1];
                }
}

TEST_F(SpriteTest, SizesInCellsAreTruncatedToPixels) {
    const struct {
        double w, h;
        int columns, rows;
    } cases[] = {{1.5, 1, 12, 8}, {1.99, 0.5, 15, 4}, {0.1, 1, 0, 0}, {1, 0.12, 0, 0}, {0, 1, 0, 0}, {-1, 1, 0, 0}};
    for (const auto& c : cases) {
        clear();
        draw_sprite_ext(0, 0, 0, c.w, c.h, false, false);
        int columns = 0, rows = 0;
        for (int y = 0; y < target_h; ++y)
            for (int x = 0; x < target_w; ++x)
                if (picture()[size_t(y) * target_w + x]) {
                    columns = std::max(columns, x + 1);
                    rows = std::max(rows, y + 1);
                }
        EXPECT_EQ(columns, c.columns) << "w " << c.w;
        EXPECT_EQ(rows, c.rows) << "h " << c.h;
    }
}

TEST_F(SpriteTest, GridsPastTheSheetReadNothingOutside) {
    // Explicit columns beyond the sheet: cell 3 starts at column 28 and has
    // only 4 columns inside, cell 4 starts past the edge.
    set_sprite_grid(4, 0, 8, 8, 6);
    clear();
    draw_sprite(3, 10, 10);
    draw_sprite(4, 0, 0);
    const auto want = expected(std::vector<uint8_t>(size_t(target_w) * target_h, 0), [](int x, int y, int& px, int& py) {
        if (x < 10 || x >= 14 || y < 10 || y >= 18) return false;
        px = 28 + (x - 10);
        py = y - 10;
        return true;
    });
    EXPECT_EQ(diff(picture(), want), "");
    // A negative offset: the first cell starts before the sheet.
    set_sprite_grid(-4, 0, 8, 8, -1);
    clear();
    draw_sprite(0, 0, 0);
    draw_rotated_sprite_centered(0, 20, 20, 0.1, 1, 1, 1, 1);
    EXPECT_EQ(diff(picture(), std::vector<uint8_t>(size_t(target_w) * target_h, 0)), "")
        << "a cell starting before the sheet is not drawn";
}

// --- the pipeline ------------------------------------------------------------------------------

TEST_F(SpriteTest, SpriteFillTableAndTransparency) {
    // Sheet pixel (0, 0) holds index 0 and (1, 0) index 7.
    surface_pixels(sheet)[0] = 0;
    surface_pixels(sheet)[1] = 7;
    auto draw = [&] {
        clear(33);
        draw_sprite(0, 0, 0);
        return std::make_pair(int(picture()[0]), int(picture()[1]));
    };
    EXPECT_EQ(draw(), std::make_pair(33, 7)) << "index 0 is transparent, 7 is drawn as 7";
    set_sfillp_entry(0, 0xFFFF, 0x0500);
    EXPECT_EQ(draw().first, 5) << "pattern all ones selects colour 2 = 5, which is opaque";
    reset_sfillp();
    set_sfillp_entry(7, 0, 0);
    set_sfillp_entry(0, 0, 9);
    EXPECT_EQ(draw(), std::make_pair(9, 33)) << "0 becomes 9; 7 becomes 0, which is transparent";
    // The transparency test comes before the palette map.
    reset_sfillp();
    set_pal_entry(7, 0, false);
    set_pal_entry(0, 12, false);
    EXPECT_EQ(draw(), std::make_pair(33, 0)) << "7 drawn through the map as 0; index 0 still transparent";
    reset_pal();
}

TEST_F(SpriteTest, EveryRowPathFollowsThePipeline) {
    std::mt19937 rng(21);
    struct Setup {
        const char* what;
        bool transparent, map, blend, pattern;
    };
    const Setup setups[] = {
        {"plain copy", false, false, false, false},     {"keyed", true, false, false, false},
        {"mapped", false, true, false, false},          {"blended", true, true, true, false},
        {"patterned", true, false, false, true},        {"patterned, blended", true, true, true, true},
    };
    for (const Setup& st : setups) {
        random_ink(rng, st.transparent ? 40 : 0, st.map, st.blend ? 4000 : 0, st.pattern ? 60 : 0);
        for (int flips = 0; flips < 4; ++flips) {
            clear();
            for (int i = 0; i < target_w * target_h; ++i) surface_pixels(canvas)[i] = uint8_t(rng());
            const std::vector<uint8_t> before = picture();
            const bool fx = flips & 1, fy = flips & 2;
            draw_sprite_ext(1, 5, 3, 2.5, 2, fx, fy);
            const auto want = expected(before, [&](int x, int y, int& px, int& py) {
                const int i = x - 5, j = y - 3;
                if (i < 0 || i >= 20 || j < 0 || j >= 16) return false;
                px = fx ? 8 + 19 - i : 8 + i;
                py = fy ? 15 - j : j;
                return true;
            });
            EXPECT_EQ(diff(picture(), want), "") << st.what << " flips " << flips;
        }
    }
}

TEST_F(SpriteTest, ASheetDrawnOntoItselfIsReadInOrder) {
    // Every pixel opaque and drawn as itself: the whole-row copy would apply,
    // but source and destination overlap, so pixels go one by one and each
    // reads what the previous one wrote.
    set_palt(0, 0);
    target(sheet);
    std::vector<uint8_t> want(surface_pixels(sheet), surface_pixels(sheet) + sheet_w * sheet_h);
    draw_sheet_part(0, 0, 10, 2, 1, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 1; x <= 10; ++x) want[size_t(y) * sheet_w + x] = want[size_t(y) * sheet_w + x - 1];
    EXPECT_EQ(std::vector<uint8_t>(surface_pixels(sheet), surface_pixels(sheet) + sheet_w * sheet_h), want);
    EXPECT_EQ(surface_pixels(sheet)[10], sheet_colour(0, 0)) << "the first pixel smeared along the row";
}

// --- sspr -----------------------------------------------------------------------------------------

TEST_F(SpriteTest, SheetPartsUnscaled) {
    const int rects[][6] = {{2, 3, 3, 2, 10, 10}, {-2, -1, 4, 3, 10, 10}, {28, 20, 10, 10, 40, 33},
                            {5, 5, 40, 40, -3, -2}, {-40, 0, 8, 8, 0, 0}, {0, 0, 0, 5, 1, 1}};
    for (const auto& r : rects) {
        set_clip(3, 2, 40, 34, false);
        clear();
        const std::vector<uint8_t> before = picture();
        draw_sheet_part(r[0], r[1], r[2], r[3], r[4], r[5]);
        const auto want = expected(before, [&](int x, int y, int& px, int& py) {
            const int i = x - r[4], j = y - r[5];
            px = r[0] + i;
            py = r[1] + j;
            return i >= 0 && i < r[2] && j >= 0 && j < r[3] && px >= 0 && px < sheet_w && py >= 0 && py < sheet_h;
        });
        EXPECT_EQ(diff(picture(), want), "") << "sspr " << r[0] << "," << r[1] << " " << r[2] << "x" << r[3];
    }
}

TEST_F(SpriteTest, SheetPartsStretched) {
    // The examples: doubling, mirroring, uneven sampling.
    const struct {
        int r[8];
        std::vector<int> columns;  // source column of each destination column from dx on (-1: mirrored start)
    } cases[] = {
        {{0, 0, 2, 2, 5, 5, 4, 4}, {0, 0, 1, 1}},
        {{0, 0, 3, 1, 5, 5, 5, 1}, {0, 0, 1, 1, 2}},
    };
    for (const auto& c : cases) {
        clear();
        draw_sheet_part_stretched(c.r[0], c.r[1], c.r[2], c.r[3], c.r[4], c.r[5], c.r[6], c.r[7]);
        for (size_t i = 0; i < c.columns.size(); ++i)
            EXPECT_EQ(picture()[5 * target_w + 5 + i], sheet_colour(c.columns[i], 0)) << "column " << i;
    }
    clear();
    draw_sheet_part_stretched(0, 0, 4, 1, 5, 5, -4, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(picture()[5 * target_w + 5 - i], sheet_colour(i, 0)) << "mirrored " << i;
    EXPECT_EQ(picture()[5 * target_w + 6], 0);

    // Against the steps written out, with clipping and off-sheet sources.
    std::mt19937 rng(9);
    for (int k = 0; k < 3000; ++k) {
        const int sx = int(rng() % 50) - 12, sy = int(rng() % 40) - 10, sw = int(rng() % 30) - 2, sh = int(rng() % 30) - 2;
        const int dx = int(rng() % 70) - 12, dy = int(rng() % 60) - 12, dw = int(rng() % 81) - 40, dh = int(rng() % 81) - 40;
        set_clip(int(rng() % 8), int(rng() % 8), 30 + int(rng() % 20), 25 + int(rng() % 20), false);
        clear();
        const std::vector<uint8_t> before = picture();
        draw_sheet_part_stretched(sx, sy, sw, sh, dx, dy, dw, dh);
        // The steps written out: cut at the sheet, skip what the clip hides,
        // then step the source position by |sw / dw| per pixel.
        int64_t x0 = sx, y0 = sy, w = sw, h = sh, tx = dx, ty = dy, tw = dw, th = dh;
        std::vector<uint8_t> want = before;
        if (!(w < 1 || h < 1 || tw == 0 || th == 0 || x0 > sheet_w || y0 > sheet_h || x0 + w < 1 || y0 + h < 1)) {
            if (x0 < 0) {
                const int64_t t = tw * x0 / w;
                tw += t, tx -= t, w += x0, x0 = 0;
            }
            if (y0 < 0) {
                const int64_t t = th * y0 / h;
                th += t, ty -= t, h += y0, y0 = 0;
            }
            if (x0 + w > sheet_w) {
                const int64_t o = x0 + w - sheet_w;
                tw -= tw * o / w, w -= o;
            }
            if (y0 + h > sheet_h) {
                const int64_t o = y0 + h - sheet_h;
                th -= th * o / h, h -= o;
            }
            const DrawState& st = *current_state();
            if (tw != 0 && th != 0 && w >= 1 && h >= 1) {
                const int64_t gx = tw < 0 ? -1 : 1, gy = th < 0 ? -1 : 1, adw = std::llabs(tw), adh = std::llabs(th);
                int64_t i0 = 0, cols = adw, j0 = 0, rows = adh;
                if (gx > 0 && tx < st.clip_x0) i0 = st.clip_x0 - tx;
                if (gx < 0 && tx > st.clip_x1) i0 = tx - st.clip_x1;
                if (gx > 0 && tx + adw > st.clip_x1) cols = st.clip_x1 - tx + 1;
                if (gx < 0 && tx - adw < st.clip_x0) cols = tx - st.clip_x0 + 1;
                if (gy > 0 && ty < st.clip_y0) j0 = st.clip_y0 - ty;
                if (gy < 0 && ty > st.clip_y1) j0 = ty - st.clip_y1;
                if (gy > 0 && ty + adh > st.clip_y1) rows = st.clip_y1 - ty + 1;
                if (gy < 0 && ty - adh < st.clip_y0) rows = ty - st.clip_y0 + 1;
                const double xs = std::fabs(double(w) / double(tw)), ys = std::fabs(double(h) / double(th));
                double fy = double(y0) + double(j0) * ys;
                for (int64_t j = j0; j < rows; ++j, fy += ys) {
                    double fx = double(x0) + double(i0) * xs;
                    for (int64_t i = i0; i < cols; ++i, fx += xs) {
                        const int64_t px = tx + gx * i, py = ty + gy * j, u = int64_t(fx), v = int64_t(fy);
                        ASSERT_TRUE(u >= x0 && u < x0 + w && v >= y0 && v < y0 + h);
                        reference_pixel(want[size_t(py) * target_w + px], surface_pixels(sheet)[v * sheet_w + u],
                                        int(px), int(py));
                    }
                }
            }
        }
        ASSERT_EQ(diff(picture(), want), "")
            << "sspr(" << sx << "," << sy << "," << sw << "," << sh << "," << dx << "," << dy << "," << dw << "," << dh << ")";
    }
}

TEST_F(SpriteTest, TheCameraShiftsEverySpriteCallAndNothingElse) {
    // Drawn under a camera, each call gives exactly the picture it gives
    // without one at the position moved by the camera; the clip stays where
    // it is on the target.
    struct Call {
        const char* name;
        std::function<void(int32_t x, int32_t y)> draw;
    };
    const Call calls[] = {
        {"spr", [](int32_t x, int32_t y) { draw_sprite(5, x, y); }},
        {"spr 1.5x2 flipped", [](int32_t x, int32_t y) { draw_sprite_ext(5, x, y, 1.5, 2, true, true); }},
        {"sspr", [](int32_t x, int32_t y) { draw_sheet_part(3, 2, 12, 9, x, y); }},
        {"sspr stretched, mirrored", [](int32_t x, int32_t y) { draw_sheet_part_stretched(3, 2, 12, 9, x, y, -20, 14); }},
        {"aspr", [](int32_t x, int32_t y) { draw_rotated_sprite_centered(5, x, y, 0.13, 1, 1, 1.5, 1.5); }},
        {"aspr anchored", [](int32_t x, int32_t y) { draw_rotated_sprite(2, x, y, -0.3, 2, 1, 1, 2, 3.5, 1.25); }},
        {"asspr", [](int32_t x, int32_t y) { draw_rotated_sheet_part_centered(4, 1, 10, 7, x, y, 0.4, 2, 1); }},
    };
    const int32_t cameras[][2] = {{7, -5}, {-12, 9}, {40, 33}};
    const int32_t clips[][4] = {{0, 0, target_w, target_h}, {9, 6, 23, 30}};
    for (const Call& call : calls)
        for (const auto& camera : cameras)
            for (const auto& clip : clips) {
                const int32_t x = 24 + camera[0], y = 22 + camera[1];
                set_clip(clip[0], clip[1], clip[2], clip[3], false);
                clear(200);
                const std::vector<uint8_t> blank = picture();
                reset_camera();
                call.draw(x - camera[0], y - camera[1]);
                const std::vector<uint8_t> want = picture();
                EXPECT_NE(want, blank) << call.name << ": draws something";
                clear(200);
                set_camera(camera[0], camera[1]);
                call.draw(x, y);
                reset_camera();
                EXPECT_EQ(diff(picture(), want), "")
                    << call.name << " camera " << camera[0] << "," << camera[1] << " clip " << clip[0] << "," << clip[1];
            }
}

TEST_F(SpriteTest, SingleSheetPixels) {
    set_camera(5, 5);
    set_clip(10, 10, 2, 2, false);
    set_sheet_pixel(3, 4, 99);
    EXPECT_EQ(get_sheet_pixel(3, 4), 99) << "no camera, no clip";
    EXPECT_EQ(surface_pixels(sheet)[4 * sheet_w + 3], 99);
    set_sheet_pixel(uint32_t(-1), 0, 5);
    set_sheet_pixel(sheet_w, 0, 5);
    set_sheet_pixel(0, sheet_h, 5);
    EXPECT_EQ(surface_pixels(sheet)[sheet_w - 1], sheet_colour(sheet_w - 1, 0)) << "nothing wraps to a neighbour";
    EXPECT_EQ(get_sheet_pixel(uint32_t(-1), 0), 0);
    EXPECT_EQ(get_sheet_pixel(sheet_w, 0), 0);
    EXPECT_EQ(get_sheet_pixel(0, sheet_h), 0);
    reset_camera();
}

// --- rotated sprites ----------------------------------------------------------------------------------

// The rotated path exactly as first written: extents −(anchor − 0.5) × scale
// and (size − anchor) × scale, sampling trunc(lu / scale + anchor + 0.25).
// Sound at scale ±1 with whole anchors, which is where it is compared.
void written_rotation(std::vector<int>& counts, int sx0, int sy0, int pw, int ph, int x, int y, double angle,
                      double scx, double scy, double ax, double ay, const DrawState& st) {
    const double c = cos_turns(angle), s = sin_turns(angle);
    const double Dx = x - st.camera_x - 0.5, Dy = y - st.camera_y - 0.5;
    const double L = -(ax - 0.5) * scx, R = (pw - ax) * scx, T = -(ay - 0.5) * scy, B = (ph - ay) * scy;
    struct P {
        double x, y;
    };
    auto at = [&](double u, double v) { return P{c * u - s * v + Dx, s * u + c * v + Dy}; };
    const P A = at(L, B), Bp = at(R, B), C = at(R, T), D = at(L, T);
    P p = A, q = Bp, u = C, v = D;
    if (!(A.y <= Bp.y)) std::swap(p, q);
    if (!(C.y <= D.y)) std::swap(u, v);
    P t0 = p, t1 = q, t2 = u, t3 = v;
    if (u.y < q.y) {
        if (u.y < p.y) t0 = u, t2 = p;
        if (v.y < q.y) t1 = v, t3 = q;
        if (t2.y <= t1.y) std::swap(t1, t2);
    }
    if (t1.y == t0.y && t1.x == t2.x) std::swap(t2, t3);
    auto ex = [](P e, P f, double r, bool left) {
        if (f.y == e.y) return left ? std::min(e.x, f.x) : std::max(e.x, f.x);
        return e.x + (f.x - e.x) * (r - e.y) / (f.y - e.y);
    };
    auto band = [&](double r0, double r1, P ea, P fa, P eb, P fb) {
        for (int r = std::max(int(std::trunc(r0)), st.clip_y0); r <= std::min(int(std::trunc(r1)), st.clip_y1); ++r) {
            const bool b_left = t2.x <= t1.x;
            const double left = b_left ? ex(eb, fb, r, true) : ex(ea, fa, r, true);
            const double right = b_left ? ex(ea, fa, r, false) : ex(eb, fb, r, false);
            for (int px = std::max(int(std::trunc(left + 0.5)), st.clip_x0);
                 px <= std::min(int(std::trunc(right + 0.25)), st.clip_x1); ++px) {
                const double su = (c * (px - Dx) + s * (r - Dy)) / scx + ax + 0.25;
                const double sv = (c * (r - Dy) - s * (px - Dx)) / scy + ay + 0.25;
                if (su > -1 && su < pw && sv > -1 && sv < ph) {
                    (void)sx0;
                    (void)sy0;
                    ++counts[size_t(r) * target_w + px];
                }
            }
        }
    };
    band(t0.y + 0.5, t1.y - 0.5, t0, t1, t0, t2);
    band(t1.y + 0.5, t2.y, t1, t3, t0, t2);
    band(t2.y, t3.y, t1, t3, t2, t3);
}

// --- the ink cache and the row routines --------------------------------------------

TEST_F(SpriteTest, EveryInkChangeReachesTheNextDraw) {
    // The sprite ink is cached between draws and checked by the state's ink
    // version alone: every way of changing the ink must move it, or the next
    // draw would use the old ink.
    const uint8_t c = sheet_colour(2, 1);  // a colour of cell 0
    uint8_t first = 0;
    while (state_slot(first) != current_state()) ++first;
    int other = -1;  // a second state, while a case has one
    auto make_other = [&](uint8_t map_to) {
        other = new_state();
        set_pal_entry(c, map_to, false);
    };
    struct Case {
        const char* what;
        std::function<void()> before, change;
    };
    const Case cases[] = {
        {"pal entry", [] {}, [&] { set_pal_entry(c, 200, false); }},
        {"pal table", [] {}, [&] { set_pal_table({{c, 201}}, false); }},
        {"pal reset", [&] { set_pal_entry(c, 202, false); }, [] { reset_pal(); }},
        {"palt set", [] {}, [&] { set_palt(c, 1); }},
        {"palt cleared", [&] { set_palt(c, 1); }, [&] { set_palt(c, 0); }},
        {"sprite fill colour", [] {}, [&] { set_sfillp_entry(c, 0, 77); }},
        {"sprite fill pattern", [] {}, [&] { set_sfillp_entry(c, 0x5A5A, 0x0B0A); }},
        {"sprite fill reset", [&] { set_sfillp_entry(c, 0, 77); }, [] { reset_sfillp(); }},
        {"switch to a state with another map", [&] {
             make_other(203);
             use_state(first);
         },
         [&] { use_state(uint8_t(other)); }},
        {"switch back from it", [&] { make_other(204); }, [&] { use_state(first); }},
    };
    for (const Case& k : cases) {
        reset_pal();
        reset_sfillp();
        other = -1;
        k.before();
        clear(9);
        draw_sprite(0, 4, 4);
        const std::vector<uint8_t> old_ink = picture();
        k.change();
        clear(9);
        const std::vector<uint8_t> before = picture();
        draw_sprite(0, 4, 4);
        const auto want = expected(before, [](int x, int y, int& px, int& py) {
            px = x - 4;
            py = y - 4;
            return px >= 0 && px < 8 && py >= 0 && py < 8;
        });
        EXPECT_EQ(diff(picture(), want), "") << k.what;
        EXPECT_NE(picture(), old_ink) << k.what << ": the change must show";
        use_state(first);
        if (other >= 0) free_state(uint8_t(other));
    }
    reset_pal();
}

TEST_F(SpriteTest, OneTransparentIndexAtEveryWidthAndFlip) {
    // Every index drawn as itself but one transparent index: rows go eight
    // pixels at a time with the index masked out, then pixel by pixel. With
    // nothing transparent, mirrored rows go eight at a time byte-reversed.
    uint8_t* p = surface_pixels(sheet);
    for (int y = 0; y < sheet_h; ++y)
        for (int x = 0; x < sheet_w; ++x) p[y * sheet_w + x] = uint8_t(1 + (x * 5 + y * 3) % 4);
    for (const bool keyed : {true, false}) {
        set_palt(0, 0);
        set_palt(2, keyed ? 1 : 0);
        for (int w = 1; w <= 24; ++w)
            for (const int at : {-3, 5, target_w - 9})
                for (int flips = 0; flips < 4; ++flips) {
                    const bool fx = flips & 1, fy = flips & 2;
                    clear(200);
                    const std::vector<uint8_t> before = picture();
                    // Cell 1 starts at column 8; w / 8 cells are w pixels, cut at the sheet's edge.
                    draw_sprite_ext(1, at, 7, w / 8.0, 1, fx, fy);
                    const int vw = std::min(w, sheet_w - 8);
                    const auto want = expected(before, [&](int x, int y, int& px, int& py) {
                        const int i = x - at, j = y - 7;
                        if (i < 0 || i >= vw || j < 0 || j >= 8) return false;
                        px = fx ? 8 + vw - 1 - i : 8 + i;
                        py = fy ? 7 - j : j;
                        return true;
                    });
                    EXPECT_EQ(diff(picture(), want), "")
                        << (keyed ? "keyed" : "opaque") << " width " << w << " at " << at << " flips " << flips;
                }
        // Sheet parts start anywhere in the sheet's rows.
        for (int sx = 0; sx < 9; ++sx)
            for (int w = 1; w <= sheet_w - sx; w += 3) {
                clear(200);
                const std::vector<uint8_t> before = picture();
                draw_sheet_part(sx, 2, w, 5, 3, 11);
                const auto want = expected(before, [&](int x, int y, int& px, int& py) {
                    px = x - 3 + sx;
                    py = y - 11 + 2;
                    return x >= 3 && x < 3 + w && y >= 11 && y < 16;
                });
                EXPECT_EQ(diff(picture(), want), "") << "sspr from " << sx << " width " << w;
            }
    }
}

TEST_F(SpriteTest, DrawsMatchTheWordAtATimeForm) {
    // spr, spr with sizes and flips, and sspr over random grids, cameras,
    // clips and inks, against the drawing as it was before its rows became
    // vector kernels (sprite_blit_reference.h), on a sheet wide enough for
    // rows of several vectors, in every row-kernel form.
    constexpr int wide_w = 150, wide_h = 40;
    Surface* wide = make("wide_sheet", wide_w, wide_h);
    std::mt19937 rng(36);
    struct Ink {
        const char* what;
        int transparent;
        bool map;
        int blend, fill;
    };
    const Ink inks[] = {{"opaque", 0, false, 0, 0},         {"one key", 1, false, 0, 0},
                        {"several keys", 5, false, 0, 0},   {"mapped", 1, true, 0, 0},
                        {"blended", 1, false, 20000, 0},    {"sprite fill patterns", 1, false, 0, 60}};
    struct Limit {
        RowKernelLimit limit;
        const char* name;
    };
    const Limit limits[] = {
        {RowKernelLimit::widest, "widest"}, {RowKernelLimit::avx2, "AVX2"}, {RowKernelLimit::portable, "portable"}};
    struct Restore {
        ~Restore() { limit_row_kernels(RowKernelLimit::widest); }
    } restore;
    std::vector<uint8_t> before(size_t(target_w) * target_h);
    for (const Limit& form : limits) {
        limit_row_kernels(form.limit);
        for (const Ink& ink : inks) {
            random_ink(rng, 0, ink.map, ink.blend, ink.fill);
            // The sheet holds the transparent indices often.
            std::vector<uint8_t> keys;
            for (int i = 0; i < ink.transparent; ++i) {
                keys.push_back(uint8_t(rng()));
                set_palt(keys.back(), 1);
            }
            uint8_t* p = surface_pixels(wide);
            for (int i = 0; i < wide_w * wide_h; ++i)
                p[i] = !keys.empty() && rng() % 3 == 0 ? keys[rng() % keys.size()] : uint8_t(rng());
            for (int k = 0; k < 400; ++k) {
                logged([&] { set_spritesheet(rng() % 4 ? "wide_sheet" : "sheet"); });
                const int grid = int(rng() % 3);
                if (grid == 1) set_square_grid(int(1 + rng() % 70));
                if (grid == 2) {
                    const int32_t args[5] = {int32_t(rng() % 9) - 2, int32_t(rng() % 9) - 2, int32_t(1 + rng() % 40),
                                             int32_t(1 + rng() % 20), int32_t(rng() % 6) - 1};
                    apply_grid_args(5, args);
                }
                set_camera(int(rng() % 21) - 10, int(rng() % 21) - 10);
                if (rng() % 3 == 0) {
                    set_clip(int(rng() % 40), int(rng() % 40), int(rng() % 60), int(rng() % 60), false);
                } else {
                    reset_clip();
                }
                for (uint8_t& b : before) b = uint8_t(rng());
                const int form_of_call = int(rng() % 3);
                const uint32_t n = rng() % 40;
                const int32_t x = int32_t(rng() % 120) - 40, y = int32_t(rng() % 100) - 30;
                const double sizes[] = {1, 2, 0.5, 1.5, 3, 0.3};
                const double w = sizes[rng() % 6], h = sizes[rng() % 6];
                const bool fx = rng() % 2, fy = rng() % 2;
                const int32_t sx = int32_t(rng() % 170) - 10, sy = int32_t(rng() % 50) - 5,
                              sw = int32_t(rng() % 150), sh = int32_t(rng() % 30);
                auto draw = [&](bool reference) {
                    std::memcpy(surface_pixels(canvas), before.data(), before.size());
                    if (form_of_call == 0) {
                        (reference ? reference_sprites::draw_sprite : draw_sprite)(n, x, y);
                    } else if (form_of_call == 1) {
                        (reference ? reference_sprites::draw_sprite_ext : draw_sprite_ext)(n, x, y, w, h, fx, fy);
                    } else {
                        (reference ? reference_sprites::draw_sheet_part : draw_sheet_part)(sx, sy, sw, sh, x, y);
                    }
                    return picture();
                };
                const auto want = draw(true);
                ASSERT_EQ(diff(draw(false), want), "")
                    << form.name << " kernels, " << ink.what << ", case " << k << ", call " << form_of_call
                    << " cell " << n << " at " << x << "," << y << " sizes " << w << "," << h << " flips " << fx
                    << fy << " part " << sx << "," << sy << " " << sw << "x" << sh;
            }
        }
    }
    reset_camera();
    reset_clip();
}

TEST_F(SpriteTest, EightByEightCellsAtEveryPlaceMatchTheWordAtATimeForm) {
    // spr of one 8 × 8 cell goes straight to the row kernel when the cell
    // lies wholly inside the clip and the sheet: every position across each
    // clip edge, under grids whose cells run past the sheet's edges or
    // start before it, with the camera moved, for inks that take that way
    // and inks that must not, in every row-kernel form.
    struct Grid {
        const char* what;
        int32_t x_offset, y_offset, columns;
    };
    const Grid grids[] = {{"the sheet's own", 0, 0, -1},       {"three columns", 0, 0, 3},
                          {"cells past the right and bottom", 20, 12, 2}, {"cells before the sheet", -3, -5, 4}};
    struct Clip {
        int32_t x, y, w, h;
    };
    const Clip clips[] = {{0, 0, target_w, target_h}, {5, 9, 20, 13}, {30, 2, 8, 8}, {12, 40, 7, 30}};
    struct Ink {
        const char* what;
        std::function<void()> set;
    };
    const Ink inks[] = {{"index 0 transparent", [] {}},
                        {"another index transparent", [] {
                             set_palt(0, 0);
                             set_palt(sheet_colour(3, 2), 1);
                         }},
                        {"nothing transparent", [] { set_palt(0, 0); }},
                        {"two indices transparent", [] { set_palt(sheet_colour(1, 1), 1); }},
                        {"mapped", [] { set_pal_entry(sheet_colour(2, 3), 5, false); }}};
    const RowKernelLimit limits[] = {RowKernelLimit::widest, RowKernelLimit::avx2, RowKernelLimit::portable};
    struct Restore {
        ~Restore() { limit_row_kernels(RowKernelLimit::widest); }
    } restore;
    std::mt19937 rng(38);
    std::vector<uint8_t> before(size_t(target_w) * target_h);
    for (const RowKernelLimit limit : limits) {
        limit_row_kernels(limit);
        for (const Ink& ink : inks) {
            random_ink(rng, 0, false, 0, 0);
            set_palt(0, 1);
            ink.set();
            for (const Grid& grid : grids) {
                set_sprite_grid(grid.x_offset, grid.y_offset, 8, 8, grid.columns);
                for (const Clip& clip : clips) {
                    set_camera(int(rng() % 7) - 3, int(rng() % 7) - 3);
                    set_clip(clip.x, clip.y, clip.w, clip.h, false);
                    const DrawState& st = *current_state();
                    for (int32_t dx = st.clip_x0 - 9; dx <= st.clip_x1 + 2; ++dx) {
                        const int32_t dy = st.clip_y0 - 9 + int32_t(rng() % uint32_t(st.clip_y1 - st.clip_y0 + 12));
                        const uint32_t n = rng() % 14;
                        const int32_t x = dx + st.camera_x, y = dy + st.camera_y;
                        for (uint8_t& b : before) b = uint8_t(rng());
                        std::memcpy(surface_pixels(canvas), before.data(), before.size());
                        reference_sprites::draw_sprite(n, x, y);
                        const auto want = picture();
                        std::memcpy(surface_pixels(canvas), before.data(), before.size());
                        draw_sprite(n, x, y);
                        ASSERT_EQ(diff(picture(), want), "") << ink.what << ", " << grid.what << " grid, cell " << n
                                                             << " at " << x << "," << y << ", clip " << clip.x << ","
                                                             << clip.y << ", kernel limit " << int(limit);
                    }
                }
            }
        }
    }
    reset_camera();
    reset_clip();
    // A cell drawn onto its own sheet, overlapping where it is read from,
    // never takes the row kernel: each pixel reads what the ones before it
    // wrote.
    set_sprite_grid(0, 0, 8, 8, -1);
    set_palt(0, 1);
    target(sheet);
    uint8_t* const pixels = surface_pixels(sheet);
    const std::vector<uint8_t> sheet_before(pixels, pixels + sheet_w * sheet_h);
    reference_sprites::draw_sprite(1, 3, 2);
    const std::vector<uint8_t> want(pixels, pixels + sheet_w * sheet_h);
    std::memcpy(pixels, sheet_before.data(), sheet_before.size());
    draw_sprite(1, 3, 2);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + sheet_w * sheet_h), want);
    EXPECT_NE(want, sheet_before);
}

TEST_F(SpriteTest, ALimitOnTheKernelsReachesTheNextDrawWithTheInkUnchanged) {
    // spr and sspr keep the kernel they drew with while the ink and the
    // draw state stand; a limit on the kernels, with nothing else changed
    // between two draws, must reach the second all the same.
    struct Step {
        RowKernelLimit limit;
        const char* name;
    };
    const Step steps[] = {{RowKernelLimit::portable, "portable"}, {RowKernelLimit::avx2, "AVX2"},
                          {RowKernelLimit::portable, "portable"}, {RowKernelLimit::widest, "widest"},
                          {RowKernelLimit::avx2, "AVX2"},         {RowKernelLimit::widest, "widest"}};
    struct Restore {
        ~Restore() { limit_row_kernels(RowKernelLimit::widest); }
    } restore;
    clear();
    draw_sprite(1, 8, 8);
    draw_sheet_part(8, 0, 8, 8, 20, 20);
    for (const Step& step : steps) {
        limit_row_kernels(step.limit);
        clear(7);
        draw_sprite(1, 8, 8);
        EXPECT_EQ(placed_cell_kernel(), key_rows8_kernel()) << "spr after limiting to " << step.name;
        draw_sheet_part(16, 8, 8, 8, 20, 20);
        const SpriteBlit* kept = fitting_sprite_blit(*current_state());
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->key_rows8, key_rows8_kernel()) << "sspr after limiting to " << step.name;
        EXPECT_EQ(kept->key_rows, key_rows_kernel(true, false)) << "sspr after limiting to " << step.name;
        const std::vector<uint8_t> got = picture();
        clear(7);
        reference_sprites::draw_sprite(1, 8, 8);
        reference_sprites::draw_sheet_part(16, 8, 8, 8, 20, 20);
        EXPECT_EQ(diff(got, picture()), "") << "after limiting to " << step.name;
    }
}

TEST_F(SpriteTest, EveryChangeBetweenTwoCellsReachesTheSecond) {
    // spr keeps where its cells land from one call to the next: every
    // setting that decides it, changed between two calls, must reach the
    // second (drawn the same as the slow reference, and nothing outside the
    // target written, which the sanitizer build checks). Cell 2 is drawn,
    // sheet pixels 16 to 23 of rows 0 to 7: the ink changes touch its
    // colours.
    Surface* wide = make("wide", 80, 40);
    Surface* other_sheet = make("other_sheet", 48, 16);
    ASSERT_TRUE(wide && other_sheet);
    for (int i = 0; i < 48 * 16; ++i) surface_pixels(other_sheet)[i] = uint8_t(200 + i % 50);
    uint8_t state_slot = 0;
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"the camera set", [] { set_camera(-3, 5); }},
        {"the camera moved", [] { move_camera(9, -4); }},
        {"the clip set", [] { set_clip(10, 12, 20, 9, false); }},
        {"the clip set, then reset", [] {
             set_clip(10, 12, 20, 9, false);
             draw_sprite(0, 12, 12);
             reset_clip();
         }},
        {"another target", [] { set_target("wide"); }},
        {"the target reset", [] { reset_target(); }},
        {"another sheet", [] { set_spritesheet("other_sheet"); }},
        {"the grid moved", [] { set_sprite_grid(8, 0, 8, 8, 2); }},
        {"the grid's cells grown", [] { set_square_grid(16); }},
        {"the grid's columns", [] { set_sheet_grid(8, 8, 2); }},
        {"the grid reset", [] {
             set_sprite_grid(8, 0, 8, 8, 1);
             draw_sprite(0, 12, 12);
             reset_sprite_grid();
         }},
        {"another index transparent", [] {
             set_palt(0, 0);
             set_palt(sheet_colour(17, 1), 1);
         }},
        {"nothing transparent", [] { set_palt(0, 0); }},
        {"a colour mapped", [] { set_pal_entry(sheet_colour(16, 0), 3, false); }},
        {"blend entries", [] {
             for (int d = 0; d < 256; ++d) set_blend_entry(sheet_colour(16, 0), uint8_t(d), 4);
         }},
        {"a sprite fill entry", [] { set_sfillp_entry(sheet_colour(18, 2), 0x5A5A, 0x0102); }},
        {"a new draw state", [&state_slot] {
             state_slot = new_state();
             set_camera(4, 4);
         }},
        {"back to the first draw state", [&state_slot] {
             state_slot = new_state();
             set_camera(4, 4);
             draw_sprite(0, 12, 12);
             use_state(0);
         }},
        {"the sheet deleted", [] { delete_surface("sheet"); }},
        {"the target deleted", [] { delete_surface("canvas"); }},
        {"the target's chunk moved", [] {
             // A fresh chunk lives on the heap; growing it far past glibc's
             // mmap threshold moves its bytes.
             create_chunk(64 * 64, "moving");
             int32_t address = 0;
             create_surface(64, 64, "moving_target", address);
             set_target("moving_target");
             draw_sprite(0, 12, 12);
             const uint8_t* before = surface_pixels(current_state()->target);
             request_region_at(1u << 20, 16, "far", true);
             EXPECT_NE(surface_pixels(current_state()->target), before) << "the chunk did not move";
         }},
    };
    const std::pair<int32_t, int32_t> spots[] = {{12, 12}, {0, 0}, {56, 56}, {30, 3}, {-2, 20}, {60, 33}};
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        logged([&] {
            set_spritesheet("sheet");
            set_square_grid(8);
            target(canvas);
            draw_sprite(1, 12, 12);
        });
        change.make();
        Surface* drawn_on = current_state()->target;
        const size_t size = size_t(drawn_on->width) * size_t(drawn_on->height);
        for (const auto& [x, y] : spots) {
            std::vector<uint8_t> before(size);
            for (size_t i = 0; i < size; ++i) before[i] = uint8_t(i * 13);
            uint8_t* const pixels = surface_pixels(drawn_on);
            std::memcpy(pixels, before.data(), size);
            logged([&] { reference_sprites::draw_sprite(2, x, y); });
            const std::vector<uint8_t> want(pixels, pixels + size);
            std::memcpy(pixels, before.data(), size);
            logged([&] { draw_sprite(2, x, y); });
            EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + size), want) << "cell 2 at " << x << "," << y;
        }
        // Back to the fixture's world for the next change.
        if (state_slot != 0) {
            use_state(0);
            free_state(state_slot);
            state_slot = 0;
        }
        if (!find_surface("sheet")) sheet = make("sheet", sheet_w, sheet_h);
        if (!find_surface("canvas")) canvas = make("canvas", target_w, target_h);
        for (int y = 0; y < sheet_h; ++y)
            for (int x = 0; x < sheet_w; ++x) surface_pixels(sheet)[y * sheet_w + x] = sheet_colour(x, y);
        logged([] {
            if (find_chunk("moving")) {
                delete_surface("moving_target");
                delete_chunk("moving");
                select_chunk(system_chunk_name);
            }
        });
        reset_camera();
        reset_pal();
        set_palt(0, 1);
        reset_blend();
        reset_sfillp();
    }
}

class RotatedSpriteTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        set_palt(0, 0);
    }
    // Each byte becomes the number of writes to it.
    void counting_blend() {
        for (int d = 0; d < 256; ++d)
            for (int s = 0; s < 256; ++s) set_blend_entry(uint8_t(s), uint8_t(d), uint8_t(d + 1));
    }
    // The covered pixels as a set of (x, y).
    std::vector<std::pair<int, int>> covered() const {
        std::vector<std::pair<int, int>> out;
        const auto p = picture();
        for (int y = 0; y < target_h; ++y)
            for (int x = 0; x < target_w; ++x)
                if (p[size_t(y) * target_w + x]) out.emplace_back(x, y);
        return out;
    }
};

TEST_F(RotatedSpriteTest, ZeroAngleIsTheStretchedCopy) {
    clear();
    draw_rotated_sprite_centered(5, 20, 20, 0, 1, 1, 1, 1);
    const auto rotated = picture();
    clear();
    draw_sheet_part_stretched(8, 8, 8, 8, 16, 16, 8, 8);
    EXPECT_EQ(diff(rotated, picture()), "") << "aspr(n, x, y, 0) covers x - 4 .. x + 3";
    clear();
    draw_rotated_sprite_centered(5, 20, 20, 0, 1, 1, 2, 2);
    auto cov = covered();
    ASSERT_EQ(cov.size(), 256u);
    EXPECT_EQ(cov.front(), std::make_pair(12, 12)) << "doubled from (x - 8, y - 8)";
    clear();
    draw_rotated_sprite_centered(5, 20, 20, 0, 1, 1, -1, 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(picture()[20 * target_w + 24 - i], sheet_colour(8 + i, 12)) << "mirrored " << i;
}

TEST_F(RotatedSpriteTest, QuarterTurnsCoverTheUnturnedPixelsTurned) {
    // For every scale and anchor: the unturned picture (angle 0) turned about
    // the anchor point must be exactly the pixels the turned sprite covers;
    // at whole scales the source pixels land where they are turned to.
    const double scales[] = {1, 2, 3, 0.5, 1.5, 1.25, 2.7};
    const double anchors[][2] = {{4, 4}, {3.5, 2.25}, {0, 0}, {7.9, 1}};
    const int x = 32, y = 32;
    for (double sc : scales)
        for (const auto& an : anchors)
            for (int quarter = 1; quarter <= 4; ++quarter) {
                clear();
                draw_rotated_sprite(5, x, y, 0, 1, 1, sc, sc, an[0], an[1]);
                const auto flat = picture();
                clear();
                draw_rotated_sprite(5, x, y, quarter * 0.25, 1, 1, sc, sc, an[0], an[1]);
                // Turn each pixel of the flat picture a quarter at a time:
                // centre offset (lx, ly) goes to (-ly, lx).
                std::vector<uint8_t> want(flat.size(), 0);
                for (int py = 0; py < target_h; ++py)
                    for (int px = 0; px < target_w; ++px) {
                        if (!flat[size_t(py) * target_w + px]) continue;
                        double lx = px + 0.5 - x, ly = py + 0.5 - y;
                        for (int k = 0; k < quarter; ++k) {
                            const double t = lx;
                            lx = -ly;
                            ly = t;
                        }
                        const int qx = int(std::floor(lx + x)), qy = int(std::floor(ly + y));
                        ASSERT_TRUE(qx >= 0 && qx < target_w && qy >= 0 && qy < target_h);
                        want[size_t(qy) * target_w + qx] = flat[size_t(py) * target_w + px];
                    }
                const bool whole = sc == std::floor(sc);
                if (!whole) {
                    for (auto& b : want) b = b ? 1 : 0;
                    auto got = picture();
                    for (auto& b : got) b = b ? 1 : 0;
                    EXPECT_EQ(diff(got, want), "") << "coverage, scale " << sc << " anchor " << an[0] << "," << an[1]
                                                   << " quarters " << quarter;
                } else {
                    EXPECT_EQ(diff(picture(), want), "") << "scale " << sc << " anchor " << an[0] << "," << an[1]
                                                         << " quarters " << quarter;
                }
            }
    // The case that used to lose a row and a column: 16 × 16 at scale 2.
    clear();
    draw_rotated_sprite_centered(5, 32, 32, 0.25, 1, 1, 2, 2);
    EXPECT_EQ(covered().size(), 256u);
}

TEST_F(RotatedSpriteTest, WholeAnchorsAtUnitScaleKeepTheirPixels) {
    // Where the first formulas were sound (scale ±1, whole anchors) the
    // drawing is exactly theirs, write counts included, at any angle.
    counting_blend();
    std::mt19937 rng(4);
    for (int k = 0; k < 600; ++k) {
        const double angle = (int(rng() % 2000) - 1000) / 997.0;
        if (angle == 0) continue;
        const double scx = rng() % 2 ? 1 : -1, scy = rng() % 2 ? 1 : -1;
        const double ax = int(rng() % 12) - 2, ay = int(rng() % 12) - 2;
        const int w = 1 + int(rng() % 2), h = 1 + int(rng() % 2);
        const int x = 10 + int(rng() % 44), y = 8 + int(rng() % 48);
        clear();
        draw_rotated_sprite(0, x, y, angle, w, h, scx, scy, ax, ay);
        std::vector<int> want(size_t(target_w) * target_h, 0);
        written_rotation(want, 0, 0, 8 * w, 8 * h, x, y, angle, scx, scy, ax, ay, *current_state());
        std::vector<uint8_t> want_bytes(want.begin(), want.end());
        ASSERT_EQ(diff(picture(), want_bytes), "")
            << "angle " << angle << " scale " << scx << "," << scy << " anchor " << ax << "," << ay << " size " << w
            << "x" << h << " at " << x << "," << y;
    }
}

TEST_F(RotatedSpriteTest, TurnedContentAndDoubleWrites) {
    clear();
    draw_rotated_sprite_centered(5, 20, 20, 0.5, 1, 1, 1, 1);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(picture()[size_t(16 + j) * target_w + 16 + i], sheet_colour(8 + 7 - i, 8 + 7 - j))
                << "half turn at (" << 16 + i << "," << 16 + j << ")";
    EXPECT_EQ(covered().size(), 64u) << "the same 8 x 8 area";

    // An eighth turn scans one row in two bands: its pixels are written twice.
    counting_blend();
    clear();
    draw_rotated_sprite_centered(5, 20, 20, 0.125, 1, 1, 1, 1);
    int twice = 0, more = 0;
    for (uint8_t b : picture()) {
        twice += b == 2;
        more += b > 2;
    }
    EXPECT_GT(twice, 0);
    EXPECT_EQ(more, 0);
}

TEST_F(RotatedSpriteTest, BlocksCutToTheGridAndTheSheet) {
    // The last cell of a grid row at w = 2 draws only itself, turned about
    // the centre of the requested two-cell block.
    clear();
    draw_rotated_sprite_centered(3, 20, 20, 0.1, 2, 1, 1, 1);
    const auto cut = picture();
    clear();
    draw_rotated_sprite(3, 20, 20, 0.1, 1, 1, 1, 1, 8, 4);
    EXPECT_EQ(diff(cut, picture()), "");

    // A rectangle starting left of the sheet: only its part inside, in place.
    clear();
    draw_rotated_sheet_part_centered(-2, 0, 6, 4, 20, 20, 0.25, 1, 1);
    const auto part = picture();
    clear();
    draw_rotated_sheet_part(0, 0, 4, 4, 20, 20, 0.25, 1, 1, 1, 2);
    EXPECT_EQ(diff(part, picture()), "");
    EXPECT_EQ(covered().size(), 16u);

    // A grid whose cells run past the sheet's right edge: only sheet pixels.
    set_sprite_grid(28, 0, 8, 8, 1);
    clear();
    draw_rotated_sprite(0, 20, 20, 0.25, 1, 1, 1, 1, 0, 0);
    const auto past = covered();
    EXPECT_EQ(past.size(), 32u) << "4 of the 8 columns lie inside the sheet";
    for (const auto& [px, py] : past) {
        const uint8_t got = picture()[size_t(py) * target_w + px];
        bool from_sheet = false;
        for (int v = 0; v < 8; ++v)
            for (int u = 28; u < 32; ++u) from_sheet |= got == sheet_colour(u, v);
        EXPECT_TRUE(from_sheet) << "(" << px << "," << py << ") got " << int(got);
    }

    // Unusable sizes and scales draw nothing.
    reset_sprite_grid();
    clear();
    draw_rotated_sprite(0, 20, 20, 0.3, 1, 1, 0, 1, 4, 4);
    draw_rotated_sheet_part_centered(0, 0, 0, 4, 20, 20, 0.3, 1, 1);
    draw_rotated_sprite(0, 20, 20, 0.3, 0, 1, 1, 1, 4, 4);
    draw_rotated_sprite(99, 20, 20, 0.3, 1, 1, 1, 1, 4, 4);
    draw_rotated_sprite(0, 20, 20, 0.3, 1, 1, 1e-3, 1, 4, 4);
    EXPECT_TRUE(covered().empty());
}

TEST_F(RotatedSpriteTest, TurnedSamplingMatchesTheDivisionForm) {
    // The sampling runs in fixed point and falls back to the division form
    // near whole numbers: the pixels (and, through a random blend table, the
    // number of writes to each) must be exactly those of the drawing that
    // divides at every pixel, over many random draws and every ink path.
    std::mt19937 rng(77);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto pick = [&](std::initializer_list<double> v) { return *(v.begin() + rng() % v.size()); };
    struct Ink {
        const char* what;
        bool transparent, blend, pattern;
    };
    const Ink inks[] = {{"plain", false, false, false},
                        {"keyed", true, false, false},
                        {"blended", true, true, false},
                        {"patterned", true, false, true}};
    for (const Ink& ink : inks) {
        random_ink(rng, ink.transparent ? 60 : 0, false, ink.blend ? 20000 : 0, ink.pattern ? 120 : 0);
        for (int k = 0; k < 1500; ++k) {
            const int form = int(rng() % 4);
            double angle = form == 0 ? uniform(-2, 2) : form == 1 ? int(rng() % 15 - 7) * 0.125 : uniform(-1, 1);
            if (form == 3) angle = int(rng() % 9 - 4) * 0.25 + pick({1e-9, -1e-9, 1e-6, 1e-3});
            if (angle == 0) angle = 0.5;
            const double scx = rng() % 2 ? pick({1, -1, 2, -2, 0.5, 3, 1.5, -0.75, 0.25}) : uniform(-3.5, 3.5);
            const double scy = rng() % 2 ? pick({1, -1, 2, -2, 0.5, 3, 1.5, -0.75, 0.25}) : uniform(-3.5, 3.5);
            const double ax = rng() % 2 ? pick({0, 4, 3.5, 8, -2}) : uniform(-6, 20);
            const double ay = rng() % 2 ? pick({0, 4, 3.5, 8, -2}) : uniform(-6, 20);
            const int x = int(rng() % 90) - 13, y = int(rng() % 90) - 13;
            set_camera(int(rng() % 9) - 4, int(rng() % 9) - 4);
            if (rng() % 3 == 0) {
                set_clip(int(rng() % 30), int(rng() % 30), int(rng() % 50), int(rng() % 50), false);
            } else {
                reset_clip();
            }
            for (int i = 0; i < target_w * target_h; ++i) surface_pixels(canvas)[i] = uint8_t(rng());
            const std::vector<uint8_t> before = picture();
            const bool part = rng() % 3 == 0;
            const uint32_t n = rng() % 12;
            const double w = pick({1, 2, 1.5, 0.5, 3}), h = pick({1, 2, 1.5, 0.5});
            const int sx = int(rng() % 40) - 4, sy = int(rng() % 30) - 3, sw = 1 + int(rng() % 20),
                      sh = 1 + int(rng() % 16);
            auto draw = [&](bool reference) {
                std::memcpy(surface_pixels(canvas), before.data(), before.size());
                if (part) {
                    (reference ? reference_rotated::draw_rotated_sheet_part : draw_rotated_sheet_part)(
                        sx, sy, sw, sh, x, y, angle, scx, scy, ax, ay);
                } else {
                    (reference ? reference_rotated::draw_rotated_sprite : draw_rotated_sprite)(n, x, y, angle, w, h,
                                                                                               scx, scy, ax, ay);
                }
                return picture();
            };
            const auto want = draw(true);
            ASSERT_EQ(diff(draw(false), want), "")
                << ink.what << " case " << k << (part ? " sheet part " : " cells ") << " angle " << angle
                << " scale " << scx << "," << scy << " anchor " << ax << "," << ay << " at " << x << "," << y;
        }
        reset_camera();
        reset_clip();
    }
}

}  // namespace
