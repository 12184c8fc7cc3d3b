// Parsing, printing and packing input ids.
#include "input/input_ids.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "core/log.h"
#include "input/input_names.h"

namespace {

// Turns the text of an input id into a kind and a code, turns the pair back into text, and packs
// it into one 32-bit number. parse_input_id picks a parser by the letter before the colon, and
// that parser looks the rest up in the name tables; a failure goes through malformed, which logs
// it and gives kind none. Printing runs the other way through the code-to-name tables, so names
// appear only once build_code_name_tables has filled those.
const char* const id_form = "must be '[k/m/c]:[key/button/[axis:direction]]'.";

InputId malformed(const std::string& id, const std::string& why) {
    log_warning("Malformed input id '" + id + "': " + why);
    return {};
}

// Signs and blanks fail here, unlike in read_decimal, and so does an empty text.
bool all_digits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

// A decimal number read the way C's strtol reads one (leading blanks and a
// sign allowed). `end` receives the position after it; false when no digit
// was read. The value keeps the low 32 bits of the number read.
bool read_decimal(const std::string& text, int32_t* value, size_t* end) {
    const char* start = text.c_str();
    char* stop = nullptr;
    const long long number = std::strtoll(start, &stop, 10);
    // Neither output is written in this case. Otherwise the cast below wraps: 4294967301 leaves 5.
    if (stop == start) return false;
    *value = int32_t(uint32_t(uint64_t(number)));
    *end = size_t(stop - start);
    return true;
}

bool is_direction(const std::string& word) {
    return word == "left" || word == "right" || word == "up" || word == "down";
}

InputId parse_key(const std::string& id, const std::string& rest) {
    // Taken before the table lookup: the table's row holds a keycode, which would be converted
    // below, while anypress_code is already a scancode.
    if (rest == "anypress") return {InputKind::key, anypress_code};
    const int32_t* keycode = key_names().find(rest);
    if (!keycode) return malformed(id, rest + " is not a known key.");
    return {InputKind::key, int32_t(SDL_GetScancodeFromKey(*keycode))};
}

InputId parse_mouse(const std::string& id, const std::string& rest) {
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) {
        if (const int32_t* axis = mouse_axis_names().find(rest)) return {InputKind::mouse_axis, *axis};
        if (const int32_t* button = mouse_button_names().find(rest)) return {InputKind::mouse_button, *button};
        return malformed(id, rest + " is not a known mouse input.");
    }
    const std::string prefix = rest.substr(0, colon);
    const std::string suffix = rest.substr(colon + 1);
    // Without this test any split that joins to a known name would pass, such as l:b for lb.
    if (prefix != "scroll") return malformed(id, prefix + " is not a known directional mouse input.");
    if (const int32_t* wheel = mouse_button_names().find(prefix + suffix)) return {InputKind::mouse_button, *wheel};
    return malformed(id, suffix + " should be either left, right, up or down.");
}

InputId parse_controller_word(const std::string& id, const std::string& rest) {
    // mapped_flag keeps a table value of 0 apart from a raw number: south becomes 0x08000000,
    // while the text c:0 stays 0.
    if (const int32_t* axis = pad_axis_names().find(rest)) return {InputKind::pad_axis, mapped_code(*axis)};
    if (const int32_t* button = pad_button_names().find(rest)) return {InputKind::pad_button, mapped_code(*button)};
    if (const int32_t* face = face_button_names().find(rest)) return {InputKind::pad_button, mapped_code(*face)};
    int32_t number = 0;
    size_t end = 0;
    const std::string unknown = rest + " is not a known controller button.";
    if (!read_decimal(rest, &number, &end)) return malformed(id, unknown);
    if (end == rest.size()) return {InputKind::pad_button, number};
    if (rest[end] == '+') return {InputKind::pad_axis, number};
    // 2- gives 2 | 0x100 = 0x102, and 2+ gives plain 2.
    if (rest[end] == '-') return {InputKind::pad_axis, number | negative_axis_bit};
    return malformed(id, unknown);
}

InputId parse_controller(const std::string& id, const std::string& rest) {
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) return parse_controller_word(id, rest);
    const std::string prefix = rest.substr(0, colon);
    const std::string suffix = rest.substr(colon + 1);
    if (prefix == "dpad") {
        // The value is a button's but the kind is a hat, so c:dpad:up and c:dpadup are different
        // ids with the same code, 0x080B0000.
        if (const int32_t* button = pad_button_names().find(prefix + suffix))
            return {InputKind::pad_hat, mapped_code(*button)};
        return malformed(id, suffix + " should be either left, right, up or down.");
    }
    if (prefix == "hat") {
        int32_t number = 0;
        size_t end = 0;
        if (!read_decimal(suffix, &number, &end)) return malformed(id, "bad hat id, should be a number.");
        return {InputKind::pad_hat, number};
    }
    if (const int32_t* axis = pad_axis_names().find(prefix + suffix)) return {InputKind::pad_axis, mapped_code(*axis)};
    // A valid direction means the part before the colon is at fault, so the warning names that
    // part.
    if (is_direction(suffix)) return malformed(id, prefix + " is not a known stick or dpad.");
    return malformed(id, suffix + " should be either left, right, up or down.");
}

