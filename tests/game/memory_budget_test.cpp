// What a game decides can't add up to more memory than its budget: many
// requests each under the 1 GiB ceiling, files that never end, small files
// that declare or decode to huge sizes, outputs scaled by the game's
// numbers, background writes and a Lua heap filled from every entry point
// (the game's own traceback too) are refused with an error or the reader's
// warning, texts far longer than what they show print and measure without
// copies of their own size, paths far past the system's limit, long texts
// logged and long font characters leave no copies of their size behind, and
// the runtime ends through its normal shutdown with its peak memory within
// the budget and what an empty game uses.
#include <lodepng.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "../unit/png_bomb.h"
#include "game_harness.h"

namespace {

constexpr const char* budget_setting = "32M";
constexpr long budget_kb = 32 * 1024;
// Besides the budget: the engine's own allocations and the copy a load, a
// growing chunk or a background write holds beside its result for a
// moment. Measured as the peak of each probe less the empty game's and the
// budget, with the allocator settings below: at most 3.1 MiB in the plain
// build (BackgroundWritesPastTheBudget) and below zero in the sanitized one
// (at most -8.9 MiB, SurfacesSummingPastTheBudget), idle and beside other
// builds. Five times the larger leaves room for other versions of the
// libraries.
constexpr long slack_kb = 16 * 1024;

// What the allocator keeps of freed blocks is not the engine's: with the
// defaults, AddressSanitizer's quarantine holds up to 256 MiB of them and
// glibc serves blocks of up to 32 MiB from a heap it seldom trims (the
// sanitized SurfacesSummingPastTheBudget then peaked 45 MiB past the
// budget, BackgroundWritesPastTheBudget 58 MiB). So every run asks the
// allocator to give freed blocks back at once (the quarantine off, every
// block over 128 KiB mapped on its own), and the peak then counts what the
// engine holds, under either.
std::vector<std::pair<std::string, std::string>> budget_env() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {{"ZELTO_MEMORY_BUDGET", budget_setting},
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":quarantine_size_mb=0"},
            {"GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=131072:glibc.malloc.trim_threshold=131072"}};
}

// A chain of closures, far past any budget when nothing stops it: each link
// is a block of a few dozen bytes, so the heap fills to its last bytes and
// what the engine pushes after the game's memory error finds nothing left.
#define FILL_LUA_HEAP "local t for i = 1, 100000000 do local p = t t = function() return p end end"

// A text of 14 MiB (with the buffer Lua made it in, which Lua keeps) beside
// a chunk of 8 MiB, touched: all but about 2 MiB of the budget is taken, so
// working copies of the text's size fit in neither the budget nor the slack.
// Printed into a surface 64 pixels wide.
#define LONG_TEXT(unit) \
    "newsrf('t', 64, 8) target('t')\nlocal s = ('" unit "'):rep(0x380000)\nnewchk('c', 0x800000) wipe(1)\n"

// A path of 7 MiB that names nothing, three times in the Lua heap (with
// the buffer Lua made it in and the copy with an ending).
#define LONG_PATH "local p = ('x'):rep(0x700000)\n"

// Declaring 8000 × 8000 RGBA pixels: 256 MB decoded, under the 1 GiB ceiling.
std::string declared_png_bomb() { return png_bomb::png_declaring(8000, 8000, 6); }

// A 2 x 1 RGBA picture: a font strip of one glyph.
std::string one_glyph_strip() {
    std::vector<unsigned char> png;
    EXPECT_EQ(lodepng::encode(png, std::vector<unsigned char>{255, 255, 255, 255, 0, 0, 0, 0}, 2, 1), 0u);
    return std::string(png.begin(), png.end());
}

struct Probe {
    const char* name;
    const char* script;   // ends the game with stop() unless the budget's refusal stops it first
    const char* refusal;  // a text of the error or warning line, or of what the game logs when nothing is refused
    int exit_status;      // 1: the game stopped as crashed; 0: it went on after a warning
    // "bomb.png", "silence.ogg", "z.ttf" (/dev/zero), "big.ttf" (256 MiB, all of it a hole)
    // "strip.png" (a font of one glyph, packed and on disk), "disk.png" (the same on disk only)
    enum Needs { nothing, bomb_png, silence_ogg, endless_ttf, sparse_ttf, strip_png } needs;
    // A script of the game harness's driver, run beside the game on an X
    // server for input; none runs the game alone.
    const char* driver = nullptr;
};

