// Button evaluation: each kind of input with the frame fields it sets,
// clearing, the release of an unfocused player, and controller axes with
// deadzones and their learned calibration (a stick resting off-centre, then
// pushed; a trigger resting at one end; two pads kept apart).
#include "core/time.h"
#include "input/button_eval.h"
#include "input_fixture.h"

namespace {

class EvalTest : public InputTest {
protected:
    Button make(const std::string& ids) {
        logged([&] { define_button("b", 99, ids); });
        Button button = get_player(99).buttons.at("b");
        player_map().erase(99);
        return button;
    }
    void frame(Button& button, const MouseState& mouse = {}, const Controller& controller = {}) {
        update_button(button, KeyboardState{keys, int(sizeof keys)}, mouse, controller);
    }
    // One input update, so that SDL reads the virtual devices again.
    void read_devices() { pump(); }

    uint8_t keys[SDL_NUM_SCANCODES] = {};
};

TEST_F(EvalTest, AHeldKeyIsDownEveryFrameAndStampedOnce) {
    Button b = make("k:z");
    keys[SDL_SCANCODE_Z] = 1;
    frame(b);
    EXPECT_EQ(b.down, 1);
    EXPECT_EQ(b.was_down, 0);
    EXPECT_EQ(b.value, 1);
    EXPECT_EQ(b.sources, 1);
    EXPECT_EQ(b.press_time, get_frame_start());
    b.press_time = -5;  // a later frame must leave the stamp alone
    frame(b);
    EXPECT_EQ(b.down, 1);
    EXPECT_EQ(b.was_down, 1);
    EXPECT_EQ(b.press_time, -5);
    keys[SDL_SCANCODE_Z] = 0;
    frame(b);
    EXPECT_EQ(b.down, 0);
    EXPECT_EQ(b.was_down, 1);
    EXPECT_EQ(b.value, 0);
    EXPECT_EQ(b.sources, 0);
}

TEST_F(EvalTest, MouseInputsFromTheSnapshot) {
    struct {
        const char* id;
        MouseState mouse;
        bool down;
        double value;
    } const cases[] = {
        {"m:x", {.x = 12, .y = 3, .previous_x = 12, .previous_y = 1}, false, 12},  // still: up, but the value
        {"m:x", {.x = 13, .previous_x = 12}, true, 13},
        {"m:y", {.y = 7, .previous_y = 1}, true, 7},
        {"m:dx", {.dx = -2.5f}, true, -2.5},
        {"m:dy", {}, false, 0},
        {"m:lb", {.buttons = 1}, true, 1},
        {"m:rb", {.buttons = 1 | 2}, false, 0},  // bit 2 is the right button
        {"m:rb", {.buttons = 4}, true, 1},
        {"m:xb2", {.buttons = 16}, true, 1},
        {"m:scroll:up", {.wheel_y = 2}, true, 2},
        {"m:scroll:up", {.wheel_y = -2}, false, 0},
        {"m:scroll:down", {.wheel_y = -3}, true, 3},
        {"m:scroll:right", {.wheel_x = 1.5f}, true, 1.5},
        {"m:scroll:left", {.wheel_x = -1}, true, 1},
        // Codes only digit-only texts make never fire.
        {"805306368", {.buttons = 0xFFFFFFFF}, false, 0},  // mouse button 0
        {"805306623", {.buttons = 0xFFFFFFFF}, false, 0},  // mouse button 255
        {"536870921", {.x = 5, .previous_x = 1}, false, 0},  // mouse axis 9
        {"1879048193", {}, false, 0},                        // kind 7
    };
    for (const auto& c : cases) {
        Button b = make(c.id);
        frame(b, c.mouse);
        EXPECT_EQ(b.down, c.down) << c.id;
        EXPECT_EQ(b.value, c.value) << c.id;
        EXPECT_EQ(b.sources, c.down ? 1 : 0) << c.id;
    }
}

TEST_F(EvalTest, AClearedButtonReadsUpUntilReleased) {
    Button b = make("k:z");
    keys[SDL_SCANCODE_Z] = 1;
    frame(b);
    b.cleared = 1;
    b.down = 0;
    for (int i = 0; i < 3; ++i) {
        frame(b);
        EXPECT_EQ(b.down, 0);
        EXPECT_EQ(b.value, 0);
        EXPECT_EQ(b.cleared, 1);
    }
    keys[SDL_SCANCODE_Z] = 0;
    frame(b);
    EXPECT_EQ(b.cleared, 0);
    keys[SDL_SCANCODE_Z] = 1;
    frame(b);
    EXPECT_EQ(b.down, 1);
    Button none = make("");
    none.cleared = 1;
    frame(none);
    EXPECT_EQ(none.cleared, 0);
}

TEST_F(EvalTest, AnUnfocusedPlayersButtonsReadUpButFollowThePointer) {
    Button b = make("k:z,m:x");
    b.down = 1;
    keys[SDL_SCANCODE_Z] = 1;
    release_buttons_unfocused(b, MouseState{.buttons = 1, .x = 40, .previous_x = 10});
    EXPECT_EQ(b.down, 0);
    EXPECT_EQ(b.was_down, 1);
    EXPECT_EQ(b.value, 40);
    EXPECT_EQ(b.sources, 0);
}

TEST_F(EvalTest, KeyAndPadTogetherAreBothSources) {
    VirtualPad& pad = plug();
    logged([] { define_button("jump", 0, "k:z,c:south"); });
    Player& player = get_player(0);
    player.all_inputs = 1;
    player.using_controller = 1;
    hold_key(SDL_SCANCODE_Z, true);
    pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
    read_devices();
    const Button& jump = player.buttons.at("jump");
    EXPECT_EQ(jump.down, 1);
    EXPECT_EQ(jump.value, 1);
    EXPECT_EQ(jump.sources, 3);
    EXPECT_EQ(player.using_controller, 1) << "presses of both kinds leave it";
    hold_key(SDL_SCANCODE_Z, false);
    read_devices();
    EXPECT_EQ(jump.sources, 2);
    EXPECT_EQ(get_using_controller(0), int32_t(pad.id));
    pad.set_button(SDL_CONTROLLER_BUTTON_A, false);
    hold_key(SDL_SCANCODE_Z, true);
    read_devices();
    EXPECT_EQ(get_using_controller(0), -1);
    hold_key(SDL_SCANCODE_Z, false);
    read_devices();
    EXPECT_EQ(get_using_controller(0), -1) << "a frame without presses leaves it";
}

TEST_F(EvalTest, OnlyThePlayersOwnControllerIsRead) {
    VirtualPad& pad = plug();  // goes to player 0
    logged([] {
        define_button("jump", 1, "c:south");
        define_button("jump", 0, "c:south");
    });
    get_player(1).all_inputs = get_player(0).all_inputs = 1;
    pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
    read_devices();
    EXPECT_TRUE(button_down("jump", 0));
    EXPECT_FALSE(button_down("jump", 1));
}

TEST_F(EvalTest, AGamepadReadsRawIdsFromItsOwnJoystick) {
    VirtualPad& pad = plug();
    logged([] { define_button("raw", 0, "c:3"); });
    get_player(0).all_inputs = 1;
    pad.set_button(SDL_CONTROLLER_BUTTON_A, true);  // gamepad value 0, which the raw code's upper half holds
    read_devices();
    EXPECT_FALSE(button_down("raw", 0));
    pad.set_button(SDL_CONTROLLER_BUTTON_Y, true);  // joystick button 3
    read_devices();
    EXPECT_TRUE(button_down("raw", 0));
}

TEST_F(EvalTest, AStickLearnsItsRestAndItsReach) {
    VirtualPad& pad = plug();
    const Controller& controller = *find_controller(pad.id);
    const int32_t right = mapped_code(0), up = mapped_code(0x101);
    auto read = [&](int axis, int16_t value, int32_t code) {
        pad.set_axis(axis, value);
        read_devices();  // also one more frame on every counter
        return read_axis(controller, code);
    };
    // First read at full deflection: a new maximum.
    EXPECT_EQ(read(SDL_CONTROLLER_AXIS_LEFTX, 32767, right), 1);
    // Held still, it becomes the rest and reads 0 until it comes back.
    EXPECT_EQ(read(SDL_CONTROLLER_AXIS_LEFTX, 32767, right), 0);
    EXPECT_EQ(read(SDL_CONTROLLER_AXIS_LEFTX, 0, right), 0);
    EXPECT_EQ(read(SDL_CONTROLLER_AXIS_LEFTX, 32767, right), 1);
    EXPECT_EQ(read(SDL_CONTROLLER_AXIS_LEFTX, 32767, right), 1) << "now the full reach above a rest of 0";

    // Up is the negative direction of the y axis, with records of its own:
    // resting off-centre at 300 teaches that as the rest.
    EXPECT_EQ(read(SDL_CONTROLLER_AXIS_LEFTY, -300, up), 0);
    EXPECT_DOUBLE_EQ(read(SDL_CONTROLLER_AXIS_LEFTY, -16000, up), (16000.0 - 300) / (16383 - 300));
    EXPECT_EQ(read(SDL_CONTROLLER_AXIS_LEFTY, -32768, up), 1) << "32768 is the new maximum";
    EXPECT_DOUBLE_EQ(read(SDL_CONTROLLER_AXIS_LEFTY, -16000, up), (16000.0 - 300) / (32768 - 300));
    EXPECT_EQ(read(SDL_CONTROLLER_AXIS_LEFTY, 5000, up), 0) << "the other direction";
}

TEST_F(EvalTest, EachPadLearnsForItself) {
    // Three pads: the first and the third once shared their records.
    VirtualPad& first = plug();
    plug();
    VirtualPad& third = plug();
    const int32_t right = mapped_code(0);
    for (int16_t value : {0, 32767}) {
        first.set_axis(SDL_CONTROLLER_AXIS_LEFTX, value);
        read_devices();
        read_axis(*find_controller(first.id), right);
    }
    third.set_axis(SDL_CONTROLLER_AXIS_LEFTX, 16000);
    read_devices();
    EXPECT_EQ(read_axis(*find_controller(third.id), right), 0) << "a fresh record learns 16000 as rest";
}

TEST_F(EvalTest, ATriggerRestingAtOneEndReadsFromZero) {
    VirtualPad& stick = plug(0, 0, true, "Stick", 4, 4, 0, {{2, -32768}});
    Controller& controller = *find_controller(stick.id);
    // At rest it reads 0 both ways (uncorrected, -32768 would be a full
    // deflection in the negative direction).
    EXPECT_EQ(read_axis(controller, 2), 0);
    EXPECT_EQ(read_axis(controller, 2 | negative_axis_bit), 0);
    read_devices();
    EXPECT_EQ(read_axis(controller, 2), 0);
    stick.set_axis(2, 32767);
    read_devices();
    EXPECT_EQ(read_axis(controller, 2), 1) << "pressed fully: 32767 after the correction";
    EXPECT_EQ(read_axis(controller, 2 | negative_axis_bit), 0);
}

TEST_F(EvalTest, AnAxisBelowTheDeadzoneGivesAValueButNoPress) {
    VirtualPad& pad = plug();
    logged([] { define_button("go", 0, "c:lstick:right"); });
    get_player(0).all_inputs = 1;
    const Button& go = get_player(0).buttons.at("go");
    for (int16_t value : {0, 32767, 0}) {  // teaches rest 0 and reach 32767
        pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, value);
        read_devices();
    }
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, 13107);
    read_devices();
    EXPECT_NEAR(go.value, 0.4, 1e-4);
    EXPECT_EQ(go.sources, 2);
    EXPECT_EQ(go.down, 0);
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, 19661);
    read_devices();
    EXPECT_NEAR(go.value, 0.6, 1e-4);
    EXPECT_EQ(go.down, 1);
}

}  // namespace
