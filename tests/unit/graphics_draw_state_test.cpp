// Draw-state slots, the forgotten-reference bookkeeping, the clip
// rectangle and the blend table's bookkeeping.
#include <random>

#include "core/allocation.h"
#include "graphics_fixture.h"

namespace {

// Lets a test make the next blend-table allocation fail.
bool fail_next_table = false;

// Refuses a single request of at least 65536 bytes, the size of a 256 by 256 table, and then
// clears the flag; smaller requests pass without using it up.
bool refuse_next_table(size_t bytes) {
    if (!fail_next_table || bytes < 65536) return false;
    fail_next_table = false;
    return true;
}

// Runs the body in fresh slots and puts the original slot back afterwards.
class SlotTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        home = current_state();
    }
    void TearDown() override {
        // A test may end in any slot, so home is found by its pointer and made current first.
        // Since free_state refuses the current slot, the loop after this one then frees the others
        // and spares home.
        for (uint8_t i = 0; i < 8; ++i) {
            if (state_slot(i) == home) use_state(i);
        }
        for (uint8_t i = 0; i < 8; ++i) free_state(i);  // every slot but the current one
        GraphicsTest::TearDown();
    }
    uint8_t home_index() const {
        for (uint8_t i = 0; i < 8; ++i)
            if (state_slot(i) == home) return i;
        return 0;
    }
    DrawState* home = nullptr;
};

TEST_F(SlotTest, NewStateCopiesTheCurrentOneWithABlendTableOfItsOwn) {
    // The settings are made in the home slot before new_state, so the checks below can tell a
    // copied value from a freshly set up one.
    Surface* s = make("copied", 6, 4);
    target(s);
    set_camera(3, -2);
    set_clip(1, 1, 2, 2, false);
    set_colors(4, 9);
    set_pal_entry(2, 8, false);
    set_fill_pattern(0x1234, true);
    set_blend_entry(1, 2, 3);
    const uint8_t index = new_state();
    DrawState& fresh = *current_state();
    // If both were the same slot, the comparisons with home below would compare it with itself, so
    // the test stops here.
    ASSERT_NE(&fresh, home);
    EXPECT_EQ(state_slot(index), &fresh);
    EXPECT_EQ(fresh.target, s);
    EXPECT_EQ(fresh.chunk, home->chunk);
    EXPECT_EQ(fresh.camera_x, 3);
    EXPECT_EQ(fresh.camera_y, -2);
    EXPECT_EQ(fresh.clip_x0, 1);
    // The upper edge is inclusive: x 1 with width 2 ends at 1 + 2 - 1 = 2.
    EXPECT_EQ(fresh.clip_x1, 2);
    EXPECT_EQ(fresh.color1, 4);
    EXPECT_EQ(fresh.color2, 9);
    EXPECT_EQ(fresh.palette_map[2], 8);
    EXPECT_EQ(fresh.fill_pattern, 0x1234);
    EXPECT_EQ(fresh.two_colors, 0);
    EXPECT_NE(fresh.blend_table, home->blend_table);
    // Entry (1, 2) was set to 3 in the home slot; reading 1, the source colour, shows that the
    // table is not among the copied fields.
    EXPECT_EQ(get_blend_entry(1, 2), 1) << "the new table starts as the identity";
    set_blend_entry(5, 6, 7);
    // Tables are indexed by destination * 256 + source, so this is the entry for source 5 over
    // destination 6, which was set to 7 only in the new slot.
    EXPECT_EQ(home->blend_table[6 * 256 + 5], 5) << "the old slot's table is its own";
}

