// Windows in a running game: newwin, delwin, window and flip with their
// log lines and errors, every window and screen mode, and the pixels the
// windows present, read from the frames SDL's dummy driver saves.
#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "game_harness.h"

namespace fs = std::filesystem;

namespace {

// The dummy driver saves each presented frame as "SDL_window<id>-<frame>.bmp"
// in the working folder (the game's folder) when asked to, and only the
// software renderer presents through it.
const std::vector<std::pair<std::string, std::string>> save_frames = {{"SDL_RENDER_DRIVER", "software"},
                                                                      {"SDL_VIDEO_DUMMY_SAVE_FRAMES", "1"}};

// Pixels lie row by row without gaps, width * height of them. A default Frame is 0 x 0 and stands
// for one that could not be read.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // ARGB
    // The coordinates must lie inside the frame, as they are not checked. In a frame 1024 wide,
    // (506, 381) is element 381 * 1024 + 506 = 390650.
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A test that wants pixels passes save_frames to run(), which leaves the presented frames as files
// in dir; the helpers then find and decode them. Without save_frames there is nothing to find, and
// last_frame reports a failure.
class WindowGame : public GameTest {
protected:
    // The saved frames of one SDL window, oldest first.
    std::vector<fs::path> frames_of(int window_id) const {
        // The dash after the number keeps window 1 from also matching the files of windows 10 and
        // 11, which one test does create.
        const std::string prefix = "SDL_window" + std::to_string(window_id) + "-";
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(prefix) && name.ends_with(".bmp")) found.push_back(entry.path());
        }
        // directory_iterator promises no order, and both last_frame and the flip test rely on the
        // oldest frame coming first.
        std::sort(found.begin(), found.end());  // frame numbers are zero-padded
        return found;
    }

    static Frame load(const fs::path& path) {
        Frame frame;
        SDL_Surface* loaded = SDL_LoadBMP(path.string().c_str());
        // Converting to ARGB8888 gives 32-bit pixels whatever format the file has, so they can be
        // compared with 0xAARRGGBB constants. The result is a second surface, and both have to be
        // freed.
        SDL_Surface* argb = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        // This covers a failed load as well as a failed conversion; after the latter the loaded
        // surface still has to be freed. The failure is recorded without leaving the test, since
        // ASSERT macros cannot be used in a function that returns a value, and the caller gets an
        // empty frame.
        if (!argb) {
            ADD_FAILURE() << "could not read " << path << ": " << SDL_GetError();
            if (loaded) SDL_FreeSurface(loaded);
            return frame;
        }
        frame.width = argb->w;
        frame.height = argb->h;
        for (int y = 0; y < argb->h; ++y) {
            // The pitch is the length of a row in bytes and may be more than 4 * w, so the row's
            // start is computed on a byte pointer. Copying just w pixels drops the padding, which
            // lets at() count in widths.
            const auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
            frame.pixels.insert(frame.pixels.end(), row, row + argb->w);
        }
        SDL_FreeSurface(argb);
        SDL_FreeSurface(loaded);
        return frame;
    }

    // The newest frame is the one that shows how the game left the window. Earlier files of window
    // 1 can belong to the boot splash.
    Frame last_frame(int window_id) {
        const std::vector<fs::path> frames = frames_of(window_id);
        if (frames.empty()) {
            ADD_FAILURE() << "window " << window_id << " presented no frame";
            return {};
        }
        return load(frames.back());
    }

    // Compares just the start of a line, for messages that may go on after the part a test knows.
    static bool has_line_starting(const GameRun& r, const std::string& start) {
        for (const std::string& line : lines_of(r.log))
            if (line.starts_with(start)) return true;
        return false;
    }

};

