// Button evaluation: once a frame every button of every player is read from
// the keyboard, the player's mouse record and the player's controller; the
// release of a player's buttons while its window lacks focus; and the
// self-calibrating reading of controller axes, which learns each axis
// direction's rest level and largest deflection.
#pragma once

#include <cstdint>

#include "input/controllers.h"
#include "input/players.h"

// SDL's key array (one byte per scancode, non-zero while held).
struct KeyboardState {
    const uint8_t* keys = nullptr;
    int length = 0;
};

// One joystick axis direction's learned values.
struct AxisCalibration {
    uint16_t max = 16383;     // largest magnitude seen
    uint16_t rest = 16383;    // learned rest magnitude
    uint16_t counter = 32767; // frames since rest was learned, offset so 8 × counter tracks the reading
    int16_t initial = -9;     // a plain joystick axis's initial state; -9: not fetched yet
};

void update_button(Button& button, const KeyboardState& keyboard, const MouseState& mouse,
                   const Controller& controller);
// Buttons read up; mouse position ids still give their value.
void release_buttons_unfocused(Button& button, const MouseState& mouse);
// The calibrated reading in [0, 1] of one axis direction (a code as in an
// input id of kind pad_axis, read on a gamepad or a plain joystick as the
// record is).
double read_axis(const Controller& controller, int32_t code);
// Ors active into down, raises value, ors the source (1 keyboard and mouse,
// 2 controller) into sources and stamps the press time of a new press.
void apply_button_input(Button& button, bool active, double value, uint8_t source);

// Once a frame: one more frame since each rest was learned.
void count_calibration_frames();
// Input start-up: every learned value forgotten.
void clear_axis_calibration();
