// The input name, code-to-name and label tables.
//
// Key names follow SDL3's keycode names; each row holds the SDL2 keycode
// that stands for it here (SDLK_QUOTE for apostrophe, SDLK_BACKQUOTE for
// grave, the SDLK_AUDIO* media keys).
#include "input/input_names.h"

#include <SDL.h>

namespace {

// Holds the fixed rows that tie names to numbers and, where there is one, to a display label, and
// builds lookup tables from them in three directions: name to value, value to name, and value to
// label. The name and label tables are function-local statics, each built on its first use. The
// value-to-name tables are globals that stay empty until build_code_name_tables fills them from
// the name tables, so printing names and catching keys depend on that call. Keys come from
// all_key_rows, which joins generated rows with the written ones; the other tables use NamedValue
// arrays.
struct KeyRow {
    const char* name;
    // Not unique: enter and return share one, as do audiomute and mute. The name table keeps both
    // names, and the value-to-name table has to settle on one.
    int32_t keycode;
    const char16_t* label;  // null: the label is the name itself
    // False for anypress alone, which key_labels then leaves out. This differs from a null label,
    // which asks for the name as the label.
    bool has_label = true;
};

// Every key row but the generated ones (digits, letters, f1 to f24).
const KeyRow key_rows[] = {
    {"ac_back", SDLK_AC_BACK, nullptr},
    {"ac_bookmarks", SDLK_AC_BOOKMARKS, nullptr},
    {"ac_forward", SDLK_AC_FORWARD, nullptr},
    {"ac_home", SDLK_AC_HOME, nullptr},
    {"ac_refresh", SDLK_AC_REFRESH, nullptr},
    {"ac_search", SDLK_AC_SEARCH, nullptr},
    {"ac_stop", SDLK_AC_STOP, nullptr},
    {"again", SDLK_AGAIN, nullptr},
    {"alterase", SDLK_ALTERASE, nullptr},
    {"apostrophe", SDLK_QUOTE, u"'"},
    {"application", SDLK_APPLICATION, nullptr},
    {"audiomute", SDLK_MUTE, nullptr},
    {"audionext", SDLK_AUDIONEXT, nullptr},
    {"audioplay", SDLK_AUDIOPLAY, nullptr},
    {"audioprev", SDLK_AUDIOPREV, nullptr},
    {"audiostop", SDLK_AUDIOSTOP, nullptr},
    {"backslash", SDLK_BACKSLASH, u"\\"},
    {"backspace", SDLK_BACKSPACE, nullptr},
    {"cancel", SDLK_CANCEL, nullptr},
    {"capslock", SDLK_CAPSLOCK, nullptr},
    {"clear", SDLK_CLEAR, nullptr},
    {"clearagain", SDLK_CLEARAGAIN, nullptr},
    {"comma", SDLK_COMMA, u","},
    {"copy", SDLK_COPY, nullptr},
    {"crsel", SDLK_CRSEL, nullptr},
    {"currencysubunit", SDLK_CURRENCYSUBUNIT, nullptr},
    {"currencyunit", SDLK_CURRENCYUNIT, nullptr},
    {"cut", SDLK_CUT, nullptr},
    {"decimalseparator", SDLK_DECIMALSEPARATOR, u"decimalsep."},
    {"delete", SDLK_DELETE, u"del"},
    {"down", SDLK_DOWN, u"\u25BC"},
    {"eject", SDLK_EJECT, nullptr},
    {"end", SDLK_END, nullptr},
    {"enter", SDLK_RETURN, nullptr},
    {"equals", SDLK_EQUALS, u"="},
    {"escape", SDLK_ESCAPE, u"esc"},
    {"execute", SDLK_EXECUTE, nullptr},
    {"exsel", SDLK_EXSEL, nullptr},
    {"find", SDLK_FIND, nullptr},
    {"grave", SDLK_BACKQUOTE, nullptr},
    {"help", SDLK_HELP, nullptr},
    {"home", SDLK_HOME, nullptr},
    {"insert", SDLK_INSERT, nullptr},
    {"kp_0", SDLK_KP_0, nullptr},
    {"kp_00", SDLK_KP_00, nullptr},
    {"kp_000", SDLK_KP_000, nullptr},
    {"kp_1", SDLK_KP_1, u"kp.1"},
    {"kp_2", SDLK_KP_2, u"kp.2"},
    {"kp_3", SDLK_KP_3, u"kp.3"},
    {"kp_4", SDLK_KP_4, u"kp.4"},
    {"kp_5", SDLK_KP_5, u"kp.5"},
    {"kp_6", SDLK_KP_6, u"kp.6"},
    {"kp_7", SDLK_KP_7, u"kp.7"},
    {"kp_8", SDLK_KP_8, u"kp.8"},
    {"kp_9", SDLK_KP_9, u"kp.9"},
    {"kp_a", SDLK_KP_A, u"kp.A"},
    {"kp_ampersand", SDLK_KP_AMPERSAND, u"kp.&"},
    {"kp_at", SDLK_KP_AT, u"kp.@"},
    {"kp_b", SDLK_KP_B, u"kp.B"},
    {"kp_backspace", SDLK_KP_BACKSPACE, u"kp.backspace"},
    {"kp_binary", SDLK_KP_BINARY, u"kp.binary"},
    {"kp_c", SDLK_KP_C, u"kp.C"},
    {"kp_clear", SDLK_KP_CLEAR, u"kp.clear"},
    {"kp_clearentry", SDLK_KP_CLEARENTRY, u"kp.clearentry"},
    {"kp_colon", SDLK_KP_COLON, u"kp.:"},
    {"kp_comma", SDLK_KP_COMMA, u"kp.,"},
    {"kp_d", SDLK_KP_D, u"kp.D"},
    {"kp_dblampersand", SDLK_KP_DBLAMPERSAND, u"kp.&&"},
    {"kp_dblverticalbar", SDLK_KP_DBLVERTICALBAR, u"kp.dblverticalbar"},
    {"kp_decimal", SDLK_KP_DECIMAL, u"kp.decimal"},
    {"kp_divide", SDLK_KP_DIVIDE, u"kp.divide"},
    {"kp_e", SDLK_KP_E, u"kp.E"},
    {"kp_enter", SDLK_KP_ENTER, u"kp.enter"},
    {"kp_equals", SDLK_KP_EQUALS, u"kp.equals"},
    {"kp_equalsas400", SDLK_KP_EQUALSAS400, u"kp.equalsas400"},
    {"kp_exclam", SDLK_KP_EXCLAM, u"kp.exclam"},
    {"kp_f", SDLK_KP_F, u"kp.F"},
    {"kp_greater", SDLK_KP_GREATER, u"kp.>"},
    {"kp_hash", SDLK_KP_HASH, u"kp.hash"},
    {"kp_hexadecimal", SDLK_KP_HEXADECIMAL, u"kp.hexadec"},
    {"kp_leftbrace", SDLK_KP_LEFTBRACE, u"kp.["},
    {"kp_leftparen", SDLK_KP_LEFTPAREN, u"kp.("},
    {"kp_less", SDLK_KP_LESS, u"kp.<"},
    {"kp_memadd", SDLK_KP_MEMADD, u"kp.memadd"},
    {"kp_memclear", SDLK_KP_MEMCLEAR, u"kp.memclear"},
    {"kp_memdivide", SDLK_KP_MEMDIVIDE, u"kp.memdivide"},
    {"kp_memmultiply", SDLK_KP_MEMMULTIPLY, u"kp.memmultiply"},
    {"kp_memrecall", SDLK_KP_MEMRECALL, u"kp.memrecall"},
    {"kp_memstore", SDLK_KP_MEMSTORE, u"kp.memstore"},
    {"kp_memsubtract", SDLK_KP_MEMSUBTRACT, u"kp.memsubtract"},
    {"kp_minus", SDLK_KP_MINUS, u"kp.-"},
    {"kp_multiply", SDLK_KP_MULTIPLY, u"kp.\u00D7"},
    {"kp_octal", SDLK_KP_OCTAL, u"kp.octal"},
    {"kp_percent", SDLK_KP_PERCENT, u"kp.%"},
    {"kp_period", SDLK_KP_PERIOD, u"kp.."},
    {"kp_plus", SDLK_KP_PLUS, u"kp.+"},
    {"kp_plusminus", SDLK_KP_PLUSMINUS, u"kp.+/-"},
    {"kp_power", SDLK_KP_POWER, u"kp.power"},
    {"kp_rightbrace", SDLK_KP_RIGHTBRACE, u"kp.rightbrace"},
    {"kp_rightparen", SDLK_KP_RIGHTPAREN, u"kp.rightparen"},
    {"kp_space", SDLK_KP_SPACE, u"kp.space"},
    {"kp_tab", SDLK_KP_TAB, u"kp.tab"},
    {"kp_verticalbar", SDLK_KP_VERTICALBAR, u"kp.verticalbar"},
    {"kp_xor", SDLK_KP_XOR, u"kp.xor"},
    {"lalt", SDLK_LALT, u"L.alt"},
    {"lctrl", SDLK_LCTRL, u"L.ctrl"},
    {"left", SDLK_LEFT, u"\u25C0"},
    {"leftbracket", SDLK_LEFTBRACKET, u"["},
    {"lgui", SDLK_LGUI, u"L.gui"},
    {"lshift", SDLK_LSHIFT, u"L.shift"},
    {"mediaselect", SDLK_MEDIASELECT, nullptr},
    {"menu", SDLK_MENU, nullptr},
    {"minus", SDLK_MINUS, u"-"},
    {"mode", SDLK_MODE, nullptr},
    {"mute", SDLK_MUTE, u"audiomute"},
    {"numlockclear", SDLK_NUMLOCKCLEAR, nullptr},
    {"oper", SDLK_OPER, nullptr},
    {"out", SDLK_OUT, nullptr},
    {"pagedown", SDLK_PAGEDOWN, u"page\u25BC"},
    {"pageup", SDLK_PAGEUP, u"page\u25B2"},
    {"paste", SDLK_PASTE, nullptr},
    {"pause", SDLK_PAUSE, nullptr},
    {"period", SDLK_PERIOD, u"."},
    {"power", SDLK_POWER, nullptr},
    {"printscreen", SDLK_PRINTSCREEN, nullptr},
    {"prior", SDLK_PRIOR, nullptr},
    {"ralt", SDLK_RALT, u"R.alt"},
    {"rctrl", SDLK_RCTRL, u"R.ctrl"},
    {"return", SDLK_RETURN, u"enter"},
    {"return2", SDLK_RETURN2, nullptr},
    {"rgui", SDLK_RGUI, u"R.gui"},
    {"right", SDLK_RIGHT, u"\u25B6"},
    {"rightbracket", SDLK_RIGHTBRACKET, u"]"},
    {"rshift", SDLK_RSHIFT, u"R.shift"},
    {"scrolllock", SDLK_SCROLLLOCK, nullptr},
    {"select", SDLK_SELECT, nullptr},
    {"semicolon", SDLK_SEMICOLON, u";"},
    {"separator", SDLK_SEPARATOR, u"sep."},
    {"slash", SDLK_SLASH, u"/"},
    {"sleep", SDLK_SLEEP, nullptr},
    {"space", SDLK_SPACE, nullptr},
    {"stop", SDLK_STOP, nullptr},
    {"sysreq", SDLK_SYSREQ, nullptr},
    {"tab", SDLK_TAB, nullptr},
    {"thousandsseparator", SDLK_THOUSANDSSEPARATOR, u"thousandssep."},
    {"undo", SDLK_UNDO, nullptr},
    {"unknown", SDLK_UNKNOWN, nullptr},
    {"up", SDLK_UP, u"\u25B2"},
    {"volumedown", SDLK_VOLUMEDOWN, u"vol.\u25BC"},
    {"volumeup", SDLK_VOLUMEUP, u"vol.\u25B2"},
    // Only gives keycode 'A' a name to print: the parser reads "anypress"
    // without this row, and it has no label.
    {"anypress", 0x41, nullptr, false},
};

// The rows the tables are made of, generated ones included, in one order.
std::vector<KeyRow> all_key_rows() {
    static const char* const digit_names[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static const char* const letter_names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                               "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    // Letters are named in lower case but shown in upper case, so they need labels of their own.
    static const char16_t* const letter_labels[] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I",
                                                    u"J", u"K", u"L", u"M", u"N", u"O", u"P", u"Q", u"R",
                                                    u"S", u"T", u"U", u"V", u"W", u"X", u"Y", u"Z"};
    static const char* const f_names[] = {"f1",  "f2",  "f3",  "f4",  "f5",  "f6",  "f7",  "f8",
                                          "f9",  "f10", "f11", "f12", "f13", "f14", "f15", "f16",
                                          "f17", "f18", "f19", "f20", "f21", "f22", "f23", "f24"};
    static const char16_t* const f_labels[] = {u"F1",  u"F2",  u"F3",  u"F4",  u"F5",  u"F6",  u"F7",  u"F8",
                                               u"F9",  u"F10", u"F11", u"F12", u"F13", u"F14", u"F15", u"F16",
                                               u"F17", u"F18", u"F19", u"F20", u"F21", u"F22", u"F23", u"F24"};
    // Listed one by one because SDL's keycodes jump between F12 and F13, so SDLK_F1 + i would give
    // wrong keys from f13 on.
    static const SDL_Keycode f_keys[] = {SDLK_F1,  SDLK_F2,  SDLK_F3,  SDLK_F4,  SDLK_F5,  SDLK_F6,
                                         SDLK_F7,  SDLK_F8,  SDLK_F9,  SDLK_F10, SDLK_F11, SDLK_F12,
                                         SDLK_F13, SDLK_F14, SDLK_F15, SDLK_F16, SDLK_F17, SDLK_F18,
                                         SDLK_F19, SDLK_F20, SDLK_F21, SDLK_F22, SDLK_F23, SDLK_F24};
    std::vector<KeyRow> rows;
    // SDL takes digits and small letters from their ASCII codes, which run without gaps, so adding
    // i is enough: i = 7 gives SDLK_7.
    for (int i = 0; i < 10; ++i) rows.push_back({digit_names[i], SDLK_0 + i, nullptr});
    for (int i = 0; i < 26; ++i) rows.push_back({letter_names[i], SDLK_a + i, letter_labels[i]});
    for (int i = 0; i < 24; ++i) rows.push_back({f_names[i], f_keys[i], f_labels[i]});
    // Generated rows stand before the written ones. The order shows in NameTable::rows and decides
    // which name is kept first when two share a keycode.
    rows.insert(rows.end(), std::begin(key_rows), std::end(key_rows));
    return rows;
}

// A row of the tables other than keys. label may be null where no label table is made from the
// rows.
struct NamedValue {
    const char* name;
    int32_t value;
    const char16_t* label;
};

// Fills both halves of a NameTable: rows keeps the source order for code that walks the table,
// index serves find. The array is taken by reference so that its length is deduced; a plain
// pointer would not compile.
template <size_t count>
NameTable make_table(const NamedValue (&rows)[count]) {
    NameTable table;
    for (const NamedValue& row : rows) {
        table.rows.emplace_back(row.name, row.value);
        table.index.emplace(row.name, row.value);
    }
    return table;
}

// Keys the labels by value, without the names. Each array passed here has a non-null label in
// every row; cursor_rows has none and goes through make_table alone.
template <size_t count>
LabelTable make_labels(const NamedValue (&rows)[count]) {
    LabelTable labels;
    for (const NamedValue& row : rows) labels.emplace(row.value, row.label);
    return labels;
}

const NamedValue mouse_axis_rows[] = {
    {"x", 0, u"M.X"}, {"y", 1, u"M.Y"}, {"dx", 2, u"M.dX"}, {"dy", 3, u"M.dY"},
};

// Codes 1 to 5 follow SDL's button numbers, where 2 is the middle button and 3 the right. For the
// wheel, 6 is horizontal and 7 vertical, with 0x100 added for left and up, so scrollup is 0x107.
// Joined names such as scrollup match what parse_mouse makes of scroll:up.
const NamedValue mouse_button_rows[] = {
    {"lb", 1, u"M.LB"},
    {"rb", 3, u"M.RB"},
    {"mb", 2, u"M.MB"},
    {"xb1", 4, u"M.X1"},
    {"xb2", 5, u"M.X2"},
    {"scrollleft", 0x106, u"scrl.\u25C0"},
    {"scrollright", 6, u"scrl.\u25B6"},
    {"scrollup", 0x107, u"scrl.\u25B2"},
    {"scrolldown", 7, u"scrl.\u25BC"},
};

// SDL's y axes grow downwards: up is the negative direction.
const NamedValue pad_axis_rows[] = {
    {"lstickleft", 0x100, u"L.stick\u25C0"},  {"lstickright", 0, u"L.stick\u25B6"},
    {"lstickup", 0x101, u"L.stick\u25B2"},    {"lstickdown", 1, u"L.stick\u25BC"},
    {"rstickleft", 0x102, u"R.stick\u25C0"},  {"rstickright", 2, u"R.stick\u25B6"},
    {"rstickup", 0x103, u"R.stick\u25B2"},    {"rstickdown", 3, u"R.stick\u25BC"},
    {"ltrigger", 4, u"LT"},                   {"rtrigger", 5, u"RT"},
};

// Gamepad buttons by position. SDL2's values are SDL3's for the first 21
// (its PADDLE1 to PADDLE4 are SDL3's right 1, left 1, right 2, left 2);
// misc2 to misc6 name buttons SDL2 never reports.
const NamedValue pad_button_rows[] = {
    {"south", 0, u""},
    {"east", 1, u""},
    {"west", 2, u""},
    {"north", 3, u""},
    {"back", 4, u"back"},
    {"guide", 5, u"guide"},
    {"start", 6, u"start"},
    {"lstickb", 7, u"L.stick"},
    {"rstickb", 8, u"R.stick"},
    {"lshoulder", 9, u"LB"},
    {"rshoulder", 10, u"RB"},
    {"dpadup", 11, u"Dpad-\u25B2"},
    {"dpaddown", 12, u"Dpad-\u25BC"},
    {"dpadleft", 13, u"Dpad-\u25C0"},
    {"dpadright", 14, u"Dpad-\u25B6"},
    {"misc1", 15, u"misc1"},
    {"rpaddle1", 16, u"R.paddle1"},
    {"lpaddle1", 17, u"L.paddle1"},
    {"rpaddle2", 18, u"R.paddle2"},
    {"lpaddle2", 19, u"L.paddle2"},
    {"touchpad", 20, u"touchpad"},
    {"misc2", 21, u"misc2"},
    {"misc3", 22, u"misc3"},
    {"misc4", 23, u"misc4"},
    {"misc5", 24, u"misc5"},
    {"misc6", 25, u"misc6"},
};

// The same codes as south, east, west and north, so c:b and c:east parse to one id. No
// value-to-name table is built from these rows, so it prints as c:east.
const NamedValue face_button_rows[] = {
    {"a", 0, u"A"}, {"b", 1, u"B"}, {"x", 2, u"X"}, {"y", 3, u"Y"},
};

// Numbered apart from face_button_rows: a is 1 here and 0 there, so the two sets of codes cannot
// be swapped.
const NamedValue gamepad_label_rows[] = {
    {"unknown", 0, u"?"},       {"a", 1, u"A"},           {"b", 2, u"B"},
    {"x", 3, u"X"},             {"y", 4, u"Y"},           {"cross", 5, u"\u00D7"},
    {"circle", 6, u"\u25CB"},   {"square", 7, u"\u25A1"}, {"triangle", 8, u"\u25B3"},
};

// Values count up with the rows from 0 to 19. The row type is reused for its name and value; the
// labels are null, so make_labels must not be given this array.
const NamedValue cursor_rows[] = {
    {"default", 0, nullptr},      {"text", 1, nullptr},         {"wait", 2, nullptr},
    {"crosshair", 3, nullptr},    {"progress", 4, nullptr},     {"resize_nwse", 5, nullptr},
    {"resize_nesw", 6, nullptr},  {"resize_ew", 7, nullptr},    {"resize_ns", 8, nullptr},
    {"move", 9, nullptr},         {"disallowed", 10, nullptr},  {"pointer", 11, nullptr},
    {"resize_nw", 12, nullptr},   {"resize_n", 13, nullptr},    {"resize_ne", 14, nullptr},
    {"resize_e", 15, nullptr},    {"resize_se", 16, nullptr},   {"resize_s", 17, nullptr},
    {"resize_sw", 18, nullptr},   {"resize_w", 19, nullptr},
};

// Empty until build_code_name_tables has run; before that code_name finds nothing, keys print as a
// bare k: and a held key is not caught.
CodeNameTable key_code_table, mouse_axis_code_table, mouse_button_code_table, pad_axis_code_table,
    pad_button_code_table;

// Turns a name table round. Clearing first lets the build be repeated with the same result, and
// also wipes names assigned by hand since the last one.
void build_code_name_table(const NameTable& names, CodeNameTable& codes) {
    codes.clear();
    // emplace ignores a value already present, so the earliest row gives the name.
    for (const auto& [name, value] : names.rows) codes.emplace(value, name);
}

}  // namespace

