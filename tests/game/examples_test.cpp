// Every example in examples/ runs headless from its own packed files, and
// draws what its comments claim: the tests read a few pixels back after the
// example's first `_draw` (from code appended to its main script) or from a
// screenshot.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>

#include <lodepng.h>

#include "../unit/gif_decoders.h"
#include "doc_blocks.h"
#include "game_harness.h"
#include "play_sh_packing.h"
#include "graphics/palettes.h"
#include "png_check.h"
#include "slowdown.h"

namespace fs = std::filesystem;

namespace {

const fs::path examples_dir = fs::path(ZELTO_SOURCE_DIR) / "examples";

// The examples the tests below run.
const std::set<std::string> tested_examples = {"hello", "sprites", "surfaces", "banks",      "shader",        "audio",
                                               "online", "export", "input",    "hot_reload", "gif_recording", "text",
                                               "manual", "tutorial"};

// A PNG one pixel high in the default palette's colours, RGB.
std::string palette_png(const std::vector<int>& indices) {
    std::vector<unsigned char> rgb, png;
    for (const int i : indices)
        for (const int shift : {16, 8, 0}) rgb.push_back((default_palette[i] >> shift) & 255);
    EXPECT_EQ(lodepng::encode(png, rgb, unsigned(indices.size()), 1, LCT_RGB, 8), 0u);
    return std::string(png.begin(), png.end());
}

class ExampleGame : public PlayShGame {
protected:
    // Packs every file of the example; `appended` follows its main script.
    // With another main script, `appended` follows that one.
    void pack_example(const std::string& name, const std::string& appended = "",
                      const std::string& main_script = "main.lua") {
        const fs::path folder = examples_dir / name;
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        pack_main = main_script;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            const std::string packed = fs::relative(entry.path(), folder).generic_string();
            std::string content = read_source(entry.path());
            if (packed == main_script) content += "\n" + appended;
            write_packed_file(packed, content);
        }
    }

    // Code that logs "pixels" and the indices at the points after the
    // example's first frame is drawn, then ends the run.
    static std::string log_pixels_after_first_draw(const std::vector<std::pair<int, int>>& points) {
        std::string reads;
        for (const auto& [x, y] : points) reads += " .. ' ' .. pget(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return "local example_draw = _draw\n"
               "function _draw()\n"
               "  example_draw()\n"
               "  log('pixels'" + reads + ")\n"
               "  stop()\n"
               "end\n";
    }

    // The indices the appended code logged.
    static std::vector<int> logged_pixels(const GameRun& r) {
        for (const std::string& line : lines_of(r.log)) {
            if (!line.starts_with("  . pixels")) continue;
            std::vector<int> values;
            std::istringstream in(line.substr(10));
            for (int v; in >> v;) values.push_back(v);
            return values;
        }
        ADD_FAILURE() << "no pixels were logged:\n" << r.log;
        return {};
    }

    // Ended well, without an error; warnings may be part of the example.
    static void expect_no_errors(const GameRun& r) {
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 0) << r.log;
        for (const std::string& line : lines_of(r.log)) EXPECT_FALSE(line.starts_with("ERR ")) << line;
    }

    // No warning or error, but those about the shader's unused built-in
    // names, which the shader example explains.
    static void expect_clean_run(const GameRun& r) {
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 0);
        const std::regex unused_built_in(" !! Couldn't find '(overlayData|screenSize|overlaySize|time|overlayCKey)' "
                                         "(uniform|sampler) in shader\\.");
        for (const std::string& line : lines_of(r.log)) {
            if (std::regex_match(line, unused_built_in) || line == reset_lock_warning) continue;
            EXPECT_FALSE(line.starts_with(" !! ") || line.starts_with("ERR ")) << line;
        }
    }
};

}  // namespace

TEST(Examples, EveryExampleHasAGameTest) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(examples_dir))
        if (entry.is_directory()) found.insert(entry.path().filename().string());
    EXPECT_EQ(found, tested_examples) << "an example without a test here rots unnoticed";
    for (const std::string& name : found)
        EXPECT_TRUE(fs::is_regular_file(examples_dir / name / "main.lua")) << name << " has no main.lua";
}

