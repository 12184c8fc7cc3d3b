// Controllers: hot-plug through the event pump with its log lines and game
// events, assignment (on connection, on request, automatic), losing a
// controller, bindings made up for plain joysticks, descriptions, types and
// rumble, on SDL's virtual devices.
#include "input_fixture.h"

namespace {

// Adds the form in which the log names a controller, the name followed by its id in brackets.
class ControllersTest : public InputTest {
protected:
    std::string description(const VirtualPad& pad, const std::string& name = "Test Pad") {
        return name + " (" + std::to_string(pad.id) + ")";
    }
};

TEST_F(ControllersTest, PluggedGamepadsGoToPlayersInTurnAndTellTheGame) {
    // The functions collect the events in one text. tostr turns a missing second argument into
    // "nil"; joining nil directly would be a Lua error.
    run("events = '' function _ctrlr_connect(id, kind) events = events .. 'c' .. id .. tostr(kind) .. ' ' end\n"
        "function _ctrlr_disconnect(id, kind) events = events .. 'd' .. id .. tostr(kind) .. ' ' end");
    resume_program();
    // Both pads are attached before a single pump, so the order of assignment within one round of
    // events is tested too.
    VirtualPad& a = attach(sony_vendor, ps4_product);
    VirtualPad& b = attach(microsoft_vendor, xbox_one_product);
    const auto lines = pump();
    // The ids go into the expected lines, so a missing one would make those checks pointless.
    ASSERT_NE(a.id, 0u);
    EXPECT_TRUE(lines_contain(lines, {"  . Assigned controller " + description(a) + " to player 0.",
                                      "  . Game controller " + description(a) + " was opened and assigned to player 0.",
                                      "  . " + std::to_string(a.id), "  . PS4",
                                      "  . Game controller " + description(b) + " was opened and assigned to player 1.",
                                      "  . " + std::to_string(b.id), "  . XboxOne"}));
    EXPECT_EQ(get_player_controller(0), a.id);
    EXPECT_EQ(get_player_controller(1), b.id);
    // The player number is also passed on to the device, where the virtual pad records it.
    EXPECT_EQ(a.player_index, 0);
    EXPECT_EQ(b.player_index, 1);
    EXPECT_EQ(controller_count(), 2u);
    EXPECT_EQ(list_controllers(), (std::vector<uint32_t>{a.id, b.id}));

    unplug(a);
    const auto gone = pump();
    EXPECT_TRUE(lines_contain(gone, {"  . Controller " + description(a) + " was closed."}));
    // Connecting passes id and kind, disconnecting the id alone, hence the nil. The entries also
    // show the order of the calls.
    EXPECT_EQ(global_text("events"), "c" + std::to_string(a.id) + "PS4 c" + std::to_string(b.id) + "XboxOne d" +
                                         std::to_string(a.id) + "nil ");
    EXPECT_EQ(controller_count(), 1u);
}

TEST_F(ControllersTest, APlainJoystickConnectsWithOneArgumentAndMadeUpBindings) {
    run("function _ctrlr_connect(id, kind) got = id .. ' ' .. tostr(kind) end");
    resume_program();
    // The numbers are 2 axes, 4 buttons and 1 hat. The device is a joystick without a gamepad
    // layout, so the game gets no kind, its type is "unknown", and bindings are made up for player
    // 0.
    VirtualPad& stick = attach(0, 0, true, "Stick", 2, 4, 1);
    const auto lines = pump();
    EXPECT_TRUE(lines_contain(lines, {"  . Making up bindings for player 0 with joystick " + description(stick, "Stick"),
                                      "  . Assigned controller " + description(stick, "Stick") + " to player 0."}));
    EXPECT_EQ(global_text("got"), std::to_string(stick.id) + " nil");
    EXPECT_EQ(controller_type(stick.id), "unknown");
    EXPECT_EQ(controller_name(stick.id), "Stick");
}

TEST_F(ControllersTest, EventsReachOnlyARunningGame) {
    run("function _ctrlr_connect(id) got = id end");
    // The program is not resumed in this test, so the event is dropped and the variable stays
    // unset.
    plug();
    EXPECT_EQ(global_text("got"), "nil");
}

TEST_F(ControllersTest, UnpluggingHandsAnIdlePlayersGamepadOn) {
    VirtualPad& a = plug();
    VirtualPad& b = plug();
    // Only player 0 gets a button. That makes player 1 idle, so its gamepad may be taken away when
    // player 0 loses theirs.
    logged([] { define_button("jump", 0, "c:south"); });
    ASSERT_EQ(get_player_controller(1), b.id);
    unplug(a);
    const auto lines = pump();
    EXPECT_EQ(get_player_controller(0), b.id);
    // find_player returns null for a player who does not exist, so the erasure can be checked
    // without bringing the player back.
    EXPECT_EQ(find_player(1), nullptr) << "the idle player without buttons is erased";
    EXPECT_TRUE(lines_contain(lines, {"  . Assigned controller " + description(b) + " to player 0.",
                                      "  . Controller " + description(a) + " was closed."}));
}

TEST_F(ControllersTest, PlayersWithoutAReplacementLoseTheController) {
    VirtualPad& a = plug();
    logged([&] {
        define_button("jump", 0, "c:south");
        set_player_controller(a.id, 1);  // player 1 shares it and has no buttons
    });
    unplug(a);
    const auto lines = pump();
    EXPECT_TRUE(lines_contain(lines, {" !! Player 0 lost their controller."}));
    ASSERT_NE(find_player(0), nullptr);
    // The player survives because of the button, with 0 standing for no controller. The binding is
    // kept, so it is still there when a controller is assigned again.
    EXPECT_EQ(get_player_controller(0), 0u);
    EXPECT_EQ(button_binding_text("jump", 0), "jump>c:south");
    // The sharing player had no buttons and is erased, not kept with an empty controller.
    EXPECT_EQ(find_player(1), nullptr);
}

TEST_F(ControllersTest, AutoAssignmentPrefersFreeGamepadsThenJoysticks) {
    VirtualPad& stick = plug(0, 0, true, "Stick", 2, 4, 1);  // player 0
    VirtualPad& taken = plug();                              // player 1
    VirtualPad& free_pad = plug();                           // player 2
    logged([&] {
        // Plugging in has assigned the three controllers already, so they are freed first. One
        // gamepad is then given to player 5, which leaves a joystick and a gamepad free.
        input_reset();  // every controller free again, players gone
        set_player_controller(taken.id, 5);
    });
    // The joystick was plugged in first, yet the gamepad wins. Player 1 then gets the joystick,
    // and player 2 gets nothing, because a controller in use is not handed out a second time.
    auto lines = logged([] { auto_assign_controller(0); });
    EXPECT_TRUE(lines_contain(lines, {"  . Auto-assigned controller " + description(free_pad) + " to player 0."}));
    lines = logged([] { auto_assign_controller(1); });
    EXPECT_TRUE(lines_contain(lines, {"  . Auto-assigned joystick " + description(stick, "Stick") + " to player 1."}));
    lines = logged([] { auto_assign_controller(2); });
    EXPECT_EQ(lines, std::vector<std::string>{"  . No available controller for player 2"});
    // Players 0 and up with no controller get one when their controls are defined.
    logged([] { input_reset(); });
    // No request to assign is made here: defining controls for player 3 has to fetch a controller
    // by itself.
    logged([] { define_controls("a>c:south", 3); });
    EXPECT_NE(get_player_controller(3), 0u);
}

TEST_F(ControllersTest, AssigningOnRequest) {
    VirtualPad& pad = plug();
    auto lines = logged([&] { set_player_controller(pad.id, 4); });
    EXPECT_TRUE(lines_contain(lines, {"  . Assigned controller " + description(pad) + " to player 4."}));
    EXPECT_EQ(get_player_controller(4), pad.id);
    // An id that belongs to no controller takes the present one away from the player, without a
    // log line.
    lines = logged([&] { set_player_controller(pad.id + 100, 4); });
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(get_player_controller(4), 0u);
    // Player 4 has no controller any more, but a null controller still logs its removal, with id
    // 0.
    lines = logged([] { assign_controller(4, nullptr, 0, nullptr); });
    EXPECT_EQ(lines, std::vector<std::string>{"  . Removed controller 0 from player 4."});
    // A huge player id is never handed to SDL as a player index.
    logged([&] { set_player_controller(pad.id, 2000000000); });
    // -1 is the device's mark for no player index.
    EXPECT_EQ(pad.player_index, -1);
}

TEST_F(ControllersTest, JoystickBindingsAreRewrittenForItsAxesButtonsAndHat) {
    VirtualPad& stick = plug(0, 0, true, "Stick", 2, 4, 1);
    // The names cover parts that the stick has and parts that it lacks, with two raw ids at the
    // end that carry no gamepad name.
    logged([] { define_button("b", 0, "c:lstick:left,c:rtrigger,c:east,c:misc1,c:dpad:up,c:dpadright,c:3-,c:7"); });
    const Button& b = get_player(0).buttons.at("b");
    // The upper half keeps the gamepad code, from which the name can still be printed. The lower
    // half says what to read on the joystick, or 0xFFFF where the stick has no such part. Raw ids
    // have an empty upper half and are not checked against the stick: 0x103, axis 3 in the
    // negative direction, stays although there are two axes.
    const int32_t expected[] = {
        0x09000000 | 0x0900,  // gamepad axis 0 negative → joystick axis 0 (low byte), negative (0x100)
        0x08050000 | 0xFFFF,  // right trigger: axis 5 of 2 → never fires
        0x08010000 | 1,       // east → button 1
        0x080F0000 | 0xFFFF,  // misc1: button 15 of 4 → never fires
        0x080B0000 | SDL_HAT_UP,
        0x080E0000 | 0xFFFF,  // a d-pad *button* id: button 14 of 4
        0x103,                // raw ids stay as they are
        7,
    };
    // The loop below indexes the table by position, so the sizes must agree first.
    ASSERT_EQ(b.ids.size(), std::size(expected));
    for (size_t i = 0; i < b.ids.size(); ++i) EXPECT_EQ(b.ids[i].code, expected[i]) << i;
    // The ids still print with their gamepad names, and rewriting again changes nothing.
    EXPECT_EQ(button_binding_text("b", 0), "b>c:lstick:left,c:rtrigger,c:east,c:misc1,c:dpad:up,c:dpad:right,c:3-,c:7");
    // A copy is adapted, so the player's own button stays as it was and can serve for the
    // comparison.
    Button copy = b;
    adapt_joystick_bindings(copy, *find_controller(stick.id));
    EXPECT_EQ(copy.ids, b.ids);
}

TEST_F(ControllersTest, TypesNamesAndDescriptions) {
    // The type is decided by vendor and product. The last row has neither but is still a gamepad,
    // which makes it Xbox360; a plain joystick with the same zeros is "unknown".
    struct {
        uint16_t vendor, product;
        const char* type;
    } const pads[] = {
        {sony_vendor, ps4_product, "PS4"},
        {sony_vendor, ps5_product, "PS5"},
        {microsoft_vendor, xbox_one_product, "XboxOne"},
        {microsoft_vendor, xbox_360_product, "Xbox360"},
        {nintendo_vendor, switch_pro_product, "SwitchPro"},
        {valve_vendor, steam_deck_product, "SteamDeck"},
        {valve_vendor, 0x1102, "SteamController"},
        {0, 0, "Xbox360"},  // a gamepad of no known kind is a standard one
    };
    for (const auto& p : pads) {
        VirtualPad& pad = plug(p.vendor, p.product);
        EXPECT_EQ(controller_type(pad.id), p.type) << std::hex << p.vendor << ":" << p.product;
    }
    // An id that is not connected gets a plain answer from each call: a fixed text, false, the
    // bare number or null.
    EXPECT_EQ(controller_type(999), "not connected");
    EXPECT_EQ(controller_name(999), "not connected");
    EXPECT_FALSE(controller_has_rumble(999));
    EXPECT_EQ(controller_description(999), "999");
    EXPECT_EQ(controller_description(0), "0");
    EXPECT_EQ(find_controller(0), nullptr);
    VirtualPad& unnamed = plug(0, 0, false, "");
    EXPECT_EQ(controller_name(unnamed.id), "unnamed controller");
}

TEST_F(ControllersTest, RumbleScalesStrengthsAndOnlyShakesGamepads) {
    VirtualPad& pad = plug();
    ASSERT_TRUE(controller_has_rumble(pad.id));
    // Strengths are held to 0 to 1 and scaled by 65535, so 1.5 gives 65535 and -1 gives 0.
    // Fractions are cut off: 0.5 is 32767.5 and becomes 32767, 0.25 is 16383.75 and becomes 16383.
    rumble_controller(0, 1.5f, -1.0f, 0.25f);
    EXPECT_EQ(pad.rumbles, 1);
    EXPECT_EQ(pad.low, 65535);
    EXPECT_EQ(pad.high, 0);
    rumble_controller(0, 0.5f, 0.25f, 0.25f);
    EXPECT_EQ(pad.low, 32767);
    EXPECT_EQ(pad.high, 16383);
    rumble_controller(7, 1, 1, 1);  // a player without a controller
    // The count is still 2 from the calls before, so the call for player 7 reached no device.
    EXPECT_EQ(pad.rumbles, 2);

    VirtualPad& stick = plug(0, 0, true, "Stick", 2, 4, 1);
    // The joystick is given to player 1 explicitly, so the missing rumble is due to its kind and
    // not to a player without a controller.
    logged([&] { set_player_controller(stick.id, 1); });
    rumble_controller(1, 1, 1, 1);
    EXPECT_EQ(stick.rumbles, 0);
}

TEST_F(ControllersTest, ResetFreesControllersButKeepsNegativePlayersIds) {
    VirtualPad& pad = plug();
    logged([&] {
        // Negative player numbers stand apart: the reset leaves their controller id alone, while
        // the controller itself counts as unassigned afterwards and is free for others.
        set_player_controller(pad.id, -999);
        input_reset();
    });
    EXPECT_EQ(get_player_controller(-999), pad.id);
    EXPECT_EQ(find_controller(pad.id)->assigned, 0);
    logged([] { input_shutdown(); });
    EXPECT_EQ(controller_count(), 0u);
    // Starts the input system again, so that what runs after this test does not find it shut down.
    logged([] { input_init(); });
}

}  // namespace
