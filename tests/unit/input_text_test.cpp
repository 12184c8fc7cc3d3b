// Text input (catches polled per window, callbacks, the window-less record)
// and input catches for each device.
#include "display/window_modes.h"
#include "input/input_catch.h"
#include "input/mouse.h"
#include "input/text_input.h"
#include "input_fixture.h"

namespace {

// Checks text typed into windows and the catching of whichever input is held. Both work on
// request: a first poll starts the catch and gives nothing, and later polls give what arrived, as
// long as the asking goes on. A test therefore polls, queues events or sets device states, calls
// pump for one update and polls again. Lua callbacks get the same text by a second route that
// needs no polling. The catches for a single device are also called directly, without the
// bookkeeping per frame.
class TextTest : public InputTest {
protected:
    static void type(const Window* window, const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // Text is routed by the SDL window id; 0 stands for no window.
        event.text.windowID = window ? SDL_GetWindowID(window->sdl_window) : 0;
        // The event holds a fixed array, so the text is copied with its size as the limit and cut
        // if too long. Nothing is delivered until the next pump.
        SDL_strlcpy(event.text.text, text, sizeof event.text.text);
        SDL_PushEvent(&event);
    }
};

TEST_F(TextTest, PollingGivesTheTextOfEachFrame) {
    Window* w = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_TRUE(w);
    EXPECT_EQ(catch_text(false), "");
    EXPECT_TRUE(window_text_input_active(w->sdl_window)) << "the first poll starts text input";
    type(w, "a");
    pump();
    EXPECT_EQ(catch_text(false), "a");
    type(w, "b");
    type(w, "\xC3\xA9");
    pump();
    // Two events of one frame are joined in order, and the two-byte UTF-8 character arrives whole.
    EXPECT_EQ(catch_text(false), "b\xC3\xA9");
    pump();
    EXPECT_EQ(catch_text(false), "");
    // Without a poll the next update drops the record and stops text input.
    pump();
    // The poll before this update still counts for it. The following update finds no poll since
    // and ends the catch.
    EXPECT_TRUE(window_text_input_active(w->sdl_window));
    pump();
    EXPECT_FALSE(window_text_input_active(w->sdl_window));
    type(w, "lost");
    pump();
    // Text that came while no catch was running is gone; this poll only starts a new one.
    EXPECT_EQ(catch_text(false), "");
}

TEST_F(TextTest, PersistentTextGrowsUntilAnOrdinaryPoll) {
    Window* w = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_TRUE(w);
    catch_text(true);
    type(w, "ab");
    pump();
    pump();  // not asked for: a persistent record stays
    type(w, "c");
    pump();
    // A persistent poll reads the text without emptying it, so the next line gets the same abc.
    // That ordinary poll also ends the persistence, and after one more update the text is gone.
    EXPECT_EQ(catch_text(true), "abc");
    EXPECT_EQ(catch_text(false), "abc");
    pump();
    EXPECT_EQ(catch_text(false), "");
}

TEST_F(TextTest, TextCaughtBeforeAnyWindowMovesToTheFirstWindow) {
    current_state()->window = nullptr;
    catch_text(true);
    Window* w = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_TRUE(w);
    // The request made without a window starts text input on the new one, with no further poll.
    EXPECT_TRUE(window_text_input_active(w->sdl_window));
    type(w, "x");
    pump();
    EXPECT_EQ(catch_text(true), "x");
}

TEST_F(TextTest, CallbackFirstThenTheCatch) {
    Window* w = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_TRUE(w);
    // The callback notes each text together with what the catch holds at that moment. The last
    // catchtxt() starts the catch; without it there would be nothing for the callback to find.
    run("seen = '' txtinp(function(t) seen = seen .. t .. '|' .. tostr((catchtxt())) .. ';' end) catchtxt()");
    EXPECT_TRUE(window_text_input_active(w->sdl_window));
    // Each callback runs before its text reaches the catch.
    type(w, "q");
    type(w, "r");
    pump();
    // For q the catch is still empty, hence nil; by the time of r it holds q.
    EXPECT_EQ(global_text("seen"), "q|nil;r|q;");
    // A callback keeps text input on after the polls stop.
    pump();
    pump();
    EXPECT_TRUE(window_text_input_active(w->sdl_window));
    run("txtinp(nil)");
    // With neither a callback nor a recent poll left, removing the callback stops text input
    // without waiting for an update.
    EXPECT_FALSE(window_text_input_active(w->sdl_window));
    type(w, "s");
    pump();
    EXPECT_EQ(global_text("seen"), "q|nil;r|q;");
}

TEST_F(TextTest, ARebuiltWindowKeepsItsTextMouseAndLock) {
    Window* w = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_TRUE(w);
    run("seen = '' txtinp(function(t) seen = seen .. t end) catchtxt(true)");
    logged([] {
        set_mouse_lock(2);
        set_mouse_track_unfocused(true);
    });
    // Kept because the rebuild gives the window a new SDL id, while w stays the same object.
    const uint32_t old_id = SDL_GetWindowID(w->sdl_window);
    logged([] { recreate_window(SDL_WINDOW_BORDERLESS, false); });
    ASSERT_NE(SDL_GetWindowID(w->sdl_window), old_id);
    EXPECT_TRUE(window_text_input_active(w->sdl_window));
    EXPECT_EQ(get_mouse_lock(), 2);
    EXPECT_TRUE(mouse_track_unfocused());
    // The mouse record moves to the new id and leaves none under the old one.
    EXPECT_EQ(mouse_state_map().count(old_id), 0u);
    // Rebuilt again, the new SDL window can have the address of the one
    // before: what it wants is still carried over.
    logged([] { recreate_window(SDL_WINDOW_BORDERLESS, true); });
    EXPECT_TRUE(window_text_input_active(w->sdl_window));
    EXPECT_EQ(get_mouse_lock(), 2);
    type(w, "on");
    pump();
    EXPECT_EQ(global_text("seen"), "on");
    // The callback and the persistent catch both survived two rebuilds, and each gets the text.
    EXPECT_EQ(catch_text(true), "on");
}

TEST_F(TextTest, AFailingCallbackLogsItsMessageAsAnError) {
    Window* w = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_TRUE(w);
    // Level 0 keeps Lua from putting a source position before the message, so the logged line can
    // be compared exactly.
    run("txtinp(function(t) error('bad ' .. t, 0) end)");
    type(w, "z");
    EXPECT_EQ(pump(), std::vector<std::string>{"ERR bad z"});
}

TEST_F(TextTest, CatchesOfKeysAndMouse) {
    Window* w = make_window("w", 8, 8, 1, "resize", "intscale");
    ASSERT_TRUE(w);
    uint8_t keys[SDL_NUM_SCANCODES] = {};
    // Looks at the array rather than copying it, so the key changes below are seen without
    // building a new state.
    const KeyboardState keyboard{keys, SDL_NUM_SCANCODES};
    EXPECT_EQ(catch_keyboard_mouse_input(keyboard), "");
    keys[SDL_SCANCODE_APP1] = 1;  // a key without a name is passed over
    keys[SDL_SCANCODE_RETURN] = 1;
    keys[SDL_SCANCODE_LEFT] = 1;
    // One input is given even when several are held, and return wins over left.
    EXPECT_EQ(catch_keyboard_mouse_input(keyboard), "k:return");
    // The nameless key stays down, so the mouse checks below also show that it does not hide other
    // inputs.
    keys[SDL_SCANCODE_RETURN] = keys[SDL_SCANCODE_LEFT] = 0;
    MouseState& mouse = mouse_state_for_window(w);
    // Bits of SDL's button mask: 1 is left and 4 is right, and left wins.
    mouse.buttons = 4 | 1;
    EXPECT_EQ(catch_keyboard_mouse_input(keyboard), "m:lb");
    mouse.buttons = 16;
    EXPECT_EQ(catch_keyboard_mouse_input(keyboard), "m:xb2");
    mouse.buttons = 0;
    mouse.wheel_y = -1;
    EXPECT_EQ(catch_keyboard_mouse_input(keyboard), "m:scroll:down");
    mouse.wheel_x = 2;
    // wheel_y is still -1, so the sideways wheel is looked at first.
    EXPECT_EQ(catch_keyboard_mouse_input(keyboard), "m:scroll:right");
}

TEST_F(TextTest, CatchesOfGamepadsAndJoysticks) {
    VirtualPad& pad = plug();
    VirtualPad& stick = plug(0, 0, true, "Stick", 3, 4, 2);
    pump();
    EXPECT_EQ(catch_controller_input(pad.id), "");
    EXPECT_EQ(catch_controller_input(999), "");
    struct {
        // A release must bring the control back to rest. Sticks rest at 0, but the trigger is
        // released with -32768, the low end of its raw range, as 0 would leave it half pulled.
        std::function<void()> hold, release;
        uint32_t device;
        const char* caught;
    } const cases[] = {
        {[&] { pad.set_button(SDL_CONTROLLER_BUTTON_A, true); }, [&] { pad.set_button(SDL_CONTROLLER_BUTTON_A, false); },
         pad.id, "c:south"},
        {[&] { pad.set_button(SDL_CONTROLLER_BUTTON_DPAD_UP, true); },
         [&] { pad.set_button(SDL_CONTROLLER_BUTTON_DPAD_UP, false); }, pad.id, "c:dpadup"},
        {[&] { pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, -32768); }, [&] { pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, 0); },
         pad.id, "c:lstick:left"},
        {[&] { pad.set_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767); },
         [&] { pad.set_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768); }, pad.id, "c:rtrigger"},
        {[&] { stick.set_button(2, true); }, [&] { stick.set_button(2, false); }, stick.id, "c:2"},
        {[&] { stick.set_axis(1, -32768); }, [&] { stick.set_axis(1, 0); }, stick.id, "c:1-"},
        {[&] { stick.set_hat(1, SDL_HAT_RIGHT); }, [&] { stick.set_hat(1, SDL_HAT_CENTERED); }, stick.id, "c:hat:18"},
    };
    for (const auto& c : cases) {
        c.hold();
        pump();
        EXPECT_EQ(catch_controller_input(c.device), c.caught);
        c.release();
        pump();
        // Checked after each release, so an input left held cannot be taken for the next case's.
        EXPECT_EQ(catch_controller_input(c.device), "") << c.caught << " released";
    }
    // What a catch gives parses back to an input of the same pad.
    EXPECT_EQ(parse_input_id("c:dpadup"), (InputId{InputKind::pad_button, mapped_code(SDL_CONTROLLER_BUTTON_DPAD_UP)}));
}

