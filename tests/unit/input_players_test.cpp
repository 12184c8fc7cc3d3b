// Players and buttons: definitions from id texts and controls texts, the
// binding texts, the lookup that defines buttons on the fly, the queries with
// auto-repeat, clearing, deadzones and the per-player flags.
#include "input_fixture.h"

namespace {

// Checks how buttons are defined for players and read back. A test defines buttons from id texts
// or controls texts, then compares the binding text, or writes the fields of a button directly and
// asks the queries about them, so no real key or pad has to be held. Log lines caught on the way
// are compared too, since a refused id or player shows itself there. Definitions and get_player
// bring a player into being, while the flag calls refuse one that does not exist.
class PlayersTest : public InputTest {
protected:
    std::vector<std::string> define(const std::string& name, int32_t player, const std::string& ids) {
        return logged([&] { define_button(name, player, ids); });
    }
    // Hands out a reference, so tests can set the frame fields that the queries read. at() throws
    // on an unknown name instead of adding an empty button, so a definition that failed cannot
    // pass unnoticed.
    Button& button(const std::string& name, int32_t player = 0) { return get_player(player).buttons.at(name); }
};

TEST_F(PlayersTest, IdsAreNormalisedAndKeyboardAndMouseComeFirst) {
    define("Jump", 0, "K:Z , C:South");
    EXPECT_EQ(button_binding_text("Jump", 0), "Jump>k:z,c:south");
    // The pad id stands first on purpose: k:z and m:lb must move ahead of it, while c:south stays
    // before c:0. The tab and carriage return are stripped, and +0 is written back as plain 0.
    define("mixed", 0, "c:south, k:z,\tm:lb,\rc:+0");
    EXPECT_EQ(button_binding_text("mixed", 0), "mixed>k:z,m:lb,c:south,c:0");
    // Counts the ids at the front of the list, here k:z and m:lb, which marks where the controller
    // ids begin.
    EXPECT_EQ(button("mixed").kb_mouse_count, 2u);
    // Bad pieces are skipped after their warning; nothing valid leaves no ids.
    const auto lines = define("bad", 0, "k:nokey,,c:3");
    EXPECT_EQ(button_binding_text("bad", 0), "bad>c:3");
    EXPECT_EQ(lines.size(), 2u) << "one warning per bad piece, the empty one included";
    define("none", 0, "k:nokey");
    // An empty binding text does not tell a definition whose ids all failed from a name that was
    // never defined.
    EXPECT_EQ(button_binding_text("none", 0), "");
    EXPECT_EQ(button_binding_text("missing", 0), "");
}

TEST_F(PlayersTest, ButtonNamesAreCaseSensitive) {
    define("Jump", 0, "k:z");
    const auto lines = logged([] { EXPECT_FALSE(button_down("jump", 0)); });
    EXPECT_TRUE(lines_contain(lines, {" !! Not recognizing button 'jump', attempting to parse it as input code.",
                                      " !! Malformed input id 'jump': must be '[k/m/c]:[key/button/[axis:direction]]'.",
                                      "ERR Button jump for player 0 doesn't exist."}));
    // The failed lookup leaves no entry behind. count() is used because it cannot add one itself.
    EXPECT_EQ(get_player(0).buttons.count("jump"), 0u);
}

TEST_F(PlayersTest, AnInputIdAsNameDefinesTheButtonOnce) {
    const auto first = logged([] { button_down("k:space", 3); });
    EXPECT_EQ(first, (std::vector<std::string>{
                         " !! Not recognizing button 'k:space', attempting to parse it as input code.",
                         "  . Added 'k:space' button for player 3.",
                     }));
    EXPECT_EQ(button_binding_text("k:space", 3), "k:space>k:space");
    // The second call finds the button by its name and logs nothing, so asking every frame does
    // not flood the log.
    EXPECT_TRUE(logged([] { button_down("k:space", 3); }).empty());
}

TEST_F(PlayersTest, ControlsTextsDefineAndDescribeButtons) {
    // One button per line, as name>ids. The line without an arrow is skipped and the spaces around
    // names and ids are dropped, so three lines give the two buttons counted in the log.
    const auto lines = logged([] { define_controls("left>k:left\nno arrow here\n right > k:right , c:dpad:right", 0); });
    EXPECT_TRUE(lines_contain(lines, {"  . No available controller for player 0", "  . Defined 2 buttons for player 0."}));
    EXPECT_EQ(button_binding_text("left", 0), "left>k:left");
    EXPECT_EQ(button_binding_text("right", 0), "right>k:right,c:dpad:right");

    const std::string text = controls_text(0);
    EXPECT_FALSE(text.ends_with("\n"));
    // The order of the buttons in the text is not promised, so both orders pass.
    const bool either_order =
        text == "left>k:left\nright>k:right,c:dpad:right" || text == "right>k:right,c:dpad:right\nleft>k:left";
    EXPECT_TRUE(either_order) << text;
    // Reading the text back defines the same buttons, for another player too.
    logged([&] { define_controls(text, 1); });
    EXPECT_EQ(button_binding_text("right", 1), "right>k:right,c:dpad:right");
    EXPECT_EQ(controls_text(7), "");
    define("empty", 7, "");
    // A button without ids adds no line, so this player reads the same as one without buttons.
    EXPECT_EQ(controls_text(7), "");
}

TEST_F(PlayersTest, RedefinitionReplacesIdsAndDeadzoneButKeepsState) {
    define("fire", 0, "k:x");
    // Taken before the redefinition and read after it, which holds only while a redefinition
    // updates the button in place.
    Button& fire = button("fire");
    fire.down = 1;
    fire.value = 1;
    fire.press_time = 4.5;
    // Differs from the 0.5 expected at the end, so a deadzone that was left alone would show.
    fire.deadzone = 0.9;
    define("fire", 0, "c:south");
    EXPECT_EQ(button_binding_text("fire", 0), "fire>c:south");
    EXPECT_EQ(fire.kb_mouse_count, 0u);
    EXPECT_EQ(fire.down, 1);
    EXPECT_EQ(fire.value, 1);
    EXPECT_EQ(fire.press_time, 4.5);
    EXPECT_EQ(fire.deadzone, 0.5);
}

TEST_F(PlayersTest, DeadzonesForOneButtonAllButtonsAndNewButtons) {
    define("a", 0, "k:a");
    define("b", 1, "k:b");
    logged([] { set_button_deadzone("a", 0, 0.25); });
    EXPECT_EQ(button("a").deadzone, 0.25);
    // Reaches the buttons of both players and overrides the 0.25 set for one button; buttons
    // defined later start with it as well.
    set_default_deadzone(0.75);
    EXPECT_EQ(button("a").deadzone, 0.75);
    EXPECT_EQ(button("b", 1).deadzone, 0.75);
    define("c", 0, "k:c");
    EXPECT_EQ(button("c").deadzone, 0.75);
    // Puts back the 0.5 that the redefinition test expects of a newly defined button.
    set_default_deadzone(0.5);
}

TEST(RepeatDue, OnceEveryRateAfterTheDelay) {
    // Pressed at 10.0, delay 0.5, rate 0.1, frames of 1/60 s.
    struct {
        double frame_start, delay, rate;
        bool due;
    } const cases[] = {
        {10.2, 0.5, 0.1, false},    // before the delay
        {10.49, 0.5, 0.1, false},   // still before
        {10.51, 0.5, 0.1, true},    // the frame that crossed 10.5
        {10.53, 0.5, 0.1, false},   // the next frame
        {10.605, 0.5, 0.1, true},   // crossed 10.6
        {10.65, 0.5, 0.1, false},
        {10.51, -1, 0.1, false},    // a negative delay never repeats
        {10.51, 0.5, 0, false},     // nor does a rate of 0
        {10.51, std::nan(""), 0.1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(repeat_due(c.frame_start, 10.0, c.delay, c.rate, 1.0 / 60), c.due)
            << c.frame_start << " delay " << c.delay << " rate " << c.rate;
}

TEST_F(PlayersTest, QueriesReadTheFrameFields) {
    define("b", 0, "k:b");
    Button& b = button("b");
    struct {
        uint8_t was_down, down;
        bool down_q, pressed, released;
    } const frames[] = {
        {0, 1, true, true, false},
        {1, 1, true, false, false},  // held, no repeat asked for
        {1, 0, false, false, true},
        {0, 0, false, false, false},
    };
    for (const auto& f : frames) {
        b.was_down = f.was_down;
        b.down = f.down;
        // 0.75 rather than 1 shows that button_value returns the analogue value and not the down
        // flag.
        b.value = f.down ? 0.75 : 0;
        b.press_time = 1e9;  // far in the future: a repeat is never due
        EXPECT_EQ(button_down("b", 0), f.down_q);
        EXPECT_EQ(button_pressed("b", 0, -1, 0), f.pressed);
        // With the press time in the future a repeat setting must change nothing, so the answers
        // equal those of the line above, where the delay of -1 turns repeats off.
        EXPECT_EQ(button_pressed("b", 0, 0.3, 0.1), f.pressed);
        EXPECT_EQ(button_released("b", 0), f.released);
        EXPECT_EQ(button_value("b", 0), f.down ? 0.75 : 0);
    }
    // Held since long ago with delay 0 and rate 0: the remainder is NaN.
    b.was_down = b.down = 1;
    b.press_time = 0;
    // Comparisons with NaN are false, so no press is reported although the delay has long passed.
    EXPECT_FALSE(button_pressed("b", 0, 0, 0));
}

TEST_F(PlayersTest, ClearingAHeldButtonMarksItAndReportsNoRelease) {
    define("a", 0, "k:a");
    define("b", 1, "k:b");
    Button& a = button("a");
    // Held in both frames. If clearing dropped only down, was_down 1 with down 0 would read as a
    // release.
    a.down = a.was_down = 1;
    a.value = 1;
    logged([] { clear_button("a", 0); });
    EXPECT_EQ(a.cleared, 1);
    EXPECT_FALSE(button_down("a", 0));
    EXPECT_FALSE(button_released("a", 0));
    EXPECT_EQ(button_value("a", 0), 0);
    // An up button is not marked.
    Button& b = button("b", 1);
    clear_all_buttons();
    EXPECT_EQ(b.cleared, 0);
}

TEST_F(PlayersTest, PlayerFlagsNeedAnExistingPlayer) {
    const auto lines = logged([] {
        EXPECT_FALSE(get_all_inputs(4));
        set_all_inputs(4, true);
        EXPECT_EQ(get_using_controller(4), 0);
    });
    EXPECT_EQ(lines, std::vector<std::string>(3, "ERR Player 4 doesn't exist."));
    // The refused calls must not create the player as a side effect.
    EXPECT_EQ(find_player(4), nullptr);

    Player& p = get_player(2);
    set_all_inputs(2, true);
    EXPECT_TRUE(get_all_inputs(2));
    p.controller = 9;
    // The controller id is set but not in use, which gives -1. A missing player gives 0, and 9
    // appears only once using_controller is set.
    EXPECT_EQ(get_using_controller(2), -1);
    p.using_controller = 1;
    EXPECT_EQ(get_using_controller(2), 9);
}

TEST_F(PlayersTest, ResetKeepsOnlyPlayersWithNegativeIds) {
    define("console", -999, "k:escape");
    define("jump", 0, "k:z");
    logged([] { input_reset(); });
    EXPECT_EQ(find_player(0), nullptr);
    ASSERT_NE(find_player(-999), nullptr);
    EXPECT_EQ(button_binding_text("console", -999), "console>k:escape");
}

TEST_F(PlayersTest, DefinitionsTakeTheCurrentWindowAndMouseIdsTheirs) {
    Window* window = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_NE(window, nullptr);
    define("jump", 0, "k:z");
    EXPECT_EQ(get_player(0).window, window);
    EXPECT_EQ(mouse_state_map().count(SDL_GetWindowID(window->sdl_window)), 1u);
    // Only the current window is taken away; the window itself lives on, so the player's pointer
    // to it stays good.
    current_state()->window = nullptr;
    define("run", 0, "k:x");
    EXPECT_EQ(get_player(0).window, window) << "without a window, a keyboard id keeps the player's";
    define("aim", 0, "m:x");
    EXPECT_EQ(get_player(0).window, nullptr) << "a mouse id takes the current window, even none";
    // Makes the window current again after the null set above.
    select_window("w");
}

}  // namespace