const Probe probes[] = {
    {"ChunksSummingPastTheBudget", "for i = 1, 30 do newchk('c' .. i, 0x800000) wipe(1) end\nstop()\n",
     "ERR Could not create memory chunk 'c", 1, Probe::nothing},
    {"ChunkGrownPastTheBudget", "for i = 1, 30 do modchk(i * 0x800000) wipe(1) end\nstop()\n",
     "bytes: over the memory budget (", 1, Probe::nothing},
    {"SurfacesSummingPastTheBudget", "for i = 1, 30 do newsrf('s' .. i, 2048, 2048) end\nstop()\n",
     "over the memory budget (", 1, Probe::nothing},
    {"WindowsSummingPastTheBudget", "for i = 1, 8 do newwin('w' .. i, 2048, 2048) end\nstop()\n",
     "over the memory budget (", 1, Probe::nothing},
    {"WindowLaidOutPastTheBudget", "newwin('w', 64, 48)\nwinspec('lay', 0, 0, 16000, 16000)\nstop()\n",
     "ERR Could not resize window 'w': 16000 x 16000 pixels would be over the memory budget (", 1, Probe::nothing},
    {"GifRingPastTheBudget",
     "log(tostr(newgif(4096, 4096, 1200)))\nfor i = 1, 1200 do gifframe() end\nstop()\n",
     " !! Could not allocate memory for 1200 frames of size 4096 x 4096: 20132659200 bytes would be over the "
     "memory budget (",
     0, Probe::nothing},
    {"LuaStringsPastTheBudget",
     "local t, s = {}, 'x'\nfor i = 1, 24 do s = s .. s end\nfor i = 1, 20 do t[i] = s .. i end\nstop()\n",
     "ERR not enough memory: the Lua heap asked for ", 1, Probe::nothing},
    {"EndlessFile", "log(tostr(file('/dev/zero')))\nstop()\n",
     " !! Could not read file '/dev/zero': it holds more than the ", 0, Probe::nothing},
    {"DeclaredHugeFont", "newfnt('f', 'bomb.png', 'ab')\nstop()\n",
     "ERR Can't load bomb.png: its 8000 x 8000 pixels would decode over the memory budget (", 1, Probe::bomb_png},
    {"DeclaredHugeSurface", "newsrf('s', 'bomb.png')\nstop()\n",
     "its 8000 x 8000 pixels would decode over the memory budget (", 1, Probe::bomb_png},
    {"HoursOfSilence", "log(newsfx('s', 'silence.ogg'))\nstop()\n",
     "its samples would be over the memory budget (", 0, Probe::silence_ogg},
    {"GifScaledPastTheBudget", "newgif(2, 2, 1)\ngifframe()\nendgif('big', 30000)\nstop()\n",
     " !! Couldn't make gif, its 3600000000 scaled pixels would be over the memory budget (", 0, Probe::nothing},
    {"CursorScaledPastTheBudget", "newsrf('c', 64, 64)\nmouse('cursor', 'big', 'c', 0, 0, 250)\nstop()\n",
     " !! Failed to create SDL surface for custom cursor: 16000 x 16000 pixels would be over the memory budget (", 0,
     Probe::nothing},
    {"ShotScaledPastTheBudget", "srfshot('shot', 16000, 16000)\nstop()\n",
     " !! srfshot() failed: 16000 x 16000 pixels would be over the memory budget (", 0, Probe::nothing},
    {"BackgroundWritesPastTheBudget",
     "local s = ('x'):rep(0x800000)\nfor i = 1, 10 do afile('w' .. i .. '.txt', s) end\nstop()\n",
     " bytes would be over the memory budget (", 0, Probe::nothing},
    {"CompressedBackgroundWritesPastTheBudget",
     "local s = ('x'):rep(0x400000)\nfor i = 1, 10 do afile('w' .. i .. '.dat', s, true) end\nstop()\n",
     " bytes would be over the memory budget (", 0, Probe::nothing},
    {"LuaHeapFilledInInit", "function _init() " FILL_LUA_HEAP " end\n", "ERR not enough memory: the Lua heap asked for ",
     1, Probe::nothing},
    {"LuaHeapFilledInUpdate", "function _update() " FILL_LUA_HEAP " end\n",
     "ERR not enough memory: the Lua heap asked for ", 1, Probe::nothing},
    {"LuaHeapFilledInDraw", "function _draw() " FILL_LUA_HEAP " end\n", "ERR not enough memory: the Lua heap asked for ",
     1, Probe::nothing},
    {"LuaHeapFilledInATextInputCallback",
     "newwin('w', 64, 64, 2)\ntxtinp(function() " FILL_LUA_HEAP " end)\nfunction _update() end\nlog('ready')\n",
     "ERR not enough memory: the Lua heap asked for ", 1, Probe::nothing,
     // A key typed into the game's window calls the callback; the harness
     // answers the error's dialog.
     "wait_log ready\nfind_window w\nxdotool windowfocus --sync \"$win\"\nxdotool type a\n"},
    {"LuaHeapFilledInAWatchCallback",
     "file('level.txt', 'one')\nfunction _update() watch('level.txt', function() " FILL_LUA_HEAP " end) end\n",
     "ERR not enough memory: the Lua heap asked for ", 1, Probe::nothing},
    // A game's own traceback is game code like any other.
    {"LuaHeapFilledInTheGamesTraceback",
     "traceback = function() " FILL_LUA_HEAP " return '' end\nfunction _init() error('boom') end\n", ": boom", 1,
     Probe::nothing},
    {"LuaHeapFilledAfterStop", "function lib_call() " FILL_LUA_HEAP " end\nfunction _update() stop() end\n",
     "ERR not enough memory: the Lua heap asked for ", 1, Probe::nothing},
    // Long game texts where a path goes, and a long text logged: no copies
    // of their size beyond the Lua string.
    {"LongPathOfASurface", LONG_PATH "newsrf('s', p .. '.png')\nstop()\n", "ERR Could not find 'xxxx", 1,
     Probe::nothing},
    {"LongPathOfATrueTypeFont", LONG_PATH "newfnt('f', p .. '.ttf', 8)\nstop()\n", "ERR Could not find 'xxxx", 1,
     Probe::nothing},
    {"LongPathOfAPngFont", LONG_PATH "newfnt('f', p .. '.png', 'ab')\nstop()\n", "ERR Could not find 'xxxx", 1,
     Probe::nothing},
    {"LongPathOfASound", LONG_PATH "newsfx('s', p)\nstop()\n", "ERR Could not find 'xxxx", 1, Probe::nothing},
    {"LongPathWatched", LONG_PATH "watch(p, function() end)\nstop()\n", " !! 'xxxx", 0, Probe::nothing},
    {"LongPathRead", LONG_PATH "log(tostr(file(p)))\nstop()\n", "  . nil", 0, Probe::nothing},
    {"LongTextLogged", "local s = ('x'):rep(0xE00000)\nlog(s)\nlog(#s)\nstop()\n", "  . 14680064", 0,
     Probe::nothing},
    {"LongErrorMessage", "function _init() error(('x'):rep(0x700000)) end\n", "ERR [string \"main.lua\"]:1: xxxx", 1,
     Probe::nothing},
    // Every font made from one picture with a long characters text.
    {"LongCharactersOfPngFonts",
     "local s = ('A'):rep(0x600000)\nfor i = 1, 8 do newfnt('f' .. i, 'strip.png', s) end\n"
     "log(fntspec('charcount'))\nstop()\n",
     "  . 1", 0, Probe::strip_png},
    {"LongCharactersOfWatchedPngFonts",
     "local s = ('A'):rep(0x600000)\nfor i = 1, 8 do newfnt('f' .. i, 'disk.png', s) end\n"
     "log(fntspec('charcount'))\nstop()\n",
     " !! 'disk.png' is not watched: its reload key of 6291470 bytes is longer than the 65536 the watch list keeps.",
     0, Probe::strip_png},
    {"EndlessFontFile", "newfnt('f', 'z.ttf', 8)\nstop()\n",
     "ERR Could not open z.ttf font: it holds more than the ", 1, Probe::endless_ttf},
    {"HugeFontFile", "newfnt('f', 'big.ttf', 8)\nstop()\n",
     "ERR Could not open big.ttf font: it holds more than the ", 1, Probe::sparse_ttf},
    // A move tag before each letter: the first tag once made printing copy the text.
    {"LongTextPrinted", LONG_TEXT("\"0 x") "log(print(s, 0, 0) == print(s:sub(1, 4000), 0, 0))\nstop()\n",
     "  . true", 0, Probe::nothing},
    {"LongTextPrintedWithoutLeavingTheClip", LONG_TEXT("\"00;") "log(print(s, 5, 0))\nstop()\n", "  . 5", 0,
     Probe::nothing},
    {"LongTextMeasured", LONG_TEXT("\"0 x") "log(strwidth(s) == 0x380000 * strwidth('x'))\nstop()\n", "  . true",
     0, Probe::nothing},
    {"LongTextInABox", LONG_TEXT("\"0 x") "bprint(s, 0, 0, 100)\nstop()\n",
     " !! Could not lay out the text: its 29360128 bytes of working units would be over the memory budget (", 0,
     Probe::nothing},
};
#undef FILL_LUA_HEAP
#undef LONG_TEXT
#undef LONG_PATH

