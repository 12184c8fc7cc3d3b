// The online globals in a shipped build, where neither Steam nor Discord is
// running: every answer and warning a game sees.
#include "game_harness.h"

namespace {

// The log's lines from the first "<marker>" info line to the last, both included.
std::vector<std::string> between_markers(const std::vector<std::string>& lines, const std::string& marker) {
    // Finds the opening marker. With no such line the result is negative, and the search below
    // then starts at index 0.
    const int first = find_line(lines, "  . " + marker);
    // Searching from first + 1 keeps the opening marker from being taken as its own closing one.
    const int last = find_line(lines, "  . " + marker, first + 1);
    // A log that lacks either marker, as when the script stops halfway, gives an empty list. That
    // also keeps negative indexes out of the iterator arithmetic below.
    if (first < 0 || last < 0) return {};
    return {lines.begin() + first, lines.begin() + last + 1};
}

}  // namespace

// Each call goes through the script's say(), which logs one "key=count:value" line, and the whole
// stretch between the two markers is compared at once. A missing, additional or reordered line
// therefore fails the test, warnings included.
TEST_F(GameTest, OnlineGlobalsAnswerAsServicesThatAreNotRunning) {
    // count() tries ever longer patterns until format fails: for two nils '%s' and '%s%s' pass and
    // '%s%s%s' raises, giving 2, while no value fails at once, giving 0. It stops at 4 at the
    // latest. Each online call stands last in say()'s arguments, so all its results are passed on,
    // and only the first is printed.
    write_main(R"lua(
-- Every online global gives one value or none: the count of results comes
-- first, so that no value and a nil are told apart. The sandbox has no
-- select: format raises an error for a '%s' without its value, caught by
-- the coroutine, while a nil value is formatted.
local function count(...)
  local n, pattern = 0, '%s'
  while n < 4 and corout.resume(corout.create(function(...) return format(pattern, ...) end), ...) do
    n, pattern = n + 1, pattern .. '%s'
  end
  return n
end
local function say(key, ...)
  local value = ...
  local text = value == nil and '' or type(value) == 'table' and ('table of ' .. #value) or tostr(value)
  log(key .. '=' .. count(...) .. ':' .. text)
end
log('---')
say('counted', nil, nil)
say('counted_none')
say('steam', steam())
say('init', steam('init', 480))
say('init_again', steam('init'))
say('steam_after', steam())
say('time', steam('time'))
say('username', steam('username'))
say('url', steam('url', 'https://example.com/'))
say('set_achievement', steam('set_achievement', 'WIN'))
say('clear_achievement', steam('clear_achievement', 'WIN'))
say('get_achievement', steam('get_achievement', 'WIN'))
say('set_stat_int', steam('set_stat_int', 'kills', 3))
say('set_stat_float', steam('set_stat_float', 'speed', 1.5))
say('get_stat_int', steam('get_stat_int', 'kills'))
say('get_stat_float', steam('get_stat_float', 'speed'))
say('steam_other', steam('fly'))
local heard = 'nothing'
say('ws_new', steamws('new', 'T', 'D', 'p.png', 'dir', function(id) heard = id end))
say('ws_update', steamws('update', '12', 'T', 'D', 'p.png', 'dir', function(id) heard = id end))
say('ws_heard', heard)
say('ws_subbed', steamws('subbed'))
say('ws_updating', steamws('updating'))
say('ws_downloading', steamws('downloading'))
say('ws_on_install', steamws('on_install', function() end))
say('ws_error', steamws('error'))
say('ws_other', steamws('fly'))
say('lb_init', steamlb('init', 'Scores', 'time', true))
say('lb_find', steamlb('init', 'Scores'))
say('lb_ready', steamlb('ready', 'Scores'))
say('lb_rank', steamlb('rank', 'Scores'))
say('lb_size', steamlb('size', 'Scores'))
say('lb_submit', steamlb('submit', 'Scores', 10))
say('lb_request', steamlb('request', 'Scores', 'global', 1, 10))
say('lb_retrieve', steamlb('retrieve', 1))
say('lb_other', steamlb('fly', 'Scores'))
say('lb_none', steamlb())
say('discord', discord())
say('discord_init', discord('init', '123456789012345678'))
say('discord_activity', discord('activity', {name = 'x', colour = 'red'}))
say('discord_not_table', discord('activity', 'x'))
say('discord_other', discord('fly'))
say('discord_after', discord())
log('---')
function _update() stop() end
)lua");
    GameRun r = run();
    // Ends the test here, since a run that was cut off has no complete log to compare.
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    // Arguments are evaluated before say() logs, so a warning stands above the line of the call
    // that caused it. "=0:" means no value came back, and "=1:" with nothing after it means one
    // nil or empty string. A new call needs its line at the same position as in the script.
    const std::vector<std::string> expected = {
        "  . ---",
        "  . counted=2:",
        "  . counted_none=0:",
        "  . steam=1:false",
        " !! Could not initialize Steam API.",
        "  . init=1:false",
        " !! Could not initialize Steam API.",
        "  . init_again=1:false",
        "  . steam_after=1:false",
        "  . time=1:0",
        "  . username=1:",
        "  . url=0:",
        "  . set_achievement=0:",
        "  . clear_achievement=0:",
        "  . get_achievement=1:false",
        "  . set_stat_int=0:",
        "  . set_stat_float=0:",
        "  . get_stat_int=1:0",
        "  . get_stat_float=1:0",
        " !! 'fly' is not a known steam API action.",
        "  . steam_other=0:",
        "  . ws_new=0:",
        "  . ws_update=0:",
        "  . ws_heard=1:nothing",
        "  . ws_subbed=1:table of 0",
        "  . ws_updating=1:false",
        "  . ws_downloading=1:false",
        "  . ws_on_install=0:",
        "  . ws_error=1:",
        "  . ws_other=0:",
        "  . lb_init=0:",
        "  . lb_find=0:",
        "  . lb_ready=1:false",
        "  . lb_rank=0:",
        "  . lb_size=1:-1",
        "  . lb_submit=0:",
        "  . lb_request=1:0",
        "  . lb_retrieve=0:",
        " !! 'fly' is not a valid parameter for steamlb.",
        "  . lb_other=0:",
        " !! '' is not a valid parameter for steamlb.",
        "  . lb_none=0:",
        "  . discord=1:false",
        " !! Could not initialize Discord API.",
        "  . discord_init=1:false",
        " !! 'colour' is not a known parameter for Discord activity.",
        "  . discord_activity=0:",
        " !! discord activity modifier should be a table.",
        "  . discord_not_table=0:",
        " !! 'fly' is not a known discord API action.",
        "  . discord_other=0:",
        "  . discord_after=1:false",
        "  . ---",
    };
    // The full log is kept because the shutdown check below must also see what follows the closing
    // marker.
    const std::vector<std::string> lines = lines_of(r.log);
    // The expected list holds both markers, so the empty list for a missing marker cannot pass.
    EXPECT_EQ(between_markers(lines, "---"), expected) << r.log;
    // Nothing was started, so shutdown has nothing to close.
    EXPECT_EQ(find_line(lines, "  . Steam API shut down."), -1);
}
