// docs/tutorial.md as a newcomer follows it: every ```lua block is the whole
// my_game/main.lua of its step, typed in and run by scripts/play.sh, and the
// development loop keeps the finished game's best score through an edit.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include "doc_blocks.h"
#include "game_harness.h"
#include "play_sh_packing.h"

namespace fs = std::filesystem;

namespace {

const fs::path tutorial_dir = source_dir / "examples/tutorial";
const char* const dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Each block with the step file of the "File: `...`" line before it.
std::vector<LuaBlock> tutorial_blocks() {
    return lua_blocks(read_source(source_dir / "docs/tutorial.md"), [](const std::string& line) {
        return line.starts_with("File: `") && line.ends_with("`") ? line.substr(7, line.size() - 8) : "";
    });
}

// The step, for the test's name: "step3_move" of "examples/tutorial/step3_move.lua".
std::string step_name(const LuaBlock& block) {
    const std::string stem = fs::path(block.label).stem().string();
    return stem.empty() ? "unnamed" : stem;
}

}  // namespace

// The step file names a block in the tests' output.
void PrintTo(const LuaBlock& block, std::ostream* out) { *out << block.label; }

// Each block is its step file, whole, so the step files' own tests (pixels,
// sound, saves) test what the page prints; and every step file is shown.
TEST(TutorialDocument, EveryBlockIsAWholeStepFile) {
    const std::vector<LuaBlock> blocks = tutorial_blocks();
    ASSERT_FALSE(blocks.empty()) << "docs/tutorial.md holds no ```lua block";
    std::set<std::string> shown, steps;
    for (const LuaBlock& block : blocks) {
        ASSERT_FALSE(block.label.empty()) << "a block before any \"File:\" line:\n" << block.code;
        EXPECT_EQ(block.code, read_source(source_dir / block.label)) << block.label << " differs from its block";
        shown.insert(fs::path(block.label).filename().string());
    }
    for (const auto& entry : fs::directory_iterator(tutorial_dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("step") && name.ends_with(".lua")) steps.insert(name);
    }
    EXPECT_EQ(shown, steps);
}

// Typed in as my_game/main.lua beside the two files the page copies, and
// packed as scripts/play.sh packs my_game: nobody playing, it ends by itself
// well, without a warning or an error.
class TutorialBlockRuns : public PlayShGame, public ::testing::WithParamInterface<LuaBlock> {};

TEST_P(TutorialBlockRuns, AsMyGameMainAndEndsByItself) {
    if (!fs::exists(dejavu)) GTEST_SKIP() << "fonts-dejavu-core is not installed (scripts/setup.sh installs it)";
    const fs::path typed = dir.string() + ".typed", my_game = typed / "my_game";
    fs::create_directories(my_game);
    for (const char* name : {"sheet.png", "jump.wav"}) fs::copy_file(tutorial_dir / name, my_game / name);
    std::ofstream(my_game / "main.lua", std::ios::binary) << GetParam().code;
    pack_as_play_sh(my_game);
    const GameRun r = run();
    fs::remove_all(typed);
    EXPECT_FALSE(r.timed_out) << "did not end by itself";
    EXPECT_EQ(r.exit_status, 0) << r.log;
    for (const std::string& line : problem_lines(r)) ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(TutorialDocument, TutorialBlockRuns, ::testing::ValuesIn(tutorial_blocks()),
                         [](const ::testing::TestParamInfo<LuaBlock>& info) { return step_name(info.param); });

namespace {

// Put before the finished game in main.lua: a player who keeps the game
// running, looks for changed files every frame (as a window gaining focus
// does), jumps once in the frame after the edited main.lua was loaded (the
// first frame the edited _update runs), and then lets the game's three
// seconds run out. It survives the reload as the tutorial
// teaches: a global made only when it does not exist yet.
const char* const dev_player = R"lua(
if not player then
  player = {clock = 0}
  t = function() return player.clock end
  btnp = function(name)
    if name ~= "jump" then return false end
    if not player.first_draw then
      player.first_draw = _draw
      log("playing")
    end
    watch()
    if player.jumped then
      player.clock = 4
    elseif player.loaded then
      player.jumped = true
      return true
    elseif _draw ~= player.first_draw then
      log("the edit is loaded")
      player.loaded = true
    end
    return false
  end
end
)lua";

struct DevEdit {
    const char* name;
    std::string (*edit)(std::string main_lua);
    int exit_status;
    const char* logged;  // a log line after "playing" that shows what became of the edit
};

std::string new_sky(std::string main_lua) {
    const size_t at = main_lua.find("cls(26)");
    if (at == std::string::npos) return main_lua;
    return main_lua.replace(at, 7, "cls(12)");
}

std::string broken_line(std::string main_lua) { return main_lua + "this is not lua\n"; }

}  // namespace

