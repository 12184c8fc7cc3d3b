// The Lua host as a game meets it: runs, stops, errors with their filtered
// tracebacks, require, reset, zelto_step, lib_call and the prelude helpers.
#include "game_harness.h"

namespace {

// How Lua names a position in a script read from the packed project.
std::string at(const std::string& script, int line) {
    // Lua shows a chunk name with no leading '=' or '@' as [string "name"], so at("main.lua", 2)
    // gives [string "main.lua"]:2. The line numbers passed in count the newlines of the script
    // text each test writes, so adding a line to a script shifts every expectation below it.
    return "[string \"" + script + "\"]:" + std::to_string(line);
}

// Compares whole lines, so the caller must pass the log's "  . " prefix too. It serves the tests
// where running twice and running once must be told apart, which a plain find_line can't do.
int count_lines(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
}

}  // namespace

TEST_F(GameTest, RuntimeErrorGivesOneErrorLineWithTheGamesFramesOutermostFirst) {
    write_main("local function inner()\n"
               "  error('boom')\n"
               "end\n"
               "function _update()\n"
               "  inner()\n"
               "end\n"
               "function _draw() log('draw still called') end\n");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 1);
    // Lua's own traceback lists the innermost frame first; here _update's frame comes before
    // inner's. The text is matched as one piece, blank line at the end included, so an extra frame
    // for error() itself or for the engine's caller would break the match.
    const std::string expected = "ERR " + at("main.lua", 2) + ": boom\n\nStack traceback: \n\t" + at("main.lua", 5) +
                                 ": in function <" + at("main.lua", 4) + ">\n\t" + at("main.lua", 2) +
                                 ": in function 'inner'\n\n";
    EXPECT_NE(r.log.find(expected), std::string::npos) << "want:\n" << expected << "\nin:\n" << r.log;
    EXPECT_GE(find_line(lines_of(r.log), "  . draw still called"), 0) << "_draw runs in the frame of the crash";
    EXPECT_TRUE(file_exists("crash_log_000.txt"));
}

TEST_F(GameTest, ErrorValueWithoutPositionKeepsEveryGameFrame) {
    write_main("function f() error('plain', 0) end\nfunction _update() f() end\n");
    GameRun r = run();
    const std::string expected = "ERR plain\n\nStack traceback: \n\t" + at("main.lua", 2) + ": in function <" +
                                 at("main.lua", 2) + ">\n\t" + at("main.lua", 1) + ": in function 'f'\n";
    EXPECT_NE(r.log.find(expected), std::string::npos) << "want:\n" << expected << "\nin:\n" << r.log;
}