TEST_F(SlotTest, NinthStateWarnsAndChangesNothing) {
    std::vector<uint8_t> taken;
    // A slot without a blend table counts as free. The loop takes slots until none is left, and
    // the bound of eight keeps it from running on if new_state stops filling them.
    while (taken.size() < 8) {
        bool any_free = false;
        for (uint8_t i = 0; i < 8; ++i) {
            const DrawState* slot = state_slot(i);
            any_free = any_free || !slot->blend_table;
        }
        if (!any_free) break;
        taken.push_back(new_state());
    }
    DrawState* before = current_state();
    // 99 can't be mistaken for the returned 0. As 0 is also a valid slot index, it takes the
    // warning and the unchanged current state to show that the call failed.
    uint8_t result = 99;
    const auto lines = logged([&] { result = new_state(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(current_state(), before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], " !! All 8 available concurrent states are already in use.");
}

TEST_F(SlotTest, FailedBlendTableLeavesTheCurrentStateAndTheSlotAlone) {
    DrawState* before = current_state();
    set_allocation_refusal(refuse_next_table);
    fail_next_table = true;
    uint8_t result = 99;
    const auto lines = logged([&] { result = new_state(); });
    // The hook is removed before the first ASSERT, because a failing ASSERT leaves the test at
    // once and would keep the hook installed for later tests.
    set_allocation_refusal(nullptr);
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ERR Couldn't allocate memory for new state's blend table.");
    EXPECT_EQ(current_state(), before) << "the current state keeps its blend table";
    ASSERT_NE(current_state()->blend_table, nullptr);
    // The slot was not taken: the next state gets it.
    const uint8_t next = new_state();
    EXPECT_NE(current_state(), before);
    EXPECT_NE(current_state()->blend_table, nullptr);
    EXPECT_EQ(state_slot(next), current_state());
}

TEST_F(SlotTest, FreeingTheCurrentSlotIsRefused) {
    free_state(home_index());
    EXPECT_EQ(current_state(), home);
    EXPECT_NE(home->blend_table, nullptr);
}

TEST_F(SlotTest, ForgetSurfaceRecordsTargetThenSheetSlotBySlot) {
    Surface* s = make("shared", 2, 2);
    Surface* other = make("other", 3, 3);
    for (int i = 0; i < 8; ++i) new_state();  // every slot in use (the last calls only warn)
    // Every slot targets s and uses it as spritesheet, except slot 1, whose
    // sheet is another surface.
    for (uint8_t i = 0; i < 8; ++i) {
        state_slot(i)->target = s;
        state_slot(i)->spritesheet = i == 1 ? other : s;
    }
    forget_surface_refs(s);
    // Eight targets and seven sheets: slot 1's sheet is another surface and isn't counted.
    EXPECT_EQ(forgotten_ref_count(), 15);
    for (uint8_t i = 0; i < 8; ++i) {
        EXPECT_EQ(state_slot(i)->target, nullptr) << "slot " << int(i);
        EXPECT_EQ(state_slot(i)->spritesheet, i == 1 ? other : nullptr) << "slot " << int(i);
    }
    // Passing false keeps the records, so the second redirect can find the same fields. Slot 1's
    // sheet equals other here only because it was set so from the start; the redirect to third
    // tells the two cases apart.
    redirect_forgotten_refs(other, false);
    for (uint8_t i = 0; i < 8; ++i) {
        EXPECT_EQ(state_slot(i)->target, other) << "slot " << int(i);
        EXPECT_EQ(state_slot(i)->spritesheet, other) << "slot " << int(i);
    }
    // Without the clear flag the same fields move again.
    Surface* third = make("third", 1, 1);
    redirect_forgotten_refs(third, true);
    EXPECT_EQ(state_slot(0)->target, third);
    EXPECT_EQ(state_slot(1)->spritesheet, other) << "slot 1's sheet was never recorded";
    EXPECT_EQ(state_slot(2)->spritesheet, third);
    EXPECT_EQ(forgotten_ref_count(), 0);
    for (uint8_t i = 0; i < 8; ++i) state_slot(i)->spritesheet = nullptr;
}

TEST_F(SlotTest, RedirectedTargetKeepsTheClipInsideTheNewTarget) {
    Surface* big = make("big", 50, 40);
    target(big);
    forget_surface_refs(big);
    redirect_forgotten_refs(pixel_surface(), true);
    const DrawState& st = *current_state();
    EXPECT_EQ(st.target, pixel_surface());
    // The clip shrinks to the single pixel 0, 0 of the new target instead of keeping the range
    // that fitted the 50 by 40 surface.
    EXPECT_EQ(st.clip_x0, 0);
    EXPECT_EQ(st.clip_x1, 0);
    EXPECT_EQ(st.clip_y0, 0);
    EXPECT_EQ(st.clip_y1, 0);
    // With the old clip this pixel lay 1,999 bytes past the one-byte surface.
    const uint8_t before = get_pixel(0, 0);
    // One more than the present value differs from it even when 255 wraps to 0, so a write would
    // show. The later write at 0, 0 proves that drawing still works and the first pixel was
    // dropped by the clip.
    set_colors(uint8_t(before + 1), 0);
    set_pixel(49, 39);
    EXPECT_EQ(get_pixel(0, 0), before);
    set_pixel(0, 0);
    EXPECT_EQ(get_pixel(0, 0), uint8_t(before + 1));
}

// The expected edges are inclusive and listed as x0, x1, y0, y1, not as corner pairs. The camera
// moves only in x.
struct ClipCase {
    int x, y, w, h;
    bool relative;
    int camera_x;
    int x0, x1, y0, y1;
};

TEST_F(GraphicsTest, ClipRectangles) {
    Surface* s = make("clip100", 100, 100);
    target(s);
    // Low edges are raised to 0 and high edges lowered to 99, but neither is pulled the other way,
    // so an empty clip shows as x1 below x0. At -5 with width 20, the range -5 to 14 becomes 0 to
    // 14. A relative clip subtracts the camera: 40 - 30 = 10. In the last row the exact right edge
    // is -2147483649, one below the 32-bit range, and is held at INT32_MIN.
    const ClipCase cases[] = {
        {10, 10, 5, 5, false, 0, 10, 14, 10, 14},
        {-5, -5, 20, 20, false, 0, 0, 14, 0, 14},
        {90, 90, 20, 20, false, 0, 90, 99, 90, 99},
        {0, 0, 0, 0, false, 0, 0, -1, 0, -1},
        {40, 0, 10, 10, true, 30, 10, 19, 0, 9},
        {40, 0, 10, 10, false, 30, 40, 49, 0, 9},
        // Sums past 32 bits neither wrap into a valid rectangle nor overflow.
        {INT32_MAX, 0, INT32_MAX, 5, false, 0, INT32_MAX, 99, 0, 4},
        {INT32_MIN, 0, INT32_MAX, 5, true, INT32_MAX, 0, INT32_MIN, 0, 4},
    };
    for (const ClipCase& c : cases) {
        // The camera has to be set before the clip, because a relative clip is worked out from it.
        set_camera(c.camera_x, 0);
        set_clip(c.x, c.y, c.w, c.h, c.relative);
        const DrawState& st = *current_state();
        EXPECT_EQ(st.clip_x0, c.x0) << c.x << "," << c.y << "," << c.w << "," << c.h << (c.relative ? " relative" : "");
        EXPECT_EQ(st.clip_x1, c.x1) << c.x << "," << c.y << "," << c.w << "," << c.h << (c.relative ? " relative" : "");
        EXPECT_EQ(st.clip_y0, c.y0) << c.x << "," << c.y << "," << c.w << "," << c.h;
        EXPECT_EQ(st.clip_y1, c.y1) << c.x << "," << c.y << "," << c.w << "," << c.h;
    }
}

TEST_F(GraphicsTest, BlendBookkeepingFollowsEveryEntry) {
    const DrawState& st = *current_state();
    // The counter holds how many entries differ from the identity, where an entry equals its
    // source colour; it doesn't count the calls.
    EXPECT_EQ(st.blend_changes, 0u);
    set_blend_entry(3, 5, 7);
    EXPECT_EQ(st.blend_changes, 1u);
    set_blend_entry(3, 5, 9);
    EXPECT_EQ(st.blend_changes, 1u) << "changing a changed entry again";
    set_blend_entry(3, 5, 3);
    EXPECT_EQ(st.blend_changes, 0u) << "back to the identity";
    std::mt19937 rng(3);
    // About one write in four stores 0, which for source 0 is the identity value. The checks below
    // recount from the table, so they don't depend on the order in which the arguments draw their
    // random numbers.
    for (int i = 0; i < 5000; ++i) set_blend_entry(uint8_t(rng()), uint8_t(rng()), uint8_t(rng() % 4 ? rng() : 0));
    uint32_t differing = 0;
    for (int d = 0; d < 256; ++d)
        for (int s = 0; s < 256; ++s) {
            const uint8_t entry = st.blend_table[d * 256 + s];
            differing += entry != s;
            // The second table holds the same entries with the indices swapped, source first, and
            // must follow each write to the first.
            ASSERT_EQ(st.blend_by_source[s * 256 + d], entry) << "source " << s << " destination " << d;
        }
    EXPECT_EQ(st.blend_changes, differing);
    reset_blend();
    EXPECT_EQ(st.blend_changes, 0u);
    EXPECT_EQ(get_blend_entry(200, 17), 200);
    EXPECT_EQ(st.blend_by_source[200 * 256 + 17], 200);
}

TEST_F(GraphicsTest, ResetPalMakesOnlyColourZeroTransparent) {
    set_pal_entry(4, 9, false);
    // Colour 0 is made opaque and colour 7 transparent, so reset_pal has to change a flag in both
    // directions.
    set_palt(0, 0);
    set_palt(7, 1);
    set_pal_entry(1, 2, true);  // no window: nothing happens
    EXPECT_EQ(current_state()->palette_map[1], 1);
    reset_pal();
    const DrawState& st = *current_state();
    EXPECT_EQ(st.palette_map[4], 4);
    EXPECT_EQ(st.transparent[0], 1);
    EXPECT_EQ(st.transparent[7], 0);
}

}  // namespace