TEST_F(WindowGame, NewwinMakesASelectedScreenTarget) {
    write_main(
        "function _init()\n"
        "  log(tostr(newwin('main', 160, 90)))\n"
        "  local w, h = srfsize()\n"
        "  log('screen ' .. w .. 'x' .. h .. ' target ' .. tostr(srfname()))\n"
        "  local a, s, c = srfmem()\n"
        "  log('memory ' .. s .. ' in ' .. c)\n"
        "  stop()\n"
        "end\n");
    GameRun r = run(save_frames);
    EXPECT_EQ(r.exit_status, 0);
    // The screen takes one byte per pixel: 160 * 90 = 14400, which is the 0x3840 in the request.
    // srfname() gives nil because the target is the window's screen and not a named surface. The
    // window is still open at stop(), so the shutdown deletes it.
    EXPECT_TRUE(lines_in_order(lines_of(r.log),
                               {"  . Correctly requested 'main_screen_srf' 0x3840 bytes at 0x0A15 in chunk '_zelto_'.",
                                "  . Created new window 'main'.", "  . true", "  . screen 160x90 target nil",
                                "  . memory 14400 in _zelto_", "  . Initiating shutdown.",
                                "  . Deleting window 'main'."}));
    EXPECT_EQ(problem_lines(r), std::vector<std::string>{});
    const Frame frame = last_frame(1);
    EXPECT_EQ(frame.width, 320) << "scale 2 by default";
    EXPECT_EQ(frame.height, 180);
}

TEST_F(WindowGame, WindowAndScreenModesGiveTheirSizes) {
    // Window and screen sizes are checked apart because modes change them separately. A scale of
    // 2.9 counts as 2, so 160 becomes 320. Full screen takes the display's size whatever the
    // scale, and a "resize" screen then divides it: 1024 / 3 = 341 and 768 / 3 = 256.
    struct Case {
        const char* args;  // after name, width and height
        int window_w, window_h, screen_w, screen_h;
    };
    // The dummy driver's display is 1024 × 768.
    const Case cases[] = {
        {"", 320, 180, 160, 90},
        {"2.9", 320, 180, 160, 90},
        {"3, 'fixed', 'fixed'", 480, 270, 160, 90},
        {"2, 'resize', 'intscale'", 320, 180, 160, 90},
        {"2, 'fullscreen', 'intscale'", 1024, 768, 160, 90},
        {"2, 'borderless', 'scale'", 320, 180, 160, 90},
        {"2, 'fixed', 'stretch'", 320, 180, 160, 90},
        {"2, 'no such mode', 'fixed'", 320, 180, 160, 90},
        {"2, 'resize', 'resize'", 320, 180, 160, 90},
        {"4, 'fullscreen', 'resize'", 1024, 768, 256, 192},
        {"3, 'fullscreen', 'resize'", 1024, 768, 341, 256},
    };
    std::string code = "function _init()\n";
    int n = 0;
    // All windows are made in one run and stay open. srfsize() can follow newwin directly because
    // a new window's screen becomes the target. The comma is added just for cases with arguments,
    // as a trailing one would be a Lua syntax error.
    for (const Case& c : cases) {
        const std::string name = "w" + std::to_string(++n);
        code += "  newwin('" + name + "', 160, 90" + (*c.args ? std::string(", ") + c.args : "") + ")\n";
        code += "  local w, h = srfsize() log('" + name + " ' .. w .. 'x' .. h)\n";
    }
    code += "  stop()\nend\n";
    write_main(code);
    GameRun r = run(save_frames);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(problem_lines(r), std::vector<std::string>{}) << "an unknown window mode is \"fixed\" without a message";
    const std::vector<std::string> lines = lines_of(r.log);
    n = 0;
    for (const Case& c : cases) {
        ++n;
        const std::string want =
            "  . w" + std::to_string(n) + " " + std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h);
        EXPECT_GE(find_line(lines, want), 0) << "newwin(name, 160, 90, " << c.args << "): " << want;
        // SDL numbers its windows from 1 in the order they are made, so case n, named "w" and n,
        // is also window n in the file names.
        const Frame frame = last_frame(n);
        EXPECT_EQ(frame.width, c.window_w) << "newwin(name, 160, 90, " << c.args << ")";
        EXPECT_EQ(frame.height, c.window_h) << "newwin(name, 160, 90, " << c.args << ")";
    }
}