// The pointer leads into the table's own index and is null for an unknown name. The tables handed
// out below are const statics, so for them it stays valid until the program ends.
const int32_t* NameTable::find(std::string_view name) const {
    const auto found = index.find(std::string(name));
    return found == index.end() ? nullptr : &found->second;
}

// Built on the first call and shared afterwards; C++ guards such a static against two threads
// starting it at once. It needs no earlier setup call, unlike the value-to-name tables.
const NameTable& key_names() {
    static const NameTable table = [] {
        NameTable t;
        for (const KeyRow& row : all_key_rows()) {
            t.rows.emplace_back(row.name, row.keycode);
            t.index.emplace(row.name, row.keycode);
        }
        return t;
    }();
    return table;
}

const NameTable& mouse_axis_names() {
    static const NameTable table = make_table(mouse_axis_rows);
    return table;
}
const NameTable& mouse_button_names() {
    static const NameTable table = make_table(mouse_button_rows);
    return table;
}
const NameTable& pad_axis_names() {
    static const NameTable table = make_table(pad_axis_rows);
    return table;
}
// Kept apart from pad_button_names, so catch_gamepad, which walks that table, reports a held
// button 0 as c:south and not c:a.
const NameTable& face_button_names() {
    static const NameTable table = make_table(face_button_rows);
    return table;
}
const NameTable& pad_button_names() {
    static const NameTable table = make_table(pad_button_rows);
    return table;
}
const NameTable& cursor_names() {
    static const NameTable table = make_table(cursor_rows);
    return table;
}

