// Start-up, frame, reset and shutdown sequences, logging and abort, as the
// log of a real run shows them.
#include <regex>

#include "files/packed_project_format.h"
#include "game_harness.h"

namespace {

// Lines of the log that stand between two markers, both included.
std::vector<std::string> slice(const std::vector<std::string>& lines, const std::string& from,
                               const std::string& to) {
    // The search for the end marker starts at the first marker, so an earlier copy of the end
    // marker does not count. When the first marker is absent the search starts at 0, just to keep
    // the index valid.
    const int a = find_line(lines, from);
    const int b = find_line(lines, to, a < 0 ? 0 : a);
    // A missing marker gives an empty list, which then fails the comparison with the expected
    // lines.
    if (a < 0 || b < 0) return {};
    // The range's end is exclusive, so the + 1 keeps the closing marker in the result.
    return {lines.begin() + a, lines.begin() + b + 1};
}

// Checks the last three lines by their distance from the end, so a line logged after them fails as
// well. The running time differs between runs and is matched by pattern, with exactly six
// decimals. The ASSERT leaves only this helper; the calling test goes on.
void expect_shutdown_tail(const std::vector<std::string>& lines) {
    ASSERT_GE(lines.size(), 3u);
    const size_t n = lines.size();
    EXPECT_TRUE(std::regex_match(lines[n - 3], std::regex(R"(  \. Application ran for \d+\.\d{6} seconds\.)")))
        << lines[n - 3];
    EXPECT_EQ(lines[n - 2], "  . All systems shut down.");
    EXPECT_EQ(lines[n - 1], "  . Ending Log.");
}

}  // namespace

TEST_F(GameTest, NormalRunLogsStartupRunAndShutdownInOrder) {
    // stop() is called in _update while _draw also logs, which shows that the frame in which the
    // game stops is still drawn.
    write_main("log('top level')\nfunction _init() log('init') end\n"
               "function _update() log('update') stop() end\nfunction _draw() log('draw') end\n");
    GameRun r = run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    const auto lines = lines_of(r.log);
    // Both indexes below need this; a shorter log ends the test here.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "  . Starting log.");
    EXPECT_EQ(lines[1], "  . Writing to log.txt");

    // The seven start-up lines must follow each other directly, so they are addressed from the
    // first one. The check on first + 6 covers the highest index used.
    const int first = find_line(lines, "  . Initializing ZELTO v0.0.8f.");
    ASSERT_GE(first, 0) << r.log;
    ASSERT_LT(first + 6, int(lines.size()));
    EXPECT_EQ(lines[first + 1], "  . " + (dir / "zelto").string());
    EXPECT_EQ(lines[first + 2], "  . Running from: " + dir.string() + "/");
    EXPECT_EQ(lines[first + 3], "  . Running on Linux.");
    EXPECT_TRUE(std::regex_match(lines[first + 4], std::regex(R"(  \. Using SDL 2\.\d+\.\d+)"))) << lines[first + 4];
    EXPECT_TRUE(lines[first + 5].starts_with("  . Using LuaJIT 2.1")) << lines[first + 5];
    EXPECT_EQ(lines[first + 6], "  . Using Lua 5.1.4");

    // The slice is compared whole, so no further line may come between these two markers.
    EXPECT_EQ(slice(lines, "  . All systems initialized.", "  . Running..."),
              (std::vector<std::string>{"  . All systems initialized.", "  . ", reset_lock_warning, "  . Running..."}));
    // The quit request is logged before draw, and the loop's exit only after it: stopping takes
    // effect at the end of the frame.
    EXPECT_TRUE(lines_in_order(lines, {"  . Running...", "  . top level", "  . init", "  . update",
                                       "  . Quitting required.", "  . draw", "  . main loop exit", "  . ",
                                       "  . Initiating shutdown."}));
    expect_shutdown_tail(lines);
    // Standard output also has the packed project's record line, written
    // before the log file opens.
    const size_t log_start = r.out.find("  . Starting log.\n");
    // Without this check, substr would throw on npos and hide the output that explains the
    // failure.
    ASSERT_NE(log_start, std::string::npos) << r.out;
    EXPECT_TRUE(r.out.substr(0, log_start).starts_with("  . main.lua ")) << r.out;
    EXPECT_EQ(r.out.substr(log_start), r.log) << "standard output carries the same lines as the log";
}

TEST_F(GameTest, GameWithoutUpdateOrDrawIsStoppedAfterInit) {
    // The script never calls stop(), so the quit request in the log comes from the engine.
    write_main("function _init() log('init ran') end\n");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    const auto lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . init ran", "  . Quitting required.", "  . main loop exit"}));
    EXPECT_FALSE(file_exists("crash_log_000.txt")) << "a plain stop is not a crash";
}

