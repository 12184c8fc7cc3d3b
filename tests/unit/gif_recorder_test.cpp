// The GIF recorder: the ring and its order, capture windows, allocation and
// its failures, and frames drawn back whole, stretched and in part (checked
// pixel by pixel against a slow reference of the replay rules).
#include <cmath>
#include <functional>
#include <random>

#include "graphics_fixture.h"
#include "tools/gif_recorder.h"

namespace {

// Each test draws known bytes on an indexed surface, makes it the target, captures it into the
// recorder's ring, then checks the result either through gif_recording() or by replaying onto a
// second surface. The ring belongs to the recorder, not to the fixture, so it lasts from one test
// to the next unless it is freed.
class GifRecorderTest : public GraphicsTest {
protected:
    void TearDown() override {
        // Zero sizes free the ring, so a test that stops at a failed ASSERT leaves no frames for
        // the next one.
        gif_new(0, 0, 0, 0.03);
        GraphicsTest::TearDown();
    }

    // The frames held, oldest first, as byte strings.
    std::vector<std::string> held() {
        // gif_recording() gives pointers to the frames. They are copied into strings here, so a
        // result can be compared or kept after the ring changes.
        const GifRecording recording = gif_recording();
        std::vector<std::string> frames;
        for (const uint8_t* frame : recording.frames)
            frames.emplace_back(reinterpret_cast<const char*>(frame), size_t(recording.width) * recording.height);
        return frames;
    }

