// askfile as games use it: a fake "zenity" first on PATH records its
// arguments and answers, and the game's callback hears the answer in a
// later frame.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game_harness.h"

namespace {

namespace fs = std::filesystem;

// The game's folder gets a "bin/zenity" that writes its arguments,
// NUL-separated, to "args-<title>" and answers, after the seconds in
// "delay-<title>", with the contents of "answer-<title>" and the exit status
// in "status-<title>"; its last act is to write "done-<title>".
class DialogGame : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const std::string d = dir.string();
        write_disk_file("bin/zenity",
                   "#!/bin/sh\n"
                   "title=none\n"
                   "for a in \"$@\"; do case \"$a\" in --title=*) title=\"${a#--title=}\";; esac; done\n"
                   "printf '%s\\0' \"$@\" > \"" + d + "/args-$title\"\n"
                   "[ -f \"" + d + "/delay-$title\" ] && sleep $(cat \"" + d + "/delay-$title\")\n"
                   "[ -f \"" + d + "/answer-$title\" ] && cat \"" + d + "/answer-$title\"\n"
                   "status=$(cat \"" + d + "/status-$title\" 2>/dev/null || echo 0)\n"
                   ": > \"" + d + "/done-$title\"\n"
                   "exit $status\n");
        fs::permissions(dir / "bin/zenity", fs::perms::owner_all);
    }

    GameRun run_with_fake() {
        const char* path = std::getenv("PATH");
        return run({{"PATH", (dir / "bin").string() + ":" + (path ? path : "")}});
    }

    std::vector<std::string> recorded_args(const std::string& title) {
        std::ifstream in(dir / ("args-" + title), std::ios::binary);
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(in, arg, '\0')) args.push_back(arg);
        return args;
    }

    // The game opens a window, then runs `body` in _init; its _update runs
    // `first_update` in the first frame and stops once the Lua condition
    // `until` holds and ten more frames went by (time for an answer that must
    // not come), or after 200 seconds. Answers come from other processes and
    // threads: no count of frames is enough on a busy machine. Every call of
    // the callback `got` logs "got <n>:" and its arguments joined by ','; in
    // `until`, `heard` counts the calls and `done(title)` tells whether that
    // dialog's program has ended.
    void write_game(const std::string& body, const std::string& until, const std::string& first_update = "") {
        write_main("heard = 0\n"
                   "function got(...)\n"
                   "  local t = {...}\n"
                   "  heard = heard + 1\n"
                   "  log('got ' .. #t .. ':' .. concat(t, ','))\n"
                   "end\n"
                   "function done(title) return isfile('done-' .. title) end\n"
                   "function _init()\n"
                   "  if not newwin then log('NO_WINDOWS') stop() return end\n"
                   "  newwin('main', 64, 64)\n" +
                   body +
                   "\nend\n"
                   "frame = 0\n"
                   "function _update()\n"
                   "  frame = frame + 1\n"
                   "  if frame == 1 then " + first_update + " end\n"
                   "  if not seen and (" + until + ") then seen = frame end\n"
                   "  if seen and frame >= seen + 10 then stop() end\n"
                   "  if t() > 200 then log('gave up waiting') stop() end\n"
                   "end\n");
    }

    // Windows are needed for a dialog; the runs below wait for them.
    bool windows_missing(const GameRun& r) { return find_line(lines_of(r.log), "  . NO_WINDOWS") >= 0; }

    std::vector<std::string> callback_lines(const GameRun& r) {
        std::vector<std::string> got;
        for (const std::string& line : lines_of(r.log))
            if (line.starts_with("  . got ")) got.push_back(line.substr(4));
        return got;
    }
};

}  // namespace

TEST_F(DialogGame, WithoutAWindowTheGameStopsWithTheError) {
    write_main("function _init()\n"
               "  askfile(function(...) log('called') end, 'open', 'png')\n"
               "  log('after')\n"
               "end\n"
               "function _update() log('frame') stop() end\n");
    GameRun r = run_with_fake();
    EXPECT_FALSE(r.timed_out);
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_GE(find_line(lines, "ERR You need a window to create a file dialog."), 0) << r.log;
    EXPECT_LT(find_line(lines, "  . after"), 0) << "the error stops the running game\n" << r.log;
    EXPECT_LT(find_line(lines, "  . called"), 0) << r.log;
    // The error dialog itself may run the program as a message box; no
    // file selection may be asked for.
    const std::vector<std::string> args = recorded_args("none");
    EXPECT_EQ(std::find(args.begin(), args.end(), "--file-selection"), args.end()) << joined(args);
}