// Each example as scripts/play.sh runs it, nobody touching it: it ends by
// itself, well, within seconds. The shader example needs OpenGL, the others
// run on SDL's dummy drivers. Warnings are fine (the online example has no
// Steam); errors are not.
class ExampleAsPlayShRunsIt : public ExampleGame, public ::testing::WithParamInterface<std::string> {};

TEST_P(ExampleAsPlayShRunsIt, EndsByItselfWell) {
    const std::string name = GetParam();
    pack_as_play_sh(examples_dir / name);
    GameRun r;
    if (name == "shader") {
        if (!xvfb_available()) GTEST_SKIP() << "Xvfb, xdotool or python3 is not installed";
        r = run_under_xvfb();
    } else {
        r = run();
    }
    expect_no_errors(r);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleAsPlayShRunsIt,
                         ::testing::ValuesIn(std::vector<std::string>(tested_examples.begin(), tested_examples.end())),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The README's first example runs to its own end.
TEST_F(ExampleGame, HelloRunsInItsWindowAndEndsByItself) {
    pack_example("hello");
    GameRun r = run();
    expect_clean_run(r);
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . Hello from Zelto!", "  . Created new window 'hello'.",
                                       "  . Deleting window 'hello'."}));
    int frames = 0;
    for (const std::string& line : lines)
        if (line.starts_with("  . Ran ")) frames = std::atoi(line.c_str() + 8);
    EXPECT_GT(frames, 100 / build_slowdown) << "about three seconds of frames";
}

TEST_F(ExampleGame, SpritesComeFromThePackedPng) {
    pack_example("sprites", log_pixels_after_first_draw({
                                {13, 11},  // a coin's yellow (21) at (5, 3) of sprite 2, drawn at (8, 8)
                                {8, 8},    // its transparent corner: the sky (26)
                                {22, 37},  // the mirrored walker's eye (4): column 5 of sprite 0 shown at 2
                                {25, 37},  // and its skin (30) where the eye would be unmirrored
                                {83, 33},  // the heart's red (15), three times larger at (70, 20)
                                {74, 27},  // its pink highlight (23) at (1, 2)
                            }));
    GameRun r = run();
    expect_clean_run(r);
    EXPECT_NE(find_line(lines_of(r.log), "  . Correctly loaded 'sheet.png' into 'sheet' surface."), -1) << r.log;
    EXPECT_EQ(logged_pixels(r), (std::vector<int>{21, 26, 4, 30, 15, 23}));
}

TEST_F(ExampleGame, SurfacesPalettesAndBlending) {
    pack_example("surfaces", log_pixels_after_first_draw({
                                 {0, 0},    // the sky copied from the scene surface (1)
                                 {7, 10},   // a star of the scene (6)
                                 {40, 90},  // grass (3)
                                 {55, 85},  // grass under the lamp's light: blended to green (11)
                                 {28, 58},  // the first house's red roof (8)
                                 {98, 58},  // the second roof through the palette map: blue (12)
                                 {22, 66},  // the first house's brown wall (4)
                                 {92, 66},  // the second wall mapped to dark grey (5)
                             }));
    GameRun r = run();
    expect_clean_run(r);
    EXPECT_EQ(logged_pixels(r), (std::vector<int>{1, 6, 3, 11, 8, 12, 4, 5}));
}

TEST_F(ExampleGame, BanksAndFilesKeepTheLevelAndTheRunCount) {
    pack_example("banks", log_pixels_after_first_draw({
                              {0, 0},    // a wall tile (13)
                              {12, 12},  // floor (0)
                              {27, 19},  // the coin at cell (3, 2): its centre (24 + 3, 16 + 3) is yellow (21)
                              {44, 28},  // a wall inside, cell (5, 3)
                          }));
    GameRun first = run();
    expect_clean_run(first);
    EXPECT_EQ(logged_pixels(first), (std::vector<int>{13, 0, 21, 13}));

    const fs::path saves = data_home / pack_developer / pack_title;
    EXPECT_EQ(read_source(saves / "runs.txt"), "1");
    const std::string bank = read_source(saves / "level.bnk");
    EXPECT_TRUE(bank.starts_with("16:12:1:01010101")) << bank;
    EXPECT_EQ(bank.size(), std::string("16:12:1:").size() + 16 * 12 * 2);

    GameRun second = run();
    expect_clean_run(second);
    EXPECT_NE(second.log.find("  . Run number 2, saves in " + saves.string() + "/"), std::string::npos)
        << second.log;
    EXPECT_EQ(read_source(saves / "runs.txt"), "2");
}