    // Reads the surface as one unbroken run of width × height bytes, one byte per pixel with no
    // padding between rows.
    std::string target_bytes(Surface* s) {
        return std::string(reinterpret_cast<const char*>(surface_pixels(s)), size_t(s->width) * s->height);
    }
};

TEST_F(GifRecorderTest, TheRingKeepsTheNewestFramesOldestFirst) {
    Surface* screen = make("screen", 4, 2);
    target(screen);
    ASSERT_TRUE(gif_new(4, 2, 3, 0.03));
    // Five captures go into three slots: 0, 1 and 2 fill them, then 3 and 4 overwrite slots 0 and
    // 1. The oldest one left is capture 2, with value 12.
    for (int capture = 0; capture < 5; ++capture) {
        std::memset(surface_pixels(screen), 10 + capture, 8);
        gif_capture(0, 0);
    }
    EXPECT_EQ(gif_frame_count(), 3);
    EXPECT_EQ(held(), (std::vector<std::string>{std::string(8, 12), std::string(8, 13), std::string(8, 14)}));

    // Replays select frames in the same order; an index past the frames held
    // still lands in the ring: (5 + 4) mod 3 is slot 0, capture 3.
    Surface* shown = make("shown", 4, 2);
    target(shown);
    // Index 0 is slot (5 + 0) mod 3 = 2, capture 2; index 2 is slot 7 mod 3 = 1, capture 4.
    for (const auto& [index, value] : std::vector<std::pair<uint32_t, int>>{{0, 12}, {2, 14}, {4, 13}}) {
        gif_replay(index, 0, 0);
        EXPECT_EQ(target_bytes(shown), std::string(8, char(value))) << "index " << index;
    }

    // Before the ring wraps, frame 0 is the first capture.
    ASSERT_TRUE(gif_new(4, 2, 240, 0.03));
    target(screen);
    for (int capture = 0; capture < 2; ++capture) {
        std::memset(surface_pixels(screen), 20 + capture, 8);
        gif_capture(0, 0);
    }
    EXPECT_EQ(gif_frame_count(), 2);
    EXPECT_EQ(held(), (std::vector<std::string>{std::string(8, 20), std::string(8, 21)}));
}

TEST_F(GifRecorderTest, CapturesCopyTheWindowAndFillTheRestWithZero) {
    Surface* screen = make("screen", 90, 4);
    // The values run from 1 to 99 and are never 0, so a copied pixel can't be mistaken for the
    // zero fill. The step of 3 per row shows up a row taken from the wrong height.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 90; ++x) surface_pixels(screen)[y * 90 + x] = uint8_t(1 + (x + y * 3) % 200);
    target(screen);
    // The expected frame pixel: the screen's own byte, or 0 for a place outside the screen.
    auto pixel = [&](int x, int y) -> uint8_t {
        return x >= 0 && y >= 0 && x < 90 && y < 4 ? surface_pixels(screen)[y * 90 + x] : 0;
    };
    struct Case {
        int x, y;
    };
    // The frame is 100 wide and the screen 90. At x = -10 ten zero columns come first and the
    // whole screen row follows; at x = 0 the zeros are columns 90 to 99. The last two windows miss
    // the screen altogether.
    for (const Case c : {Case{-10, 0}, Case{0, 0}, Case{50, 2}, Case{-3, -2}, Case{200, 0}, Case{0, -9}}) {
        // A new ring for each case makes held().at(0) this case's capture.
        ASSERT_TRUE(gif_new(100, 3, 2, 0.03));
        gif_capture(c.x, c.y);
        EXPECT_EQ(gif_frame_count(), 1) << "a capture counts even when nothing was copied";
        const std::string frame = held().at(0);
        for (int fy = 0; fy < 3; ++fy)
            for (int fx = 0; fx < 100; ++fx)
                ASSERT_EQ(uint8_t(frame[fy * 100 + fx]), pixel(c.x + fx, c.y + fy))
                    << "capture at (" << c.x << ", " << c.y << "), frame pixel (" << fx << ", " << fy << ")";
    }
    // The camera does not move a capture; no target, no capture.
    ASSERT_TRUE(gif_new(100, 3, 2, 0.03));
    // If the camera shifted the window by 5 either way, frame pixel (0, 0) would fall outside the
    // four-row screen and read 0 instead of 1.
    set_camera(-5, -5);
    gif_capture(0, 0);
    EXPECT_EQ(uint8_t(held().at(0)[0]), pixel(0, 0));
    current_state()->target = nullptr;
    gif_capture(0, 0);
    EXPECT_EQ(gif_frame_count(), 1);
}

TEST_F(GifRecorderTest, AllocationFreeingAndFailures) {
    // newgif(0, 0, 0) frees the ring.
    ASSERT_TRUE(gif_new(16, 16, 240, 0.03));
    EXPECT_TRUE(gif_new(0, 0, 0, 0.03));
    EXPECT_EQ(gif_frame_count(), 0);
    EXPECT_FALSE(gif_recording().has_ring);

    struct Case {
        int32_t w, h, max;
        const char* warning;  // nullptr: the ring is made
    };
    // In the third case (2^31 - 1)² leaves 1 in 32 bits, and 1 × 5 frames gives the 5 bytes, a
    // size that would be allocated without complaint.
    const Case cases[] = {
        {-4, 5, 2, " !! Could not allocate memory for 2 frames of size -4 x 5. Maybe try with a lower max frame count."},
        {4, 5, -2, " !! Could not allocate memory for -2 frames of size 4 x 5. Maybe try with a lower max frame count."},
        // Beyond any size in 64 bits; 32-bit products would wrap it to 5 bytes.
        {2147483647, 2147483647, 5,
         " !! Could not allocate memory for 5 frames of size 2147483647 x 2147483647. Maybe try with a lower max "
         "frame count."},
        {0, 5, 3, nullptr},  // empty frames
        {4, 5, 0, nullptr},  // no frames
    };
    Surface* screen = make("screen", 8, 8, 3);
    target(screen);
    for (const Case& c : cases) {
        bool made = false;
        const std::vector<std::string> lines = logged([&] { made = gif_new(c.w, c.h, c.max, 0.03); });
        EXPECT_EQ(made, c.warning == nullptr) << c.w << " x " << c.h << " x " << c.max;
        EXPECT_EQ(lines, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        // Nothing here may divide by zero or reach outside the ring.
        gif_capture(0, 0);
        gif_replay(0, 0, 0);
        gif_replay_region(0, 0, 0, 4, 4, 0, 0, 1, 1);
        // Only the ring of three empty frames has a slot to count a capture in. With no ring or no
        // slots the count stays 0.
        EXPECT_EQ(gif_frame_count(), c.max == 3 ? 1 : 0);
        // Even the counted capture of the empty frame is not listed, so readers of the recording
        // get no frame without pixels.
        EXPECT_TRUE(gif_recording().frames.empty());
    }
}

TEST_F(GifRecorderTest, TheDelayIsTheFrameTimeInHundredthsRoundedHalfAway) {
    // 0.125 is exact in binary and gives 12.5, so 13 tells rounding half away from zero apart from
    // rounding half to even, which gives 12. NAN must come out as 0, since C++ leaves its
    // conversion to an integer undefined.
    const std::pair<double, uint32_t> cases[] = {{0.03, 3}, {0.1, 10}, {0.004, 0}, {0.005, 1}, {0.125, 13},
                                                 {2.0, 200}, {NAN, 0}};
    for (const auto& [frame_time, delay] : cases) {
        ASSERT_TRUE(gif_new(2, 2, 2, frame_time));
        EXPECT_EQ(gif_recording().delay, delay) << frame_time;
    }
}

// The replay rules written out plainly, one destination pixel at a time.
void reference_region(std::vector<uint8_t>& target, int tw, int th, const uint8_t* frame, int64_t width,
                      int64_t height, int64_t x, int64_t y, int64_t dw, int64_t dh, int64_t sx, int64_t sy,
                      int64_t sw, int64_t sh, int camera_x, int camera_y, int cx0, int cy0, int cx1, int cy1) {
    // Past this test sw and sh are positive, so the divisions below can't be by zero. A source
    // starting exactly at the frame's edge gets through, but its dw or dh is then cut to 0 and the
    // later size test stops it.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || sx > width || sy > height || sx + sw <= 0 || sy + sh <= 0)
        return;
    // The source's far edges are taken before clipping, because the steps below change sx and sw.
    const int64_t ex = sx + sw, ey = sy + sh;
    int64_t dx = x - camera_x, dy = y - camera_y;
    if (sx < 0) {
        // t is negative: with dw = 4, sx = -2 and sw = 4 it is -2, so the drawing moves right by 2
        // and keeps 2 columns. It must be worked out before sx and sw change.
        const int64_t t = dw * sx / sw;
        sx = 0, sw = ex, dx -= t, dw += t;
    }
    if (sy < 0) {
        const int64_t t = dh * sy / sh;
        sy = 0, sh = ey, dy -= t, dh += t;
    }
    // dw is cut first because its share uses the old sw. For width 13, sx = 10, sw = 6 and dw =
    // 12, the source overhangs by 3, so dw drops by 12 × 3 / 6 to 6 and sw to 3.
    if (ex > width) dw -= dw * (ex - width) / sw, sw -= ex - width;
    if (ey > height) dh -= dh * (ey - height) / sh, sh -= ey - height;
    const int64_t skip_x = std::max<int64_t>(cx0 - dx, 0), skip_y = std::max<int64_t>(cy0 - dy, 0);
    // The clip's far edges are inclusive, hence the + 1: dx = 7, dw = 5 and cx1 = 9 leave 3
    // columns, 7 to 9.
    const int64_t cw = dx + dw > cx1 ? cx1 - dx + 1 : dw, ch = dy + dh > cy1 ? cy1 - dy + 1 : dh;
    if (cw <= 0 || ch <= 0 || ch <= skip_y) return;
    const double xs = std::fabs(double(sw) / double(dw)), ys = std::fabs(double(sh) / double(dh));
    // Clipped rows still advance the source position, so clipping hides pixels without shifting
    // the picture. Positions grow by repeated addition; multiplying instead could round
    // differently and truncate to a neighbouring pixel.
    double row = double(skip_y) * ys + double(sy);
    for (int64_t r = skip_y; r < ch; ++r, row += ys) {
        double column = double(skip_x) * xs + double(sx);
        for (int64_t c = skip_x; c < cw; ++c, column += xs) {
            const int64_t tx = dx + c, ty = dy + r;
            // A failed ASSERT only leaves this function, so the caller has to ask
            // HasFatalFailure() afterwards.
            ASSERT_TRUE(tx >= 0 && ty >= 0 && tx < tw && ty < th);
            ASSERT_TRUE(int64_t(column) < width && int64_t(row) < height);
            target[size_t(ty * tw + tx)] = frame[int64_t(row) * width + int64_t(column)];
        }
    }
}

TEST_F(GifRecorderTest, ReplaysMatchTheReferenceWithCameraAndClip) {
    const int fw = 13, fh = 9, tw = 40, th = 30;
    Surface* source = make("source", fw, fh);
    // All 117 pixels get different values from 1 to 117, so a wrong pixel on the screen tells
    // which source pixel was read.
    for (int i = 0; i < fw * fh; ++i) surface_pixels(source)[i] = uint8_t(1 + i % 250);
    target(source);
    ASSERT_TRUE(gif_new(fw, fh, 2, 0.03));
    gif_capture(0, 0);
    const std::string frame = held().at(0);
    const uint8_t* frame_bytes = reinterpret_cast<const uint8_t*>(frame.data());

    Surface* screen = make("screen", tw, th);
    // The fixed seed repeats the same 400 rounds on every run. Adding, removing or reordering a
    // pick changes all the rounds after it.
    std::mt19937 random(3);
    // Both ends are included: pick(-6, 6) has 13 outcomes.
    auto pick = [&](int lo, int hi) { return lo + int(random() % uint32_t(hi - lo + 1)); };
    for (int round = 0; round < 400; ++round) {
        target(screen);
        std::memset(surface_pixels(screen), 0, size_t(tw) * th);
        const int camera_x = pick(-6, 6), camera_y = pick(-6, 6);
        set_camera(camera_x, camera_y);
        // The far edges are picked from the near ones upwards, so the clip always holds at least
        // one pixel and stays on the screen.
        const int cx0 = pick(0, 10), cy0 = pick(0, 10), cx1 = pick(cx0, tw - 1), cy1 = pick(cy0, th - 1);
        current_state()->clip_x0 = cx0, current_state()->clip_y0 = cy0;
        current_state()->clip_x1 = cx1, current_state()->clip_y1 = cy1;
        const int x = pick(-20, 40), y = pick(-20, 30);
        const int kind = round % 3;
        // These defaults describe the whole frame at its own size, which lets the one reference
        // cover all three calls: kind 0 changes none of them, kind 1 only the drawn size.
        int dw = fw, dh = fh, sx = 0, sy = 0, sw = fw, sh = fh;
        if (kind == 0) {
            gif_replay(0, x, y);
        } else {
            // The ranges reach below zero so that empty and negative sizes, which must draw
            // nothing, come up too.
            dw = pick(-2, 50), dh = pick(-2, 40);
            if (kind == 2) sx = pick(-15, 15), sy = pick(-12, 12), sw = pick(-1, 20), sh = pick(-1, 15);
            if (kind == 1) gif_replay_scaled(0, x, y, dw, dh);
            else gif_replay_region(0, x, y, dw, dh, sx, sy, sw, sh);
        }
        std::vector<uint8_t> expected(size_t(tw) * th, 0);
        reference_region(expected, tw, th, frame_bytes, fw, fh, x, y, dw, dh, sx, sy, sw, sh, camera_x, camera_y,
                         cx0, cy0, cx1, cy1);
        ASSERT_FALSE(HasFatalFailure());
        // The whole screen is compared, so a pixel written outside the clip or the drawn box fails
        // as well.
        for (int i = 0; i < tw * th; ++i)
            ASSERT_EQ(surface_pixels(screen)[i], expected[size_t(i)])
                << "round " << round << " kind " << kind << " at (" << i % tw << ", " << i / tw << ") x " << x
                << " y " << y << " d " << dw << "x" << dh << " s " << sx << "," << sy << " " << sw << "x" << sh;
    }
}

TEST_F(GifRecorderTest, ReplayExamples) {
    Surface* source = make("source", 4, 2);
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(surface_pixels(source), pixels, 8);
    target(source);
    ASSERT_TRUE(gif_new(4, 2, 1, 0.03));
    gif_capture(0, 0);
    Surface* screen = make("screen", 8, 4);
    target(screen);
    struct Case {
        std::function<void()> replay;
        std::string rows;  // the screen's rows, '.' for 0
    };
    auto text = [&] {
        std::string rows;
        // One digit per pixel works because the source values stop at 8.
        for (int i = 0; i < 32; ++i) rows += surface_pixels(screen)[i] ? char('0' + surface_pixels(screen)[i]) : '.';
        return rows;
    };
    const Case cases[] = {
        // Frame columns 1 and up at screen columns 0 and up.
        {[] { gif_replay(0, -1, 0); }, "234....." "678....." "........" "........"},
        {[] { gif_replay_scaled(0, 0, 0, 8, 4); }, "11223344" "11223344" "55667788" "55667788"},
        {[] { gif_replay_region(0, 2, 1, 4, 2, 2, 0, 2, 2); }, "........" "..3344.." "..7788.." "........"},
        // Half of the source lies left of the frame: half the width is cut.
        {[] { gif_replay_region(0, 0, 0, 4, 2, -2, 0, 4, 2); }, "..12...." "..56...." "........" "........"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Cleared for each case, since a replay leaves the pixels it doesn't cover as they were.
        std::memset(surface_pixels(screen), 0, 32);
        cases[i].replay();
        EXPECT_EQ(text(), cases[i].rows) << "case " << i;
    }
}

}  // namespace