TEST_F(WindowGame, ANameMadeTwiceReplacesTheWindow) {
    write_main(
        "function _init()\n"
        "  newwin('w', 8, 8)\n"
        "  local a = srfmem()\n"
        "  log(tostr(newwin('w', 4, 4)))\n"
        "  local b, s = srfmem()\n"
        "  log('same place ' .. tostr(a == b) .. ' size ' .. s)\n"
        "  stop()\n"
        "end\n");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    // The old window goes before the new screen is placed, so the 4 x 4 screen gets the address
    // the 8 x 8 one had. Its size of 4 * 4 = 16 bytes shows that it is the new one.
    EXPECT_TRUE(lines_in_order(lines_of(r.log),
                               {"  . Created new window 'w'.", " !! Window 'w' already exists, deleting it.",
                                "  . Deleting window 'w'.", "  . Created new window 'w'.", "  . true",
                                "  . same place true size 16"}));
}

TEST_F(WindowGame, ScreenGoesWhereTheSeventhArgumentSays) {
    // A number is taken as the address of the screen. With nil the screen of 'b' lands at the
    // start of the chunk 'mine', whose 16 bytes hold its 4 x 4 pixels exactly.
    write_main(
        "function _init()\n"
        "  newwin('a', 8, 8, 1, 'fixed', 'fixed', 100)\n"
        "  local a, s, c = srfmem() log('a at ' .. a .. ' in ' .. c)\n"
        "  newchk('mine', 16)\n"
        "  newwin('b', 4, 4, 1, 'fixed', 'fixed', nil)\n"
        "  a, s, c = srfmem() log('b at ' .. a .. ' in ' .. c)\n"
        "  stop()\n"
        "end\n");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . a at 100 in _zelto_", "  . b at 0 in mine"}));
}

TEST_F(WindowGame, SwitchingAndDeletingWindows) {
    // Joining srfsize() to a string uses its first result, the width, hence "a 8". Deleting 'b' a
    // second time gives a warning and the script goes on. With no window left, drawing falls back
    // to the surface 'pixel'.
    write_main(
        "function _init()\n"
        "  newwin('a', 8, 8) newwin('b', 4, 2)\n"
        "  window('a') log('a ' .. srfsize())\n"
        "  delwin('b') delwin('b')\n"
        "  delwin('a')\n"
        "  log('after ' .. tostr(srfname()))\n"
        "  flip()\n"
        "  stop()\n"
        "end\n");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . a 8", "  . Deleting window 'b'.",
                                                 " !! Could not delete inexistant window 'b'.",
                                                 "  . Deleting window 'a'.", "  . after pixel"}));
    EXPECT_FALSE(has_line_starting(r, "ERR ")) << "flip without a window does nothing";
}

TEST_F(WindowGame, ErrorsStopTheGame) {
    struct Case {
        const char* call;
        const char* error;
    };
    // A scale of 0.5 is refused as not greater than 0, which fits 2.9 counting as 2 above. An
    // unknown screen mode is an error, while an unknown window mode falls back to "fixed". The
    // flip case opens a window first, so that the name is what fails.
    const Case cases[] = {
        {"newwin('', 8, 8)", "ERR Could not create window: name cannot be empty."},
        {"newwin('w', 0, 8)", "ERR Could not create window: width and height cannot be 0."},
        {"newwin('w', 8, 8, 0.5)", "ERR Could not create window: scale must be greater than 0."},
        {"window('nowhere')", "ERR Window 'nowhere' doesn't exist."},
        {"newwin('w', 8, 8) flip('nowhere')", "ERR Window 'nowhere' doesn't exist."},
        {"newwin('w', 8, 8, 2, 'resize', 'huge')", "ERR Screen mode 'huge' doesn't exist."},
    };
    for (const Case& c : cases) {
        write_main(std::string("function _init()\n  ") + c.call + "\n  log('went on')\nend\n");
        GameRun r = run();
        EXPECT_EQ(r.exit_status, 1) << c.call;
        EXPECT_TRUE(has_line_starting(r, c.error)) << c.call << " logged " << joined(problem_lines(r));
        EXPECT_EQ(find_line(lines_of(r.log), "  . went on"), -1) << c.call << " must stop the game";
    }
}