// scripts/play.sh --dev on the finished game with a best score of 5 already
// saved: saving an edit while it runs keeps the best score, so a coin after
// the edit does not overwrite it, and an edit that breaks the script ends
// the game with an error instead of running on.
TEST_F(PlayShGame, TheDevelopmentLoopKeepsTheTutorialsBestScore) {
    if (!fs::exists(dejavu)) GTEST_SKIP() << "fonts-dejavu-core is not installed (scripts/setup.sh installs it)";
    const std::string game_lua = read_source(tutorial_dir / "step6_score.lua");
    ASSERT_NE(game_lua.find("cls(26)"), std::string::npos) << "the sky the edit changes";
    for (const DevEdit& edit : {DevEdit{"a new sky", new_sky, 0, "  . the edit is loaded"},
                                DevEdit{"a broken line", broken_line, 1, "  . Quitting required."}}) {
        SCOPED_TRACE(edit.name);
        // The last run's links, log and crash log go; the runtime stays.
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename() != "zelto") fs::remove_all(entry.path());
        const fs::path game = dir.string() + ".game";
        fs::remove_all(game);
        fs::create_directories(game);
        for (const char* name : {"sheet.png", "jump.wav"}) fs::copy_file(tutorial_dir / name, game / name);
        std::ofstream(game / "main.lua", std::ios::binary) << dev_player << game_lua;
        const fs::path saves = data_home / "Zelto Games" / game.filename();
        fs::create_directories(saves);
        std::ofstream(saves / "best.txt", std::ios::binary) << "5";
        pack_as_play_sh_dev(game);

        bool edited = false;
        std::string lowest = "5";
        kill_when = [&] {
            if (!edited && read_file("log.txt").find("  . playing") != std::string::npos) {
                edited = true;
                // Written whole and then renamed over it, as editors save, so
                // the game never loads half a file.
                std::ofstream(game / "main.lua.new", std::ios::binary) << dev_player << edit.edit(game_lua);
                fs::rename(game / "main.lua.new", game / "main.lua");
            }
            const std::string best = read_source(saves / "best.txt");
            if (!best.empty() && std::atoi(best.c_str()) < std::atoi(lowest.c_str())) lowest = best;
            return false;
        };
        const GameRun r = run();
        // The game's folder is its current folder: the crash log lands
        // there, where play.sh looks for it.
        const bool crash_logged = fs::exists(game / "crash_log_000.txt");
        fs::remove_all(game);
        EXPECT_TRUE(edited);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, edit.exit_status) << r.log;
        const std::vector<std::string> lines = lines_of(r.log);
        EXPECT_TRUE(lines_in_order(lines, {"  . best so far: 5", "  . playing", edit.logged})) << r.log;
        EXPECT_EQ(lowest, "5") << "the saved best score went down";
        EXPECT_EQ(read_source(saves / "best.txt"), "5");
        const bool errors = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("ERR "); });
        EXPECT_EQ(errors, edit.exit_status != 0) << r.log;
        EXPECT_EQ(crash_logged, edit.exit_status != 0);
        EXPECT_FALSE(file_exists("crash_log_000.txt"));
    }
}
