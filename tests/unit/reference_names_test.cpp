// The lists of key, mouse and controller names in docs/reference.md are made
// from the engine's own name tables, so that a name added to a table (or
// taken out) cannot go missing from the reference. When they differ, the
// test says so; run it with ZELTO_WRITE_NAMES=1 to write the made lists into
// the reference:
//
//   ZELTO_WRITE_NAMES=1 build/zelto_unit_tests --gtest_filter='ReferenceNames.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "input/input_names.h"
#include "read_text.h"

namespace {

const std::string reference_path = ZELTO_SOURCE_DIR "/docs/reference.md";
const std::string begin_marker = "<!-- input names: made from the engine's tables by tests/unit/reference_names_test.cpp -->\n";
const std::string end_marker = "<!-- input names: end -->\n";

// `lead` and the table's names in its own order, each in backticks,
// separated by commas and wrapped below 80 columns; a bullet's further
// lines are indented.
std::string name_list(const std::string& lead, const NameTable& table) {
    const std::string indent = lead.starts_with("- ") ? "  " : "";
    std::string text, line = lead;
    for (size_t i = 0; i < table.rows.size(); ++i) {
        const std::string word = "`" + table.rows[i].first + "`" + (i + 1 < table.rows.size() ? "," : ".");
        if (line.size() > indent.size() && line.size() + 1 + word.size() > 78) {
            text += line + "\n";
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + word;
    }
    return text + line + "\n";
}

std::string bullet(const std::string& what, const NameTable& table) {
    return name_list("- " + what + " (" + std::to_string(table.rows.size()) + "):", table);
}

// The whole block between the markers.
std::string made_block() {
    return begin_marker + "\n**Key names** (" + std::to_string(key_names().rows.size()) +
           "), written `k:<name>`:\n\n" + name_list("", key_names()) +
           "\n**Mouse names**, written `m:<name>` (the wheel's also `m:scroll:<direction>`):\n\n" +
           bullet("axes", mouse_axis_names()) + bullet("buttons and wheel directions", mouse_button_names()) +
           "\n**Controller names**, written `c:<name>` (the d-pad's also `c:dpad:<direction>`,\n"
           "the sticks' `c:lstick:<direction>` and `c:rstick:<direction>`):\n\n" +
           bullet("buttons by position", pad_button_names()) +
           bullet("the face buttons by their Xbox letters", face_button_names()) +
           bullet("stick directions and triggers", pad_axis_names()) + "\n" + end_marker;
}

}  // namespace

TEST(ReferenceNames, TheListsAreTheEnginesTables) {
    std::string reference = read_text(reference_path);
    ASSERT_FALSE(reference.empty()) << reference_path;
    const size_t begin = reference.find(begin_marker);
    ASSERT_NE(begin, std::string::npos) << "the reference has no list of input names";
    const size_t end = reference.find(end_marker, begin);
    ASSERT_NE(end, std::string::npos) << "the list of input names has no end marker";
    const std::string documented = reference.substr(begin, end + end_marker.size() - begin);
    const std::string made = made_block();
    if (documented != made && std::getenv("ZELTO_WRITE_NAMES")) {
        reference.replace(begin, documented.size(), made);
        std::ofstream(reference_path, std::ios::binary) << reference;
        GTEST_SKIP() << "wrote the lists into " << reference_path;
    }
    EXPECT_EQ(documented, made) << "run with ZELTO_WRITE_NAMES=1 to write the engine's lists into the reference";
}

// The lists hold every name a game can bind: a few from each table, and
// the names that take another keycode.
TEST(ReferenceNames, TheTablesHoldTheNamesGamesUse) {
    const std::string made = made_block();
    for (const char* name : {"`space`", "`kp_enter`", "`enter`", "`return`", "`audiomute`", "`anypress`", "`f24`",
                             "`scrollup`", "`xb2`", "`dx`", "`south`", "`dpadleft`", "`misc6`", "`a`",
                             "`lstickleft`", "`rtrigger`"})
        EXPECT_NE(made.find(name), std::string::npos) << name;
    EXPECT_NE(made.find("**Key names** (211)"), std::string::npos) << made;
}