TEST_F(DialogGame, OpenDialogWithFiltersAndFolder) {
    write_disk_file("saves/keep.txt", "x");
    write_disk_file("answer-Pick", "/somewhere/a picture.png\n");
    write_game("askfile(got, 'open', 'Images=png;jpg|txt', 'saves', false, 'Pick', 'Take', 'Leave')", "heard > 0");
    GameRun r = run_with_fake();
    if (windows_missing(r)) GTEST_SKIP() << "no windows in this build";
    EXPECT_EQ(joined(callback_lines(r)), "[got 1:/somewhere/a picture.png]") << r.log;
    const std::vector<std::string> expected = {
        "--file-selection",
        "--title=Pick",
        "--ok-label=Take",
        "--cancel-label=Leave",
        "--filename=" + (dir / "saves").string() + "/",
        "--file-filter=Images | *.png *.jpg",
        "--file-filter=Relevant Files | *.txt",
        "--file-filter=All Files | *",
    };
    EXPECT_EQ(joined(recorded_args("Pick")), joined(expected));
}

TEST_F(DialogGame, SaveDialogStartsInTheCurrentFolderWhenDirIsMissing) {
    write_disk_file("answer-none", "/x/new.sav\n");
    write_game("askfile(got, 'save', '*', 'no such folder')", "heard > 0");
    GameRun r = run_with_fake();
    if (windows_missing(r)) GTEST_SKIP() << "no windows in this build";
    EXPECT_EQ(joined(callback_lines(r)), "[got 1:/x/new.sav]") << r.log;
    EXPECT_EQ(joined(recorded_args("none")), "[--file-selection][--save][--filename=" + dir.string() + "/]");
}

TEST_F(DialogGame, MultipleSelectionArrivesAsSeparateArguments) {
    write_disk_file("answer-none", "/a/one.txt\n/b/two.txt\n/c/three.txt\n");
    write_game("askfile(got, nil, '', nil, true)", "heard > 0");
    GameRun r = run_with_fake();
    if (windows_missing(r)) GTEST_SKIP() << "no windows in this build";
    EXPECT_EQ(joined(callback_lines(r)), "[got 3:/a/one.txt,/b/two.txt,/c/three.txt]") << r.log;
    const std::vector<std::string> args = recorded_args("none");
    EXPECT_NE(std::find(args.begin(), args.end(), "--multiple"), args.end()) << joined(args);
}

TEST_F(DialogGame, CancelAndFailureCallBackWithNothing) {
    write_disk_file("status-cancel", "1");
    write_disk_file("status-broken", "5");
    write_game("askfile(got, 'open', '', '', false, 'cancel')", "heard > 0");
    GameRun r = run_with_fake();
    if (windows_missing(r)) GTEST_SKIP() << "no windows in this build";
    EXPECT_EQ(joined(callback_lines(r)), "[got 0:]") << r.log;

    write_game("askfile(got, 'open', '', '', false, 'broken')", "heard > 0");
    r = run_with_fake();
    EXPECT_EQ(joined(callback_lines(r)), "[got 0:]") << r.log;
    bool warned = false;
    for (const std::string& line : lines_of(r.log))
        warned = warned || (line.starts_with(" !! askfile() encountered an error: ") && line.ends_with("status 5."));
    EXPECT_TRUE(warned) << r.log;
}

TEST_F(DialogGame, NoDialogProgramMeansCancelledWithAWarning) {
    write_game("askfile(got)", "heard > 0");
    GameRun r = run({{"PATH", (dir / "empty").string()}});
    if (windows_missing(r)) GTEST_SKIP() << "no windows in this build";
    EXPECT_EQ(joined(callback_lines(r)), "[got 0:]") << r.log;
    bool warned = false;
    for (const std::string& line : lines_of(r.log))
        warned = warned || (line.starts_with(" !! askfile() encountered an error: ") && line.find("zenity") != std::string::npos);
    EXPECT_TRUE(warned) << r.log;
}