const CodeNameTable& key_code_names() { return key_code_table; }
const CodeNameTable& mouse_axis_code_names() { return mouse_axis_code_table; }
const CodeNameTable& mouse_button_code_names() { return mouse_button_code_table; }
const CodeNameTable& pad_axis_code_names() { return pad_axis_code_table; }
const CodeNameTable& pad_button_code_names() { return pad_button_code_table; }

// Has to run before ids are printed or keys caught. It may run again, since each table is cleared
// first.
void build_code_name_tables() {
    // Must stay above the two assignments, because it clears the table. By row order SDLK_RETURN
    // would get enter; after the assignment k:enter is printed back as k:return.
    build_code_name_table(key_names(), key_code_table);
    // Two keycodes have two names; the one they print with is fixed.
    key_code_table[SDLK_RETURN] = "return";
    // audiomute already comes first in the rows; setting it here keeps the result if they are
    // reordered.
    key_code_table[SDLK_MUTE] = "audiomute";
    build_code_name_table(mouse_axis_names(), mouse_axis_code_table);
    build_code_name_table(mouse_button_names(), mouse_button_code_table);
    build_code_name_table(pad_axis_names(), pad_axis_code_table);
    build_code_name_table(pad_button_names(), pad_button_code_table);
}

// An unknown code gives an empty string, which callers test for: catching moves on to the next
// key, and pad buttons fall back to a number.
std::string code_name(const CodeNameTable& table, int32_t code) {
    const auto found = table.find(code);
    return found == table.end() ? std::string() : found->second;
}

