// Game code re-entering the engine from its callbacks: a run, reset, load or
// step asked for inside a text-input or watch callback waits for the frame's
// end and never closes the Lua state under the callback; watch calling
// itself from its own callback ends as an error.
#include "game_harness.h"

namespace {

// The main script counts its runs in a file, so the second run can tell
// itself from the first and end the game.
constexpr const char* counted_runs = R"(
local runs = tonum(file('runs.txt') or '0') + 1
file('runs.txt', tostr(runs))
log('run ' .. runs)
if runs > 1 then stop() return end
)";

struct Reentry {
    const char* name;
    const char* action;  // the callback's body
    const char* after;   // the log line that shows the action took effect
};

const Reentry actions[] = {
    {"Run", "run()", "  . run 2"},
    // A reset stops the game as it resets: the program ends after it.
    {"ResetThenStep", "reset() zelto_step()", "  . main loop exit"},
    {"LoadThenRun", "load('other') run()", "  . other runs"},
    {"Reset", "reset()", "  . main loop exit"},
    {"StepThenRun", "zelto_step() run()", "  . run 2"},
};

void PrintTo(const Reentry& c, std::ostream* out) { *out << c.name; }

class CallbackReentry : public GameTest, public ::testing::WithParamInterface<Reentry> {
protected:
    void write_game(const std::string& setup) {
        std::string main = counted_runs;
        main.append("function _update() end\nnewwin('w', 64, 64, 2)\n").append(setup).append("\nlog('ready')\n");
        write_main(main);
        write_packed_file("other.lua", "log('other runs') stop()\n");
    }
    void expect_action_done(const GameRun& r) {
        ASSERT_FALSE(r.timed_out) << r.log;
        EXPECT_EQ(r.exit_status, 0) << "the game ends normally, not by a signal\n" << r.log;
        EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . run 1", "  . ready", GetParam().after}));
        EXPECT_EQ(r.log.find("ERR"), std::string::npos) << r.log;
    }
};

}  // namespace

TEST_P(CallbackReentry, FromTextInput) {
    if (!xdotool_available()) GTEST_SKIP() << "Xvfb, xdotool or python3 is not installed";
    write_game(std::string("txtinp(function(t) ") + GetParam().action + " end)");
    const GameRun r = run_under_xvfb_driven(R"(
wait_log ready
find_window w
xdotool windowfocus --sync "$win"
xdotool type a
)");
    expect_action_done(r);
}

TEST_P(CallbackReentry, FromAWatchCallback) {
    write_disk_file("level.txt", "one");
    write_game(std::string("watch('level.txt', function(file) ") + GetParam().action + " end, -2)\n" +
               "file('level.txt', 'two')\nwatch()");
    const GameRun r = run();
    expect_action_done(r);
}

INSTANTIATE_TEST_SUITE_P(Actions, CallbackReentry, ::testing::ValuesIn(actions),
                         [](const auto& info) { return std::string(info.param.name); });
