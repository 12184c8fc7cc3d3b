// Reading every input of a button for one frame, and axis calibration.
#include "input/button_eval.h"

#include <SDL.h>

#include <unordered_map>

#include "core/time.h"
#include "platform/sdl_input.h"

namespace {

// Keyed by the joystick id, the way the axis is read (gamepad or plain
// joystick) and the axis direction's key, each in bits of its own, so no two
// controllers ever share a record.
std::unordered_map<uint64_t, AxisCalibration> calibrations;

// The cast of key to uint32_t stops a negative key from sign-extending over the id bits. Id 1,
// plain joystick, key 2 gives 0x300000002. A first use creates the record with its defaults, and
// the reference survives later insertions.
AxisCalibration& calibration(uint32_t joystick_id, bool plain_joystick, int32_t key) {
    return calibrations[uint64_t(joystick_id) << 33 | uint64_t(plain_joystick) << 32 | uint32_t(key)];
}

// The range test must come before the array read; a code outside SDL's array simply reads as up.
void read_key_input(Button& button, int32_t code, const KeyboardState& keyboard) {
    const bool held = code >= 0 && code < keyboard.length && keyboard.keys[code] != 0;
    if (held) apply_button_input(button, true, 1, 1);
}

// Movement makes the button down, while the value is written even when nothing moved and may be
// negative. Because it is assigned and not raised, it also overrides the value of ids read earlier
// in the list.
void read_mouse_axis_input(Button& button, int32_t code, const MouseState& mouse) {
    double reading = 0;
    bool active = false;
    switch (code) {
    case 0: reading = mouse.x, active = mouse.x != mouse.previous_x; break;
    case 1: reading = mouse.y, active = mouse.y != mouse.previous_y; break;
    case 2: reading = mouse.dx, active = mouse.dx != 0; break;
    case 3: reading = mouse.dy, active = mouse.dy != 0; break;
    default: return;  // no such axis: never down
    }
    if (active) {
        if (!button.was_down) button.press_time = get_frame_start();
        button.down = 1;
        button.sources |= 1;
    }
    // The position replaces what was gathered: the value is where the pointer is.
    button.value = reading;
}

// The low byte picks the input and bit 0x100 turns a wheel direction round: code 7 fires on a
// wheel_y of -1 with value 1, code 0x107 on +1. The wheel codes 6 and 7 are tested first, so they
// never reach the button mask.
void read_mouse_button_input(Button& button, int32_t code, const MouseState& mouse) {
    const int32_t low = code & 0xFF;
    const bool other_way = code & 0x100;
    double value = 0;
    if (low == 6) {
        value = other_way ? -mouse.wheel_x : mouse.wheel_x;
    } else if (low == 7) {
        value = other_way ? mouse.wheel_y : -mouse.wheel_y;
    } else if (low >= 1 && low <= 32 && (mouse.buttons & (1u << (low - 1)))) {
        value = 1;
    }
    if (value > 0) apply_button_input(button, true, value, 1);
}

void read_pad_button_input(Button& button, int32_t code, const Controller& controller) {
    bool held = false;
    if (controller.is_gamepad) {
        held = SDL_GameControllerGetButton(controller.gamepad, SDL_GameControllerButton((code >> 16) & 0xFF));
    } else if (controller.joystick) {
        held = SDL_JoystickGetButton(controller.joystick, code & 0xFFFF);
    }
    if (held) apply_button_input(button, true, 1, 2);
}

// A reading inside the deadzone still raises the value and marks the source, but does not press:
// with deadzone 0.3, a reading of 0.2 leaves down at 0 and value at 0.2.
void read_pad_axis_input(Button& button, int32_t code, const Controller& controller) {
    const double reading = read_axis(controller, code);
    if (!(reading > 0)) return;
    const bool beyond_deadzone = reading > button.deadzone;
    if (beyond_deadzone && !button.was_down) button.press_time = get_frame_start();
    if (beyond_deadzone) button.down = 1;
    if (reading > button.value) button.value = reading;
    button.sources |= 2;
}

void read_pad_hat_input(Button& button, int32_t code, const Controller& controller) {
    bool held = false;
    if (controller.is_gamepad) {
        held = SDL_GameControllerGetButton(controller.gamepad, SDL_GameControllerButton((code >> 16) & 0xFF));
    } else if (controller.joystick) {
        // Bits 4 to 15 are the hat, the low four its directions: 0x12 is hat 1, right. One shared
        // bit is enough, so a diagonal holds both of its directions.
        held = SDL_JoystickGetHat(controller.joystick, (code >> 4) & 0xFFF) & (code & 0xF);
    }
    if (held) apply_button_input(button, true, 1, 2);
}

// A gamepad reads raw ids (a plain joystick's numbering) from its own
// joystick: the gamepad numbering would read another input entirely.
Controller as_joystick(const Controller& controller) {
    // is_gamepad stays 0 here, which is what sends the pad readers down their joystick branches.
    Controller joystick;
    joystick.joystick = controller.joystick;
    return joystick;
}

}  // namespace

