// Game code that nests without end: every kind ends as an error line naming
// what nested, never as a signal, also on a 1 MiB native stack; nesting of
// honest depth, and levels ended by errors, leave the limit alone.
#include "game_harness.h"

namespace {

struct EndlessNesting {
    const char* name;
    const char* script;
    const char* what;  // the error names it
};

const EndlessNesting endless_cases[] = {
    {"SbsFunction", "local function r(c) return sbs('ab', '.', r) end\nsbs('ab', '.', r)\n", "sbs"},
    {"SbsTableIndex",
     "local t = setmetatable({}, {__index = function(t, k) return sbs('ab', '.', t) end})\nsbs('ab', '.', t)\n",
     "sbs"},
    {"GsubMethod", "local function r(c) return ('ab'):gsub('.', r) end\nr()\n", "sbs"},
    {"FormatTostring",
     "local t = setmetatable({}, {__tostring = function(x) return format('%s', x) end})\nformat('%s', t)\n",
     "format"},
    {"SortComparator", "local function less(a, b) sort({3, 2, 1}, less) return a < b end\nsort({3, 2, 1}, less)\n",
     "sort"},
    {"CoroutineResume",
     "local function nest() return corout.resume(corout.create(function() return nest() end)) end\nnest()\n",
     "corout.resume"},
    {"CoroutineWrap", "local function nest() return corout.wrap(function() return nest() end)() end\nnest()\n",
     "corout.wrap"},
    {"RequireItself", "require('main')\n", "require"},
    {"StepFromUpdate", "function _update() step() end\n", "step"},
    {"Execute", "function again() execute('again()') end\nagain()\n", "execute"},
    // No frame limit: 200 nested frames would otherwise take seconds.
    {"ZeltoStep", "fpslimit(0)\nfunction _update() zelto_step() end\n", "zelto_step"},
    // Each registration loads the file at once and calls its callback.
    {"WatchFromItsCallback", "function cb() watch('main.lua', cb) end\nwatch('main.lua', cb)\n", "watch"},
};

// Names the case in test output.
void PrintTo(const EndlessNesting& c, std::ostream* out) { *out << c.name; }

class EndlessNestingTest : public GameTest, public ::testing::WithParamInterface<EndlessNesting> {};

}  // namespace

TEST_P(EndlessNestingTest, EndsAsAnErrorOnASmallStack) {
    const EndlessNesting& c = GetParam();
    write_main(c.script);
    stack_limit_kb = 1024;
    GameRun r = run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1) << "a crashed game ends the runtime with status 1, not by a signal\n" << r.log;
    const std::string line = std::string("ERR ") + c.what + " nested too deeply.";
    EXPECT_GE(find_line(lines_of(r.log), line), 0) << "want \"" << line << "\" in:\n" << r.log;
    EXPECT_TRUE(file_exists("crash_log_000.txt")) << "the game stopped as crashed";
}

INSTANTIATE_TEST_SUITE_P(Kinds, EndlessNestingTest, ::testing::ValuesIn(endless_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTest, EngineCallsNestUpToTwoHundredLevels) {
    write_main("fpslimit(0)\n"
               "depth = 0\n"
               "function _update()\n"
               "  depth = depth + 1\n"
               "  log('level ' .. depth)\n"
               "  zelto_step()\n"
               "end\n");
    stack_limit_kb = 1024;
    GameRun r = run();
    const auto lines = lines_of(r.log);
    // The first _update runs in the frame itself; 200 more nest inside it.
    EXPECT_GE(find_line(lines, "  . level 201"), 0) << r.log;
    EXPECT_EQ(find_line(lines, "  . level 202"), -1);
}

TEST_F(GameTest, HonestNestingAndEndedLevelsLeaveTheLimitAlone) {
    write_main("local function nest_sbs(n)\n"
               "  if n == 0 then return 'x' end\n"
               "  return (sbs('a', 'a', function() return nest_sbs(n - 1) end))\n"
               "end\n"
               "log('sbs ' .. nest_sbs(30))\n"
               "local function nest_co(n)\n"
               "  if n == 0 then return 0 end\n"
               "  local ok, v = corout.resume(corout.create(function() return nest_co(n - 1) + 1 end))\n"
               "  return v\n"
               "end\n"
               "log('resume ' .. nest_co(100))\n"
               "local w = corout.wrap(function(a) local b = corout.yield(a + 1) return b * 2 end)\n"
               "log('wrap ' .. w(1) .. ' ' .. w(5))\n"
               // Levels that errors unwound, far more of them than the limit.
               "for i = 1, 500 do\n"
               "  corout.resume(corout.create(function() sbs('a', 'a', function() error('e') end) end))\n"
               "end\n"
               "local ok, message = corout.resume(corout.create(function() error('own', 0) end))\n"
               "log('caught ' .. tostr(ok) .. ' ' .. message)\n"
               "for i = 1, 500 do sort({2, 1}, function(a, b) return a < b end) end\n"
               "log('after ' .. sbs('ab', '.', function(c) return c .. c end))\n");
    stack_limit_kb = 1024;
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . sbs x", "  . resume 100", "  . wrap 2 10",
                                                 "  . caught false own", "  . after aabb"}));
    EXPECT_EQ(r.log.find("ERR"), std::string::npos) << r.log;
}
