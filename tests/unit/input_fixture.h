// An input test's world: the display fixture (SDL's dummy video driver,
// whose keymap is the US layout), SDL's game controller support, input
// started once, a Lua state, and virtual gamepads and joysticks that a test
// attaches, moves and unplugs. Players, controllers, records and the host's
// run state (main script, running, crashed) a test leaves behind are dropped
// afterwards.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "input/controllers.h"
#include "input/input.h"
#include "input/players.h"
#include "lua/host.h"
#include "platform/sdl_input.h"

// A virtual device; its rumble calls are recorded. Axes given before it is
// plugged hold from SDL's first reading on (their initial state).
struct VirtualPad {
    uint32_t id = 0;  // the id the game sees
    int rumbles = 0;
    uint16_t low = 0, high = 0;
    int player_index = -2;
    std::vector<std::pair<int, int16_t>> held_axes;

    SDL_Joystick* joystick() const { return SDL_JoystickFromInstanceID(SDL_JoystickID(id - 1)); }
    void set_button(int button, bool down) const { SDL_JoystickSetVirtualButton(joystick(), button, down ? 1 : 0); }
    void set_axis(int axis, int16_t value) {
        std::erase_if(held_axes, [&](const auto& held) { return held.first == axis; });
        SDL_JoystickSetVirtualAxis(joystick(), axis, value);
    }
    void set_hat(int hat, uint8_t value) const { SDL_JoystickSetVirtualHat(joystick(), hat, value); }
    // SDL calls this before each reading of the device.
    void apply_held_axes() const {
        for (const auto& [axis, value] : held_axes) SDL_JoystickSetVirtualAxis(joystick(), axis, value);
    }
};

class InputTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        set_input_hints();
        // No window of the dummy driver ever has keyboard focus, and SDL
        // drops a pad's changes while windows exist and none has it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        }
        logged([] {
            input_init();
            // Earlier tests of the process may have loaded a main script or
            // left a game crashed: this test's game starts from nothing.
            forget_run_state();
            create_lua_state();
            input_reset();
            player_map().clear();
        });
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    void TearDown() override {
        SDL_ResetKeyboard();
        logged([&] {
            for (const auto& pad : pads) unplug(*pad);
            remove_all_controllers();
            end_test_game();
            player_map().clear();
        });
        DisplayTest::TearDown();
    }

    // Attaches a virtual device (a gamepad unless joystick is set) with
    // SDL's standard layout; the event pump has not seen it yet.
    VirtualPad& attach(uint16_t vendor = 0, uint16_t product = 0, bool joystick = false, const char* name = "Test Pad",
                       int axes = SDL_CONTROLLER_AXIS_MAX, int buttons = SDL_CONTROLLER_BUTTON_MAX, int hats = 0,
                       std::vector<std::pair<int, int16_t>> held_axes = {}) {
        pads.push_back(std::make_unique<VirtualPad>());
        VirtualPad& pad = *pads.back();
        pad.held_axes = std::move(held_axes);
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = joystick ? SDL_JOYSTICK_TYPE_UNKNOWN : SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = uint16_t(axes);
        desc.nbuttons = uint16_t(buttons);
        desc.nhats = uint16_t(hats);
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = name;
        desc.userdata = &pad;
        desc.Rumble = [](void* data, Uint16 low, Uint16 high) {
            auto* p = static_cast<VirtualPad*>(data);
            ++p->rumbles;
            p->low = low;
            p->high = high;
            return 0;
        };
        desc.SetPlayerIndex = [](void* data, int index) { static_cast<VirtualPad*>(data)->player_index = index; };
        desc.Update = [](void* data) { static_cast<const VirtualPad*>(data)->apply_held_axes(); };
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(device, 0) << SDL_GetError();
        pad.id = joystick_id_of_device(device);
        return pad;
    }

    // Attaches and lets the event pump open it.
    VirtualPad& plug(uint16_t vendor = 0, uint16_t product = 0, bool joystick = false, const char* name = "Test Pad",
                     int axes = SDL_CONTROLLER_AXIS_MAX, int buttons = SDL_CONTROLLER_BUTTON_MAX, int hats = 0,
                     std::vector<std::pair<int, int16_t>> held_axes = {}) {
        VirtualPad& pad = attach(vendor, product, joystick, name, axes, buttons, hats, std::move(held_axes));
        pump();
        return pad;
    }

    void unplug(VirtualPad& pad) {
        const int device = joystick_device_index(pad.id);
        if (device >= 0) SDL_JoystickDetachVirtual(device);
    }

    // One input update; its log lines.
    std::vector<std::string> pump() {
        return logged([] { input_update(); });
    }

    // Holds or releases a key in SDL's keyboard state, which the input
    // update reads (SDL's own driver would write it on a key event).
    static void hold_key(SDL_Scancode key, bool down) {
        int length = 0;
        auto* keys = const_cast<Uint8*>(SDL_GetKeyboardState(&length));
        if (key < length) keys[key] = down ? 1 : 0;
    }

    std::vector<std::unique_ptr<VirtualPad>> pads;
};

// Vendor and product ids SDL knows the kind of.
inline constexpr uint16_t sony_vendor = 0x054C, ps4_product = 0x09CC, ps5_product = 0x0CE6;
inline constexpr uint16_t microsoft_vendor = 0x045E, xbox_one_product = 0x02EA, xbox_360_product = 0x028E;
inline constexpr uint16_t nintendo_vendor = 0x057E, switch_pro_product = 0x2009, joycon_left_product = 0x2006,
                          joycon_right_product = 0x2007;
inline constexpr uint16_t valve_vendor = 0x28DE, steam_deck_product = 0x1205;
