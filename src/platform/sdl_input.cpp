// SDL3's view of joysticks, face-button labels, cursors, relative mouse mode
// and text input, made from SDL2's calls.
#include "platform/sdl_input.h"

#include <unordered_set>

namespace {

// Two sets remember which windows want relative mouse mode and text input, and SDL's global
// switches follow from whether each set is empty. Every change to a set is followed by its apply
// function, so the two stay in step. The sets hold bare addresses, so a closing window must go
// through forget_window_input or move_window_input, or its entry keeps the mode on. The joystick
// half keeps no state: each query by id searches SDL's current device list again.
std::unordered_set<SDL_Window*> relative_windows;
std::unordered_set<SDL_Window*> text_input_windows;

// Works from the whole set instead of toggling: with two windows in it, removing one leaves the
// mode on, and repeating a call changes nothing.
void apply_relative_mouse_mode() { SDL_SetRelativeMouseMode(relative_windows.empty() ? SDL_FALSE : SDL_TRUE); }

void apply_text_input() {
    if (text_input_windows.empty()) {
        SDL_StopTextInput();
    } else {
        SDL_StartTextInput();
    }
}

// Never returns unknown. A device that is no gamepad has to be sorted out before the call, as
// gamepad_type_for_id does.
GamepadType type_of(SDL_GameControllerType type) {
    switch (type) {
    case SDL_CONTROLLER_TYPE_XBOX360: return GamepadType::xbox360;
    case SDL_CONTROLLER_TYPE_XBOXONE: return GamepadType::xboxone;
    case SDL_CONTROLLER_TYPE_PS3: return GamepadType::ps3;
    case SDL_CONTROLLER_TYPE_PS4: return GamepadType::ps4;
    case SDL_CONTROLLER_TYPE_PS5: return GamepadType::ps5;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO: return GamepadType::switch_pro;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT: return GamepadType::joycon_left;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT: return GamepadType::joycon_right;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return GamepadType::joycon_pair;
    // SDL3 has no kinds of its own for these: they are standard gamepads.
    default: return GamepadType::standard;
    }
}

}  // namespace

void set_input_hints() {
    // Positions are what gamepad_button_label expects: were SDL to go by labels, it would swap A
    // with B and X with Y on Nintendo pads, and the label table would swap them again.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // Motion in window pixels, as SDL3 reports it: SDL2's renderers would
    // otherwise rescale it to their logical size (read when each is made).
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
}

void stop_startup_text_input() {
    // Goes by the set rather than simply stopping, so a window that has already asked for text
    // input keeps it.
    if (SDL_WasInit(SDL_INIT_VIDEO)) apply_text_input();
}

uint32_t joystick_id(SDL_Joystick* joystick) {
    if (!joystick) return 0;
    const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
    // SDL2 counts instances from 0 and reports failure as -1. Adding one turns instance 0 into id
    // 1 and leaves 0 free to mean no joystick.
    return instance < 0 ? 0 : uint32_t(instance) + 1;
}

uint32_t joystick_id_of_device(int device_index) {
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device_index);
    return instance < 0 ? 0 : uint32_t(instance) + 1;
}

int joystick_device_index(uint32_t id) {
    // joystick_id_of_device answers 0 for a failed lookup, so a search for 0 could match such a
    // device.
    if (id == 0) return -1;
    const int count = SDL_NumJoysticks();
    // Device indices shift as joysticks come and go while ids stay, so an index is looked up for
    // each use and should not be stored.
    for (int index = 0; index < count; ++index)
        if (joystick_id_of_device(index) == id) return index;
    return -1;
}

std::string joystick_name_for_id(uint32_t id) {
    const char* name = nullptr;
    // SDL finds only opened joysticks by instance id; others are named through the device list. Id
    // 5 is instance 4, and 0 is kept out because subtracting one would wrap.
    if (SDL_Joystick* open = id ? SDL_JoystickFromInstanceID(SDL_JoystickID(id - 1)) : nullptr) {
        name = SDL_JoystickName(open);
    } else {
        const int index = joystick_device_index(id);
        if (index >= 0) name = SDL_JoystickNameForIndex(index);
    }
    return name ? name : "";
}

uint16_t joystick_vendor_for_id(uint32_t id) {
    const int index = joystick_device_index(id);
    // 0 stands for a device that is not attached.
    return index < 0 ? 0 : SDL_JoystickGetDeviceVendor(index);
}

