// Labels for prompts: the short text that shows a player which physical
// input to press ("[space]", "(A)", "L.stick◀"), chosen for the player's
// controller, and the labels of a player's button. The text subsystem's
// button print effect prints button_label in place of the effect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/input_ids.h"

struct Player;

// Decoration brackets keys and mouse buttons ("[...]") and controller
// buttons ("(...)").
std::u16string input_label(InputKind kind, int32_t code, const Player& player, bool decorate);

// The parts of a button's inputs a prompt can show.
inline constexpr int32_t label_part_controller = 2;
inline constexpr int32_t label_part_keyboard_mouse = 3;

// One input of the player's button: part 2 its controller inputs, 3 its
// keyboard and mouse inputs, 0 or below whichever the player used last, any
// other part all of them. An index below 0 cycles through them once per
// second. "" when the button is unknown or has nothing to show.
std::u16string button_label(const std::string& name, int32_t player, int32_t index, int32_t part, bool decorate);
// Every input of that part, in the button's order.
std::vector<std::u16string> button_labels(const std::string& name, int32_t player, int32_t part, bool decorate);

