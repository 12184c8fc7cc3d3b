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
    GameRun r = run(300);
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
    GameRun r = run(20, {{"TZ", "XYZ-5:30"}});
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
        GameRun r = run(20, {{"LANG", c.lang}, {"LANGUAGE", ""}, {"LC_ALL", ""}});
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

// The URL reaches the opener as one unchanged argument: no shell ever sees
// it. A stand-in "xdg-open" records what it was given.
TEST_F(GameTest, UrlIsOneArgumentToTheOpener) {
    // Like xdg-open running a browser in the foreground, it lingers.
    write_file("bin/xdg-open", "#!/bin/sh\nprintf '%s:%s\\n' \"$#\" \"$1\" >> opened.txt\nsleep 2\n");
    std::filesystem::permissions(dir / "bin/xdg-open", std::filesystem::perms::owner_all);
    const std::string tricky = "https://example.com/a b?q=1&r=$(touch pwned);x='y'\\\"|`touch pwned2` --help";
    write_main("local t0 = t()\nurl(\"" + tricky + "\")\nurl(\"\")\nlog(format(\"took=%.3f\", t() - t0))\n");
    const char* path = std::getenv("PATH");
    GameRun r = run(20, {{"PATH", (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}});
    ASSERT_EQ(r.exit_status, 0) << r.log;
    const std::string took = value_of(lines_of(r.log), "took");
    ASSERT_FALSE(took.starts_with("<")) << r.log;
    EXPECT_LT(std::atof(took.c_str()), 0.5) << "the game must not wait for the opener";

    // The stand-in records each call once it has started.
    std::vector<std::string> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && got.size() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        got = lines_of(read_file("opened.txt"));
    }
    std::sort(got.begin(), got.end());
    const std::string sent = "https://example.com/a b?q=1&r=$(touch pwned);x='y'\"|`touch pwned2` --help";
    EXPECT_EQ(got, (std::vector<std::string>{"1:", "1:" + sent}));
    EXPECT_FALSE(file_exists("pwned"));
    EXPECT_FALSE(file_exists("pwned2"));
}

// A game asking for hundreds of openers in a frame gets a few running at
// once and a warning for each call refused; once they end, openers start
// again. The stand-in "xdg-open" records its argument and lingers until the
// game lets it go.
TEST_F(GameTest, OpenersRunAFewAtATime) {
    write_file("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> opened.txt\n"
                               "n=0; while [ ! -e release ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n + 1)); done\n");
    std::filesystem::permissions(dir / "bin/xdg-open", std::filesystem::perms::owner_all);
    write_disk_file("shown/f.txt", "f");
    write_main(R"(
for i = 1, 150 do url('u' .. i) end
for i = 1, 150 do folder('shown') end
file('release', 'go')
function _update()
  -- Each call stays refused until a lingering opener has ended.
  if not find(file('opened.txt') or '', 'late') then url('late') else stop() end
end
)");
    const char* path = std::getenv("PATH");
    GameRun r = run(40, {{"PATH", (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}});
    ASSERT_FALSE(r.timed_out) << r.log;
    EXPECT_EQ(r.exit_status, 0) << r.log;
    int refused = 0;
    for (const std::string& line : lines_of(r.log))
        refused += line == " !! Could not start 'xdg-open': four openers are still running.";
    // Four of the first 300 calls start; the late ones may be refused any number of times.
    EXPECT_GE(refused, 296) << r.log;
    std::vector<std::string> opened = lines_of(read_file("opened.txt"));
    ASSERT_GE(opened.size(), 5u) << read_file("opened.txt");
    // The four start together: their lines come in any order.
    std::vector<std::string> first(opened.begin(), opened.begin() + 4);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"u1", "u2", "u3", "u4"}));
    EXPECT_EQ(opened.back(), "late");
    EXPECT_LE(opened.size(), 8u) << "no more than four run at once";
}