void PrintTo(const Probe& p, std::ostream* out) { *out << p.name; }

class MemoryBudgetTest : public GameTest, public ::testing::WithParamInterface<Probe> {
protected:
    // Two minutes of stereo silence at 44.1 kHz (21 MB decoded, more than
    // half the budget) in under 300 KB of Ogg Vorbis, made by sox.
    bool write_silence() {
        const std::string path = (dir / "silence.ogg").string();
        const std::string command =
            "sox -n -r 44100 -c 2 -C 0 '" + path + "' trim 0 120 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return false;
        write_file("silence.ogg", read_file("silence.ogg"));
        return true;
    }

    // The probe's way of running, with its driver or without.
    GameRun run_probe(const char* driver) {
        return driver ? run_under_xvfb_driven(driver, budget_env()) : run(budget_env());
    }

    // The peak of a game that does nothing, run the same way under the
    // same budget.
    long empty_game_peak_kb(const Probe& probe) {
        write_main(probe.driver ? "newwin('w', 64, 64, 2)\nlog('ready')\nstop()\n" : "stop()\n");
        const GameRun r = run_probe(probe.driver ? "wait_log ready\n" : nullptr);
        EXPECT_EQ(r.exit_status, 0) << r.log;
        return r.peak_kb;
    }
};

}  // namespace