TEST_F(TextTest, CatchingAsksEachFrameAndNamesTheController) {
    VirtualPad& pad = plug();
    // Goes both ways: 0 asks for any device, and the call then writes the id of the pad that
    // answered. It is set again before later calls for that reason.
    int32_t device = 0;
    EXPECT_EQ(catch_input(device), "") << "the first call of a catch";
    pad.set_button(SDL_CONTROLLER_BUTTON_B, true);
    pump();
    device = 0;
    EXPECT_EQ(catch_input(device), "c:east");
    EXPECT_EQ(device, int32_t(pad.id));
    // Keyboard and mouse only: the held pad button is not seen.
    device = -5;
    EXPECT_EQ(catch_input(device), "");
    // Any request for keyboard and mouse only comes back as -1.
    EXPECT_EQ(device, -1);
    hold_key(SDL_SCANCODE_A, true);
    pump();
    device = -1;
    EXPECT_EQ(catch_input(device), "k:a");
    device = 0;
    EXPECT_EQ(catch_input(device), "k:a") << "keyboard and mouse come first";
    // The device stays 0 when a key answered, which tells it from a pad.
    EXPECT_EQ(device, 0);
    device = int32_t(pad.id);
    EXPECT_EQ(catch_input(device), "");  // first call for this device
    pump();
    EXPECT_EQ(catch_input(device), "c:east");
    // A catch not asked for in a frame is dropped: it starts over.
    pump();
    pump();
    device = -1;
    // The A key is still held, yet the restarted catch gives nothing on its first call.
    EXPECT_EQ(catch_input(device), "");
}

TEST_F(TextTest, CatchinputInLua) {
    VirtualPad& pad = plug();
    run("a, b = catchinput()");
    EXPECT_EQ(global_text("a"), "nil");
    pad.set_button(SDL_CONTROLLER_BUTTON_X, true);
    pump();
    run("a, b = catchinput() c, d = catchinput(-5)");
    EXPECT_EQ(global_text("a"), "c:west");
    EXPECT_EQ(global_text("b"), std::to_string(pad.id));
    EXPECT_EQ(global_text("c"), "nil");
    pump();
    run("c, d = catchinput(" + std::to_string(pad.id) + ")");
    // Asking twice within one frame does not help: the catch answers only after an update has
    // passed.
    run("c, d = catchinput(" + std::to_string(pad.id) + ")");
    EXPECT_EQ(global_text("c"), "nil") << "a first call";
    pump();
    run("c, d = catchinput(" + std::to_string(pad.id) + ")");
    EXPECT_EQ(global_text("c"), "c:west");
    EXPECT_EQ(global_text("d"), "nil") << "the id comes only for any device";
}

}  // namespace