// A game may replace `traceback`; the report takes what it returns, up to
// a bound, and falls back to the engine's own traceback when it fails.
TEST_F(GameTest, AGamesOwnTracebackIsBoundedAndFallsBackWhenItFails) {
    const std::string engine_frames = "\t" + at("main.lua", 4) + ": in function <" + at("main.lua", 3) + ">\n\t" +
                                      at("main.lua", 2) + ": in function 'inner'\n\n";
    struct Case {
        const char* traceback;  // `here` is the error's position
        std::string report_end;  // the report's last frames
        // Set when other frames may stand between the report's heading and report_end; otherwise
        // report_end must follow the heading directly.
        bool long_result = false;
    };
    // The first case returns one frame, which must appear under the engine's own heading. The
    // second raises an error on purpose, and the third raises one by doing arithmetic on a table;
    // both must give the engine's frames.
    const Case cases[] = {
        {"function() return 'stack traceback:\\n\\t' .. here .. 'mine' end", "\t" + at("main.lua", 2) + ": mine\n\n"},
        {"function() error('no traceback today') end", engine_frames},
        {"function() return {} + 1 end", engine_frames},
        // Two million frame lines, 14 MB: far more than the report keeps.
        {"function() return 'stack traceback:\\n\\t' .. here .. 'deep' .. ('\\n\\tframe'):rep(2000000) end",
         "\tframe\n\t" + at("main.lua", 2) + ": deep\n\n", true},
    };
    for (const Case& c : cases) {
        write_main(std::string("local here = '") + at("main.lua", 2) + ": ' traceback = " + c.traceback + "\n" +
                   "local function inner() error('boom') end\n"
                   "function _update()\n"
                   "  inner()\n"
                   "end\n");
        const GameRun r = run();
        EXPECT_EQ(r.exit_status, 1) << c.traceback;
        const std::string report = "ERR " + at("main.lua", 2) + ": boom\n\nStack traceback: \n";
        const size_t found = r.log.find(report);
        ASSERT_NE(found, std::string::npos) << c.traceback << "\n" << r.log;
        // The search starts at the report's heading, so the same text earlier in the log can't
        // satisfy it. Only the first 4000 characters are printed on failure, since the long case
        // can make a large log.
        const size_t end = r.log.find(c.report_end, found);
        EXPECT_NE(end, std::string::npos) << c.traceback << "\n" << r.log.substr(0, 4000);
        // The result is 14 MB because "\n\tframe" is 7 bytes, repeated 2,000,000 times. Frames are
        // reported in reverse, so 'deep', the first one returned, comes last, and it must turn up
        // within a million bytes of the heading. The short cases allow nothing between heading and
        // frames, which also proves that the game's own 'stack traceback:' line is dropped.
        if (c.long_result) EXPECT_LT(end - found, 1000000u) << c.traceback;
        else EXPECT_EQ(end, found + report.size()) << c.traceback << "\n" << r.log;
    }
}

// A table without __tostring has no text to print, so the report must name the value's type
// instead of failing while it builds the message.
TEST_F(GameTest, ErrorWithATableValueIsStillReported) {
    write_main("function _update() error({}) end\n");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.log.find("ERR (error object is a table value)"), std::string::npos) << r.log;
}

TEST_F(GameTest, CompileErrorOfTheMainScriptIsReportedAndNothingRuns) {
    write_main("log('never')\nx = = 1\n");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_GE(find_line(lines_of(r.log), "ERR " + at("main.lua", 2) + ": unexpected symbol near '='"), 0) << r.log;
    EXPECT_EQ(find_line(lines_of(r.log), "  . never"), -1);
    EXPECT_FALSE(file_exists("crash_log_000.txt"));
}

// The names 'mod' and 'mod.lua' must reach the same script, which therefore runs twice. With true
// as the second argument the script runs the first time only, and the later call returns nothing,
// which the comparison sees as nil.
TEST_F(GameTest, RequireRunsAgainUnlessAskedForOnce) {
    write_file("mod.lua", "log('mod ran')\nreturn 7, 'x'\n");
    write_main("log(require('mod'))\nlog(require('mod.lua'))\n"
               "require('once', true)\n"
               "log(require('once', true) == nil and 'second gives nothing' or 'second gave a value')\n"
               "stop()\n");
    write_file("once.lua", "log('once ran')\nreturn 1\n");
    GameRun r = run();
    const auto lines = lines_of(r.log);
    EXPECT_EQ(count_lines(lines, "  . mod ran"), 2) << r.log;
    EXPECT_EQ(count_lines(lines, "  . 7"), 2) << "require returns the script's own results";
    EXPECT_EQ(count_lines(lines, "  . once ran"), 1);
    EXPECT_GE(find_line(lines, "  . second gives nothing"), 0) << r.log;
}

