// Prompt labels: each kind of input for keyboard players, gamepads of each
// kind, plain joysticks and players without a controller; the parts and the
// index of a button's labels; btnlbl and btnlbls.
#include <cmath>

#include "core/time.h"
#include "core/utf16.h"
#include "input/labels.h"
#include "input_fixture.h"

namespace {

class LabelsTest : public InputTest {
protected:
    // Discards what the definition logs, so a test sees only the lines it captures itself.
    void define(const std::string& name, int32_t player, const std::string& ids) {
        logged([&] { define_button(name, player, ids); });
    }
    // The defaults ask for the first label of part -1, the part that follows the device the player
    // last used. The text is converted to UTF-8 so that it can be compared with plain literals.
    std::string label(const std::string& name, int32_t player = 0, int32_t index = 0, int32_t part = -1,
                      bool decorate = true) {
        std::u16string text;
        logged([&] { text = button_label(name, player, index, part, decorate); });
        return to_utf8(text);
    }
    // All labels of one part in the order the inputs were defined, always in the decorated form.
    std::vector<std::string> labels(const std::string& name, int32_t player, int32_t part) {
        std::vector<std::string> texts;
        for (const std::u16string& text : button_labels(name, player, part, true)) texts.push_back(to_utf8(text));
        return texts;
    }
};

TEST_F(LabelsTest, AFaceButtonShowsWhatIsPrintedOnThePad) {
    // The same two inputs are read against pads of different makes. The last row, with no known
    // vendor, falls back on the same letters as the Xbox pad.
    struct {
        uint16_t vendor, product;
        const char* south;
        const char* east;
    } const pads[] = {
        {microsoft_vendor, xbox_one_product, "(A)", "(B)"},
        {sony_vendor, ps4_product, "(\u00D7)", "(\u25CB)"},
        {sony_vendor, ps5_product, "(\u00D7)", "(\u25CB)"},
        {nintendo_vendor, switch_pro_product, "(B)", "(A)"},
        {nintendo_vendor, joycon_left_product, "(B)", "(A)"},
        {nintendo_vendor, joycon_right_product, "(B)", "(A)"},
        {0, 0, "(A)", "(B)"},
    };
    // Indexes count within the chosen part, not the whole list: once the pad inputs are chosen,
    // south is index 0 and east is index 1, although the key comes first.
    define("jump", 0, "k:space,c:south,c:east");
    EXPECT_EQ(label("jump"), "[space]") << "the player last used the keyboard";
    // From here on part -1 picks the pad inputs. With no pad assigned yet, they read as on an
    // unknown gamepad.
    get_player(0).using_controller = 1;
    EXPECT_EQ(label("jump"), "(A)") << "no controller";
    for (const auto& p : pads) {
        VirtualPad& pad = plug(p.vendor, p.product);
        // The earlier pads stay plugged in, so each new one must be given to player 0 explicitly
        // for the label to change.
        logged([&] { set_player_controller(pad.id, 0); });
        EXPECT_EQ(label("jump", 0, 0), p.south) << std::hex << p.vendor << ":" << p.product;
        EXPECT_EQ(label("jump", 0, 1), p.east) << std::hex << p.vendor << ":" << p.product;
    }
}

TEST_F(LabelsTest, EachKindOfInput) {
    VirtualPad& stick = plug(0, 0, true, "Stick", 4, 8, 2);
    VirtualPad& pad = plug(sony_vendor, ps4_product);
    logged([&] {
        set_player_controller(stick.id, 1);
        set_player_controller(pad.id, 2);
        assign_controller(0, nullptr, 0, nullptr);  // the stick went to player 0 when plugged
    });
    // One id is read for three players. The joystick has no gamepad names, so a named input turns
    // into its raw number there, start into b6. A raw hat code is the hat times 16 plus a
    // direction: 18 is 1 * 16 + 2, hat 1 to the right, and 1 is hat 0 up.
    struct {
        const char* id;
        const char* none;      // player 0: no controller
        const char* joystick;  // player 1
        const char* gamepad;   // player 2
    } const cases[] = {
        {"k:space", "[space]", "[space]", "[space]"},
        {"k:enter", "[enter]", "[enter]", "[enter]"},
        {"k:return", "[enter]", "[enter]", "[enter]"},
        {"k:mute", "[audiomute]", "[audiomute]", "[audiomute]"},
        {"k:up", "[\u25B2]", "[\u25B2]", "[\u25B2]"},
        {"k:kp_multiply", "[kp.\u00D7]", "[kp.\u00D7]", "[kp.\u00D7]"},
        {"m:dx", "M.dX", "M.dX", "M.dX"},
        {"m:lb", "[M.LB]", "[M.LB]", "[M.LB]"},
        {"m:scroll:down", "[scrl.\u25BC]", "[scrl.\u25BC]", "[scrl.\u25BC]"},
        {"c:lstick:left", "L.stick\u25C0", "a0-", "L.stick\u25C0"},
        {"c:rtrigger", "RT", "a255-", "RT"},  // made up for a 4-axis joystick: no such axis
        {"c:start", "(start)", "(b6)", "(start)"},
        {"c:north", "(Y)", "(b3)", "(\u25B3)"},
        // Raw ids: without a controller they read as gamepad value 0; a
        // gamepad reads them from its own joystick.
        {"c:3", "(A)", "(b3)", "(b3)"},
        {"c:3-", "L.stick\u25B6", "a3-", "a3-"},
        {"c:hat:18", "", "h1\u25B6", "h1\u25B6"},
        {"c:hat:1", "", "h0\u25B2", "h0\u25B2"},
        {"c:dpad:up", "Dpad-\u25B2", "h0\u25B2", "Dpad-\u25B2"},
    };
    for (const auto& c : cases) {
        // The id's own text serves as the button name. No player is marked as using a controller,
        // yet the pad ids still show, because part -1 falls back on the other part when its own is
        // empty.
        for (int32_t player : {0, 1, 2}) define(c.id, player, c.id);
        EXPECT_EQ(label(c.id, 0), c.none) << c.id;
        EXPECT_EQ(label(c.id, 1), c.joystick) << c.id;
        EXPECT_EQ(label(c.id, 2), c.gamepad) << c.id;
    }
    const Player& nobody = get_player(0);
    // From here on input_label is called directly, with codes that have no label. A question mark
    // takes the place of the name, and the decoration around it stays.
    EXPECT_EQ(to_utf8(input_label(InputKind::key, SDL_SCANCODE_APP1, nobody, true)), "[?]");
    EXPECT_EQ(to_utf8(input_label(InputKind::key, SDL_SCANCODE_SPACE, nobody, false)), "space");
    EXPECT_EQ(to_utf8(input_label(InputKind::mouse_button, 42, nobody, false)), "M:?");
    EXPECT_EQ(to_utf8(input_label(InputKind::mouse_axis, 42, nobody, true)), "M.?");
    EXPECT_EQ(to_utf8(input_label(InputKind::pad_button, mapped_code(99), nobody, true)), "(b?)");
    // In 0x107 the bit 0x100 means the minus direction and 7 is the axis. The axis is unknown, but
    // its direction is still shown.
    EXPECT_EQ(to_utf8(input_label(InputKind::pad_axis, mapped_code(0x107), nobody, true)), "?-");
    EXPECT_EQ(to_utf8(input_label(InputKind::pad_hat, mapped_code(99), nobody, true)), "h?");
    EXPECT_EQ(to_utf8(input_label(InputKind::none, 0, nobody, true)), "???");
}

TEST_F(LabelsTest, PartsAndIndexPickTheInputs) {
    // Two keys and three pad inputs. Part 2 gives the pad inputs and part 3 the keys, 1 and the
    // unknown 9 give all five, and 0 or -1 follow the device last used.
    define("move", 0, "k:left,k:a,c:dpad:left,c:lstick:left,c:west");
    EXPECT_EQ(labels("move", 0, 2), (std::vector<std::string>{"Dpad-\u25C0", "L.stick\u25C0", "(X)"}));
    EXPECT_EQ(labels("move", 0, 3), (std::vector<std::string>{"[\u25C0]", "[A]"}));
    EXPECT_EQ(labels("move", 0, 1).size(), 5u);
    EXPECT_EQ(labels("move", 0, 9).size(), 5u);
    EXPECT_EQ(labels("move", 0, 0), labels("move", 0, 3));
    get_player(0).using_controller = 1;
    EXPECT_EQ(labels("move", 0, -1), labels("move", 0, 2));
    // The index wraps within the part.
    EXPECT_EQ(label("move", 0, 4, 2), "L.stick\u25C0");
    // Index 3 among two keys is 3 mod 2 = 1, the second one. In the same way index 4 among the
    // three pad inputs above is 1, the stick.
    EXPECT_EQ(label("move", 0, 3, 3), "[A]");
    // Below 0 it is the frame's start in whole seconds: once a second.
    const int32_t second = int32_t(std::trunc(get_frame_start()));
    EXPECT_EQ(label("move", 0, -1, 3), label("move", 0, second, 3));
}

TEST_F(LabelsTest, AnEmptyPartFallsBackOnlyForANegativePart) {
    define("pad_only", 0, "c:south");
    // The player is on the keyboard and the button has no key. Parts 3 and 0 stay empty, and only
    // -1 goes on to the pad input.
    EXPECT_EQ(label("pad_only", 0, 0, 3), "");
    EXPECT_EQ(label("pad_only", 0, 0, 0), "");
    EXPECT_EQ(label("pad_only", 0, 0, -1), "(A)");
    EXPECT_EQ(labels("pad_only", 0, 0), std::vector<std::string>{});
    EXPECT_EQ(labels("pad_only", 0, -1), std::vector<std::string>{"(A)"});
    define("nothing", 0, "");
    EXPECT_EQ(label("nothing", 0, 0, -1), "");
    EXPECT_EQ(label("no such button"), "");
}

TEST_F(LabelsTest, LuaGlobalsReadArgumentsByCount) {
    define("jump", 0, "k:space,k:z,c:south");
    define("jump", 1, "k:x");
    // The arguments are the name, player, index, part and decoration; btnlbls takes no index. An
    // explicit nil for the decoration counts as given and means false, so e matches d, while
    // leaving it out decorates. The last call passes an input id in place of a button name,
    // without defining it in this test.
    run("a = btnlbl('jump', 0, 1) b = btnlbl('jump', 1) c = btnlbl('jump', 0, 0, 2) d = btnlbl('jump', 0, 0, 3, false)\n"
        "e = btnlbl('jump', 0, 0, 3, nil) t = btnlbls('jump') n = #t f = t[1] .. t[2] g = #btnlbls('jump', 0, 1)\n"
        "h = btnlbls('jump', 0, 2, false)[1] k = btnlbl('k:up')");
    EXPECT_EQ(global_text("a"), "[Z]");
    EXPECT_EQ(global_text("b"), "[X]");
    EXPECT_EQ(global_text("c"), "(A)");
    EXPECT_EQ(global_text("d"), "space");
    EXPECT_EQ(global_text("e"), "space");
    // Without a part, the list holds the inputs of the device last used, here the two keys. Part 1
    // gives all three in g.
    EXPECT_EQ(global_text("n"), "2");
    EXPECT_EQ(global_text("f"), "[space][Z]");
    EXPECT_EQ(global_text("g"), "3");
    EXPECT_EQ(global_text("h"), "A");
    EXPECT_EQ(global_text("k"), "[\u25B2]");
}

}  // namespace