TEST_F(ExampleGame, ShaderDarkensEveryOtherRow) {
    if (!xvfb_available()) GTEST_SKIP() << "Xvfb, xdotool or python3 is not installed";
    // A window shot goes through the shader, at the window's size.
    pack_example("shader",
                 "local example_draw = _draw\n"
                 "function _draw() example_draw() srfshot('shot') stop() end\n");
    GameRun r = run_under_xvfb();
    expect_clean_run(r);
    const StoredPng shot = read_stored_png(read_file("shot.png"));
    ASSERT_EQ(shot.error, 0u) << lodepng_error_text(shot.error) << "\n" << r.log;
    ASSERT_EQ(shot.width, 320u);
    ASSERT_EQ(shot.height, 240u);
    ASSERT_EQ(shot.colour_type, LCT_RGBA);
    // Default palette: colour 1 is 0x4C006B (the background), 21 0xFFFF00
    // (the circle at the screen's centre, 40 x 30, four times larger).
    struct Probe {
        unsigned x, y;
        uint32_t want;  // 0xRRGGBBAA
    };
    const Probe probes[] = {
        {4, 0, 0x4C006BFF},   {4, 1, 0x260035FF},   {4, 2, 0x4C006BFF},
        {160, 120, 0xFFFF00FF}, {160, 121, 0x7F7F00FF}, {300, 239, 0x260035FF},
    };
    for (const Probe& p : probes) {
        const uint32_t got = shot.rgba(p.x, p.y);
        // Halving may round either way in the last bit.
        for (int shift : {24, 16, 8, 0})
            EXPECT_NEAR(int(got >> shift & 255), int(p.want >> shift & 255), 1)
                << "(" << p.x << "," << p.y << ") got " << std::hex << got << " want " << p.want;
    }
}

// A looping tune, eight blips from left to right and a fade, heard through
// SDL's disk audio driver.
TEST_F(ExampleGame, AudioPlaysEffectsAndMusicAndFadesOut) {
    pack_example("audio");
    GameRun r = run({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", (dir / "out.raw").string()}});
    expect_clean_run(r);
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(
        lines, {"  . Loaded 'sfx blip' from file 'blip.wav', converted from: format 8; freq 22050; 1 channel(s);",
                "  . Loaded 'music tune' from file 'tune.ogg', converted from: freq 22050; 1 channel(s);",
                "  . tune on channel 0", "  . blip 0 on channel 1", "  . blip 7 on channel 1"}));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("  . fading out at "); }));

    const std::string raw = read_file("out.raw");
    std::vector<int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    ASSERT_GT(out.size(), 48000u * 2 * 2) << "at least two seconds of output";
    const auto loudest = std::max_element(out.begin(), out.end(), [](int16_t a, int16_t b) {
        return std::abs(a) < std::abs(b);
    });
    EXPECT_GT(std::abs(*loudest), 3000) << "the tune and the blips are heard";
    // The fade ends a fifth of a second before the game stops: the output
    // ends in silence.
    const size_t tail = 48000 * 2 / 20;
    EXPECT_TRUE(std::all_of(out.end() - tail, out.end(), [](int16_t s) { return s == 0; }));
}

// Without Steam and Discord the example says so, plays offline and draws its
// bar in the offline colour.
TEST_F(ExampleGame, OnlinePlaysOfflineWithoutTheServices) {
    pack_example("online", log_pixels_after_first_draw({{10, 45}, {11, 45}, {12, 45}, {10, 39}}));
    GameRun r = run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(lines_in_order(lines_of(r.log),
                               {" !! Could not initialize Steam API.", " !! Could not initialize Discord API.",
                                "  . Playing offline: no achievements, scores or presence this time."}))
        << r.log;
    // The first frame's bar spans x 10 to 11 in colour 8 over the background 1.
    EXPECT_EQ(logged_pixels(r), (std::vector<int>{8, 8, 1, 1}));
}

