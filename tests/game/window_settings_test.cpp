// winspec in a running game: reading and writing every setting of the
// current window, what it answers without a window, its errors, the overlay
// and the protection of its surface, close handlers kept under their
// reserved global names, and window events reaching _window_resize (dummy
// driver) and _window_focus (an X server of the game's own).
#include "game_harness.h"

namespace {

// Lua helpers: all results of a call joined with commas.
const char* join_lua =
    "function j(a, b, c, d) return tostr(a) .. ',' .. tostr(b) .. ',' .. tostr(c) .. ',' .. tostr(d) end\n";

// The script writes settings and logs what it reads back. Lua cuts a call that is not the last
// argument to its first result, so j(winspec('wmode'), winspec('name'), ...) shows one value per
// setting, while j(winspec('smode')) passes on all results of the one call and prints nil for
// those that are missing.
TEST_F(GameTest, WinspecReadsAndWritesEverySetting) {
    write_main(std::string(join_lua) + R"(
function _init()
  log('no window ' .. j(winspec('wmode'), winspec('name'), winspec('title'), winspec('overlay')))
  log('no window ' .. j(winspec('top'), winspec('trsp'), winspec('focus'), winspec('bgcol')))
  log('no window smode ' .. j(winspec('smode')))
  newwin('main', 160, 90, 2, 'resize', 'intscale')
  log('wmode ' .. winspec('wmode'))
  winspec('wmode', 'fixed')
  log('wmode ' .. winspec('wmode'))
  log('smode ' .. j(winspec('smode')))
  winspec('smode', 'fixed')
  log('smode ' .. j(winspec('smode')))
  winspec('smode', 'fixed', 3)
  log('smode ' .. j(winspec('smode')))
  winspec('smode', 'fixed', 3, 3)
  log('smode ' .. j(winspec('smode')))
  winspec('smode', 'stretch')
  log('smode ' .. j(winspec('smode')))
  winspec('screen', 100, 50)
  log('screen ' .. j(winspec('screen')))
  winspec('title', 'Hello there')
  log('title ' .. winspec('title') .. ' name ' .. winspec('name'))
  winspec('top', true)
  log('top ' .. tostr(winspec('top')) .. ' ' .. winspec('title'))
  winspec('top', false)
  log('top ' .. tostr(winspec('top')))
  winspec('trsp', 0, true)
  log('trsp ' .. winspec('trsp'))
  winspec('trsp', -1)
  log('trsp ' .. winspec('trsp'))
  log('display ' .. j(winspec('display')))
  winspec('lay', 10, 20, 0, 0)
  log('lay ' .. j(winspec('lay')))
  winspec('lay', 5, 6, 400, 300)
  log('lay ' .. j(winspec('lay')))
  log('focus ' .. tostr(winspec('focus')))
  winspec('focus', false)
  winspec('bgcol', 300)
  log('bgcol ' .. winspec('bgcol'))
  winspec('bgcol', -5)
  log('bgcol ' .. winspec('bgcol'))
  winspec('bgcol', 70000)
  log('bgcol ' .. winspec('bgcol'))
  stop()
end
)");
    const GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(problem_lines(r), std::vector<std::string>{});
    // The sizes follow from newwin('main', 160, 90, 2), which makes a window of 320 x 180.
    // Stretched, the scale reads 320 / 160 = 2 and 180 / 90 = 2, although 3 was stored just
    // before. Background colours are not simply capped: 300 reads back as 255 and -5 stays -5, but
    // 70000 gives -32768.
    EXPECT_TRUE(lines_in_order(
        lines_of(r.log),
        {"  . no window ,,,nil", "  . no window false,-1,false,-1", "  . no window smode ,0,0,nil",
         "  . wmode resize", "  . wmode fixed", "  . smode intscale,2,2,nil",
         // A mode alone, or a single scale, keeps the stored scale.
         "  . smode fixed,2,2,nil", "  . smode fixed,2,2,nil", "  . smode fixed,3,3,nil",
         // Stretched, the scale is the window's size over the screen's.
         "  . smode stretch,2,2,nil", "  . screen 100,50,nil,nil", "  . title Hello there name main",
         // The rebuilt window keeps its title.
         "  . top true Hello there", "  . top false", "  . trsp 0", "  . trsp -1", "  . display 0,0,1024,768",
         // Sizes of 0 only move the window.
         "  . lay 10,20,320,180", "  . lay 5,6,400,300", "  . focus false", "  . bgcol 255", "  . bgcol -5",
         "  . bgcol -32768"}));
}

// Each call runs in a game of its own, because an error ends the script and would hide the calls
// after it. Writing an unknown name gives the same message as reading it, and on_close is refused
// here because it can be set but not read.
TEST_F(GameTest, WinspecErrorsStopTheGame) {
    const struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"winspec('')", "ERR Please use a valid specification for winspec() call."},
        {"winspec()", "ERR Please use a valid specification for winspec() call."},
        {"winspec('nope')", "ERR 'nope' is not a valid specification to get."},
        {"winspec('nope', 1)", "ERR 'nope' is not a valid specification to get."},
        {"winspec('on_close')", "ERR 'on_close' is not a valid specification to get."},
        {"winspec('overlay', 'ghost', 0)", "ERR Cannot use inexistant surface 'ghost' as sreen overlay."},
    };
    // The trace names the Lua call in a failure message, which the shared expectations below could
    // not tell apart otherwise.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The window is made first, so the error comes from the arguments and not from having no
        // window. The log call right after it shows whether the script went on.
        write_main(std::string("newwin('main', 8, 8)\n") + c.call + "\nlog('after')\n");
        const GameRun r = run();
        const std::vector<std::string> lines = lines_of(r.log);
        EXPECT_TRUE(lines_in_order(lines, {c.error}));
        // find_line gives -1 for a line that is not in the log, so this holds when the script
        // ended at the failing call.
        EXPECT_EQ(find_line(lines, "  . after"), -1);
    }
}