// The broken script is met while the game runs, so this compile error is handled as a crash and
// leaves a crash log, unlike one in main.lua. The position names broken.lua, not the script that
// required it.
TEST_F(GameTest, RequireOfABrokenScriptStopsTheGameWithItsMessage) {
    write_file("broken.lua", "x = = 2\n");
    write_main("function _update() require('broken') log('not reached') end\n");
    GameRun r = run();
    EXPECT_NE(r.log.find("ERR require failed: " + at("broken.lua", 1) + ": unexpected symbol near '='"),
              std::string::npos)
        << r.log;
    EXPECT_EQ(find_line(lines_of(r.log), "  . not reached"), -1);
    EXPECT_TRUE(file_exists("crash_log_000.txt"));
}

TEST_F(GameTest, StopInInitEndsTheGameBeforeAnyUpdate) {
    write_main("function _init() stop() log('after stop') end\nfunction _update() log('update') end\n");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    const auto lines = lines_of(r.log);
    EXPECT_EQ(find_line(lines, "  . after stop"), -1) << "stop unwinds the calling code";
    EXPECT_EQ(find_line(lines, "  . update"), -1);
    EXPECT_EQ(r.log.find("ERR"), std::string::npos) << "a stop is not an error";
}

// stop() unwinds _update only, so _draw still runs in that frame and can call resume(). The
// shutdown callback must still be reached after that.
TEST_F(GameTest, ResumeWithinTheStoppingFrameKeepsTheGameRunningIntoShutdown) {
    write_main("function _update() stop() end\nfunction _draw() resume() end\n"
               "function _shutdown() log('shutdown called') end\n");
    GameRun r = run();
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . Initiating shutdown.", "  . shutdown called"})) << r.log;
}

// Like stop(), reset() unwinds the calling function, yet the frame's _draw still runs. The count
// of one update shows that no second frame starts before the main loop ends.
TEST_F(GameTest, ResetFromUpdateFinishesTheFrameAndSkipsShutdownCallback) {
    write_main("function _update() log('update') reset() log('not reached') end\n"
               "function _draw() log('draw') end\nfunction _shutdown() log('shutdown called') end\n");
    GameRun r = run();
    const auto lines = lines_of(r.log);
    EXPECT_EQ(count_lines(lines, "  . update"), 1);
    EXPECT_EQ(find_line(lines, "  . not reached"), -1);
    EXPECT_TRUE(lines_in_order(lines, {"  . update", "  . draw", "  . main loop exit"}));
    EXPECT_EQ(find_line(lines, "  . shutdown called"), -1);
}

// The nested frame runs both callbacks to their end before _init goes on, and the main loop then
// continues the count at 2. `draw 2` is expected although update 2 called stop(), because the stop
// takes effect after the frame.
TEST_F(GameTest, ZeltoStepFromInitRunsAWholeFrame) {
    write_main("function _init() log('init start') zelto_step() log('init end') end\n"
               "local frames = 0\n"
               "function _update() frames = frames + 1 log('update ' .. frames) if frames == 2 then stop() end end\n"
               "function _draw() log('draw ' .. frames) end\n");
    GameRun r = run();
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . init start", "  . update 1", "  . draw 1", "  . init end",
                                                 "  . update 2", "  . draw 2"}))
        << r.log;
}

TEST_F(GameTest, ZeltoStepWithAPendingResetDoesNotCloseTheRunningState) {
    // reset() stops the game; resume keeps it alive so the nested frame runs
    // while the reset is pending.
    write_main("local n = 0\n"
               "function _update() n = n + 1 if n == 1 then reset() end end\n"
               "function _draw() if n == 1 then resume() zelto_step() log('back in draw ' .. n) stop() end end\n");
    GameRun r = run();
    ASSERT_FALSE(r.timed_out);
    // The nested _update raises n to 2, so the nested _draw skips its body and doesn't step again.
    // Reading n as 2 back in the outer _draw proves that the Lua state, with this function still
    // on its stack, outlived the nested frame.
    EXPECT_GE(find_line(lines_of(r.log), "  . back in draw 2"), 0) << r.log;
}