// The export list lies beside the game and names a package, yet export stops
// before reading it: a game can't export, and writes nothing. The player's
// E is pressed here by a stand-in for btnp.
TEST_F(ExampleGame, ExportStopsWithoutAPackageName) {
    pack_example("export", "function btnp(name) return name == 'export' end\n");
    write_disk_file("main_export_info", read_source(examples_dir / "export" / "main_export_info"));
    GameRun r = run();
    EXPECT_FALSE(r.timed_out);
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . The export list has 7 lines.", "  . Exporting for Linux and Windows...",
                                       "ERR Can't export without a package name in export info."}))
        << r.log;
    EXPECT_EQ(find_line(lines, "  . not reached: the error above stops the game"), -1);
    EXPECT_EQ(r.log.find("treating"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_FALSE(entry.path().filename().string().ends_with("_exports")) << entry.path();
}

TEST_F(ExampleGame, InputDrawsTheBallAndLogsTheKeyboardPrompt) {
    pack_example("input", log_pixels_after_first_draw({{80, 45}, {84, 45}, {85, 45}, {10, 10}}));
    GameRun r = run();
    expect_clean_run(r);
    // The ball (8) of radius 4 at the screen's centre on the background (1).
    EXPECT_EQ(logged_pixels(r), (std::vector<int>{8, 8, 1, 1}));
    EXPECT_NE(find_line(lines_of(r.log), "  . Prompt: [space] jump, [\u25C0] left"), -1) << r.log;
}

// Real keys and mouse on an X server of the game's own; the example's gamepad
// is driven in-process by a unit test (InputExampleTest), since a virtual
// device exists only inside the process that made it.
TEST_F(ExampleGame, InputMovesTheBallWhereTheMouseClicks) {
    if (!xdotool_available()) GTEST_SKIP() << "Xvfb, xdotool or python3 is not installed";
    pack_example("input");
    // The window is 480 x 270: screen pixel (50, 20) is at window pixel (150, 60).
    // The game reads the keys and buttons held at each frame: they stay
    // held until it ends, since a press let go within one frame, however
    // long, would not be seen. The click, read after the arrows, places the
    // ball in the frame that sees Escape. The game is stopped while the
    // pointer enters, presses and Escape goes down, so that one frame meets
    // them all, however fast or slow its frames: the press must be seen in
    // the frame that sees the key after it.
    const GameRun r = run_under_xvfb_driven(R"(
wait_log "Prompt:"
find_window input
xdotool windowfocus --sync "$win"
kill -STOP $game
xdotool keydown Right
xdotool mousemove --window "$win" 151 61
xdotool mousedown 1
xdotool keydown Escape
kill -CONT $game
wait_game
)");
    expect_clean_run(r);
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . Prompt: [space] jump, [\u25C0] left", "  . Ball at 50, 20"}));
}

// Packed as play.sh packs it, the example writes its levels beside the
// runtime, edits one and sees the change.
TEST_F(ExampleGame, HotReloadSeesTheEditedLevel) {
    pack_as_play_sh(examples_dir / "hot_reload");
    const GameRun r = run();
    expect_clean_run(r);
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . loaded one.txt: a small room", "  . loaded two.txt: a long corridor",
                                                 "  . Detected change on file levels/one.txt",
                                                 "  . loaded one.txt: a bigger room",
                                                 "  . level one is now: a bigger room"}))
        << r.log;
    EXPECT_EQ(read_file("levels/one.txt"), "a bigger room");
}

// With play.sh --dev the example runs from its folder (a copy here), where
// its scripts are watched and its levels are written, and it stays open
// after its own edit, for the player's: here the test ends it a second
// after the example would have ended a packed run.
TEST_F(ExampleGame, HotReloadInTheDevelopmentLoopWatchesItsScriptsAndStaysOpen) {
    const fs::path game = dir.string() + ".game";
    fs::remove_all(game);
    fs::copy(examples_dir / "hot_reload", game, fs::copy_options::recursive);
    std::ofstream(game / "main.lua", std::ios::app | std::ios::binary)
        << "\nlocal example_update = _update\n"
           "function _update() example_update() if t() > 3 then log('still running') stop() end end\n";
    pack_as_play_sh_dev(game);
    const GameRun r = run();
    const std::string level = read_source(game / "levels" / "one.txt");
    fs::remove_all(game);
    expect_clean_run(r);
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . Watching *.lua", "  . Watching game.lua",
                                                 "  . Detected change on file levels/one.txt",
                                                 "  . level one is now: a bigger room", "  . still running"}))
        << r.log;
    EXPECT_EQ(level, "a bigger room");
    EXPECT_FALSE(file_exists("levels")) << "the levels are written in the game's folder, not beside the runtime";
}

