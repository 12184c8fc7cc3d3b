// The input vocabulary: name tables that the id parser reads (names as games
// write them, in SDL3's naming, mapped onto SDL2's keycodes), the
// code-to-name tables that the printer reads (filled once at input
// start-up), the label tables that prompts read and the system cursor names.
// Every table is fixed content; lookups are exact and case-sensitive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct NameTable {
    std::vector<std::pair<std::string, int32_t>> rows;  // in a fixed order
    std::unordered_map<std::string, int32_t> index;
    // Null when the name is not in the table.
    const int32_t* find(std::string_view name) const;
};

using CodeNameTable = std::unordered_map<int32_t, std::string>;
using LabelTable = std::unordered_map<int32_t, std::u16string>;

// Name tables: name → value.
const NameTable& key_names();           // SDL keycode
const NameTable& mouse_axis_names();    // mouse axis code
const NameTable& mouse_button_names();  // mouse button code
const NameTable& pad_axis_names();      // gamepad axis, plus 0x100 for the negative direction
const NameTable& face_button_names();   // a, b, x, y: gamepad button
const NameTable& pad_button_names();    // gamepad button
const NameTable& cursor_names();        // system cursor, in SDL3's numbering 0 to 19

// Code-to-name tables: value → the name it prints with. Empty until
// build_code_name_tables, which input start-up calls once per process.
const CodeNameTable& key_code_names();
const CodeNameTable& mouse_axis_code_names();
const CodeNameTable& mouse_button_code_names();
const CodeNameTable& pad_axis_code_names();
const CodeNameTable& pad_button_code_names();
void build_code_name_tables();
// The name of a value, "" when it has none.
std::string code_name(const CodeNameTable& table, int32_t code);

// Label tables: value → the short text a prompt shows.
const LabelTable& key_labels();           // SDL keycode
const LabelTable& mouse_axis_labels();    // mouse axis code
const LabelTable& mouse_button_labels();  // mouse button code
const LabelTable& pad_axis_labels();      // gamepad axis value as in pad_axis_names
const LabelTable& face_button_labels();   // face button 0 to 3: "A", "B", "X", "Y"
const LabelTable& gamepad_label_texts();  // the label a pad prints on a face button (GamepadButtonLabel)
const LabelTable& pad_button_labels();    // gamepad button; the four face buttons have ""
