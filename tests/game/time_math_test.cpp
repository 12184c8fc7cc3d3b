// The clock, random and system globals as a running game sees them.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "game_harness.h"

namespace {

// The text after "key=" on the first info line that starts with it.
std::string value_of(const std::vector<std::string>& lines, const std::string& key) {
    const std::string prefix = "  . " + key + "=";
    for (const std::string& line : lines)
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    return "<no line " + key + "=>";
}

}  // namespace

// Each phase first sets a slow limit (7 per second: 142 ms) and, in the same
// frame, the limit under test; then it watches the frame lengths dt()
// reports. No frame may end before the phase's target, however busy the
// machine. That the target is no longer than asked shows in the first frame
// short enough to rule out a longer one: under twice the target with a limit,
// 0 ms without. Such a frame comes soon on a quiet machine; on a busy one the
// phase keeps watching until it comes (for at most 30 s of game time).
TEST_F(GameTest, FpsLimitSetsTheFrameLength) {
    write_main(R"lua(
local phases = {
  {"60", function() fpslimit(60) end, 16}, {"30", function() fpslimit(30) end, 33},
  {"zero", function() fpslimit(0) end, 0}, {"none", function() fpslimit() end, 0},
  {"negative", function() fpslimit(-5) end, 0}, {"high", function() fpslimit(1500) end, 0},
  {"again60", function() fpslimit("60") end, 16},
}
local phase, frames, shortest, short, since = 0, 0, 1e9, false, 0
local function start(i)
  phase, frames, shortest, short, since = i, 0, 1e9, false, t()
  fpslimit(7)
  phases[i][2]()
end
function _update()
  if phase == 0 then start(1) return end
  frames = frames + 1
  -- The first frame after the call may have begun under the old limit.
  if frames > 1 then
    local ms = flr(dt() * 1000 + 0.5)
    local target = phases[phase][3]
    shortest = min(shortest, ms)
    short = short or (target > 0 and ms < 2 * target) or (target == 0 and ms == 0)
  end
  if (frames > 8 and short) or t() - since > 30 then
    log(format("%s=%d %s", phases[phase][1], shortest, tostr(short)))
    if phase == #phases then stop() else start(phase + 1) end
  end
end
)lua");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const auto lines = lines_of(r.log);
    const struct {
        const char* phase;
        int target_ms;  // 0: no limit
    } expects[] = {{"60", 16}, {"30", 33}, {"zero", 0}, {"none", 0}, {"negative", 0}, {"high", 0}, {"again60", 16}};
    for (const auto& e : expects) {
        SCOPED_TRACE(e.phase);
        int shortest = -1;
        char short_seen[8] = "";
        ASSERT_EQ(std::sscanf(value_of(lines, e.phase).c_str(), "%d %7s", &shortest, short_seen), 2) << r.log;
        EXPECT_GE(shortest, e.target_ms) << "a frame ended before its target";
        EXPECT_STREQ(short_seen, "true") << (e.target_ms ? "frames waited for a longer target than asked"
                                                         : "frames still waited for a target");
    }
}

TEST_F(GameTest, FreezeSleepAndNegativeWaits) {
    write_main(R"lua(
local n, t0 = 0, 0
function _update()
  n = n + 1
  if n == 3 then t0 = t(); freeze(0.5) end
  if n == 4 then log(format("freeze=%.3f %.3f", dt(), t() - t0)) end
  if n == 5 then t0 = t(); sleep(0.5) end
  if n == 6 then log(format("sleep=%.3f %.3f", dt(), t() - t0)) end
  if n == 7 then
    t0 = t()
    sleep(-1); freeze(-1); sleep(); freeze(); sleep("x"); sleep(0.0004); freeze(1e12)
    log(format("negative=%.3f", t() - t0))
  end
  if n == 8 then
    log(format("aliases=%s %s", tostr(abs(time() - t()) < 0.01), tostr(delta() == dt())))
    stop()
  end
end
)lua");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const auto lines = lines_of(r.log);
    double frame = -1, game = -1;
    std::sscanf(value_of(lines, "freeze").c_str(), "%lf %lf", &frame, &game);
    EXPECT_GE(frame, 0.016) << "freeze: the next dt is the frame's own length";
    EXPECT_LT(frame, 0.1) << "freeze: the frozen half second must not count in dt";
    EXPECT_GE(game, 0.5) << "freeze: game time goes on";
    std::sscanf(value_of(lines, "sleep").c_str(), "%lf %lf", &frame, &game);
    EXPECT_GE(frame, 0.5) << "sleep is part of the frame";
    EXPECT_GE(game, 0.5);
    double negative = -1;
    std::sscanf(value_of(lines, "negative").c_str(), "%lf", &negative);
    EXPECT_GE(negative, 0.0);
    EXPECT_LT(negative, 0.02) << "waits below 1 ms (or beyond 32 bits of ms) return at once";
    EXPECT_EQ(value_of(lines, "aliases"), "true true");
}