// _draw ends by stop(), which unwinds it, and `lib draw` must still follow. The game defines no
// _init, so its entry in _lib_init must stay silent.
TEST_F(GameTest, LibCallRunsLibraryFunctionsAfterDefinedEntryPoints) {
    write_main("_lib_update.a = function() log('lib update') end\n"
               "_lib_draw.a = function() log('lib draw') end\n"
               "_lib_init.a = function() log('lib init') end\n"
               "function _update() log('update') end\n"
               "function _draw() stop() end\n");
    GameRun r = run();
    const auto lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . update", "  . lib update", "  . lib draw"}));
    EXPECT_EQ(find_line(lines, "  . lib init"), -1) << "lib_call follows only entry points the game defines";
}

// The first text sets a global that the calling script can read at once. The second has no file
// behind it, so Lua names the position by the text itself.
TEST_F(GameTest, ExecuteRunsTextAndReportsCompileErrors) {
    write_main("execute('answer = 6 * 7') log(answer)\nexecute('x = = 1') log('not reached')\n");
    GameRun r = run();
    const auto lines = lines_of(r.log);
    EXPECT_GE(find_line(lines, "  . 42"), 0);
    EXPECT_NE(r.log.find("ERR [string \"x = = 1\"]:1: unexpected symbol near '='"), std::string::npos) << r.log;
    EXPECT_EQ(find_line(lines, "  . not reached"), -1) << "the compile error stops the game as crashed";
}