// The script tries to delete the same surface before and after it stops being the overlay, and
// asks srfname each time whether it still exists. The refused deletion is a warning, not an error:
// the script goes on to its next line.
TEST_F(GameTest, OverlayIsProtectedFromDeletionWhileItIsOne) {
    write_main(R"(
newwin('main', 8, 4)
newsrf('ov', 4, 4)
newsrf('ov2', 2, 2)
winspec('overlay', 'ov', 3)
log('overlay ' .. tostr(winspec('overlay')))
delsrf('ov')
log('exists ' .. tostr(srfname('ov')))
winspec('overlay', 'ov2', 0)
delsrf('ov')
log('exists ' .. tostr(srfname('ov')))
winspec('overlay', '')
log('overlay ' .. tostr(winspec('overlay')))
delsrf('ov2')
log('exists ' .. tostr(srfname('ov2')))
winspec('overlay', '')
)");
    const GameRun r = run();
    // Order carries the meaning here, since "exists false" appears twice: first for ov, once ov2
    // has taken its place, then for ov2, once the overlay is removed. The last line comes from
    // clearing an overlay that is already gone, which logs the removal again and is no error.
    EXPECT_TRUE(lines_in_order(lines_of(r.log),
                               {"  . Set ov as overlay surface for main", "  . overlay ov",
                                " !! Cannot delete protected surface 'ov'.", "  . exists true",
                                // Replacing the overlay frees the old one.
                                "  . Set ov2 as overlay surface for main", "  . Deleted surface 'ov'.",
                                "  . exists false", "  . Removed overlay on main", "  . overlay nil",
                                "  . Deleted surface 'ov2'.", "  . exists false", "  . Removed overlay on main"}));
}