TEST_F(DialogGame, OnlyTheNewestDialogIsHeard) {
    struct Case {
        const char* name;
        const char* first_delay;
        const char* second_delay;
    };
    // The first frame sleeps until both answers are in, so both wait for the
    // same hand-over: the later one must not push the newer one out.
    for (const Case& c : {Case{"older ends first", "0", "0.3"}, Case{"newer ends first", "0.3", "0"}}) {
        for (const char* old : {"done-first", "done-second"}) fs::remove(dir / old);
        write_disk_file("answer-first", "/old\n");
        write_disk_file("answer-second", "/new\n");
        write_disk_file("delay-first", c.first_delay);
        write_disk_file("delay-second", c.second_delay);
        write_game("askfile(got, 'open', '', '', false, 'first')\n"
                   "askfile(got, 'open', '', '', false, 'second')",
                   "heard > 0 and done('first') and done('second')", "sleep(0.8)");
        GameRun r = run_with_fake();
        if (windows_missing(r)) GTEST_SKIP() << "no windows in this build";
        EXPECT_EQ(joined(callback_lines(r)), "[got 1:/new]") << c.name << "\n" << r.log;
        EXPECT_FALSE(recorded_args("first").empty()) << c.name << ": both dialogs were shown";
    }
}

TEST_F(DialogGame, WithdrawnCallbackDropsTheAnswer) {
    write_disk_file("answer-none", "/late\n");
    write_disk_file("delay-none", "0.2");
    write_game("askfile(got)\naskfile(nil)", "done('none')");
    GameRun r = run_with_fake();
    if (windows_missing(r)) GTEST_SKIP() << "no windows in this build";
    EXPECT_EQ(joined(callback_lines(r)), "") << r.log;
    EXPECT_FALSE(recorded_args("none").empty()) << "the dialog itself was shown";
}

TEST_F(DialogGame, AnAnswerOutlivingItsRunIsDropped) {
    struct Case {
        const char* name;
        const char* delay;
        std::string main;
        const char* last_line;
    };
    const Case cases[] = {
        // The first run opens the dialog and starts the main script again;
        // the answer arrives while the second run, which asked nothing, runs.
        {"after a new run", "0.3",
         "function got(...) log('got ' .. #{...}) end\n"
         "if isfile('second.txt') then\n"
         "  frame = 0\n"
         "  function _update()\n"
         "    frame = frame + 1\n"
         "    if not seen and isfile('done-none') then seen = frame end\n"
         "    if (seen and frame >= seen + 10) or t() > 200 then log('second run ends') stop() end\n"
         "  end\n"
         "else\n"
         "  file('second.txt', 'yes')\n"
         "  function _init() newwin('main', 64, 64) askfile(got) end\n"
         "  function _update() run() end\n"
         "end\n",
         "  . second run ends"},
        // The answer is in before the frame in which the game stops ends.
        {"after a stop", "0",
         "function got(...) log('got ' .. #{...}) end\n"
         "function _init() newwin('main', 64, 64) askfile(got) end\n"
         "function _update() sleep(0.5) log('stopping') stop() end\n",
         "  . stopping"},
    };
    for (const Case& c : cases) {
        for (const char* old : {"second.txt", "done-none"}) fs::remove(dir / old);
        write_disk_file("answer-none", "/late\n");
        write_disk_file("delay-none", c.delay);
        write_main(c.main);
        GameRun r = run_with_fake();
        EXPECT_EQ(r.exit_status, 0) << c.name << "\n" << r.log;
        EXPECT_EQ(joined(callback_lines(r)), "") << c.name << "\n" << r.log;
        EXPECT_EQ(r.log.find("ERR "), std::string::npos) << c.name << "\n" << r.log;
        EXPECT_FALSE(recorded_args("none").empty()) << c.name << ": the dialog itself was shown";
        EXPECT_NE(find_line(lines_of(r.log), c.last_line), -1) << c.name << "\n" << r.log;
    }
}
