// Input ids: the text forms against kinds, codes, printed forms and the one
// warning of each malformed form; packing; the name tables' content and
// round trips; inpnum.
#include <algorithm>
#include <set>
#include <sstream>

#include "input/input_ids.h"
#include "input/input_names.h"
#include "fuzz.h"
#include "input_fixture.h"

namespace {

// The ending shared by the warnings for a text whose shape is not recognised, such as "k",
// "K:space" or "x:space". The empty text gets it too, but after an opening of its own. It is
// compared character for character.
constexpr const char* must_be = "must be '[k/m/c]:[key/button/[axis:direction]]'.";

// One row of the table test. The printed form may differ from the text, because several spellings
// can give one id: "k:enter" prints as "k:return" and "c:a" as "c:south".
struct IdCase {
    const char* text;
    InputKind kind;
    // For pads, a code that comes from a name has bit 27 set and its number from bit 16 up, so
    // "c:north" is 0x08030000, while the raw "c:3" is plain 3. A minus direction adds 0x100 to the
    // number before any shift: "c:3-" is 0x103 and "c:lstick:left", axis 0, is 0x09000000.
    int32_t code;
    const char* printed;  // input_id_to_string of the result
    std::string warning;  // "" when none is logged
};

// Builds the whole log line. The reason follows the colon and one space directly, so for "k:
// space", where the unknown name itself begins with a space, the line has two spaces there. An
// empty reason gives the beginning common to all these warnings, which the fuzz test uses as a
// prefix.
std::string malformed(const std::string& id, const std::string& why) {
    return " !! Malformed input id '" + id + "': " + why;
}

class InputIdTest : public InputTest {};

TEST_F(InputIdTest, TextsGiveKindCodePrintedFormAndOneWarning) {
    // A text of digits is read as a packed id: 268435500 has 1 in its top four bits and 44 below,
    // hence key 44, while 5 has nothing on top and stays kind none with code 5 and no warning.
    // 99999999999 does not fit in 32 bits and is refused. "c:dpadup" and "c:dpad:up" share a code
    // but differ in kind, and "c:hat:18:up" loses its direction, since 18 is already the whole
    // code.
    const IdCase cases[] = {
        {"", InputKind::none, 0, "", std::string(" !! Empty input id: ") + must_be},
        {"k", InputKind::none, 0, "", malformed("k", must_be)},
        {"5", InputKind::none, 5, "", ""},
        {"268435500", InputKind::key, 44, "k:space", ""},  // (1 << 28) + 44
        {"99999999999", InputKind::none, 0, "", malformed("99999999999", must_be)},
        {"K:space", InputKind::none, 0, "", malformed("K:space", must_be)},
        {"x:space", InputKind::none, 0, "", malformed("x:space", must_be)},
        {"k: space", InputKind::none, 0, "", malformed("k: space", " space is not a known key.")},
        {"k:", InputKind::none, 0, "", malformed("k:", " is not a known key.")},
        {"k:Space", InputKind::none, 0, "", malformed("k:Space", "Space is not a known key.")},
        {"k:space", InputKind::key, SDL_SCANCODE_SPACE, "k:space", ""},
        {"k:a", InputKind::key, SDL_SCANCODE_A, "k:a", ""},
        {"k:anypress", InputKind::key, 65, "k:f8", ""},
        {"k:enter", InputKind::key, SDL_SCANCODE_RETURN, "k:return", ""},
        {"k:return", InputKind::key, SDL_SCANCODE_RETURN, "k:return", ""},
        {"k:mute", InputKind::key, SDL_SCANCODE_MUTE, "k:audiomute", ""},
        {"k:audiomute", InputKind::key, SDL_SCANCODE_MUTE, "k:audiomute", ""},
        {"k:apostrophe", InputKind::key, SDL_SCANCODE_APOSTROPHE, "k:apostrophe", ""},
        {"k:grave", InputKind::key, SDL_SCANCODE_GRAVE, "k:grave", ""},
        {"k:audioplay", InputKind::key, SDL_SCANCODE_AUDIOPLAY, "k:audioplay", ""},
        {"m:lb", InputKind::mouse_button, 1, "m:lb", ""},
        {"m:xb2", InputKind::mouse_button, 5, "m:xb2", ""},
        {"m:dx", InputKind::mouse_axis, 2, "m:dx", ""},
        {"m:scroll:up", InputKind::mouse_button, 0x107, "m:scroll:up", ""},
        {"m:scrollup", InputKind::mouse_button, 0x107, "m:scroll:up", ""},
        {"m:scroll:left", InputKind::mouse_button, 0x106, "m:scroll:left", ""},
        {"m:foo", InputKind::none, 0, "", malformed("m:foo", "foo is not a known mouse input.")},
        {"m:scroll:sideways", InputKind::none, 0, "",
         malformed("m:scroll:sideways", "sideways should be either left, right, up or down.")},
        {"m:wheel:up", InputKind::none, 0, "", malformed("m:wheel:up", "wheel is not a known directional mouse input.")},
        {"c:ltrigger", InputKind::pad_axis, 0x08040000, "c:ltrigger", ""},
        {"c:lstick:left", InputKind::pad_axis, 0x09000000, "c:lstick:left", ""},
        {"c:lstickleft", InputKind::pad_axis, 0x09000000, "c:lstick:left", ""},
        {"c:rstick:down", InputKind::pad_axis, 0x08030000, "c:rstick:down", ""},
        {"c:rtrigger:up", InputKind::none, 0, "", malformed("c:rtrigger:up", "rtrigger is not a known stick or dpad.")},
        {"c:lstick:north", InputKind::none, 0, "",
         malformed("c:lstick:north", "north should be either left, right, up or down.")},
        {"c:south", InputKind::pad_button, 0x08000000, "c:south", ""},
        {"c:a", InputKind::pad_button, 0x08000000, "c:south", ""},
        {"c:y", InputKind::pad_button, 0x08030000, "c:north", ""},
        {"c:touchpad", InputKind::pad_button, 0x08140000, "c:touchpad", ""},
        {"c:dpadup", InputKind::pad_button, 0x080B0000, "c:dpad:up", ""},
        {"c:dpad:up", InputKind::pad_hat, 0x080B0000, "c:dpad:up", ""},
        {"c:dpad:north", InputKind::none, 0, "", malformed("c:dpad:north", "north should be either left, right, up or down.")},
        {"c:3", InputKind::pad_button, 3, "c:3", ""},
        {"c:3+", InputKind::pad_axis, 3, "c:3+", ""},
        {"c:3-", InputKind::pad_axis, 0x103, "c:3-", ""},
        {"c:-3", InputKind::pad_button, -3, "c:-3", ""},
        {"c:3x", InputKind::none, 0, "", malformed("c:3x", "3x is not a known controller button.")},
        {"c:", InputKind::none, 0, "", malformed("c:", " is not a known controller button.")},
        {"c:foo", InputKind::none, 0, "", malformed("c:foo", "foo is not a known controller button.")},
        {"c:hat:1", InputKind::pad_hat, 1, "c:hat:1", ""},
        {"c:hat:18:up", InputKind::pad_hat, 18, "c:hat:18", ""},
        {"c:hat:up", InputKind::none, 0, "", malformed("c:hat:up", "bad hat id, should be a number.")},
    };
    for (const IdCase& c : cases) {
        InputId id;
        // The parse runs inside the capture, so the id and the lines it logged come from the same
        // call.
        const std::vector<std::string> lines = logged([&] { id = parse_input_id(c.text); });
        EXPECT_EQ(id.kind, c.kind) << c.text;
        EXPECT_EQ(id.code, c.code) << c.text;
        // Prints the id that was parsed, not the expected one, so this also covers the way back
        // from text to text.
        EXPECT_EQ(input_id_to_string(id.kind, id.code), c.printed) << c.text;
        if (c.warning.empty()) {
            EXPECT_TRUE(lines.empty()) << c.text << " logged " << (lines.empty() ? "" : lines[0]);
        } else {
            // Comparing the whole list makes a second warning fail as well as a wrong one.
            EXPECT_EQ(lines, std::vector<std::string>{c.warning}) << c.text;
        }
    }
}

TEST_F(InputIdTest, PrintingOddCodes) {
    EXPECT_EQ(input_id_to_string(InputKind::none, 44), "");
    // Unpacking can yield kinds past pad_hat, which is 6, because four bits hold up to 15.
    // Printing has to answer such kinds with an empty text.
    EXPECT_EQ(input_id_to_string(InputKind(7), 44), "");
    EXPECT_EQ(input_id_to_string(InputKind(-1), 44), "");
    // A mapped button number without a name prints the whole code.
    EXPECT_EQ(input_id_to_string(InputKind::pad_button, mapped_code(100)), "c:" + std::to_string(mapped_code(100)));
    // Raw axes print only the low eight bits of the axis number.
    EXPECT_EQ(input_id_to_string(InputKind::pad_axis, 0x1FF), "c:255-");
    // 0x23 is 35 in decimal: the hat code is printed as one number and is not split into a hat and
    // a direction.
    EXPECT_EQ(input_id_to_string(InputKind::pad_hat, 0x23), "c:hat:35");
    // No mouse axis or button has these numbers, so just the prefix is left.
    EXPECT_EQ(input_id_to_string(InputKind::mouse_axis, 9), "m:");
    EXPECT_EQ(input_id_to_string(InputKind::mouse_button, 99), "m:");
    // A mapped d-pad id without a name prints the prefix alone.
    EXPECT_EQ(input_id_to_string(InputKind::pad_hat, mapped_code(100)), "c:");
}

// The code is cut to its low 28 bits before the kind goes above it. So -3 is stored as 0x0FFFFFFD
// and comes back as that positive number: a negative code does not survive the round trip. Kind 8
// sets the sign bit of the packed number, and unpacking must still give 8 rather than a
// sign-extended -8.
TEST(InputIdPacking, KindInTheTopFourBitsCodeInTheRest) {
    struct {
        InputKind kind;
        int32_t code;
        int32_t packed;
        // Kept apart from kind and code because of the negative code, which unpacks to a different
        // value than was packed.
        InputId unpacked;
    } const cases[] = {
        {InputKind::key, 44, (1 << 28) + 44, {InputKind::key, 44}},
        {InputKind::pad_axis, 0x09000000, (5 << 28) | 0x09000000, {InputKind::pad_axis, 0x09000000}},
        {InputKind::pad_button, -3, (4 << 28) | 0x0FFFFFFD, {InputKind::pad_button, 0x0FFFFFFD}},
        {InputKind::pad_hat, 0x0FFFFFFF, (6 << 28) | 0x0FFFFFFF, {InputKind::pad_hat, 0x0FFFFFFF}},
        {InputKind(8), 1, int32_t(0x80000001u), {InputKind(8), 1}},
        {InputKind::none, 0, 0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pack_input_id(c.kind, c.code), c.packed) << int(c.kind) << " " << c.code;
        EXPECT_EQ(unpack_input_id(c.packed), c.unpacked) << c.packed;
    }
}

// The key names as the vocabulary lists them.
std::set<std::string> listed_key_names() {
    // Spelled out here instead of being read from the table under test, so that a name added to or
    // dropped from that table fails the comparison. The words are split at white space, so each
    // piece of the literal but the last must end in a space, or two names would run together.
    std::string listed =
        "ac_back ac_bookmarks ac_forward ac_home ac_refresh ac_search ac_stop again alterase apostrophe application "
        "audiomute audionext audioplay audioprev audiostop backslash backspace cancel capslock clear clearagain comma "
        "copy crsel currencysubunit currencyunit cut decimalseparator delete down eject end enter equals escape execute "
        "exsel find grave help home insert kp_0 kp_00 kp_000 kp_a kp_ampersand kp_at kp_b kp_backspace kp_binary kp_c "
        "kp_clear kp_clearentry kp_colon kp_comma kp_d kp_dblampersand kp_dblverticalbar kp_decimal kp_divide kp_e "
        "kp_enter kp_equals kp_equalsas400 kp_exclam kp_f kp_greater kp_hash kp_hexadecimal kp_leftbrace kp_leftparen "
        "kp_less kp_memadd kp_memclear kp_memdivide kp_memmultiply kp_memrecall kp_memstore kp_memsubtract kp_minus "
        "kp_multiply kp_octal kp_percent kp_period kp_plus kp_plusminus kp_power kp_rightbrace kp_rightparen kp_space "
        "kp_tab kp_verticalbar kp_xor lalt lctrl left leftbracket lgui lshift mediaselect menu minus mode mute "
        "numlockclear oper out pagedown pageup paste pause period power printscreen prior ralt rctrl return return2 "
        "rgui right rightbracket rshift scrolllock select semicolon separator slash sleep space stop sysreq tab "
        "thousandsseparator undo unknown up volumedown volumeup anypress";
    std::set<std::string> names;
    std::istringstream in(listed);
    for (std::string name; in >> name;) names.insert(name);
    for (char c = '0'; c <= '9'; ++c) names.insert(std::string(1, c));
    for (char c = 'a'; c <= 'z'; ++c) names.insert(std::string(1, c));
    for (int f = 1; f <= 24; ++f) names.insert("f" + std::to_string(f));
    // Starts at 1 because kp_0 stands in the list above, next to kp_00 and kp_000.
    for (int k = 1; k <= 9; ++k) names.insert("kp_" + std::to_string(k));
    return names;
}

TEST_F(InputIdTest, KeyNamesAreTheListedOnesOnDistinctKeycodes) {
    std::set<std::string> names;
    std::set<int32_t> keycodes;
    for (const auto& [name, keycode] : key_names().rows) {
        names.insert(name);
        keycodes.insert(keycode);
    }
    // Set equality checks both directions: no listed name is missing from the table and the table
    // has no name beyond the list.
    EXPECT_EQ(names, listed_key_names());
    // Only enter/return and mute/audiomute share a keycode.
    EXPECT_EQ(keycodes.size(), names.size() - 2);
    // The reverse table has one name for each keycode, so of two names that share one only a
    // single name can be printed: "return" for enter and "audiomute" for mute.
    EXPECT_EQ(key_code_names().size(), keycodes.size());
    // Every keycode but 'A' (anypress) has a label.
    EXPECT_EQ(key_labels().size(), keycodes.size() - 1);
    EXPECT_EQ(key_labels().count(0x41), 0u);
}

TEST_F(InputIdTest, EveryNameParsesAndPrintsBack) {
    for (const auto& [name, keycode] : key_names().rows) {
        // These three do not print as themselves. The first two print the other name of their
        // keycode. The code of "anypress" is 65, which is also the scancode of F8, so it prints as
        // "k:f8".
        if (name == "enter" || name == "mute" || name == "anypress") continue;
        const InputId id = parse_input_id("k:" + name);
        EXPECT_EQ(id.kind, InputKind::key) << name;
        EXPECT_EQ(input_id_to_string(id.kind, id.code), "k:" + name) << name;
    }
    for (const auto& [name, value] : mouse_axis_names().rows)
        EXPECT_EQ(input_id_to_string(InputKind::mouse_axis, parse_input_id("m:" + name).code), "m:" + name);
    for (const auto& [name, value] : mouse_button_names().rows) {
        // The table holds the scroll names in one word, while printing puts a colon after
        // "scroll". Dropping the first six letters of "scrollup" leaves "up", giving
        // "m:scroll:up".
        const std::string printed = name.starts_with("scroll") ? "m:scroll:" + name.substr(6) : "m:" + name;
        const InputId id = parse_input_id("m:" + name);
        EXPECT_EQ(input_id_to_string(id.kind, id.code), printed);
        EXPECT_EQ(parse_input_id(printed), id) << printed;
    }
    // Axis names have more than one spelling, "lstickleft" and "lstick:left" for example, so the
    // printed text is not compared with the name. It only has to parse back to the same id.
    for (const auto& [name, value] : pad_axis_names().rows) {
        const InputId id = parse_input_id("c:" + name);
        const std::string printed = input_id_to_string(id.kind, id.code);
        EXPECT_EQ(parse_input_id(printed), id) << name << " printed " << printed;
    }
    for (const auto& [name, value] : pad_button_names().rows) {
        const InputId id = parse_input_id("c:" + name);
        // The table holds plain button numbers and parsing turns them into mapped codes: 3 becomes
        // 0x08030000. Without that mark a named button would equal the raw joystick button of the
        // same number.
        EXPECT_EQ(id, (InputId{InputKind::pad_button, mapped_code(value)})) << name;
        const std::string printed = input_id_to_string(id.kind, id.code);
        const InputId back = parse_input_id(printed);
        // A d-pad button prints in the dpad form, which reads back as a hat id.
        EXPECT_EQ(back.code, id.code) << name;
        EXPECT_EQ(back.kind, name.starts_with("dpad") ? InputKind::pad_hat : InputKind::pad_button) << name;
    }
}

TEST_F(InputIdTest, NamesInAnotherCaseAreNotFound) {
    for (const char* text : {"k:Space", "c:LB", "c:South", "m:LB"}) {
        InputId id;
        // The captured warnings are dropped here, as only the kind matters in this test.
        logged([&] { id = parse_input_id(text); });
        EXPECT_EQ(id.kind, InputKind::none) << text;
    }
    // Button 0 is south. Its entry in this table is empty; the text shown for it differs from pad
    // to pad, as the label tests check.
    EXPECT_EQ(pad_button_labels().at(0), u"");
    EXPECT_EQ(pad_button_labels().size(), 26u);
}

TEST_F(InputIdTest, InpnumPacksWhatParses) {
    // The empty text and nil both give 0, and a number that is already packed comes back
    // unchanged. The results are compared as decimal text. The largest, 5 << 28 with 0x09000000,
    // is 0x59000000 and so still positive in 32 bits.
    run("a = inpnum('k:space') b = inpnum('') c = inpnum(268435500) d = inpnum(nil) e = inpnum('c:lstick:left')");
    EXPECT_EQ(global_text("a"), std::to_string((1 << 28) + 44));
    EXPECT_EQ(global_text("b"), "0");
    EXPECT_EQ(global_text("c"), std::to_string((1 << 28) + 44));
    EXPECT_EQ(global_text("d"), "0");
    EXPECT_EQ(global_text("e"), std::to_string((5 << 28) | 0x09000000));
}

// Whatever the text: a bare number is the packed id it spells, quietly; any
// other text gives an input of a known kind that prints under its kind's
// prefix, or none, code 0 and one warning about the text.
TEST_F(InputIdTest, AnyTextParsesToAnIdOrNoneAndPrints) {
    // Starting texts of the various shapes: named inputs, directions, hats, a raw negative axis
    // and a bare packed number.
    const std::vector<std::string> samples = {"k:space", "m:scroll:up", "c:lstick:left", "c:hat:18:up", "c:-3-",
                                              "268435500", "c:dpad:up", "m:xb1"};
    fuzz_loop(samples, [this](const std::string& text) {
        InputId id;
        const std::vector<std::string> lines = logged([&] { id = parse_input_id(text); });
        const std::string printed = input_id_to_string(id.kind, id.code);
        // A sign or a space makes the text no bare number. The empty text is excluded by hand,
        // because all_of is true for an empty range.
        const bool digits =
            !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Leading zeros do not change the value but would upset the length test below. For a text
        // of zeros alone, find_first_not_of returns npos, and min turns that into the size, so
        // substr gives an empty string instead of throwing.
        const std::string significant = digits ? text.substr(std::min(text.find_first_not_of('0'), text.size())) : "";
        // INT32_MAX has ten digits, so a longer number cannot fit, and stoll never sees one large
        // enough to throw. The "0" in front lets an empty remainder, from "000" say, read as 0.
        const long long number = digits && significant.size() <= 10 ? std::stoll("0" + significant) : -1;
        // Numbers from 2147483648 up are not returned here and must meet the rules for other text.
        if (number >= 0 && number <= INT32_MAX) {
            EXPECT_EQ(id, unpack_input_id(int32_t(number))) << text;
            EXPECT_EQ(lines, std::vector<std::string>{}) << text;
            // Returns before the checks below, which do not hold for bare numbers: "5" has kind
            // none with a code other than 0.
            return;
        }
        if (id.kind == InputKind::none) {
            EXPECT_EQ(id.code, 0) << text;
            EXPECT_EQ(printed, "") << text;
            // One warning naming the text (which may hold line ends of its own).
            std::string warning;
            for (const std::string& line : lines) warning += (warning.empty() ? "" : "\n") + line;
            // Only the beginning is compared, since the reason after it depends on what is wrong
            // with the text.
            const std::string expected = text.empty() ? " !! Empty input id: " : malformed(text, "");
            EXPECT_TRUE(warning.starts_with(expected)) << text << " logged " << warning;
            return;
        }
        EXPECT_EQ(lines, std::vector<std::string>{}) << text;
        const char* prefix = id.kind == InputKind::key                                                    ? "k:"
                             : id.kind == InputKind::mouse_axis || id.kind == InputKind::mouse_button ? "m:"
                             : is_controller_kind(id.kind)                                              ? "c:"
                                                                                                        : nullptr;
        // This has to be an ASSERT, because starts_with on a null pointer below would be undefined
        // behaviour. It returns from the lambda for this text only.
        ASSERT_NE(prefix, nullptr) << text << " gave kind " << int(id.kind);
        // A code with no name where one is looked up (a negative hat code,
        // say) prints as the prefix alone.
        EXPECT_TRUE(printed.starts_with(prefix)) << text << " printed '" << printed << "'";
    });
}

}  // namespace