// The development loop as a newcomer uses it: the game runs from its folder,
// and a script, an image and a module saved while it runs are loaded again
// at the next check, and an image added to the folder meanwhile is found.
// The edits come from outside, as an editor makes them. Reloading the image
// is no sign of trouble: the log holds no warning.
TEST_F(ExampleGame, DevelopmentLoopReloadsChangedFilesWhileTheGameRuns) {
    const fs::path game = dir.string() + ".game";
    fs::create_directories(game);
    // Written whole and then renamed over the old file, as editors save, so
    // the game never loads half a file.
    auto write_game_file = [&](const std::string& name, const std::string& content) {
        std::ofstream(game / (name + ".new"), std::ios::binary) << content;
        fs::rename(game / (name + ".new"), game / name);
    };
    // A 2 x 1 PNG in colours 5 and 6 of the default palette, then 7 and 8.
    write_game_file("hero.png", palette_png({5, 6}));
    write_game_file("words.lua", "function word() return 'old' end\n");
    write_game_file("main.lua", R"lua(
require("words")
function _init() newsrf("hero", "hero.png") end
function pixels(name) target(name) local p = pget(0, 0) .. " " .. pget(1, 0) target() return p end
function _update()
  if not version then version = 1 log("hero " .. pixels("hero") .. ", word " .. word() .. ", version 1") end
  watch()
  if version == 2 and word() == "new" and pixels("hero") ~= "5 6" then
    log("hero " .. pixels("hero") .. ", word " .. word() .. ", version " .. version)
    if isfile("enemy.png") and newsrf("enemy", "enemy.png") == "enemy" then log("enemy " .. pixels("enemy")) end
    stop()
  end
  if t() > 200 then log("gave up waiting") stop() end
end
)lua");
    pack_as_play_sh_dev(game);
    bool edited = false;
    kill_when = [&] {
        if (!edited && read_file("log.txt").find("version 1") != std::string::npos) {
            edited = true;
            write_game_file("hero.png", palette_png({7, 8}));
            write_game_file("enemy.png", palette_png({9, 10}));
            write_game_file("words.lua", "function word() return 'new' end\n");
            write_game_file("main.lua", read_source(game / "main.lua") + "version = 2\n");
        }
        return false;
    };
    const GameRun r = run();
    fs::remove_all(game);
    expect_clean_run(r);
    EXPECT_TRUE(edited);
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . hero 5 6, word old, version 1",
                                                 "  . hero 7 8, word new, version 2", "  . enemy 9 10"}))
        << r.log;
}

TEST_F(ExampleGame, GifRecordingWritesTheLastSixtyFrames) {
    pack_example("gif_recording");
    const GameRun r = run();
    expect_clean_run(r);
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . recorded 60 frames"})) << r.log;
    const PillowFile gif = read_with_pillow((dir / "bounce.gif").string());
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.width, 160);
    EXPECT_EQ(gif.height, 90);
    ASSERT_EQ(gif.frames.size(), 60u);
    EXPECT_EQ(gif.frames[0].duration, 30);
}

// Text: a title font cut from a PNG strip, DejaVu Sans from Debian, print
// effects.
TEST_F(ExampleGame, TextPrintsInItsFonts) {
    if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core is not installed (scripts/setup.sh installs it)";
    pack_example("text", log_pixels_after_first_draw({
                             {61, 6},   // the title's first 'T', 118 pixels wide in all, starts at 120 - 59
                             {60, 6},   // the background (1) left of it
                             {52, 64},  // "colour" after the colour tag: 'c' of "big" in colour 9
                         }));
    GameRun r = run();
    expect_clean_run(r);
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . title font: title", "  . sans font: sans",
                                                 "  . sans line height 12, 'Zelto' is 30 pixels wide"}))
        << r.log;
    EXPECT_EQ(logged_pixels(r), (std::vector<int>{33, 1, 9}));
}