uint16_t joystick_product_for_id(uint32_t id) {
    const int index = joystick_device_index(id);
    return index < 0 ? 0 : SDL_JoystickGetDeviceProduct(index);
}

GamepadType gamepad_type_for_id(uint32_t id) {
    const int index = joystick_device_index(id);
    if (index < 0 || !SDL_IsGameController(index)) return GamepadType::unknown;
    return type_of(SDL_GameControllerTypeForIndex(index));
}

GamepadButtonLabel gamepad_button_label(SDL_GameController* gamepad, int32_t button) {
    // The range check also guards the table lookups below, which have four entries each.
    if (!gamepad || button < 0 || button > 3) return GamepadButtonLabel::unknown;
    static const GamepadButtonLabel abxy[] = {GamepadButtonLabel::a, GamepadButtonLabel::b, GamepadButtonLabel::x,
                                              GamepadButtonLabel::y};
    static const GamepadButtonLabel bayx[] = {GamepadButtonLabel::b, GamepadButtonLabel::a, GamepadButtonLabel::y,
                                              GamepadButtonLabel::x};
    static const GamepadButtonLabel sony[] = {GamepadButtonLabel::cross, GamepadButtonLabel::circle,
                                              GamepadButtonLabel::square, GamepadButtonLabel::triangle};
    // Button 0, the south one, is cross on a PS5 pad, b on a Switch Pro and a on an Xbox or
    // standard pad.
    switch (type_of(SDL_GameControllerGetType(gamepad))) {
    case GamepadType::ps3:
    case GamepadType::ps4:
    case GamepadType::ps5: return sony[button];
    // Every Nintendo pad, a single Joy-Con too, has its letters in the
    // Nintendo arrangement.
    case GamepadType::switch_pro:
    case GamepadType::joycon_left:
    case GamepadType::joycon_right:
    case GamepadType::joycon_pair: return bayx[button];
    default: return abxy[button];
    }
}

SDL_SystemCursor sdl_system_cursor(int32_t cursor) {
    // The first twelve entries map one to one; the last eight share the two-way cursors, so 12
    // (nw) and 16 (se) both give SIZENWSE.
    static const SDL_SystemCursor cursors[] = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_WAIT,
        SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_SIZENWSE,
        SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENS,
        SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_NO,       SDL_SYSTEM_CURSOR_HAND,
        // nw, n, ne, e, se, s, sw, w
        SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZENESW,
        SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENS,
        SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZEWE,
    };
    if (cursor < 0 || cursor >= int32_t(std::size(cursors))) return SDL_SYSTEM_CURSOR_ARROW;
    return cursors[cursor];
}

void set_window_relative_mouse_mode(SDL_Window* window, bool on) {
    // A null entry would hold the mode on for no window at all.
    if (!window) return;
    if (on) {
        relative_windows.insert(window);
    } else {
        relative_windows.erase(window);
    }
    apply_relative_mouse_mode();
}

bool window_relative_mouse_mode(SDL_Window* window) { return relative_windows.count(window) != 0; }

void start_window_text_input(SDL_Window* window) {
    if (!window) return;
    text_input_windows.insert(window);
    apply_text_input();
}

void stop_window_text_input(SDL_Window* window) {
    // Null needs no check here, since it never enters the set and erasing it does nothing.
    text_input_windows.erase(window);
    apply_text_input();
}

bool window_text_input_active(SDL_Window* window) { return text_input_windows.count(window) != 0; }

void forget_window_input(SDL_Window* window) {
    // erase returns how many entries went, so SDL is called only if this window had asked for the
    // mode.
    if (relative_windows.erase(window)) apply_relative_mouse_mode();
    if (text_input_windows.erase(window)) apply_text_input();
}

void move_window_input(SDL_Window* from, SDL_Window* to) {
    // Both wishes are read and removed before any insert: with from equal to to, erasing last
    // would lose them. A null to drops them. SDL is told only at the end, so a moved wish is never
    // switched off in between.
    const bool relative = relative_windows.erase(from) != 0;
    const bool text_input = text_input_windows.erase(from) != 0;
    if (relative && to) relative_windows.insert(to);
    if (text_input && to) text_input_windows.insert(to);
    apply_relative_mouse_mode();
    apply_text_input();
}