TEST_F(GameTest, AbortWithMessageRunsShutdownOnceAndExitsWithOne) {
    write_main("function _update() abort('giving up') end\n");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 1);
    const auto lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"ABORT giving up", "  . ", "  . Initiating shutdown."}));
    EXPECT_EQ(find_line(lines, "  . main loop exit"), -1) << "abort leaves without finishing the frame loop";
    // The closing lines must be complete even though abort skipped the rest of the loop.
    expect_shutdown_tail(lines);
}

TEST_F(GameTest, ExitStatusTellsACrashOrAMissingProjectFromANormalEnd) {
    // packed builds a new data.zlt from the case's script, missing leaves none in the folder, and
    // damaged writes 64 equal bytes in its place.
    enum class Project { packed, missing, damaged };
    struct Case {
        const char* what;
        Project project;
        const char* main;
        int status;
    };
    // The two error cases in _update differ only in resume(): the error alone ends with 1, while
    // resuming in the same frame's _draw brings the status back to 0.
    const Case cases[] = {
        {"normal end", Project::packed, "function _init() log('init') end\n", 0},
        {"stop()", Project::packed, "function _update() stop() end\n", 0},
        {"error in _update", Project::packed, "function _update() error('boom') end\n", 1},
        {"error, then resume()", Project::packed,
         "function _update() error('boom') end\nfunction _draw() resume() end\n", 0},
        {"syntax error in the main script", Project::packed, "x = = 1\n", 1},
        {"missing data.zlt", Project::missing, "", 1},
        {"damaged data.zlt", Project::damaged, "", 1},
        {"abort()", Project::packed, "function _init() abort() end\n", 1},
    };
    for (const Case& c : cases) {
        // The cases share one folder. Without the removal, the case with the missing project would
        // find the data.zlt of the case before it. Removing a file that is not there is no error,
        // so the first case passes too.
        std::filesystem::remove(dir / "data.zlt");
        // Packing stays off for the other two cases, so that the run meets the folder as the case
        // left it.
        pack_on_run = c.project == Project::packed;
        if (c.project == Project::packed) write_main(c.main);
        if (c.project == Project::damaged) write_disk_file("data.zlt", std::string(64, '\x42'));
        const GameRun r = run();
        ASSERT_FALSE(r.timed_out) << c.what;
        EXPECT_EQ(r.exit_status, c.status) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find("  . Initiating shutdown."), std::string::npos) << c.what << ": the shutdown runs";
    }
}

TEST_F(GameTest, AbortVariantsWriteTheirLines) {
    struct Case {
        const char* call;
        const char* abort_line;  // nullptr: no ABORT line at all
    };
    // abort() and abort(nil) differ: without an argument no line is written, while an explicit nil
    // writes the prefix with an empty message. A number is written as text.
    for (const Case& c : {Case{"abort()", nullptr}, Case{"abort(nil)", "ABORT "}, Case{"abort(12)", "ABORT 12"}}) {
        write_main(std::string("function _init() ") + c.call + " end\n");
        GameRun r = run();
        EXPECT_EQ(r.exit_status, 1) << c.call;
        const auto lines = lines_of(r.log);
        int aborts = 0;
        // Counting by prefix also catches an ABORT line with an unexpected message, which the
        // search for the exact line would miss.
        for (const std::string& l : lines) aborts += l.starts_with("ABORT");
        EXPECT_EQ(aborts, c.abort_line ? 1 : 0) << c.call;
        if (c.abort_line) {
            EXPECT_GE(find_line(lines, c.abort_line), 0) << c.call << "\n" << r.log;
        }
        expect_shutdown_tail(lines);
    }
}

TEST_F(GameTest, LogFunctionsWriteTheirPrefixes) {
    // Each call gives one expected line, in the same order. log() without an argument reads like
    // nil, whereas the empty string leaves the prefix alone; a table is named by its type.
    write_main("log('x') wlog('y') log() log('') log(true) log({}) log(2.5) wlog(nil)\nstop()\n");
    GameRun r = run();
    EXPECT_TRUE(lines_in_order(lines_of(r.log),
                               {"  . x", " !! y", "  . [nil]", "  . ", "  . true", "  . [table]", "  . 2.5", " !! [nil]"}));
}