TEST_P(MemoryBudgetTest, RefusesWithAMessageAndStaysWithinTheBudget) {
    const Probe& probe = GetParam();
    if (probe.needs == Probe::bomb_png) write_file("bomb.png", declared_png_bomb());
    if (probe.needs == Probe::strip_png) {
        write_file("strip.png", one_glyph_strip());
        write_disk_file("disk.png", one_glyph_strip());
    }
    if (probe.needs == Probe::silence_ogg && !write_silence()) GTEST_SKIP() << "sox could not make the Ogg file";
    if (probe.driver && !xdotool_available()) GTEST_SKIP() << "xdotool or xvfb-run is not installed";
    if (probe.needs == Probe::endless_ttf) std::filesystem::create_symlink("/dev/zero", dir / "z.ttf");
    if (probe.needs == Probe::sparse_ttf) {
        write_disk_file("big.ttf", "");
        ASSERT_EQ(truncate((dir / "big.ttf").c_str(), 256L << 20), 0);
    }
    const long empty_peak = empty_game_peak_kb(probe);
    ASSERT_GT(empty_peak, 0);

    write_main(probe.script);
    const GameRun r = run_probe(probe.driver);
    ASSERT_FALSE(r.timed_out) << r.log;
    EXPECT_EQ(r.exit_status, probe.exit_status) << r.log;
    const auto lines = lines_of(r.log);
    bool refused = false;
    for (const std::string& line : lines) refused = refused || line.find(probe.refusal) != std::string::npos;
    EXPECT_TRUE(refused) << "want \"" << probe.refusal << "\" in:\n" << r.log;
    // The normal shutdown ran to its end: it deletes the system chunk last.
    EXPECT_TRUE(lines_in_order(lines, {"  . Initiating shutdown.", "  . Deleted memory chunk '_zelto_'.",
                                       "  . All systems shut down."}))
        << r.log;
    EXPECT_LE(r.peak_kb, empty_peak + budget_kb + slack_kb) << "an empty game peaks at " << empty_peak << " KiB";
}

