// Sprites through their kept routines and decisions: every ink change and
// every change of the draw state between two draws reaches the second, a
// limit on the kernels reaches the next draw, and spr, sspr and 8 × 8
// cells at every place draw as the word-at-a-time form does, in every
// kernel tier the processor has.
#include <cstring>
#include <functional>
#include <random>

#include "graphics/row_kernels.h"
#include "graphics/sprite_ink.h"
#include "kernel_tiers.h"
#include "sprite_blit_reference.h"
#include "sprite_fixture.h"

namespace {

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
    std::vector<uint8_t> before(size_t(target_w) * target_h);
    for (const KernelTier tier : processor_kernel_tiers()) {
        const KernelTierLimit kernels(tier);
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
                    << kernel_tier_name(tier) << " kernels, " << ink.what << ", case " << k << ", call " << form_of_call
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
    std::mt19937 rng(38);
    std::vector<uint8_t> before(size_t(target_w) * target_h);
    for (const KernelTier tier : processor_kernel_tiers()) {
        const KernelTierLimit kernels(tier);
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
                                                             << clip.y << ", " << kernel_tier_name(tier) << " kernels";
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
    // spr and sspr keep their decisions while the ink and the draw state
    // stand; a limit on the kernels, with nothing else changed between two
    // draws, must reach the second all the same: each tier the processor
    // has, in and out of order, draws what the reference does.
    std::vector<KernelTier> steps = processor_kernel_tiers();
    const std::vector<KernelTier> tiers = steps;
    steps.insert(steps.end(), tiers.rbegin(), tiers.rend());
    steps.insert(steps.end(), tiers.begin(), tiers.end());
    const KernelTierLimit restore(widest_kernel_tier);
    clear();
    draw_sprite(1, 8, 8);
    draw_sheet_part(8, 0, 8, 8, 20, 20);
    for (const KernelTier step : steps) {
        limit_row_kernels(step);
        ASSERT_EQ(row_kernel_tier(), step);
        clear(7);
        draw_sprite(1, 8, 8);
        draw_sheet_part(16, 8, 8, 8, 20, 20);
        draw_sprite_ext(2, 30, 4, 1, 1, true, false);
        const std::vector<uint8_t> got = picture();
        clear(7);
        reference_sprites::draw_sprite(1, 8, 8);
        reference_sprites::draw_sheet_part(16, 8, 8, 8, 20, 20);
        reference_sprites::draw_sprite_ext(2, 30, 4, 1, 1, true, false);
        EXPECT_EQ(diff(got, picture()), "") << "after limiting to " << kernel_tier_name(step);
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

}  // namespace