TEST_F(ExampleGame, ManualShowsTheWelcomeAndDropsConsoleText) {
    pack_example("manual", "local example_draw = _draw\n"
                           "function _draw()\n"
                           "  example_draw()\n"
                           "  local lit = 0\n"
                           "  for y = 0, 119 do for x = 0, 199 do if pget(x, y) == 33 then lit = lit + 1 end end end\n"
                           "  log('lit ' .. lit)\n"
                           "  stop()\n"
                           "end\n");
    GameRun r = run();
    expect_clean_run(r);
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . circ is not a known function or category.", "  . changelog: []"})) << r.log;
    EXPECT_EQ(r.log.find("starting up"), std::string::npos) << "console text is dropped";
    int lit = 0;
    for (const std::string& line : lines)
        if (line.starts_with("  . lit ")) lit = std::atoi(line.c_str() + 8);
    EXPECT_GT(lit, 500) << "the welcome's lines are drawn";
}

// The tutorial's steps (docs/tutorial.md), each run as its own main script.
// The player is played by stand-ins for btn and btnp; `t` stands still
// where the walker's two steps would change its outline.
namespace {

// Logs, at the first draw and at the eleventh, the box of the pixels that
// are not the sky (26) as "box <left> <top> <right> <bottom>", then stops.
const char* log_walker_box = R"lua(
t = function() return 0 end
local draws, step_draw = 0, _draw
function _draw()
  step_draw()
  draws = draws + 1
  if draws == 1 or draws == 11 then
    local l, tp, r, b = 999, 999, -1, -1
    for y = 0, 89 do for x = 0, 159 do
      if pget(x, y) ~= 26 then l, tp, r, b = min(l, x), min(tp, y), max(r, x), max(b, y) end
    end end
    log("box " .. l .. " " .. tp .. " " .. r .. " " .. b)
  end
  if draws == 11 then stop() end
end
)lua";

std::vector<std::vector<int>> logged_boxes(const GameRun& r) {
    std::vector<std::vector<int>> boxes;
    for (const std::string& line : lines_of(r.log)) {
        if (!line.starts_with("  . box ")) continue;
        std::istringstream in(line.substr(8));
        std::vector<int> box(4);
        for (int& v : box) in >> v;
        boxes.push_back(box);
    }
    return boxes;
}

// Presses the jump button once in each of the first `times` frames.
std::string press_jump(int times) {
    return "local presses = 0\n"
           "function btnp(name)\n"
           "  if name ~= 'jump' or presses >= " + std::to_string(times) + " then return false end\n"
           "  presses = presses + 1\n"
           "  return true\n"
           "end\n";
}

}  // namespace

TEST_F(ExampleGame, TutorialStepOneDrawsABoxInAWindow) {
    pack_example("tutorial", log_pixels_after_first_draw({{20, 20}, {5, 5}, {41, 31}}), "step1_window.lua");
    GameRun r = run();
    expect_clean_run(r);
    EXPECT_NE(find_line(lines_of(r.log), "  . Created new window 'tutorial'."), -1) << r.log;
    EXPECT_EQ(logged_pixels(r), (std::vector<int>{21, 1, 1}));
}

// The README's programs run as printed (with a spritesheet for the one that
// asks for "sheet.png"), here until their first frame is drawn.
TEST_F(ExampleGame, TheReadmeProgramsRun) {
    const std::vector<LuaBlock> programs =
        lua_blocks(read_source(fs::path(ZELTO_SOURCE_DIR) / "README.md"), [](const std::string&) { return ""; });
    ASSERT_FALSE(programs.empty()) << "the README holds no ```lua block";
    for (const LuaBlock& program : programs) {
        SCOPED_TRACE(program.code);
        write_packed_file("sheet.png", read_source(examples_dir / "sprites" / "sheet.png"));
        write_main(program.code + "local readme_draw = _draw\n"
                                  "function _draw() readme_draw() log('drawn') stop() end\n");
        const GameRun r = run();
        expect_clean_run(r);
        EXPECT_NE(find_line(lines_of(r.log), "  . drawn"), -1) << r.log;
    }
}

// A newcomer finds every example in the README, one line each.
TEST(Examples, TheReadmeNamesEveryExample) {
    const std::string readme = read_source(fs::path(ZELTO_SOURCE_DIR) / "README.md");
    for (const std::string& name : tested_examples)
        EXPECT_NE(readme.find("\n- `" + name + "`: "), std::string::npos) << name << " is not in the README's list";
}