// Two windows may show one overlay surface: it stays protected until
// neither does, or deleting it would leave the other window on a freed one.
TEST_F(GameTest, AnOverlaySharedByTwoWindowsStaysProtectedWhileEitherShowsIt) {
    // The three ways a window can let go of an overlay are clearing it, putting another surface in
    // its place and deleting the window. In each of them the protection must outlast window 'a',
    // because 'b' still shows the surface.
    const struct Case {
        const char* release;  // how window 'a' lets go of the overlay
        const char* release_line;
    } cases[] = {
        {"winspec('overlay', '')", "  . Removed overlay on a"},
        {"newsrf('other', 2, 2) winspec('overlay', 'other', 0)", "  . Set other as overlay surface for a"},
        {"delwin('a')", "  . Deleting window 'a'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        // Making 'b' leaves it current, so window('a') has to come before the release, or winspec
        // would change the overlay of 'b' instead. The first delsrf must fail while 'b' shows ov;
        // the second comes after delwin('b') and must succeed.
        write_main(std::string(R"(
newsrf('ov', 4, 4)
newwin('a', 8, 4)
winspec('overlay', 'ov', 0)
newwin('b', 8, 4)
winspec('overlay', 'ov', 0)
window('a')
)") + c.release + R"(
delsrf('ov')
log('exists ' .. tostr(srfname('ov')))
window('b')
log('b shows ' .. tostr(winspec('overlay')))
delwin('b')
delsrf('ov')
log('exists ' .. tostr(srfname('ov')))
)");
        const GameRun r = run();
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_TRUE(lines_in_order(lines_of(r.log),
                                   {c.release_line, " !! Cannot delete protected surface 'ov'.", "  . exists true",
                                    "  . b shows ov", "  . Deleting window 'b'.", "  . Deleted surface 'ov'.",
                                    "  . exists false"}));
    }
}

// The global's name is the window's name between "___winclose_" and "_foo". Without a window the
// name is empty and the two parts meet as ___winclose__foo; for 'main' it is ___winclose_main_foo.
// The handler is a local function, so finding it in a global shows that winspec put it there.
// Setting false clears the global to nil.
TEST_F(GameTest, CloseHandlersLiveUnderTheirReservedGlobalNames) {
    write_main(R"(
local function handler(name) end
winspec('on_close', handler)
log('without window ' .. tostr(___winclose__foo == handler))
newwin('main', 8, 4)
winspec('on_close', handler)
log('set ' .. tostr(___winclose_main_foo == handler))
winspec('on_close', false)
log('cleared ' .. tostr(___winclose_main_foo))
)");
    const GameRun r = run();
    EXPECT_EQ(problem_lines(r), std::vector<std::string>{});
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . without window true", "  . set true", "  . cleared nil"}));
}

// The handler reads the screen size itself, to show that the screen has already followed the
// window when the event arrives. The window is resized in _init and the game runs on for three
// frames, which leaves time for the event to be handled before stop().
TEST_F(GameTest, AResizedWindowReachesWindowResizeAndAResizeScreenFollows) {
    write_main(R"(
local frame = 0
function _window_resize(name, w, h)
  local sw, sh = winspec('screen')
  log('resized ' .. tostr(name) .. ' ' .. tostr(w) .. ' ' .. tostr(h) .. ' screen ' .. sw .. 'x' .. sh)
end
_lib_window_resize.mine = function(name) log('lib ' .. tostr(name)) end
function _init()
  newwin('main', 160, 90, 2, 'resize', 'intscale')
  winspec('smode', 'resize', 2, 2)
  winspec('lay', 0, 0, 641, 361)
end
function _update()
  frame = frame + 1
  if frame == 3 then stop() end
end
)");
    const GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    // At scale 2 the odd pixel is dropped: 641 / 2 gives 320 and 361 / 2 gives 180. The game's own
    // _window_resize is called before the entry in _lib_window_resize, so the two lines must come
    // in this order.
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . resized main 641 361 screen 320x180", "  . lib main"}));
}

TEST_F(GameTest, FocusChangesReachWindowFocus) {
    // Without these tools the test is skipped and not failed, so a machine that lacks them can
    // still run the rest.
    if (!xvfb_available()) GTEST_SKIP() << "Xvfb, xdotool or python3 is not installed";
    write_main(R"(
local frame = 0
function _window_focus(name, focused) log('focus ' .. tostr(name) .. ' ' .. tostr(focused)) end
function _init()
  newwin('a', 8, 4)
  newwin('b', 8, 4)
end
function _update()
  frame = frame + 1
  if frame == 10 then stop() end
end
)");
    const GameRun r = run_under_xvfb();
    EXPECT_EQ(r.exit_status, 0);
    std::vector<std::string> focus;
    // The focus lines are picked out because their number and order depend on the X server, so a
    // fixed list for lines_in_order would not do.
    for (const std::string& line : lines_of(r.log))
        if (line.starts_with("  . focus ")) focus.push_back(line);
    // An empty list must end the test here, since the next check reads its first element. That
    // first line has to be a gain, as no window can lose a focus it never had, but either window
    // may be the one to get it.
    ASSERT_FALSE(focus.empty()) << r.log;
    // Gaining focus passes the name and "true"; losing it the name alone.
    EXPECT_TRUE(focus[0] == "  . focus a true" || focus[0] == "  . focus b true") << focus[0];
    for (const std::string& line : focus)
        EXPECT_TRUE(line == "  . focus a true" || line == "  . focus b true" || line == "  . focus a nil" ||
                    line == "  . focus b nil")
            << line;
}

}  // namespace

namespace {

// On X11 a keyed borderless window is rebuilt as a shaped window; nothing
// the game can see of it changes but the key it reads back.
TEST_F(GameTest, TransparencyKeyKeepsEverythingElseOfTheWindow) {
    if (!xvfb_available()) GTEST_SKIP() << "Xvfb, xdotool or python3 is not installed";
    // state() logs mode, title, place and size, key and the top flag in one line, right after each
    // change and in the same frame. The changes are two frames apart, so the window is also drawn
    // in each state before the next one. The overlay is there so that a rebuild has one to carry
    // over.
    write_main(std::string(join_lua) + R"(
local frame = 0
local function state(label)
  log(label .. ' ' .. winspec('wmode') .. ' ' .. winspec('title') .. ' ' .. j(winspec('lay')) .. ' ' ..
      winspec('trsp') .. ' ' .. tostr(winspec('top')))
end
function _init()
  newwin('main', 40, 20, 2, 'borderless', 'intscale')
  winspec('lay', 30, 40, 0, 0)
  cls(1) rectfill(10, 5, 20, 10, 0)
  newsrf('ov', 4, 4)
  winspec('overlay', 'ov', 0)
end
function _update()
  frame = frame + 1
  if frame == 2 then
    state('before')
    winspec('trsp', 0, true)
    state('keyed')
  elseif frame == 4 then
    winspec('top', true)
    state('on top')
  elseif frame == 6 then
    winspec('trsp', 300)
    state('other key')
  elseif frame == 8 then
    winspec('trsp', -1)
    state('plain')
  elseif frame == 10 then
    stop()
  end
end
)");
    const GameRun r = run_under_xvfb();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(problem_lines(r), std::vector<std::string>{});
    // The size is 40 x 20 at scale 2, so 80,40 must stay in every line, as must the place 30,40.
    // Only the key and the top flag may differ, and top stays true when the key changes later. A
    // key of 300 reads back unchanged, unlike a bgcol of 300.
    EXPECT_TRUE(lines_in_order(lines_of(r.log),
                               {"  . before borderless main 30,40,80,40 -1 false",
                                "  . keyed borderless main 30,40,80,40 0 false",
                                "  . on top borderless main 30,40,80,40 0 true",
                                "  . other key borderless main 30,40,80,40 300 true",
                                "  . plain borderless main 30,40,80,40 -1 true"}));
}

}  // namespace

namespace {

// SDL2 parks a shaped X11 window off the desktop whenever its size is set,
// until it gets a shape again; a mode change sets the size, and must leave
// the keyed window where it was, as must a new size given with its place.
TEST_F(GameTest, ModeChangesKeepAKeyedWindowInPlace) {
    if (!xvfb_available()) GTEST_SKIP() << "Xvfb, xdotool or python3 is not installed";
    // The raw string needs its own delimiter because the steps contain a closing bracket followed
    // by a quote, which would end a plain one. Step n runs in frame 4n and is logged in frame 4n +
    // 2: step 1 in frames 4 and 6, step 6 in frames 24 and 26. The game stops in frame 27, after
    // the last reading.
    write_main(std::string(join_lua) + R"lua(
local steps = {
  "winspec('wmode', 'borderless')", "winspec('wmode', 'borderless')", "winspec('wmode', 'fixed')",
  "winspec('wmode', 'borderless')", "winspec('wmode', 'resize')", "winspec('lay', 0, 0, 40, 36)",
}
local frame = 0
function _init()
  newwin('w', 16, 16, 2, 'borderless')
  winspec('lay', 100, 120, 0, 0)
  winspec('trsp', 0)
  cls(1) rectfill(0, 0, 3, 3, 0)
end
function _update()
  frame = frame + 1
  -- a step every fourth frame; where the window is, two frames later
  local step = steps[flr(frame / 4)]
  if frame % 4 == 0 and step then execute(step) end
  if frame % 4 == 2 and step then log(step .. ' ' .. j(winspec('lay'))) end
  if frame == 4 * #steps + 3 then stop() end
end
)lua");
    const GameRun r = run_under_xvfb();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(problem_lines(r), std::vector<std::string>{});
    // Each step's own text labels its line. The 16 x 16 screen at scale 2 gives 32,32, which the
    // mode changes must keep along with the place; the last step alone moves and resizes the
    // window.
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . winspec('wmode', 'borderless') 100,120,32,32",
                                                 "  . winspec('wmode', 'borderless') 100,120,32,32",
                                                 "  . winspec('wmode', 'fixed') 100,120,32,32",
                                                 "  . winspec('wmode', 'borderless') 100,120,32,32",
                                                 "  . winspec('wmode', 'resize') 100,120,32,32",
                                                 "  . winspec('lay', 0, 0, 40, 36) 0,0,40,36"}))
        << r.log;
}

}  // namespace
