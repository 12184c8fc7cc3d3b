// Input ids: one physical input (a key, a mouse axis, button or wheel
// direction, a controller button, axis direction or hat direction) as a
// kind and a code; their text form ("k:space", "m:lb", "c:south") with its
// parser and printer, and the packed number Lua sees.
//
// Controller codes come in two layouts told apart by the mapped flag:
// mapped codes name a gamepad input in bits 16 to 23 (plus 0x100 in the
// upper half for an axis's negative direction), raw codes a plain
// joystick's own button, axis (low byte, 0x100 negative) or hat
// ((hat << 4) | direction mask).
#pragma once

#include <cstdint>
#include <string>

enum class InputKind : int32_t {
    none = 0,
    key = 1,           // an SDL scancode
    mouse_axis = 2,    // 0 x, 1 y, 2 dx, 3 dy
    mouse_button = 3,  // 1 to 5 a button; 6 / 7 a wheel direction (0x100: the other way)
    pad_button = 4,
    pad_axis = 5,
    pad_hat = 6,
};

struct InputId {
    InputKind kind = InputKind::none;
    int32_t code = 0;
    bool operator==(const InputId&) const = default;
};

inline constexpr int32_t mapped_flag = 0x08000000;
inline constexpr int32_t negative_axis_bit = 0x100;
// The scancode "k:anypress" stands for (the F8 key).
inline constexpr int32_t anypress_code = 65;

// A mapped controller code for a gamepad button, axis or d-pad value.
constexpr int32_t mapped_code(int32_t value) { return mapped_flag | (value << 16); }

bool is_keyboard_mouse_kind(InputKind kind);
bool is_controller_kind(InputKind kind);

// Logs one warning and gives kind none, code 0 for a malformed text.
InputId parse_input_id(const std::string& text);
// "" for kinds outside 1 to 6.
std::string input_id_to_string(InputKind kind, int32_t code);

// (kind << 28) | the low 28 bits of the code.
int32_t pack_input_id(InputKind kind, int32_t code);
InputId unpack_input_id(int32_t number);