// With no limit every frame's work is its whole length, so both averages
// follow exactly from the logged frame lengths: early on the ring's missing
// entries count as 0, later only the last 64 frames count.
TEST_F(GameTest, FpsAndAftFollowTheRings) {
    write_main(R"lua(
fpslimit(0)
local n, lens = 0, {}
local function check(tag)
  local sum = 0
  for i = max(1, #lens - 63), #lens do sum = sum + lens[i] end
  local want_fps, want_aft = 64000 / (1 + sum), flr(sum / 64) * 0.001
  log(format("%s=%s %s sum=%d fps=%.6f want=%.6f aft=%.4f want=%.4f", tag, tostr(fps() == want_fps),
    tostr(aft() == want_aft), sum, fps(), want_fps, aft(), want_aft))
end
function _update()
  n = n + 1
  if n > 1 then lens[#lens + 1] = flr(dt() * 1000 + 0.5) end
  sleep(0.002)
  if n == 3 then check("early") end
  if n == 72 then check("late") stop() end
end
)lua");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const auto lines = lines_of(r.log);
    EXPECT_TRUE(value_of(lines, "early").starts_with("true true")) << value_of(lines, "early");
    EXPECT_TRUE(value_of(lines, "late").starts_with("true true")) << value_of(lines, "late");
}

TEST_F(GameTest, PerfReadsTheProfilerSections) {
    write_main(R"lua(
local n = 0
function _update()
  n = n + 1
  if n == 4 then
    log(format("perf=%d %d %d %d %d", perf("lua_draw"), perf("never recorded"), perf({}), perf(5), perf()))
    stop()
  end
end
function _draw()
  if n == 3 then sleep(0.03) end
end
)lua");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    int draw = -1, never = -1, table = -1, number = -1, none = -1;
    const std::string text = value_of(lines_of(r.log), "perf");
    ASSERT_EQ(std::sscanf(text.c_str(), "%d %d %d %d %d", &draw, &never, &table, &number, &none), 5) << text;
    EXPECT_GE(draw, 30) << "perf('lua_draw') must hold the last _draw's milliseconds";
    EXPECT_LT(draw, 200);
    EXPECT_EQ(never, 0);
    EXPECT_EQ(table, 0);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(none, 0);
}

TEST_F(GameTest, CalendarGlobals) {
    write_main(R"lua(
local function parts(...) local r = {...} return #r .. ":" .. concat(r, " ") end
log("g0=" .. parts(gtime(0)))
log("l0=" .. parts(ltime(0)))
log("gstr=" .. parts(gtime("86400.9")))
log("gneg=" .. parts(gtime(-86400)))
log("gnan=" .. parts(gtime(0 / 0)))
log("ghuge=" .. parts(gtime(1e300)))
local now = {gtime()}
log("gnowyear=" .. now[6])
log("raw=" .. rawtime())
)lua");
    const std::time_t before = std::time(nullptr);
    GameRun r = run({{"TZ", "XYZ-5:30"}});
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const auto lines = lines_of(r.log);
    EXPECT_EQ(value_of(lines, "g0"), "7:0 0 0 1 1 1970 4");
    EXPECT_EQ(value_of(lines, "l0"), "7:0 30 5 1 1 1970 4");
    EXPECT_EQ(value_of(lines, "gstr"), "7:0 0 0 2 1 1970 5");
    EXPECT_EQ(value_of(lines, "gneg"), "7:0 0 0 31 12 1969 3");
    // Times the calendar conversion rejects give seven zeros.
    EXPECT_EQ(value_of(lines, "gnan"), "7:0 0 0 0 0 0 0");
    EXPECT_EQ(value_of(lines, "ghuge"), "7:0 0 0 0 0 0 0");
    std::tm tm{};
    gmtime_r(&before, &tm);
    EXPECT_EQ(value_of(lines, "gnowyear"), std::to_string(tm.tm_year + 1900));
    const long raw = std::atol(value_of(lines, "raw").c_str());
    EXPECT_NEAR(double(raw), double(int32_t(uint32_t(before))), 30.0);
}

// The engine's generator behind _O. Expected draws for seed 2024 and the
// seeds below were computed independently of the engine.
TEST_F(GameTest, EngineRandomFromSeed) {
    write_main(R"lua(
_O.srand(2024)
local a = {}
for i = 1, 3 do a[#a + 1] = _O.rnd() end
for i = 1, 3 do a[#a + 1] = format("%.17g", _O.rnd(10)) end
for i = 1, 3 do a[#a + 1] = _O.irnd(6) end
log("seq=" .. concat(a, " "))
_O.srand(-1) log("minus1=" .. _O.rnd())
_O.srand(1e10) log("huge=" .. _O.rnd())
_O.srand(3.9) log("trunc=" .. _O.rnd())
_O.srand(-3.9) log("negtrunc=" .. _O.rnd())
_O.srand(2024) log("again=" .. _O.rnd())
_O.srand(2024) log("nilscale=" .. _O.rnd(nil) .. " " .. _O.irnd())
log("moved=" .. tostr(_o_rnd) .. " " .. tostr(_o_srand) .. " " .. tostr(_o_irnd) .. " " .. type(_O.irnd))

_O.srand()
local p = {_O.rnd(), _O.rnd(), _O.rnd()}
_O.srand()
local q = {_O.rnd(), _O.rnd(), _O.rnd()}
log("reseeds_differ=" .. tostr(p[1] ~= q[1] or p[2] ~= q[2] or p[3] ~= q[3]))

log("empty=" .. tostr(_O.rnd({})))
local only = true
for i = 1, 50 do if _O.rnd({"x"}) ~= "x" then only = false end end
log("single=" .. tostr(only))
_O.srand(7)
local picks = {}
for i = 1, 12 do picks[i] = _O.rnd({"a", "b", "c"}) end
log("picks=" .. concat(picks))
local inrange = true
for i = 1, 200 do local v = _O.rnd(10) if v < 0 or v > 10 then inrange = false end end
log("inrange=" .. tostr(inrange))
)lua");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const auto lines = lines_of(r.log);
    EXPECT_EQ(value_of(lines, "seq"),
              "-1144988929 1555958781 1805576962 2.3234567284405832 1.4094651074636413 7.3211787751226627 0 3 1");
    EXPECT_EQ(value_of(lines, "minus1"), "-295388668");   // seed 0xFFFFFFFF
    EXPECT_EQ(value_of(lines, "huge"), "-1404374665");    // out of range: seed 0x80000000
    EXPECT_EQ(value_of(lines, "trunc"), "2072119522");    // seed 3
    EXPECT_EQ(value_of(lines, "negtrunc"), "-858560298"); // seed 0xFFFFFFFD
    EXPECT_EQ(value_of(lines, "again"), "-1144988929");
    EXPECT_EQ(value_of(lines, "nilscale"), "0 0");
    EXPECT_EQ(value_of(lines, "moved"), "nil nil nil function");
    EXPECT_EQ(value_of(lines, "reseeds_differ"), "true");
    EXPECT_EQ(value_of(lines, "empty"), "nil");
    EXPECT_EQ(value_of(lines, "single"), "true");
    EXPECT_EQ(value_of(lines, "picks"), "acabccbbbabb");  // element (draw mod 3) + 1 after seed 7
    EXPECT_EQ(value_of(lines, "inrange"), "true");
}

TEST_F(GameTest, SystemQueries) {
    write_main(R"lua(
local a, b, c = sysbat()
log(format("bat=%s %s %s|%s %s %s", type(a), type(b), type(c), tostr(a), tostr(b), tostr(c)))
local lang, country = syslang()
log("lang=" .. tostr(lang) .. " " .. tostr(country))
local function returns(f)
  local ok, v = corout.resume(corout.create(function() return type(f()) end))
  return ok and v or "nothing"
end
log("cfg_read=" .. returns(function() return config("key") end))
log("cfg_write=" .. returns(function() return config("key", "value") end))
)lua");
    struct Case {
        const char* lang;
        const char* want;
    } cases[] = {{"de_AT.UTF-8", "de AT"}, {"fr", "fr nil"}, {"", "nil nil"}};
    for (const Case& c : cases) {
        GameRun r = run({{"LANG", c.lang}, {"LANGUAGE", ""}, {"LC_ALL", ""}});
        ASSERT_EQ(r.exit_status, 0) << r.log;
        const auto lines = lines_of(r.log);
        EXPECT_EQ(value_of(lines, "lang"), c.want) << "LANG=" << c.lang;
        bool warned = false;
        for (const std::string& line : lines) warned = warned || line.starts_with(" !! Failed to get user's locale: ");
        EXPECT_EQ(warned, std::string(c.lang).empty()) << "LANG=" << c.lang << "\n" << r.log;
        if (std::string(c.lang) != "fr") continue;

        EXPECT_EQ(value_of(lines, "cfg_read"), "nil");
        EXPECT_EQ(value_of(lines, "cfg_write"), "nothing");
        int warnings = 0;
        for (const std::string& line : lines) warnings += line == " !! 'config()' is not available in exports.";
        EXPECT_EQ(warnings, 2) << r.log;

        // The battery as SDL reports it on this machine, unchanged.
        int seconds = 0, percent = 0;
        const SDL_PowerState state = SDL_GetPowerInfo(&seconds, &percent);
        const std::string want = "number boolean number|" + std::to_string(percent) + " " +
                                 (state == SDL_POWERSTATE_ON_BATTERY ? "true" : "false") + " " + std::to_string(seconds);
        EXPECT_EQ(value_of(lines, "bat"), want);
    }
}

// The opener tests' game finds a stand-in "xdg-open" first on its PATH: it
// records "start <argument count>:<first argument>" in "opened.txt" as it
// starts, lingers until a "release" file exists (or the test's folder is
// gone), like xdg-open running a browser in the foreground, and records
// "end ..." likewise as its last act. Each line falls inside the time the
// game counts that opener as running: written after its start and before the
// exit the game reaps.
namespace {

class OpenerGame : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        write_disk_file("bin/xdg-open",
                        "#!/bin/sh\nprintf 'start %s:%s\\n' \"$#\" \"$1\" >> opened.txt\n"
                        "n=0\nwhile [ ! -e release ] && [ -e \"$0\" ] && [ $n -lt 6000 ]; do sleep 0.05; n=$((n + 1)); done\n"
                        "printf 'end %s:%s\\n' \"$#\" \"$1\" >> opened.txt\n");
        std::filesystem::permissions(dir / "bin/xdg-open", std::filesystem::perms::owner_all);
    }
    // The openers let go end before their folder is removed.
    void TearDown() override {
        write_disk_file("release", "");
        opened_once([](const std::vector<std::string>& lines) {
            return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("start"); }) ==
                   std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("end"); });
        });
        GameTest::TearDown();
    }

    GameRun run_with_opener() {
        const char* path = std::getenv("PATH");
        return run({{"PATH", (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}});
    }

    // The recorded lines, once `enough` holds for them (or the wait ran
    // into the hang limit).
    std::vector<std::string> opened_once(const std::function<bool(const std::vector<std::string>&)>& enough) {
        std::vector<std::string> lines;
        wait_until([&] {
            lines = lines_of(read_file("opened.txt"));
            return enough(lines);
        });
        return lines;
    }
};

}  // namespace

