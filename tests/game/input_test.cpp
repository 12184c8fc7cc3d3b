// Input in a running game on an X server of its own, driven with xdotool:
// real key and mouse state through a scaled and offset screen, warping the
// pointer, and cursors from names and pixels.
#include <cstdio>

#include "core/math.h"
#include "game_harness.h"

namespace {

class InputGame : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (!xdotool_available()) GTEST_SKIP() << "Xvfb, xdotool or python3 is not installed";
    }
    // Drives the game once it logged "ready" and its window "w" has the focus.
    GameRun run_focused(const std::string& steps) {
        return run_under_xvfb_driven("wait_log ready\nfind_window w\nxdotool windowfocus --sync \"$win\"\n" + steps);
    }
};

TEST_F(InputGame, KeysAndTheMouseThroughAScaledOffsetScreen) {
    write_main(R"(
function _init()
  newwin("w", 100, 50, 2)
  -- A 300 x 100 window: the 200 x 100 screen sits 50 pixels in.
  winspec("lay", 10, 10, 300, 100)
  controls("fire>k:z\nx>m:x\ny>m:y\nclick>m:lb\nwheel>m:scroll:up\nwarp>k:w\nquit>k:escape")
  log("ready")
end
function _update()
  if btnp("fire") then log("fire " .. tostr(btnv("fire"))) end
  if btnp("click") then log("click " .. btnv("x") .. " " .. btnv("y")) end
  if btnp("wheel") then log("wheel") end
  if btnp("warp") then mouse("setpos", 30, 20) warped = true end
  if warped and btnv("x") == 30 and btnv("y") == 20 then log("pointer at 30 20") warped = false end
  if btnp("quit") then stop() end
end
)");
    const GameRun r = run_focused(R"(xdotool mousemove --window "$win" 90 30
xdotool keydown z; wait_log "fire 1"; xdotool keyup z
xdotool mousedown 1; wait_log "click 20 15"; xdotool mouseup 1
xdotool click 4; wait_log wheel
xdotool keydown w; wait_log "pointer at 30 20"; xdotool keyup w
xdotool keydown Escape
wait_game
)");
    ASSERT_FALSE(r.timed_out) << r.log;
    EXPECT_EQ(r.exit_status, 0) << r.log;
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . ready", "  . fire 1", "  . click 20 15", "  . wheel",
                                                 "  . pointer at 30 20", "  . main loop exit"}));
    EXPECT_EQ(problem_lines(r), std::vector<std::string>{});
}

// A held key repeats btnp by the frames' own clock: every frame logs its
// fst() and dt(), and the repeats must fall exactly where a multiple of the
// rate past the delay was crossed, however long the frames were.
TEST_F(InputGame, HeldButtonsRepeatByEachFramesOwnTimes) {
    write_main(R"(
function _init()
  newwin("w", 40, 30, 1)
  controls("fire>k:z")
  log("ready")
end
local first_down
function _update()
  local down = btn("fire")
  log(format("frame %.17g %.17g %s %s", fst(), dt(), tostr(down), tostr(btnp("fire", 0, 0.2, 0.1))))
  if down and not first_down then first_down = fst() end
  if first_down and fst() - first_down > 0.8 then log("held enough") stop() end
end
)");
    const GameRun r = run_focused(R"(xdotool keydown z; wait_log "held enough"; xdotool keyup z
)");
    ASSERT_FALSE(r.timed_out) << r.log;
    EXPECT_EQ(r.exit_status, 0) << r.log;
    constexpr double delay = 0.2, rate = 0.1;
    bool was_down = false;
    double press_time = 0;
    int down_frames = 0, repeats = 0;
    for (const std::string& line : lines_of(r.log)) {
        double start = 0, dt = 0;
        char down[8] = {}, pressed[8] = {};
        if (std::sscanf(line.c_str(), "  . frame %lf %lf %7s %7s", &start, &dt, down, pressed) != 4) continue;
        SCOPED_TRACE(line);
        const bool is_down = std::string(down) == "true";
        bool expected = false;
        if (is_down && !was_down) {
            press_time = start;  // the frame's own start is the press time
            expected = true;
        } else if (is_down) {
            const double e = start - press_time - delay;
            expected = e >= 0 && dt > math_posmod(e, rate);
            repeats += expected;
        }
        down_frames += is_down;
        EXPECT_EQ(std::string(pressed), expected ? "true" : "false");
        was_down = is_down;
    }
    // Held for 0.8 s: past the delay, the rate was crossed several times.
    EXPECT_GT(down_frames, 1) << r.log;
    EXPECT_GE(repeats, 3) << r.log;
    EXPECT_EQ(problem_lines(r), std::vector<std::string>{});
}

TEST_F(InputGame, CursorsByNameAndFromPixels) {
    write_main(R"(
function _init()
  newwin("w", 40, 30, 2)
  newsrf("arrow", 8, 8)
  target("arrow") cls(0) rectfill(0, 0, 3, 3, 8) target()
  mouse("cursor", "arrow", "arrow", 1, 1, 2)
  mouse("cursor", "arrow")
  mouse("cursor", "pointer")
  spritesheet("arrow") sprgrid(4, 4)
  mouse("cursor", "sprite", 3, 1, 1, 0, 0, 3)
  mouse("cursor", "sprite")
  mouse("show", false)
  log("cursors " .. tostr(mouse("show")))
  stop()
end
)");
    const GameRun r = run_under_xvfb_driven("");
    ASSERT_FALSE(r.timed_out) << r.log;
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . cursors false"}));
    EXPECT_EQ(problem_lines(r), std::vector<std::string>{});
}

}  // namespace