TEST_F(GameTest, HexFormatsLikeTheLogMessages) {
    // The second argument pads to an even number of digits (A becomes 0A, 100 becomes 0100) and
    // the third adds 0x; both are on when left out. Fractions are cut toward zero, so 2.9 gives 2
    // and -2.9 gives -2, shown in 32 bits as 0xFFFFFFFE. 1e10 does not fit in 32 bits and is
    // expected as 0x80000000.
    write_main("log(hex(10)) log(hex(10,false)) log(hex(10,false,false)) log(hex(10,true,false))\n"
               "log(hex(0)) log(hex(256,true,false)) log(hex(2.9)) log(hex(-2.9)) log(hex(-1)) log(hex(1e10))\n"
               "stop()\n");
    GameRun r = run();
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . 0x0A", "  . 0xA", "  . A", "  . 0A", "  . 0x00", "  . 0100",
                                                 "  . 0x02", "  . 0xFFFFFFFE", "  . 0xFFFFFFFF", "  . 0x80000000"}));
}

TEST_F(GameTest, LogDupeOpensNumberedCopies) {
    // The first copy lasts from one logdupe() to the next, so it holds middle but not after. The
    // second stays open until the program ends.
    write_main("log('before') logdupe() log('middle') logdupe() log('after') stop()\n");
    GameRun r = run();
    ASSERT_TRUE(file_exists("log_dupe_000.txt"));
    ASSERT_TRUE(file_exists("log_dupe_001.txt"));
    const auto first = lines_of(read_file("log_dupe_000.txt"));
    ASSERT_FALSE(first.empty());
    // Opening the second copy closes the first, and this is the last line the first one receives.
    EXPECT_EQ(first.back(), "  . Closing previous dupe.");
    EXPECT_GE(find_line(first, "  . middle"), 0);
    EXPECT_EQ(find_line(first, "  . after"), -1);
    const std::string second = read_file("log_dupe_001.txt");
    EXPECT_TRUE(second.starts_with("  . Starting log.\n")) << "a new duplicate begins with the whole log";
    // back() is valid here only because the copy is not empty, and the second copy runs on to the
    // log's own last line.
    EXPECT_EQ(lines_of(second).back(), "  . Ending Log.");
    EXPECT_TRUE(lines_in_order(lines_of(second), {"  . before", "  . middle", "  . after"}));
}

TEST_F(GameTest, AssertStopsTheGameAsCrashedWithACrashLog) {
    write_main("function _update() assert(nil, 5) end\nfunction _draw() end\n");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 1) << "a crash ends the program after its dialog, with status 1";
    const std::string log = r.log;
    EXPECT_NE(log.find("ERR Assert failed: 5"), std::string::npos) << log;
    ASSERT_TRUE(file_exists("crash_log_000.txt"));
    const std::string crash = read_file("crash_log_000.txt");
    const auto crash_lines = lines_of(crash);
    // The stop duplicates the log and requests quit before the error line is
    // written, so the crash log holds all three; the error dialog then
    // requests quit once more, last before the loop ends.
    const std::string duplicating =
        "  . Duplicating log to " + (std::filesystem::canonical(dir) / "crash_log_000.txt").string();
    // The whole line is searched for, so the path must match too; canonical resolves links in the
    // test folder's path.
    const int at = find_line(crash_lines, duplicating);
    ASSERT_GE(at, 0) << crash;
    // Keeps the three-line range below inside the vector.
    ASSERT_GE(crash_lines.size(), size_t(at) + 3) << crash;
    EXPECT_EQ(std::vector<std::string>(crash_lines.begin() + at, crash_lines.begin() + at + 3),
              (std::vector<std::string>{duplicating, "  . Quitting required.", "ERR Assert failed: 5"}))
        << crash;
    // The search starts after the three lines, so it finds the dialog's request and not the first
    // one. That request must stand directly before the loop's exit. If both lines were missing, -1
    // would be compared with -2 and the check would still fail.
    EXPECT_EQ(find_line(crash_lines, "  . Quitting required.", at + 3), find_line(crash_lines, "  . main loop exit") - 1)
        << crash;
    EXPECT_TRUE(crash_lines.back() == "  . Ending Log.");
}