INSTANTIATE_TEST_SUITE_P(Probes, MemoryBudgetTest, ::testing::ValuesIn(probes),
                         [](const auto& info) { return std::string(info.param.name); });

// Honest use below the budget still works, and what is freed is given back:
// a chunk deleted, a recording ended, the game's garbage collected.
TEST_F(GameTest, MemoryFreedIsGivenBackToTheBudget) {
    // Each round takes 20 MiB of the 32; twenty rounds, 400 MiB.
    write_main("for i = 1, 20 do\n"
               "  newchk('c', 0x800000) wipe(i) chunk('_zelto_') delchk('c')\n"
               "  newgif(1024, 1024, 8) gifframe() newgif(0, 0, 0)\n"
               "  local s = ('x'):rep(0x400000) s = nil\n"
               "end\n"
               "log('done')\n"
               "stop()\n");
    const GameRun r = run(budget_env());
    EXPECT_EQ(r.exit_status, 0) << r.log;
    EXPECT_GE(find_line(lines_of(r.log), "  . done"), 0) << r.log;
    EXPECT_EQ(r.log.find("memory budget"), std::string::npos) << r.log;
}

// The game's garbage counts until collected: an engine request that finds
// the budget full of it has it collected before refusing.
TEST_F(GameTest, EngineRequestsWaitForTheGamesGarbage) {
    write_main("local s = ('x'):rep(0xA00000)\n"
               "s = nil\n"
               "log(tostr(newchk('c', 0x1400000)))\n"
               "stop()\n");
    const GameRun r = run(budget_env());
    EXPECT_EQ(r.exit_status, 0) << r.log;
    EXPECT_GE(find_line(lines_of(r.log), "  . true"), 0) << r.log;
}

// Without a setting, the budget is half the address-space limit when one is
// set: requests that would pass the limit are refused by name, not ended by
// a failed allocation. (AddressSanitizer reserves far more address space
// than any such limit leaves.)
#ifndef ZELTO_SANITIZED
TEST_F(GameTest, AnAddressSpaceLimitSetsTheDefaultBudget) {
    address_space_limit_kb = 1024L * 1024;
    write_main("for i = 1, 30 do newchk('c' .. i, 0x8000000) wipe(1) end\n"
               "stop()\n");
    const GameRun r = run();
    EXPECT_EQ(r.exit_status, 1) << r.log;
    // 512 MiB of budget: the fourth chunk of 128 MiB finds too little left.
    bool refused = false;
    for (const std::string& line : lines_of(r.log))
        refused = refused || line.starts_with("ERR Could not create memory chunk 'c4' of 134217728 bytes: over the "
                                              "memory budget (");
    EXPECT_TRUE(refused) << r.log;
    EXPECT_EQ(r.log.find("C++ exception"), std::string::npos) << r.log;
}

// A game's own traceback that would fill the address space is refused by
// the budget the limit sets, and the error's report ends the run as a
// crash, not the process by an exception.
TEST_F(GameTest, AGamesTracebackUnderAnAddressSpaceLimitEndsAsACrash) {
    address_space_limit_kb = 1024L * 1024;
    write_main("traceback = function() local t = {} for i = 1, 3e7 do t[i] = {i} end return '' end\n"
               "function _init() error('boom') end\n");
    const GameRun r = run();
    EXPECT_EQ(r.exit_status, 1) << r.log;
    EXPECT_GE(find_line(lines_of(r.log), "ERR [string \"main.lua\"]:2: boom"), 0) << r.log;
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . Initiating shutdown.", "  . All systems shut down."})) << r.log;
}
#endif
