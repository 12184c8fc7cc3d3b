// Input catching: which physical input is held, as an input id text, so a
// game can let players rebind their buttons. A catch reports what was held
// at the last input update for as long as the game keeps asking each frame.
#pragma once

#include <cstdint>
#include <string>

#include "input/button_eval.h"

// Device 0: any (keyboard and mouse first, then each controller); below 0:
// keyboard and mouse only (the variable becomes -1); else a controller id.
// For device 0 the variable receives the controller that produced the
// catch (0 for keyboard and mouse). The first call of a catch gives "".
std::string catch_input(int32_t& device);
std::string catch_keyboard_mouse_input(const KeyboardState& keyboard);
std::string catch_controller_input(uint32_t id);

// The input update's last step: fill every active catch, drop the others.
void update_input_catches(const KeyboardState& keyboard);
void clear_input_catches();