TEST_F(GameTest, WithoutAMainScriptTheLoadErrorEndsTheProgramAfterOneFrame) {
    // zelto-pack refuses such a project: the engine's own writer makes it.
    pack_on_run = false;
    // The project names main.lua as its main script but has an empty file list. The body's seed is
    // made from the same title that is stored in the project.
    std::string project, error;
    ASSERT_TRUE(encode_packed_project({pack_title, pack_developer, "main.lua", {}}, packed_body_seed(pack_title), project,
                                      error))
        << error;
    write_disk_file("data.zlt", project);
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 1) << "the run could not start";
    const auto lines = lines_of(r.log);
    int errors = 0;
    for (const std::string& l : lines) errors += l.starts_with("ERR ");
    // Exactly one error is allowed, so the failed load must neither repeat nor bring further
    // errors with it.
    EXPECT_EQ(errors, 1) << r.log;
    EXPECT_EQ(r.log.find("Can't run: nothing is loaded."), std::string::npos)
        << "a main script path is always set; only loading it fails";
    EXPECT_TRUE(lines_in_order(lines, {"  . Running...", "  . Quitting required.", "  . main loop exit",
                                       "  . Initiating shutdown."}));
    EXPECT_FALSE(file_exists("crash_log_000.txt")) << "no game ran, so the error is not a crash";
    expect_shutdown_tail(lines);
}

TEST_F(GameTest, ClipboardRoundTripsWhereAClipboardExists) {
    // The dummy video driver keeps no clipboard; an empty answer is what a
    // game sees then, and the call must not fail.
    write_main("clipboard('abc') local c = clipboard() log(type(c)) stop()\n");
    GameRun r = run();
    EXPECT_GE(find_line(lines_of(r.log), "  . string"), 0) << r.log;
}

TEST_F(GameTest, LogIsFlushedLineByLineWhenTheProcessIsKilled) {
    // Killed once the line is in the file: a log kept in a buffer would
    // never show it, and the hang would run into the time limit.
    write_main("log('written before the hang') while true do end\n");
    // The text searched for ends with the line break, so the process is killed only once the whole
    // line is in the file.
    kill_when = [this] { return read_file("log.txt").find("  . written before the hang\n") != std::string::npos; };
    GameRun r = run();
    // killed and timed_out tell the two ends apart: the condition above ended the run, not the
    // time limit.
    EXPECT_TRUE(r.killed);
    EXPECT_FALSE(r.timed_out);
    EXPECT_GE(find_line(lines_of(r.log), "  . written before the hang"), 0) << r.log;
}

TEST_F(GameTest, AbortInsideShutdownCallbackDoesNotRunShutdownTwice) {
    // resume() in the stopping frame keeps the game running into shutdown,
    // which then calls _shutdown.
    write_main("function _update() stop() end\nfunction _draw() resume() end\n"
               "function _shutdown() abort('from shutdown') log('not reached') end\n");
    GameRun r = run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    const auto lines = lines_of(r.log);
    int starts = 0;
    // Lines are compared whole and counted, as a search would also succeed if the shutdown had
    // started twice.
    for (const std::string& l : lines) starts += l == "  . Initiating shutdown.";
    EXPECT_EQ(starts, 1) << r.log;
    EXPECT_GE(find_line(lines, "ABORT from shutdown"), 0);
    // abort() does not return to the script, even from _shutdown, yet the closing lines are still
    // written in full.
    EXPECT_EQ(find_line(lines, "  . not reached"), -1);
    expect_shutdown_tail(lines);
}

TEST_F(GameTest, WithoutSdlTheProgramEndsAfterItsFirstFrame) {
    // An unknown video driver makes SDL's start fail; the game would never
    // stop by itself.
    write_main("function _update() log('frame') end\n");
    GameRun r = run({{"SDL_VIDEODRIVER", "no_such_driver"}});
    ASSERT_FALSE(r.timed_out);
    // A failed SDL start is logged as an error but leaves the exit status at 0, unlike an error in
    // the game's script.
    EXPECT_EQ(r.exit_status, 0);
    const auto lines = lines_of(r.log);
    int errors = 0, frames = 0;
    for (const std::string& l : lines) {
        // Only the start is compared, because the rest of the line is SDL's own message.
        errors += l.starts_with("ERR Failed to initialize SDL2: ");
        frames += l == "  . frame";
    }
    EXPECT_EQ(errors, 1) << r.log;
    EXPECT_EQ(frames, 1) << "exactly one frame runs";
    EXPECT_TRUE(lines_in_order(lines, {"  . frame", "  . main loop exit", "  . Initiating shutdown."}));
    expect_shutdown_tail(lines);
}

TEST_F(GameTest, ResetFromInitStillEndsTheProgram) {
    write_main("function _init() reset() end\nfunction _update() log('update') end\n");
    GameRun r = run();
    ASSERT_FALSE(r.timed_out) << "the served reset must not swallow the quit the stop asked for";
    EXPECT_EQ(r.exit_status, 0);
    // The reset asked for in _init ends the game before its first _update.
    EXPECT_EQ(find_line(lines_of(r.log), "  . update"), -1);
    expect_shutdown_tail(lines_of(r.log));
}