TEST_F(GameTest, PreludeHelpersBehaveAsDocumented) {
    // Angles are in turns: cos(0.5) is -1, and atan2 takes x first, so atan2(0, 1) is 0.25. warp
    // gives the short way round: 0.9 to 0.1 is +0.2 and 0.1 to 0.9 is -0.2. Scaling by 1000 and
    // adding 0.5 before flr hides rounding errors: -199.5 still becomes -200.
    write_main(R"lua(
local function show(label, v) log(label .. '=' .. tostr(v)) end
show('min0', min()) show('min', min(3, nil, 1)) show('max', max('2', 1))
show('sgn0', sgn(0)) show('roundneg', round(-0.5)) show('ceil', ceil(1.2))
local s = split('a,,b', ',') show('split', #s .. s[1] .. s[2])
local s2 = split('a.b-c', '.-') show('split2', #s2 .. s2[3])
show('warp', flr(warp(0.9, 0.1) * 1000 + 0.5)) show('warpneg', flr(warp(0.1, 0.9) * 1000 + 0.5))
show('cos0', cos(0)) show('cos.5', cos(0.5)) show('sin.25', sin(0.25)) show('cos.25', cos(0.25))
show('atan10', atan2(1, 0)) show('atan01', atan2(0, 1)) show('atanm10', atan2(-1, 0))
show('rnd0', rnd(0)) show('irnd1', irnd(1)) show('rndempty', rnd({}))
local t = {1, 2, 3, 4} local seen = ''
for v in all(t) do seen = seen .. v if v == 2 then del(t, v) end end
show('all', seen)
srand(5) local a = rnd() srand(5) show('seeded', a == rnd())
show('argtype', tostr(select == nil))
stop()
)lua");
    GameRun r = run();
    // split drops empty pieces, so 'a,,b' gives 2, and treats each character of '.-' as a
    // separator, so 'a.b-c' gives 3. min stops at the nil and keeps 3, while max reads '2' as a
    // number. all() must still visit 3 and 4 after 2 is deleted in the loop.
    EXPECT_TRUE(lines_in_order(lines_of(r.log),
                               {"  . min0=0", "  . min=3", "  . max=2", "  . sgn0=1", "  . roundneg=0", "  . ceil=2",
                                "  . split=2ab", "  . split2=3c", "  . warp=200", "  . warpneg=-200", "  . cos0=1",
                                "  . cos.5=-1", "  . sin.25=1", "  . cos.25=0", "  . atan10=0", "  . atan01=0.25",
                                "  . atanm10=0.5", "  . rnd0=0", "  . irnd1=0", "  . rndempty=nil", "  . all=1234",
                                "  . seeded=true", "  . argtype=true"}))
        << r.log;
}

TEST_F(GameTest, ArgtypeBlamesTheCallersCaller) {
    write_main("function _update()\n  add(5, 1)\nend\n");
    GameRun r = run();
    EXPECT_NE(r.log.find("ERR " + at("main.lua", 2) + ": bad argument #1 to 'add' (table expected, got number)"),
              std::string::npos)
        << r.log;
}

// run takes environment settings first and command line arguments second. The argument with a
// space must arrive as one entry, so index 3 is nil.
TEST_F(GameTest, ExeArgsHoldsTheCommandLineFromZero) {
    write_main("log(EXE_ARGS[1] .. '|' .. EXE_ARGS[2] .. '|' .. tostr(EXE_ARGS[3])) stop()\n");
    GameRun r = run({}, {"first", "second arg"});
    EXPECT_GE(find_line(lines_of(r.log), "  . first|second arg|nil"), 0) << r.log;
}

TEST_F(GameTest, MemReturnsWholeKilobytes) {
    write_main("local m = mem() log(m == flr(m) and m > 0 and 'whole' or 'fraction') stop()\n");
    GameRun r = run();
    EXPECT_GE(find_line(lines_of(r.log), "  . whole"), 0) << r.log;
}

TEST_F(GameTest, PreludeGeneratorGivesTheXorshiftSequence) {
    // Expected draws for seed 5, computed independently of the engine.
    write_main("srand(5) log(rnd() .. ' ' .. rnd() .. ' ' .. rnd() .. ' ' .. rnd())\n"
               "local seen = {} for i = 1, 200 do seen[irnd(2)] = true end\n"
               "log((seen[0] and seen[1]) and 'both halves' or 'stuck')\nstop()\n");
    // With seed 5 the four numbers pin the exact sequence, so any change to the generator or its
    // seeding shows here. In 200 fair draws of irnd(2) a missing 0 or 1 is practically impossible,
    // so only a stuck low bit can log 'stuck'.
    GameRun r = run();
    const auto lines = lines_of(r.log);
    EXPECT_GE(find_line(lines, "  . 281566981 1168497614 743934624 1591944455"), 0) << r.log;
    EXPECT_GE(find_line(lines, "  . both halves"), 0) << "draws modulo small numbers must vary";
}

TEST_F(GameTest, RunFromUpdateRestartsTheGameNextFrameWithoutShutdownCallback) {
    // A memory chunk survives the restart and counts the runs.
    write_main("chunk('keep') if chkinfo() ~= 'keep' then newchk('keep', 1) poke(0, 0) end\n"
               "log('run ' .. peek(0))\n"
               "function _update()\n"
               "  if peek(0) == 0 then poke(0, 1) run() log('after run call') else log('second update') stop() end\n"
               "end\n"
               "function _shutdown() log('shutdown called') end\n");
    // Unlike stop() and reset(), run() returns to its caller, so the line after it is logged. The
    // first run creates the chunk with 0 in it and pokes 1; the second finds 'keep' already there,
    // reads 1 and stops.
    GameRun r = run();
    const auto lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . run 0", "  . after run call", "  . Running...", "  . run 1",
                                       "  . second update"}))
        << r.log;
    EXPECT_EQ(find_line(lines, "  . shutdown called"), -1);
}

// The name is given without its extension, and load alone doesn't switch scripts here: run()
// starts the one that was loaded.
TEST_F(GameTest, LoadThenRunStartsTheNamedScript) {
    write_file("second.lua", "log('second running') stop()\n");
    write_main("function _update() load('second') run() end\n");
    GameRun r = run();
    EXPECT_GE(find_line(lines_of(r.log), "  . second running"), 0) << r.log;
}