// A "resize" screen raises _window_resize while newwin registers the
// window; the game may delete or replace that window right there.
TEST_F(WindowGame, AWindowGoneDuringItsOwnResizeEventLeavesNewwinWhole) {
    const struct Case {
        const char* handler;
        const char* current;
    } cases[] = {
        // Deleting the current window leaves none current.
        {"delwin('b')", "[] []"},
        {"delwin('b') newwin('b', 4, 2, 1, 'fixed', 'fixed')", "[b] [b]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        // The flag done lets the handler act once, however many resize events follow. The window
        // 'a' exists beforehand to show that it does not become current when 'b' is deleted.
        // newwin must still return true, although the window it was making is gone or is now
        // another one.
        write_main(std::string("function _window_resize(name) if name == 'b' and not done then done = true ") +
                   c.handler +
                   " end end\n"
                   "function _init()\n"
                   "  newwin('a', 8, 4)\n"
                   "  log('made b ' .. tostr(newwin('b', 8, 4, 2, 'resize', 'resize')))\n"
                   "  log('current [' .. winspec('name') .. '] [' .. winspec('title') .. ']')\n"
                   "  stop()\n"
                   "end\n");
        GameRun r = run();
        EXPECT_EQ(r.exit_status, 0) << r.log;
        EXPECT_EQ(problem_lines(r), std::vector<std::string>{});
        EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . Deleting window 'b'.", "  . made b true",
                                                     std::string("  . current ") + c.current}));
    }
}

TEST_F(WindowGame, PresentedPixelsGoThroughTheMapAndThePaletteWithBarsAround) {
    // A 4 × 2 screen at scale 3 in the display-sized window: shown as 12 × 6
    // at (506, 381), centred, with bars in palette colour 0 around it.
    write_main(
        "function _init()\n"
        "  palette({0x102030, 0x405060, 0x708090, 0xA0B0C0})\n"
        "  newwin('w', 4, 2, 3, 'fullscreen', 'fixed')\n"
        "  cls(1)\n"
        "  pset(0, 0, 2)\n"
        "  pset(3, 1, 3)\n"
        "  pal(2, 3, true)\n"
        "  stop()\n"
        "end\n");
    GameRun r = run(save_frames);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(problem_lines(r), std::vector<std::string>{});
    const Frame frame = last_frame(1);
    // These two end the test on a wrong size, because the probes below read fixed positions up to
    // (1023, 767).
    ASSERT_EQ(frame.width, 1024);
    ASSERT_EQ(frame.height, 768);
    struct Probe {
        int x, y;
        uint32_t colour;
        const char* what;
    };
    // The place follows from centring: (1024 - 12) / 2 = 506 and (768 - 6) / 2 = 381. Pixel (0,0)
    // thus fills 506 to 508 across and 381 to 383 down, and pixel (3,1) ends at (517, 386). The
    // probes sit on both sides of those edges, so an offset or a scale wrong by one pixel shows
    // up.
    const Probe probes[] = {
        {0, 0, 0xFF102030, "bar"},
        {505, 381, 0xFF102030, "bar left of the screen"},
        {506, 380, 0xFF102030, "bar above the screen"},
        {506, 381, 0xFFA0B0C0, "pixel (0,0): 2 mapped to 3"},
        {508, 383, 0xFFA0B0C0, "pixel (0,0), last of its block"},
        {509, 381, 0xFF405060, "pixel (1,0)"},
        {517, 386, 0xFFA0B0C0, "pixel (3,1): 3"},
        {518, 386, 0xFF102030, "bar right of the screen"},
        {517, 387, 0xFF102030, "bar below the screen"},
        {1023, 767, 0xFF102030, "bar"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(frame.at(p.x, p.y), p.colour) << p.what << " at (" << p.x << "," << p.y << ")";
}

TEST_F(WindowGame, FlipPresentsInTheMiddleOfAFrame) {
    write_main(
        "function _init()\n"
        "  palette({0x000000, 0x405060, 0x708090})\n"
        "  newwin('w', 2, 2, 1, 'fixed', 'fixed')\n"
        "  cls(1) flip('w')\n"
        "  cls(2) flip()\n"
        "  stop()\n"
        "end\n");
    GameRun r = run(save_frames);
    EXPECT_EQ(r.exit_status, 0);
    // The boot splash presents its own frames first.
    const std::vector<fs::path> frames = frames_of(1);
    // More than three frames are required, or the subtraction below could wrap around or reach
    // into the splash's frames.
    ASSERT_GT(frames.size(), 3u) << "the splash's frames, two flips and the frame's own present";
    // Counted from the end, as the number of splash frames is not fixed. With 63 frames, the flips
    // are 60 and 61 and the frame's own present is 62. The last shows the same colour as the
    // second flip, since nothing is drawn in between.
    const size_t flips = frames.size() - 3;
    EXPECT_EQ(load(frames[flips]).at(1, 1), 0xFF405060u);
    EXPECT_EQ(load(frames[flips + 1]).at(1, 1), 0xFF708090u);
    EXPECT_EQ(load(frames[flips + 2]).at(1, 1), 0xFF708090u);
}

TEST_F(WindowGame, ANewRunStartsWithoutTheGamesWindows) {
    // A surface never drawn to survives the reset and marks the second run.
    write_main(
        "function _init()\n"
        "  if srfname('marker') then log('second run, target ' .. srfname()) stop() return end\n"
        "  newsrf('marker', 1, 1)\n"
        "  newwin('w', 8, 8)\n"
        "  run()\n"
        "end\n");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . Created new window 'w'.", "  . Deleting window 'w'.",
                                       "  . second run, target pixel", "  . Initiating shutdown."}));
    // The search goes on behind the first hit. A second deletion would mean that the restart had
    // left the window to the shutdown as well.
    const int deleted = find_line(lines, "  . Deleting window 'w'.");
    EXPECT_EQ(find_line(lines, "  . Deleting window 'w'.", deleted + 1), -1) << "deleted once";
}