// Keyed by keycode, while a key id carries a scancode, so a key id has to go through
// SDL_GetKeyFromScancode first.
const LabelTable& key_labels() {
    static const LabelTable table = [] {
        LabelTable labels;
        for (const KeyRow& row : all_key_rows()) {
            if (!row.has_label) continue;
            std::u16string label;
            if (row.label) {
                label = row.label;
            } else {
                // Widening char by char is correct because the names are plain ASCII.
                for (const char* c = row.name; *c; ++c) label.push_back(char16_t(*c));
            }
            // enter and return share a keycode and both rows say "enter";
            // mute and audiomute both say "audiomute".
            labels[row.keycode] = label;
        }
        return labels;
    }();
    return table;
}

// Built on first use like the name tables, and keyed by the same codes as mouse_axis_names, so the
// label of dx is found under 2.
const LabelTable& mouse_axis_labels() {
    static const LabelTable table = make_labels(mouse_axis_rows);
    return table;
}
const LabelTable& mouse_button_labels() {
    static const LabelTable table = make_labels(mouse_button_rows);
    return table;
}
// Keys are table values without mapped_flag. The id code 0x09000000 has to be shifted down 16 bits
// and masked with 0x1FF to reach 0x100, lstickleft.
const LabelTable& pad_axis_labels() {
    static const LabelTable table = make_labels(pad_axis_rows);
    return table;
}
const LabelTable& face_button_labels() {
    static const LabelTable table = make_labels(face_button_rows);
    return table;
}
// Looked up by a label number from 0 to 8, not by a button code.
const LabelTable& gamepad_label_texts() {
    static const LabelTable table = make_labels(gamepad_label_rows);
    return table;
}
// Uses button codes 0 to 25 without mapped_flag, so a mapped id is shifted down 16 bits and masked
// with 0xFF first.
const LabelTable& pad_button_labels() {
    static const LabelTable table = make_labels(pad_button_rows);
    return table;
}