TEST_F(GameTest, StrictGlobalTableDoesNotEndTheEngine) {
    // The engine asks for _init, _draw, lib_call and _shutdown, which this
    // game leaves undefined; its __index raises for every unknown name.
    write_main("setmetatable(_G, {__index = function(_, k) error('undefined global ' .. k, 2) end})\n"
               "function _update() log('update ran') stop() end\n");
    GameRun r = run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.out;
    const auto lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . update ran", "  . main loop exit", "  . Ending Log."})) << r.log;
    EXPECT_EQ(r.log.find("ERR "), std::string::npos) << "the engine's own look-ups are no error of the game\n"
                                                      << r.log;
}

// Where a global's forms depend on an argument's type, a number written as a
// string and a string that reads as a number must not pass for each other.
TEST_F(GameTest, FormsAreChosenByTheArgumentsTypeNotByConverting) {
    struct Case {
        const char* call;
        std::string line;  // expected in the log
    };
    // The second argument's type picks the form: with the number 4, '10' is read as a width and
    // the surface has no given name, while the string '4' is taken as a data string and rejected.
    // Once the form is fixed, later numeric strings convert, as the '2' in newbnk('b', 4, '2')
    // does. For bset and bget, '7' names a bank and 7 is a column of the current bank, so the
    // cells read 5 and 3.
    const Case cases[] = {
        {"local n = newsrf('10', 4) log('unnamed ' .. tostr(n ~= '10' and n ~= '') .. ' ' .. j(srfsize(n)))",
         "  . unnamed true 10,4"},
        {"newsrf('n', '4')", "ERR Couldn't make surface 'n': data string is misformatted."},
        {"log(tostr(newbnk('b', 4, '2')) .. ' ' .. j(bnksize()))", "  . true 4,2,1"},
        {"newbnk('b', '4', 0)", "ERR Couldn't make bank 'b': data string is misformatted."},
        {"newbnk('7', 2, 2, 1) newbnk('cur', 9, 9, 1) bank('cur')\n"
         "bset('7', 1, 1, 5) bset(7, 1, 3)\n"
         "log('cells ' .. bget('7', 1, 1) .. ' ' .. bget(7, 1) .. ' ' .. bget('cur', 1, 1))",
         "  . cells 5 3 0"},
        {"log('number ' .. tostr(palette(3)))", "  . number 3"},
        {"palette('3')", "ERR '3' isn't a preset palette."},
        {"newsrf('t', 2, 2) target('t') pal({[3] = 4}, false, 7) pset(0, 0, 3) log('mapped ' .. pget(0, 0))",
         "  . mapped 4"},
        {"newchk('m', 2) chunk('m') poke(0, 1) poke(1, 2)\n"
         "memsbs(0, 2, {[1] = 9}) memsbs(0, 2, '2', '8') log('bytes ' .. peek(0) .. ' ' .. peek(1))",
         "  . bytes 9 8"},
        {"newwin('w', 8, 8, 1, 'resize', 'intscale', 64) log('screen at ' .. srfmem())", "  . screen at 64"},
        {"newwin('w', 8, 8, 1, 'resize', 'intscale', '64')",
         " !! Error while creating window with OpenGL shader, resorting to SDL rendering instead."},
    };
    // concat needs strings, so j converts each value first; the cases use it to log several
    // results on one line.
    const std::string join = "function j(...) local t = {...} for i = 1, #t do t[i] = tostr(t[i]) end "
                             "return concat(t, ',') end\n";
    for (const Case& c : cases) {
        // _update stops at once, so a case whose call succeeds ends by itself after the first
        // frame instead of running into the time limit.
        write_main(join + "function _init()\n" + c.call + "\nend\nfunction _update() stop() end\n");
        GameRun r = run();
        EXPECT_FALSE(r.timed_out) << c.call;
        EXPECT_NE(find_line(lines_of(r.log), c.line), -1) << c.call << "\n" << r.log;
    }
}
