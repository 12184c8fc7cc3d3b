// Every global called in random orders with hostile arguments, and callbacks
// that re-enter the engine (run, reset, load, stop, zelto_step, more calls)
// from wherever the engine calls them back: each run ends by itself with a
// normal exit status, never a signal or a sanitizer report.
#include <cstdlib>
#include <filesystem>
#include <random>

#include "game_harness.h"

namespace {

// The game: draws calls from _S (every global as the sandbox made it),
// leaving out those that end the process at once, wait, hand work to other
// programs or change the frame rate. A run that an error stops ends at the
// end of its frame; the test runs the game with several seeds. The game's
// own loops are bounded (calls per run, runs), so every run ends.
constexpr const char* call_fuzz_game = R"(
-- A script reloaded inside its own run (a watch of main.lua) makes no more
-- calls; a run started again (run(), load()) makes new ones, three at most.
if calls_made then return end
calls_made = 0
local runs = tonum(file('runs.txt') or '0') + 1
file('runs.txt', tostr(runs))
if runs > 3 then stop() return end
srand(tonum(file('seed.txt')) + runs)
local left_out = {abort = 1, abort_brutal = 1, sleep = 1, freeze = 1, url = 1, folder = 1, askfile = 1, fpslimit = 1,
  lockaudio = 1, quit = 1, srand = 1, export = 1, endgif = 1, steamws = 1, setdat = 1, config = 1}
local names = {}
for name, value in pairs(_S) do
  if type(value) == 'function' and not left_out[name] then names[#names + 1] = name end
end
sort(names)
local depth = 0
local call_one
local function cb(...)
  depth = depth + 1
  if depth < 4 then
    local pick = irnd(8)
    if pick == 0 then run()
    elseif pick == 1 then reset()
    elseif pick == 2 then load('main') run()
    elseif pick == 3 then stop()
    elseif pick == 4 then zelto_step()
    else call_one() end
  end
  depth = depth - 1
  return ...
end
local values = {nil, 0, 1, -1, 2.5, 7, 255, 65535, -2^31, 2^53, 0/0, 1/0, '', 'a', 'main', 'main.lua',
  'data.txt', 'x/y', '*', 'k:z', {}, {1, 2}, true, false, cb, cb}
local function value() return values[1 + irnd(#values)] end
call_one = function()
  if calls_made >= 400 then return end
  calls_made = calls_made + 1
  local name = names[1 + irnd(#names)]
  local args = {}
  for i = 1, irnd(6) do args[i] = value() end
  log('call ' .. name)
  -- A resume catches the error, so the calls go on after one; a call that
  -- logged an error has stopped the game, which ends after this frame.
  corout.resume(corout.create(_S[name]), unpack(args, 1, 6))
end
watch('data.txt', cb, -2)
for i = 1, 400 do
  call_one()
  if i % 50 == 0 then file('data.txt', tostr(i)) watch() end
end
log('calls done')
-- A run whose calls logged no error would go on idle: it ends here.
stop()
)";

class CallFuzz : public GameTest, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(CallFuzz, EveryRunEndsNormally) {
    // A fresh base each run; ZELTO_FUZZ_SEED gives one, as for the fuzz loops.
    static const uint32_t base = [] {
        const char* given = std::getenv("ZELTO_FUZZ_SEED");
        return given ? uint32_t(std::strtoul(given, nullptr, 10)) : uint32_t(std::random_device()());
    }();
    const uint32_t seed = base + uint32_t(GetParam()) * 7919u;
    SCOPED_TRACE("game seed " + std::to_string(seed) + " (ZELTO_FUZZ_SEED=" + std::to_string(base) + " repeats the runs)");
    write_disk_file("seed.txt", std::to_string(seed));
    write_disk_file("data.txt", "0");
    write_main(call_fuzz_game);
    stack_limit_kb = 1024;
    // A reset made while no game runs and no quit is pending leaves the
    // runtime open with no game, as it should; once a run's calls are done
    // and the log ends on that reset's line, the runtime is let go.
    uintmax_t seen_size = 0;
    kill_when = [&] {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(dir / "log.txt", error);
        if (error || size == seen_size) return false;
        seen_size = size;
        const std::string log = read_file("log.txt");
        return log.find("  . calls done\n") != std::string::npos &&
               log.ends_with(std::string(reset_lock_warning) + "\n");
    };
    const GameRun r = run();
    ASSERT_FALSE(r.timed_out) << r.log;
    if (r.killed) return;
    EXPECT_TRUE(r.exit_status == 0 || r.exit_status == 1)
        << "exit status " << r.exit_status << " (-1: ended by a signal, 86: a sanitizer report)\n" << r.out << r.log;
    EXPECT_GE(find_line(lines_of(r.log), "  . main loop exit"), 0) << "the program shut down normally\n" << r.log;
}

INSTANTIATE_TEST_SUITE_P(Seeds, CallFuzz, ::testing::Range(0, 8));
