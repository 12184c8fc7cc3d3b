// Sprites: grids and cell numbering, spr with flips and clipping at every
// edge, sspr unscaled and stretched, the sprite pixel pipeline on every row
// path, a sheet drawn onto itself, and single sheet pixels. Pictures are
// compared pixel by pixel with slow references; failures print where.
#include "graphics/draw_state.h"
#include "graphics/rotated_sprites.h"
#include "sprite_fixture.h"

namespace {

// --- grids and numbering -------------------------------------------------------------

TEST_F(SpriteTest, GridsNumberCellsRowByRow) {
    // Cells of 8 on a 128 x 128 sheet make 128 / 8 = 16 columns and 16 * 16 = 256 cells, the
    // numbers checked below.
    Surface* big = make("big", 128, 128);
    // The values run from 1 to 1 + 12 + 6 = 19, so no pixel holds the transparent index 0. Since
    // 13 does not divide 128, the pattern shifts from row to row, and a block read from the wrong
    // place shows up as a difference.
    for (int i = 0; i < 128 * 128; ++i) surface_pixels(big)[i] = uint8_t(1 + (i % 13) + (i / 128) % 7);
    logged([] { set_spritesheet("big"); });
    set_square_grid(8);
    EXPECT_EQ(current_state()->sprite_grid.columns, 16);
    EXPECT_EQ(current_state()->sprite_grid.count, 256);
    clear();
    const std::vector<uint8_t> before = picture();
    draw_sprite(17, 3, 5);
    // Maps a target pixel back to the sheet. Cell 17 is column 17 % 16 = 1 and row 17 / 16 = 1, so
    // its corner is (8, 8), and target pixel (3, 5) reads from there. The loops below stay inside
    // the square, so the returned flag is not needed.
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
    // Cells are numbered 0 to 255, so 256 is the first one out of range. The -1 wraps to
    // 4294967295 as an unsigned number and must fail the same test against the count.
    draw_sprite(256, 3, 5);
    draw_sprite(uint32_t(-1), 3, 5);
    EXPECT_EQ(diff(picture(), before), "") << "cells at or past the count draw nothing";

    // Two columns: cell 2 is the first of the second row.
    set_sheet_grid(8, 8, 2);
    // Two columns are taken as asked, although 16 would fit. Cell 2 is then column 2 % 2 = 0, row
    // 2 / 2 = 1, which starts at sheet row 8.
    EXPECT_EQ(current_state()->sprite_grid.columns, 2);
    clear();
    draw_sprite(2, 0, 0);
    EXPECT_EQ(picture()[0], surface_pixels(big)[8 * 128 + 0]);
    EXPECT_EQ(big->grid.columns, 2) << "the sheet keeps its own grid";

    // A numbering grid alone; the sheet's own grid comes back on reset.
    set_sprite_grid(4, 4, 8, 8, -1);
    // The offset of 4 moves cell 0 to sheet pixel (4, 4). The -1 leaves the column count to be
    // worked out, and the two columns stored with the sheet must survive, because the reset below
    // restores the numbering from them.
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
    // The zero width is replaced by 8 after the message, while the valid height of 4 is taken
    // over: one bad size does not reject the whole call.
    EXPECT_EQ(current_state()->sprite_grid.cell_width, 8);
    EXPECT_EQ(current_state()->sprite_grid.cell_height, 4);
    EXPECT_EQ(logged([] { set_square_grid(0); }),
              (std::vector<std::string>{" !! sprgrid cell width cannot be 0.", " !! sprgrid cell height cannot be 0."}));
    // The height was 4 before this call, so 8 shows that a zero is replaced by the default and
    // does not leave the former value in place.
    EXPECT_EQ(current_state()->sprite_grid.cell_height, 8);

    const auto unknown = logged([] { set_spritesheet("nope"); });
    // Stops here if nothing was logged, since the next check reads the first line.
    ASSERT_FALSE(unknown.empty());
    EXPECT_EQ(unknown[0], "ERR Cannot set inexistent surface 'nope' as spritesheet.");
    EXPECT_EQ(spritesheet_name(), "sheet") << "an unknown name leaves the sheet as it was";

    // Set directly in the draw state, because the call that takes a name refuses unknown ones and
    // keeps the old sheet.
    current_state()->spritesheet = nullptr;
    EXPECT_EQ(spritesheet_name(), "");
    EXPECT_EQ(logged([] { reset_sprite_grid(); }),
              std::vector<std::string>{" !! sprgrid cannot be called without a spritesheet."});
    // The messages are stored per call because their wording differs: spr with sizes has a text of
    // its own, the other five share one.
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
    // Comparing the whole list also proves that a call logs a single line and goes no further.
    for (const auto& d : draws) EXPECT_EQ(logged(d.call), std::vector<std::string>{d.message}) << d.what;
    // The pixel calls are quiet without a sheet: reading gives 0 and writing has no effect, with
    // no message expected from either.
    EXPECT_EQ(get_sheet_pixel(0, 0), 0);
    set_sheet_pixel(0, 0, 5);  // nothing to write to
}

// --- spr ------------------------------------------------------------------------------------

TEST_F(SpriteTest, CellsWithFlipsAndClippingAtEveryEdge) {
    // Cell 3 is the last of the first row (32 / 8 = 4 columns).
    struct Case {
        // The sizes are in cells, not pixels, and may be fractions.
        uint32_t n;
        double w, h;
    };
    // Cell 3 with w 2 starts at column 24 and asks for 16 columns where 8 are left. Cell 11 with h
    // 3 starts at row 16 and asks for 24 rows. Cell 6 with w 1.5 covers columns 16 to 27 and fits,
    // and cell 0 with w 1.99 is 15 pixels wide.
    const Case cells[] = {{0, 1, 1}, {5, 2, 1.5}, {3, 2, 1}, {11, 1, 3}, {6, 1.5, 1}, {0, 1.99, 0.5}};
    // The second box lies inside the target, so clipping is tested apart from the target's own
    // borders.
    const int clip_boxes[][4] = {{0, 0, target_w, target_h}, {6, 5, 20, 17}};
    // The negative positions cross the left and top edges, those measured from target_w and
    // target_h cross the right and bottom, and (10, 9) lies clear of the target's edges.
    const int spots[][2] = {{10, 9},   {-5, 4},  {target_w - 6, target_h - 10}, {2, -6}, {20, target_h - 4},
                             {-9, -9}, {target_w - 4, 12}, {7, target_h - 5}};
    for (const auto& clip : clip_boxes)
        for (const Case& c : cells)
            for (const auto& at : spots)
                for (int flips = 0; flips < 4; ++flips) {
                    set_clip(clip[0], clip[1], clip[2], clip[3], false);
                    // Bit 0 is the horizontal flip and bit 1 the vertical one, so counting from 0
                    // to 3 covers the four combinations.
                    const bool fx = flips & 1, fy = flips & 2;
                    clear(200);
                    const std::vector<uint8_t> before = picture();
                    draw_sprite_ext(c.n, at[0], at[1], c.w, c.h, fx, fy);
                    // The block: cell origin, size cut at the sheet's edge,
                    // mirrored within that size.
                    const int sx = int(c.n % 4) * 8, sy = int(c.n / 4) * 8;
                    // The cut has to come before the mirroring. For cell 3 with w 2, sx is 24 and
                    // vw is min(16, 32 - 24) = 8, so a flipped block starts with column 24 + 8 - 1
                    // = 31. Mirroring within the requested 16 would start at column 39, outside
                    // the sheet.
                    const int vw = std::min(int(8 * c.w), sheet_w - sx), vh = std::min(int(8 * c.h), sheet_h - sy);
                    // The mapping tells whether the block covers a target pixel and which sheet
                    // pixel belongs there. It leaves the clip out, so hiding what lies beyond the
                    // clip is up to expected().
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
    // 8 * 1.99 = 15.92 becomes 15, and 8 * 0.12 = 0.96 becomes 0. A size that truncates to zero in
    // one direction empties the picture, which is why both counts are 0 in those rows, as they are
    // for a zero or negative size.
    for (const auto& c : cases) {
        clear();
        draw_sprite_ext(0, 0, 0, c.w, c.h, false, false);
        int columns = 0, rows = 0;
        // The block is drawn at (0, 0), so the farthest nonzero column and row, plus one, give its
        // size. This relies on the sheet having nonzero pixels in the last column and row drawn.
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
        // Four columns are expected, x 10 to 13, reading sheet columns 28 to 31. Reading on past
        // the edge would bring in pixels from the start of the next sheet row.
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
    // The ground of 33 differs from the colours used here, so a result of 33 means that the pixel
    // was left alone.
    auto draw = [&] {
        clear(33);
        draw_sprite(0, 0, 0);
        return std::make_pair(int(picture()[0]), int(picture()[1]));
    };
    EXPECT_EQ(draw(), std::make_pair(33, 7)) << "index 0 is transparent, 7 is drawn as 7";
    // The last argument packs two colours: a set pattern bit picks the high byte, a clear one the
    // low byte. With 0xFFFF the pixel takes 5 from 0x0500, and with pattern 0 further down it
    // takes the low byte, 0 or 9.
    set_sfillp_entry(0, 0xFFFF, 0x0500);
    EXPECT_EQ(draw().first, 5) << "pattern all ones selects colour 2 = 5, which is opaque";
    reset_sfillp();
    set_sfillp_entry(7, 0, 0);
    // Transparency is judged on the index that comes out of the fill table, not on the one in the
    // sheet. So sheet index 0 becomes visible as 9, while 7 turns into 0 and vanishes.
    set_sfillp_entry(0, 0, 9);
    EXPECT_EQ(draw(), std::make_pair(9, 33)) << "0 becomes 9; 7 becomes 0, which is transparent";
    // The transparency test comes before the palette map.
    reset_sfillp();
    // The map makes 7 into 0 after the test has passed it, so a real 0 is written. Index 0 would
    // map to 12 but is dropped before it gets there. The whole order is fill table, transparency,
    // palette map.
    set_pal_entry(7, 0, false);
    set_pal_entry(0, 12, false);
    EXPECT_EQ(draw(), std::make_pair(33, 0)) << "7 drawn through the map as 0; index 0 still transparent";
    reset_pal();
}

TEST_F(SpriteTest, EveryRowPathFollowsThePipeline) {
    // A fixed seed repeats the same inks and grounds on each run, so a failure can be reproduced.
    std::mt19937 rng(21);
    // Each flag switches one stage of the pipeline on, and the combinations are meant to lead to
    // different row loops that must agree with one slow reference.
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
        // Zeros switch transparency, blending and pattern off. The ink is drawn once per setup, so
        // its four flips are compared under the same tables.
        random_ink(rng, st.transparent ? 40 : 0, st.map, st.blend ? 4000 : 0, st.pattern ? 60 : 0);
        for (int flips = 0; flips < 4; ++flips) {
            clear();
            // Blended results depend on what lies underneath, so the ground is random, and it must
            // be saved in before ahead of the draw.
            for (int i = 0; i < target_w * target_h; ++i) surface_pixels(canvas)[i] = uint8_t(rng());
            const std::vector<uint8_t> before = picture();
            const bool fx = flips & 1, fy = flips & 2;
            // Cell 1 starts at column 8 and 2.5 x 2 cells are 20 x 16 pixels. Columns 8 to 27 fit
            // on the sheet, so nothing is cut, and the mirrored block simply counts back from 8 +
            // 19 and from 15.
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
    // The sheet becomes source and target at once.
    target(sheet);
    std::vector<uint8_t> want(surface_pixels(sheet), surface_pixels(sheet) + sheet_w * sheet_h);
    // Ten columns and two rows are copied one pixel to the right, so source columns 0 to 9 overlap
    // destination columns 1 to 10.
    draw_sheet_part(0, 0, 10, 2, 1, 0);
    // The reference has to run with x rising. Every step reads the pixel just written, so column 0
    // spreads to columns 1 to 10; a copy that protects its source would shift the row instead.
    for (int y = 0; y < 2; ++y)
        for (int x = 1; x <= 10; ++x) want[size_t(y) * sheet_w + x] = want[size_t(y) * sheet_w + x - 1];
    EXPECT_EQ(std::vector<uint8_t>(surface_pixels(sheet), surface_pixels(sheet) + sheet_w * sheet_h), want);
    EXPECT_EQ(surface_pixels(sheet)[10], sheet_colour(0, 0)) << "the first pixel smeared along the row";
}

// --- sspr -----------------------------------------------------------------------------------------

TEST_F(SpriteTest, SheetPartsUnscaled) {
    // The fields are source x, y, width, height and target x, y. With a source x of -2 and y of
    // -1, sheet pixel (0, 0) lands on (12, 11): the missing part leaves a gap and does not pull
    // the rest towards (10, 10). The last two rows, one wholly off the sheet and one of zero
    // width, draw nothing.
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
        // Source x, y, width and height, then target x, y, width and height. Two columns on four
        // step by 0.5, giving 0, 0.5, 1, 1.5 and so 0, 0, 1, 1. Three on five step by 0.6, and 0,
        // 0.6, 1.2, 1.8, 2.4 truncate to 0, 0, 1, 1, 2.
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
    // A negative width starts at x 5 and runs left over 5, 4, 3, 2, still reading the source from
    // its first column. The start pixel is included, so x 6 must stay empty.
    draw_sheet_part_stretched(0, 0, 4, 1, 5, 5, -4, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(picture()[5 * target_w + 5 - i], sheet_colour(i, 0)) << "mirrored " << i;
    EXPECT_EQ(picture()[5 * target_w + 6], 0);

    // Against the steps written out, with clipping and off-sheet sources.
    std::mt19937 rng(9);
    for (int k = 0; k < 3000; ++k) {
        // The ranges take in sources that start before and after the sheet, sizes below 1, and
        // mirrored or zero target sizes. For example, sx runs from -12 to 37 on a sheet 32 wide,
        // and dw from -40 to 40.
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
        // A start of exactly sheet_w passes this test. The right-hand cut then takes the whole
        // width, leaving w and tw at 0, and the later size check rejects it.
        if (!(w < 1 || h < 1 || tw == 0 || th == 0 || x0 > sheet_w || y0 > sheet_h || x0 + w < 1 || y0 + h < 1)) {
            if (x0 < 0) {
                // The target loses the same share as the source. With sx -2, sw 4 and dw 8, t is 8
                // * -2 / 4 = -4, so tw becomes 4, tx moves right by 4 and w becomes 2. For a
                // mirrored target the signs turn round by themselves. x0 is cleared last because w
                // still needs it.
                const int64_t t = tw * x0 / w;
                tw += t, tx -= t, w += x0, x0 = 0;
            }
            if (y0 < 0) {
                const int64_t t = th * y0 / h;
                th += t, ty -= t, h += y0, y0 = 0;
            }
            if (x0 + w > sheet_w) {
                const int64_t o = x0 + w - sheet_w;
                // tw is reduced first, while w is still the full width. With sx 28, sw 10 and dw
                // 20, o is 6, tw drops by 20 * 6 / 10 = 12 to 8, and w becomes 4.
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
                // i counts steps from tx in the drawing direction, so clipping becomes a first
                // step i0 and an end cols. With tx 2 and clip_x0 5, three steps are skipped.
                // clip_x1 is the last visible column, hence the + 1 in the ends. A block wholly
                // outside gives cols at or below i0, and the loop does not run.
                if (gx > 0 && tx < st.clip_x0) i0 = st.clip_x0 - tx;
                if (gx < 0 && tx > st.clip_x1) i0 = tx - st.clip_x1;
                if (gx > 0 && tx + adw > st.clip_x1) cols = st.clip_x1 - tx + 1;
                if (gx < 0 && tx - adw < st.clip_x0) cols = tx - st.clip_x0 + 1;
                if (gy > 0 && ty < st.clip_y0) j0 = st.clip_y0 - ty;
                if (gy < 0 && ty > st.clip_y1) j0 = ty - st.clip_y1;
                if (gy > 0 && ty + adh > st.clip_y1) rows = st.clip_y1 - ty + 1;
                if (gy < 0 && ty - adh < st.clip_y0) rows = ty - st.clip_y0 + 1;
                // The step comes from the sizes after the cuts. Those were truncated to whole
                // pixels, so it can differ slightly from |sw / dw|.
                const double xs = std::fabs(double(w) / double(tw)), ys = std::fabs(double(h) / double(th));
                // Skipped steps are multiplied in, later ones are added one at a time. The
                // reference must keep this arithmetic: a sum of doubles can round differently from
                // a product and truncate to another source pixel.
                double fy = double(y0) + double(j0) * ys;
                for (int64_t j = j0; j < rows; ++j, fy += ys) {
                    double fx = double(x0) + double(i0) * xs;
                    for (int64_t i = i0; i < cols; ++i, fx += xs) {
                        const int64_t px = tx + gx * i, py = ty + gy * j, u = int64_t(fx), v = int64_t(fy);
                        // Checks the reference itself: a position outside the cut rectangle would
                        // make the next statement read a wrong pixel or leave the sheet.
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
    // Sizes, angles and anchors are fixed here, so the position is the one thing that varies
    // between the two drawings.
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
                // Taking the camera off again gives (24, 22) for every camera. Under camera (7,
                // -5), for example, the call gets (31, 17) and must give the same picture as (24,
                // 22) without a camera.
                const int32_t x = 24 + camera[0], y = 22 + camera[1];
                set_clip(clip[0], clip[1], clip[2], clip[3], false);
                clear(200);
                const std::vector<uint8_t> blank = picture();
                reset_camera();
                call.draw(x - camera[0], y - camera[1]);
                const std::vector<uint8_t> want = picture();
                // Two blank pictures would also be equal, so the comparison means something only
                // if the call paints at least one pixel inside this clip.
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
    // Under this camera and clip, a drawing call at (3, 4) would be shifted off the target and
    // hidden, so the write below succeeds only by ignoring both.
    set_camera(5, 5);
    set_clip(10, 10, 2, 2, false);
    set_sheet_pixel(3, 4, 99);
    EXPECT_EQ(get_sheet_pixel(3, 4), 99) << "no camera, no clip";
    EXPECT_EQ(surface_pixels(sheet)[4 * sheet_w + 3], 99);
    // The -1 becomes a huge unsigned number, so one test against the size covers both sides. Taken
    // as a plain offset, x = sheet_w in row 0 would be the first pixel of row 1.
    set_sheet_pixel(uint32_t(-1), 0, 5);
    set_sheet_pixel(sheet_w, 0, 5);
    set_sheet_pixel(0, sheet_h, 5);
    EXPECT_EQ(surface_pixels(sheet)[sheet_w - 1], sheet_colour(sheet_w - 1, 0)) << "nothing wraps to a neighbour";
    EXPECT_EQ(get_sheet_pixel(uint32_t(-1), 0), 0);
    EXPECT_EQ(get_sheet_pixel(sheet_w, 0), 0);
    EXPECT_EQ(get_sheet_pixel(0, sheet_h), 0);
    reset_camera();
}

}  // namespace