// Inputs combine by the largest value, not by sum. The press time hangs on was_down, last frame's
// state, so holding a second input does not restart a press.
void apply_button_input(Button& button, bool active, double value, uint8_t source) {
    if (active && !button.was_down) button.press_time = get_frame_start();
    if (active) button.down = 1;
    if (value > button.value) button.value = value;
    button.sources |= source;
}

// down must move to was_down before it is cleared, since the readers use was_down to tell a new
// press from a held one.
void update_button(Button& button, const KeyboardState& keyboard, const MouseState& mouse,
                   const Controller& controller) {
    button.was_down = button.down;
    button.down = 0;
    button.sources = 0;
    button.value = 0;
    for (const InputId& id : button.ids) {
        const Controller& pad = controller.is_gamepad && is_controller_kind(id.kind) && !(id.code & mapped_flag)
                                    ? as_joystick(controller)
                                    : controller;
        switch (id.kind) {
        case InputKind::key: read_key_input(button, id.code, keyboard); break;
        case InputKind::mouse_axis: read_mouse_axis_input(button, id.code, mouse); break;
        case InputKind::mouse_button: read_mouse_button_input(button, id.code, mouse); break;
        case InputKind::pad_button: read_pad_button_input(button, id.code, pad); break;
        case InputKind::pad_axis: read_pad_axis_input(button, id.code, pad); break;
        case InputKind::pad_hat: read_pad_hat_input(button, id.code, pad); break;
        default: break;
        }
    }
    // A cleared button reads up for as long as its inputs stay down. The first frame with none of
    // them down drops the flag, and only a press after that counts.
    if (button.cleared) {
        if (button.down) {
            button.down = 0;
            button.sources = 0;
            button.value = 0;
        } else {
            button.cleared = 0;
        }
    }
}

void release_buttons_unfocused(Button& button, const MouseState& mouse) {
    button.was_down = button.down;
    button.down = 0;
    button.sources = 0;
    button.value = 0;
    for (const InputId& id : button.ids) {
        if (id.kind != InputKind::mouse_axis) continue;
        switch (id.code) {
        case 0: button.value = mouse.x; break;
        case 1: button.value = mouse.y; break;
        case 2: button.value = mouse.dx; break;
        case 3: button.value = mouse.dy; break;
        default: break;
        }
    }
}

// Takes the magnitude in the code's own direction, then scales it between the learned rest and
// maximum. The opposite direction reads as magnitude 0 and has its own record.
double read_axis(const Controller& controller, int32_t code) {
    if (!controller.joystick) return 0;
    const uint32_t jid = joystick_id(controller.joystick);
    int16_t raw = 0;
    bool negative = false;
    AxisCalibration* record = nullptr;
    if (controller.is_gamepad) {
        const int32_t axis = (code >> 16) & 0xFF;
        raw = SDL_GameControllerGetAxis(controller.gamepad, SDL_GameControllerAxis(axis));
        negative = (code >> 16) & negative_axis_bit;
        record = &calibration(jid, false, code >> 16);
    } else {
        const int32_t axis = code & 0xFF;
        raw = SDL_JoystickGetAxis(controller.joystick, axis);
        negative = code & negative_axis_bit;
        record = &calibration(jid, true, code);
        // The initial state is asked for once; if SDL has none, 0 is stored and the axis counts as
        // centred.
        if (record->initial == -9) {
            Sint16 initial = 0;
            record->initial = SDL_JoystickGetAxisInitialState(controller.joystick, axis, &initial) ? initial : 0;
        }
        // Axes that rest at an end (triggers): the pressed direction becomes positive.
        if (record->initial < -16384) {
            // Halving before subtracting keeps the result within 16 bits. With initial -32768, raw
            // -32768 gives 0 and raw 32767 gives 16383 + 16384 = 32767.
            raw = int16_t(raw / 2 - record->initial / 2);
        } else if (record->initial > 16384) {
            raw = int16_t(record->initial / 2 - raw / 2);
        }
    }
    uint16_t v = 0;
    if (!negative && raw > 0) v = uint16_t(raw);
    if (negative && raw < 0) v = uint16_t(-int32_t(raw));
    AxisCalibration& c = *record;
    // A new maximum is full deflection by definition. From here on v is at most max, which keeps
    // the final quotient at or below 1.
    if (v > c.max) {
        c.max = v;
        return 1;
    }
    // A lower reading becomes the rest at once, a steady higher one after about v / 8 frames: 800
    // held from counter 0 is adopted when the counter reaches 101, as 808 exceeds it. The starting
    // counter of 32767 makes the first reading not above max the rest.
    if (v < c.rest || int32_t(v) < 8 * int32_t(c.counter)) {
        c.rest = v;
        c.counter = uint16_t(v / 8);
        return 0;
    }
    // A stick held at its maximum long enough turns that into its rest, and the division below
    // would then be by zero.
    if (c.max == c.rest) return 0;
    return double(v - c.rest) / double(c.max - c.rest);
}

// Must run once a frame, as the rest threshold grows by 8 per count. The counter stops at 65535
// because wrapping to 0 would drop the threshold back to nothing.
void count_calibration_frames() {
    for (auto& [key, record] : calibrations)
        if (record.counter < 65535) ++record.counter;
}

void clear_axis_calibration() { calibrations.clear(); }