// The window system's quit event (SDL sends it on SIGTERM) ends a game that
// would otherwise run on, with its window open, through the normal shutdown.
TEST_F(WindowGame, QuitEventEndsTheProgram) {
    write_main(
        "function _init() newwin('w', 8, 8) log('ready') end\n"
        "function _update() end\n");
    // The links in /proc hold resolved paths, so the game's path has to be resolved too before
    // they can be compared.
    const fs::path exe = fs::canonical(dir / "zelto");
    const fs::path log_path = dir / "log.txt";
    // Written by the second thread and read by the test, hence atomic.
    std::atomic<bool> sent{false};
    // run() blocks until the game has ended, so the signal has to come from another thread.
    std::thread quitter([&] {
        // Signalling before the game is ready could end it without the window this test is about.
        // The whole log is read again each time; while the file does not exist yet the text is
        // empty. The newline in the pattern makes sure that the line is complete.
        wait_until([&] {
            std::ifstream in(log_path);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            return text.find("  . ready\n") != std::string::npos;
        });
        // Our own child: the process whose executable is this game's copy.
        for (const auto& entry : fs::directory_iterator("/proc")) {
            // With an error code, read_symlink does not throw for entries that are no process, or
            // for processes that have ended or belong to others. These are skipped, and std::stoi
            // below sees just the entry that matched, whose name is a process number.
            std::error_code ec;
            const fs::path target = fs::read_symlink(entry.path() / "exe", ec);
            if (ec || target != exe) continue;
            kill(pid_t(std::stoi(entry.path().filename().string())), SIGTERM);
            sent = true;
        }
    });
    GameRun r = run();
    // The join comes before the assertion: leaving the test with the thread still joinable would
    // terminate the program, and the thread uses local variables of this function.
    quitter.join();
    ASSERT_TRUE(sent) << "the game never got ready";
    // Tells an end through the quit event from one forced by the time limit.
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . ready", "  . Quitting required.", "  . main loop exit",
                                                 "  . Deleting window 'w'.", "  . All systems shut down."}));
}

}  // namespace