// The walker stands still without a player, and moves a pixel a frame right
// and down while both buttons are held.
TEST_F(ExampleGame, TutorialStepsTwoAndThreeDrawAndMoveTheWalker) {
    pack_example("tutorial", log_walker_box, "step2_sprite.lua");
    GameRun r = run();
    expect_clean_run(r);
    const std::vector<std::vector<int>> still = logged_boxes(r);
    ASSERT_EQ(still.size(), 2u) << r.log;
    EXPECT_EQ(still[0], still[1]);
    // Inside the 8 x 8 cell at (76, 41).
    EXPECT_GE(still[0][0], 76);
    EXPECT_GE(still[0][1], 41);
    EXPECT_LE(still[0][2], 83);
    EXPECT_LE(still[0][3], 48);

    pack_example("tutorial", std::string(log_walker_box) + "function btn(name) return name == 'right' or name == 'down' end\n",
                 "step3_move.lua");
    r = run();
    expect_clean_run(r);
    const std::vector<std::vector<int>> moved = logged_boxes(r);
    ASSERT_EQ(moved.size(), 2u) << r.log;
    // The first draw follows the first update: already one pixel on.
    for (int side = 0; side < 4; ++side) {
        EXPECT_EQ(moved[0][side], still[0][side] + 1) << side;
        EXPECT_EQ(moved[1][side], moved[0][side] + 10) << side;
    }
}

// The jump sound is heard through SDL's disk audio driver.
TEST_F(ExampleGame, TutorialStepFourPlaysTheJumpSound) {
    pack_example("tutorial", press_jump(1), "step4_sound.lua");
    GameRun r = run({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", (dir / "out.raw").string()}});
    expect_clean_run(r);
    EXPECT_NE(r.log.find("  . Loaded 'sfx jump' from file 'jump.wav'"), std::string::npos) << r.log;
    const std::string raw = read_file("out.raw");
    std::vector<int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](int16_t v) { return std::abs(v) > 1000; }))
        << "the jump is heard";
}

// "COINS" in the big built-in font at the top, the TrueType line at the
// bottom, both in colour 1.
TEST_F(ExampleGame, TutorialStepFivePrintsInABuiltInAndATrueTypeFont) {
    if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core is not installed (scripts/setup.sh installs it)";
    pack_example("tutorial",
                 "local step_draw = _draw\n"
                 "function _draw()\n"
                 "  step_draw()\n"
                 "  local top, bottom = 0, 0\n"
                 "  for y = 0, 89 do for x = 0, 159 do\n"
                 "    if pget(x, y) == 1 then if y < 20 then top = top + 1 elseif y >= 65 then bottom = bottom + 1 end end\n"
                 "  end end\n"
                 "  log('ink ' .. top .. ' ' .. bottom)\n"
                 "  stop()\n"
                 "end\n",
                 "step5_text.lua");
    GameRun r = run();
    expect_clean_run(r);
    int top = 0, bottom = 0;
    for (const std::string& line : lines_of(r.log))
        if (line.starts_with("  . ink ")) std::sscanf(line.c_str() + 8, "%d %d", &top, &bottom);
    EXPECT_GT(top, 30) << r.log;
    EXPECT_GT(bottom, 30) << r.log;
}

// The best score lands in the game's save folder, and a worse run keeps it.
TEST_F(ExampleGame, TutorialStepSixKeepsTheBestScore) {
    const fs::path best = data_home / pack_developer / pack_title / "best.txt";
    struct Run {
        int jumps;
        const char* first_line;
        const char* saved;
    };
    for (const Run& run_case : {Run{3, "  . best so far: 0", "3"}, Run{2, "  . best so far: 3", "3"},
                                Run{5, "  . best so far: 3", "5"}}) {
        SCOPED_TRACE(run_case.jumps);
        pack_example("tutorial", press_jump(run_case.jumps), "step6_score.lua");
        GameRun r = run();
        expect_clean_run(r);
        EXPECT_NE(find_line(lines_of(r.log), run_case.first_line), -1) << r.log;
        EXPECT_EQ(read_source(best), run_case.saved);
    }
}
