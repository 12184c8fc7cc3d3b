// Prompt labels of input ids and of players' buttons.
#include "input/labels.h"

#include <SDL.h>

#include <cmath>

#include "core/time.h"
#include "input/controllers.h"
#include "input/input_names.h"
#include "input/players.h"
#include "platform/sdl_input.h"

namespace {

// Turns input ids into the short texts that prompts show. button_label and button_labels look up a
// player's button, let labelled_range choose a slice of its id list, and pass each chosen id to
// input_label. That function finds out which kind of pad the player holds and hands the code to a
// helper for its kind of input. The slices rely on the order kept in Button: keyboard and mouse
// ids come first, kb_mouse_count of them, then controller ids.
enum class PadKind { none, gamepad, joystick };

// Also hands back the controller record through the pointer, null when the player has none, so
// only the gamepad and joystick results come with a record that can be read.
PadKind pad_kind(const Player& player, const Controller** record) {
    *record = find_controller(player.controller);
    if (!*record) return PadKind::none;
    return (*record)->is_gamepad ? PadKind::gamepad : PadKind::joystick;
}

std::u16string ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The fallback covers a missing row only. A row with an empty text is returned as it is.
std::u16string label_or(const LabelTable& table, int32_t value, const char16_t* fallback) {
    const auto found = table.find(value);
    return found == table.end() ? std::u16string(fallback) : found->second;
}

// A code holds two readings: the low byte is the raw joystick button, bits 16 to 23 the gamepad
// button. Without a controller the gamepad reading is used.
std::u16string pad_button_label(int32_t code, PadKind kind, const Controller* controller) {
    if (kind == PadKind::joystick) return u"b" + ascii(std::to_string(code & 0xFF));
    const int32_t button = (code >> 16) & 0xFF;
    const auto row = pad_button_labels().find(button);
    if (row == pad_button_labels().end()) return u"b?";
    if (!row->second.empty()) return row->second;
    // A face button shows what is printed on it.
    if (kind == PadKind::gamepad) {
        // Asks the pad itself, since the same position can be printed differently from one pad to
        // another. With no gamepad, the fixed A, B, X, Y names below stand in.
        const GamepadButtonLabel label = gamepad_button_label(controller->gamepad, button);
        return label_or(gamepad_label_texts(), int32_t(label), u"");
    }
    return label_or(face_button_labels(), button, u"");
}

std::u16string pad_axis_label(int32_t code, PadKind kind) {
    if (kind == PadKind::joystick)
        return u"a" + ascii(std::to_string(code & 0xFF)) + ((code & negative_axis_bit) ? u"-" : u"+");
    // Nine bits, not eight: the keys of pad_axis_labels include 0x100 for the negative direction.
    const int32_t axis = (code >> 16) & 0x1FF;
    return label_or(pad_axis_labels(), axis, (axis & negative_axis_bit) ? u"?-" : u"?+");
}

std::u16string pad_hat_label(int32_t code, PadKind kind) {
    // Outside a raw joystick, a hat id is labelled by the gamepad button in bits 16 to 23.
    if (kind != PadKind::joystick) return label_or(pad_button_labels(), (code >> 16) & 0xFF, u"h?");
    // The low four bits are the direction and the next twelve the hat number: 0x21 gives hat 2
    // with SDL_HAT_UP, "h2" and an up arrow. For a diagonal, the first test that matches below
    // decides.
    std::u16string label = u"h" + ascii(std::to_string((code >> 4) & 0xFFF));
    if (code & SDL_HAT_LEFT) return label + u"\u25C0";
    if (code & SDL_HAT_DOWN) return label + u"\u25BC";
    if (code & SDL_HAT_RIGHT) return label + u"\u25B6";
    if (code & SDL_HAT_UP) return label + u"\u25B2";
    return label;
}

// The inputs a part shows, as [first, end) positions in the button's ids.
void part_range(const Button& button, int32_t part, bool using_controller, size_t* first, size_t* end) {
    // From here the part is 2, 3 or a value above 0 that keeps the full range. With 2 keyboard ids
    // and 1 controller id, part 2 gives [2, 3) and part 3 gives [0, 2).
    if (part <= 0) part = using_controller ? label_part_controller : label_part_keyboard_mouse;
    *first = 0;
    *end = button.ids.size();
    if (part == label_part_controller) *first = button.kb_mouse_count;
    if (part == label_part_keyboard_mouse) *end = button.kb_mouse_count;
}

// The button and the range to show; false when nothing is to be shown.
bool labelled_range(const std::string& name, int32_t player_id, int32_t part, const Button** button,
                    const Player** player, size_t* first, size_t* end) {
    *button = find_button(name, player_id);
    if (!*button) return false;
    *player = &get_player(player_id);
    part_range(**button, part, (*player)->using_controller, first, end);
    // Only a negative part falls back to all ids when the device last used has none; part 0 stays
    // empty.
    if (*first == *end && part < 0) {
        *first = 0;
        *end = (*button)->ids.size();
    }
    return *first < *end;
}

}  // namespace

std::u16string input_label(InputKind kind, int32_t code, const Player& player, bool decorate) {
    const Controller* controller = nullptr;
    PadKind pad = pad_kind(player, &controller);
    // A raw id reads a gamepad's own joystick, so it is shown as one.
    if (pad == PadKind::gamepad && !(code & mapped_flag)) pad = PadKind::joystick;
    switch (kind) {
    case InputKind::key: {
        // The code is a scancode, a physical key. Going through SDL's keycode makes the prompt
        // follow the active keyboard layout.
        const std::u16string label = label_or(key_labels(), SDL_GetKeyFromScancode(SDL_Scancode(code)), u"?");
        return decorate ? u"[" + label + u"]" : label;
    }
    case InputKind::mouse_axis: return label_or(mouse_axis_labels(), code, u"M.?");
    case InputKind::mouse_button: {
        const std::u16string label = label_or(mouse_button_labels(), code, u"M:?");
        return decorate ? u"[" + label + u"]" : label;
    }
    case InputKind::pad_button: {
        const std::u16string label = pad_button_label(code, pad, controller);
        return decorate ? u"(" + label + u")" : label;
    }
    case InputKind::pad_axis: return pad_axis_label(code, pad);
    case InputKind::pad_hat: return pad_hat_label(code, pad);
    default: return u"???";
    }
}

std::u16string button_label(const std::string& name, int32_t player_id, int32_t index, int32_t part, bool decorate) {
    const Button* button = nullptr;
    const Player* player = nullptr;
    size_t first = 0, end = 0;
    if (!labelled_range(name, player_id, part, &button, &player, &first, &end)) return u"";
    if (index < 0) index = int32_t(std::trunc(get_frame_start()));
    // Wraps within the slice, which labelled_range has made non-empty, so the remainder never
    // divides by zero. With first 2, end 5 and index 7, it reads ids[2 + 7 % 3], which is ids[3].
    const InputId& id = button->ids[first + size_t(index) % (end - first)];
    return input_label(id.kind, id.code, *player, decorate);
}

std::vector<std::u16string> button_labels(const std::string& name, int32_t player_id, int32_t part, bool decorate) {
    const Button* button = nullptr;
    const Player* player = nullptr;
    size_t first = 0, end = 0;
    std::vector<std::u16string> labels;
    if (!labelled_range(name, player_id, part, &button, &player, &first, &end)) return labels;
    for (size_t i = first; i < end; ++i) labels.push_back(input_label(button->ids[i].kind, button->ids[i].code, *player, decorate));
    return labels;
}