// A pad button name: "c:dpad:up" for the d-pad, "c:south" for the others.
std::string pad_button_text(int32_t code) {
    // The mask drops mapped_flag, which the shift leaves at 0x800. A raw code, or a mapped one
    // without a name, prints as its whole number.
    const std::string name = (code >> 16) == 0 ? std::string() : code_name(pad_button_code_names(), (code >> 16) & 0xFF);
    if (name.empty()) return "c:" + std::to_string(code);
    if (name.starts_with("dpad")) return "c:dpad:" + name.substr(4);
    return "c:" + name;
}

}  // namespace

bool is_keyboard_mouse_kind(InputKind kind) {
    return kind == InputKind::key || kind == InputKind::mouse_axis || kind == InputKind::mouse_button;
}

bool is_controller_kind(InputKind kind) {
    return kind == InputKind::pad_button || kind == InputKind::pad_axis || kind == InputKind::pad_hat;
}

InputId parse_input_id(const std::string& text) {
    if (text.empty()) {
        log_warning(std::string("Empty input id: ") + id_form);
        return {};
    }
    if (text.size() < 2 || text[1] != ':') {
        // Plain digits are a packed id: 268435521 is (1 << 28) | 65, a key with scancode 65.
        if (all_digits(text)) {
            const long long number = std::strtoll(text.c_str(), nullptr, 10);
            // A number too large for 32 bits is no packed id.
            if (number <= INT32_MAX) return unpack_input_id(int32_t(number));
        }
        return malformed(text, id_form);
    }
    const std::string rest = text.substr(2);
    switch (text[0]) {
    case 'k': return parse_key(text, rest);
    case 'm': return parse_mouse(text, rest);
    case 'c': return parse_controller(text, rest);
    default: return malformed(text, id_form);
    }
}

std::string input_id_to_string(InputKind kind, int32_t code) {
    switch (kind) {
    case InputKind::key:
        return "k:" + code_name(key_code_names(), SDL_GetKeyFromScancode(SDL_Scancode(code)));
    case InputKind::mouse_axis: return "m:" + code_name(mouse_axis_code_names(), code);
    case InputKind::mouse_button: {
        const std::string name = code_name(mouse_button_code_names(), code);
        if (name.starts_with("scroll")) return "m:scroll:" + name.substr(6);
        return "m:" + name;
    }
    case InputKind::pad_button: return pad_button_text(code);
    case InputKind::pad_axis: {
        if ((code >> 16) != 0) {
            // Nine bits here, not eight, because 0x100 holds the direction. lstickleft is
            // 0x09000000, which shifts to 0x900 and masks to 0x100.
            const std::string name = code_name(pad_axis_code_names(), (code >> 16) & 0x1FF);
            if (!name.empty()) {
                if (name.size() > 6 && name.substr(1, 5) == "stick") return "c:" + name.substr(0, 6) + ":" + name.substr(6);
                return "c:" + name;
            }
        }
        // Reached by raw codes and by mapped ones that found no name; 0x102 prints as c:2-.
        return "c:" + std::to_string(code & 0xFF) + ((code & negative_axis_bit) ? "-" : "+");
    }
    case InputKind::pad_hat: {
        if ((code >> 16) == 0) return "c:hat:" + std::to_string(code);
        // Unlike a button, a mapped d-pad id without a name prints an empty
        // name, as keys and mouse inputs do.
        const std::string name = code_name(pad_button_code_names(), (code >> 16) & 0xFF);
        if (name.empty()) return "c:";
        return pad_button_text(code);
    }
    default: return "";
    }
}

int32_t pack_input_id(InputKind kind, int32_t code) {
    // The kind takes the top four bits, so the code's own top four are lost; mapped_flag is bit 27
    // and survives.
    return int32_t((uint32_t(kind) << 28) | (uint32_t(code) & 0x0FFFFFFFu));
}

InputId unpack_input_id(int32_t number) {
    // The kind is not checked: one above 6 is kept as it is and prints as empty text.
    return {InputKind(uint32_t(number) >> 28), int32_t(uint32_t(number) & 0x0FFFFFFFu)};
}