// The URL reaches the opener as one unchanged argument: no shell ever sees
// it. The game goes on while the openers linger: were it to wait for one, it
// would never end.
TEST_F(OpenerGame, UrlIsOneArgumentToTheOpener) {
    const std::string tricky = "https://example.com/a b?q=1&r=$(touch pwned);x='y'\\\"|`touch pwned2` --help";
    write_main("url(\"" + tricky + "\")\nurl(\"\")\nlog('both asked')\n");
    GameRun r = run_with_opener();
    ASSERT_FALSE(r.timed_out) << "the game waited for the opener";
    ASSERT_EQ(r.exit_status, 0) << r.log;
    EXPECT_GE(find_line(lines_of(r.log), "  . both asked"), 0) << r.log;

    std::vector<std::string> got = opened_once([](const std::vector<std::string>& lines) { return lines.size() >= 2; });
    std::sort(got.begin(), got.end());
    const std::string sent = "https://example.com/a b?q=1&r=$(touch pwned);x='y'\"|`touch pwned2` --help";
    EXPECT_EQ(got, (std::vector<std::string>{"start 1:", "start 1:" + sent}));
    EXPECT_FALSE(file_exists("pwned"));
    EXPECT_FALSE(file_exists("pwned2"));
}

// A game asking for hundreds of openers in a frame gets four running at
// once and a warning for each call refused; once one has ended, openers
// start again. The game lets its openers go after its first 300 calls, then
// asks for "late" every frame until it has started.
TEST_F(OpenerGame, OpenersRunAFewAtATime) {
    write_disk_file("shown/f.txt", "f");
    write_main(R"(
for i = 1, 150 do url('u' .. i) end
for i = 1, 150 do folder('shown') end
log('first calls made')
file('release', 'go')
local late_calls = 0
function _update()
  if find(file('opened.txt') or '', 'late') then
    log('late calls=' .. late_calls)
    stop()
  else
    late_calls = late_calls + 1
    url('late')
  end
end
)");
    GameRun r = run_with_opener();
    ASSERT_FALSE(r.timed_out) << r.log;
    ASSERT_EQ(r.exit_status, 0) << r.log;

    // Every refused call is warned: the refusals of each phase, counted from
    // the log, and the starts, counted from the openers' lines, add up to
    // the calls.
    const std::string busy = " !! Could not start 'xdg-open': four openers are still running.";
    const std::vector<std::string> log = lines_of(r.log);
    const int made = find_line(log, "  . first calls made");
    ASSERT_GE(made, 0) << r.log;
    int first_refused = 0, late_refused = 0, late_calls = -1;
    for (int i = 0; i < int(log.size()); ++i) {
        if (log[i] == busy) ++(i < made ? first_refused : late_refused);
        if (log[i].starts_with("  . late calls=")) late_calls = std::atoi(log[i].c_str() + 15);
    }
    ASSERT_GT(late_calls, 0) << r.log;
    EXPECT_EQ(first_refused, 296) << r.log;
    const int late_started = late_calls - late_refused;
    EXPECT_GE(late_started, 1) << r.log;

    // The openers the game started write their lines in their own time:
    // the test waits for all of them.
    const std::vector<std::string> opened = opened_once([&](const std::vector<std::string>& lines) {
        return std::count(lines.begin(), lines.end(), "end 1:late") >= late_started &&
               std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("end 1:u"); }) >= 4;
    });
    std::vector<std::string> first, ends;
    int running = 0, most_running = 0, late_starts = 0, ends_before_late = -1;
    for (const std::string& line : opened) {
        if (line.starts_with("start ")) {
            most_running = std::max(most_running, ++running);
            if (line == "start 1:late") {
                if (late_starts++ == 0) ends_before_late = int(ends.size());
            } else {
                first.push_back(line.substr(6));
            }
        } else {
            --running;
            ends.push_back(line);
        }
    }
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"1:u1", "1:u2", "1:u3", "1:u4"})) << "the first four calls start";
    EXPECT_EQ(late_starts, late_started) << read_file("opened.txt");
    EXPECT_GT(ends_before_late, 0) << "\"late\" starts once an opener has ended:\n" << read_file("opened.txt");
    EXPECT_LE(most_running, 4) << read_file("opened.txt");
}
