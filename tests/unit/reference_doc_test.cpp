// docs/reference.md against the engine: every registered global has an
// entry, every entry names a global, entries follow the registration order,
// and every name a game finds in a fresh sandbox is documented somewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lua/host.h"
#include "app/register.h"
#include "read_text.h"
#include "process_state.h"

namespace {

// The functions the engine calls by name when a game defines them.
const std::set<std::string> engine_calls = {"_init",         "_update",           "_draw",
                                            "_shutdown",     "_window_resize",    "_window_focus",
                                            "_ctrlr_connect", "_ctrlr_disconnect", "_overlay"};

// Sections whose entries are not engine globals of the registration table.
const std::string entry_points_section = "Entry points and events";
// Compared exactly with the text after "## " in the document. If one of these three headings is
// reworded there, its entries count as engine entries and each must then name a built global.
const std::string sandbox_section = "Sandbox";
const std::string helpers_section = "Prelude helpers";

// The section is the nearest "## " title above the entry, or empty if there is none yet. Lines
// count from 1, so a failure message points straight into the document.
struct DocEntry {
    std::string name;
    std::string section;
    int line;
};

struct ReferenceDoc {
    std::vector<DocEntry> headings;     // "### name", in file order
    std::vector<DocEntry> table_names;  // "| `name` | ...", first cells of table rows
    std::vector<std::string> sections;  // "## title", in file order
};

// Reads line by line and carries the current section forward, so each entry is filed under the
// last "## " title seen. The three prefixes exclude each other: "### x" does not start with "## ",
// because its third character is '#' and not a space.
ReferenceDoc read_reference(const std::string& text) {
    ReferenceDoc doc;
    std::istringstream in(text);
    std::string line, section;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.starts_with("## ")) {
            section = line.substr(3);
            doc.sections.push_back(section);
        } else if (line.starts_with("### ")) {
            doc.headings.push_back({line.substr(4), section, number});
        } else if (line.starts_with("| `")) {
            // The prefix takes three characters, so the name starts at index 3. In "| `_G` | the
            // table |" the closing backtick is at 5, and substr(3, 2) gives "_G". A row without a
            // closing backtick is dropped.
            const size_t end = line.find('`', 3);
            if (end != std::string::npos) doc.table_names.push_back({line.substr(3, end - 3), section, number});
        }
    }
    return doc;
}

// Every title but the three special ones counts, so a new section is held to the registration
// table without any change here.
bool is_engine_section(const std::string& section) {
    return section != entry_points_section && section != sandbox_section && section != helpers_section;
}

// The names of a fresh sandbox's globals, with their Lua types.
std::map<std::string, std::string> sandbox_globals() {
    // A writable array, since argv holds char* and a string literal is const. Both are static, so
    // the pointers handed over stay valid after this function returns.
    static char program[] = "zelto";
    static char* argv[] = {program, nullptr};
    set_exe_args(1, argv);
    create_lua_state();
    std::map<std::string, std::string> globals;
    lua_State* L = lua_host_state();
    lua_pushnil(L);
    // lua_next takes the key off the stack and pushes the next key and its value; at the end it
    // pushes nothing.
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        // The type is tested first because lua_tostring turns a number key into a string in place,
        // which would confuse the next lua_next.
        if (lua_type(L, -2) == LUA_TSTRING) globals[lua_tostring(L, -2)] = luaL_typename(L, -1);
        // Drops the value only; the key stays for the next step.
        lua_pop(L, 1);
    }
    // The map holds its own copies of the names and types, so it outlives the Lua state.
    close_lua_state();
    forget_run_state();
    set_exe_args(0, nullptr);
    return globals;
}

class ReferenceDocTest : public ProcessStateTest {
protected:
    void SetUp() override {
        // read_text gives an empty string for a file it cannot read, so the assertion below stops
        // the test before its body runs against an empty document.
        const std::string text = read_text(ZELTO_SOURCE_DIR "/docs/reference.md");
        ASSERT_FALSE(text.empty()) << "docs/reference.md is missing";
        doc = read_reference(text);
        int index = 0;
        for (const RegisteredGlobal& global : list_registered_globals()) {
            // Globals that are not built take an index too, so the order check covers their
            // entries as well.
            registration_index[global.name] = index++;
            if (!global.built) not_built.insert(global.name);
        }
    }

    bool is_built_global(const std::string& name) const {
        return registration_index.contains(name) && !not_built.contains(name);
    }

    ReferenceDoc doc;
    std::map<std::string, int> registration_index;
    std::set<std::string> not_built;
};

}  // namespace

TEST_F(ReferenceDocTest, EveryRegisteredGlobalHasOneEntryAndEveryEntryNamesOne) {
    std::map<std::string, int> documented;
    for (const DocEntry& entry : doc.headings) {
        // Counted before the section filter, so a name with one heading under Sandbox and another
        // in an engine section also fails.
        EXPECT_EQ(++documented[entry.name], 1) << "'" << entry.name << "' has two entries (line " << entry.line << ")";
        if (!is_engine_section(entry.section)) continue;
        EXPECT_TRUE(is_built_global(entry.name))
            << "line " << entry.line << ": '### " << entry.name << "' in '" << entry.section
            << "' names no registered global"
            << (not_built.contains(entry.name) ? " (its subsystem is not built)" : "");
    }
    for (const RegisteredGlobal& global : list_registered_globals()) {
        if (!global.built) continue;
        // A heading in one of the three special sections does not count as the entry of a
        // registered global.
        const bool found = std::any_of(doc.headings.begin(), doc.headings.end(), [&](const DocEntry& entry) {
            return entry.name == global.name && is_engine_section(entry.section);
        });
        EXPECT_TRUE(found) << "the registered global '" << global.name << "' has no '### " << global.name
                           << "' entry in docs/reference.md";
    }
}

// Sections follow the order in which their subsystems first appear in the
// registration table, and entries within a section follow the table.
TEST_F(ReferenceDocTest, EntriesFollowTheRegistrationOrder) {
    std::string section;
    // Starting at -1 lets the entry with index 0 pass the strict comparisons.
    int last_index = -1, section_first = -1;
    for (const DocEntry& entry : doc.headings) {
        if (!is_engine_section(entry.section) || !registration_index.contains(entry.name)) continue;
        const int index = registration_index.at(entry.name);
        // A new section is compared with the first entry of the previous one, not its last, so
        // subsystems may interleave in the table. With entries 0, 1, 9 in one section, the next
        // may begin at 4 (4 > 0), but one after that may not begin at 3.
        if (entry.section != section) {
            EXPECT_GT(index, section_first) << "section '" << entry.section << "' begins with '" << entry.name
                                            << "', registered before the first entry of '" << section << "'";
            section = entry.section;
            section_first = index;
        } else {
            EXPECT_GT(index, last_index) << "line " << entry.line << ": '" << entry.name
                                         << "' is registered before the entry above it";
        }
        last_index = index;
    }
}

TEST_F(ReferenceDocTest, EntryPointsAreTheFunctionsTheEngineCalls) {
    const std::map<std::string, std::string> globals = sandbox_globals();
    std::set<std::string> documented;
    for (const DocEntry& entry : doc.headings) {
        if (entry.section != entry_points_section) continue;
        documented.insert(entry.name);
        const auto global = globals.find(entry.name);
        const bool sandbox_function = global != globals.end() && global->second == "function";
        EXPECT_TRUE(engine_calls.contains(entry.name) || sandbox_function)
            << "'" << entry.name << "' is neither called by the engine nor a function of the sandbox";
    }
    for (const std::string& name : engine_calls)
        EXPECT_TRUE(documented.contains(name)) << "the engine calls '" << name << "', which has no entry";
}

TEST_F(ReferenceDocTest, SandboxEntriesNameGlobalsAndEveryGlobalIsDocumented) {
    const std::map<std::string, std::string> globals = sandbox_globals();
    // Without this, an empty map would let the last loop pass having checked nothing.
    ASSERT_TRUE(globals.contains("spr")) << "the sandbox was not built";
    std::set<std::string> documented;
    for (const std::vector<DocEntry>* list : {&doc.headings, &doc.table_names}) {
        for (const DocEntry& entry : *list) {
            // Names are collected from every section before the filter, so a sandbox global
            // documented as an engine entry counts as documented.
            documented.insert(entry.name);
            if (entry.section != sandbox_section && entry.section != helpers_section) continue;
            EXPECT_TRUE(globals.contains(entry.name))
                << "line " << entry.line << ": '" << entry.name << "' is not a global of the sandbox";
        }
    }
    for (const auto& [name, type] : globals) {
        // Wrappers the prelude keeps for subsystems not built yet are
        // documented with those subsystems.
        if (not_built.contains(name)) continue;
        EXPECT_TRUE(documented.contains(name)) << "the sandbox global '" << name << "' (" << type
                                               << ") is not in docs/reference.md";
    }
}

// The checks above read the document through this parser; it must see what
// a reader sees.
TEST(ReferenceDocParser, FindsHeadingsTableNamesAndSections) {
    const ReferenceDoc doc = read_reference(
        "# Title\n## Sandbox\n| name | what |\n|---|---|\n| `_G` | the table |\n"
        "## Graphics\n### cls\ntext with `pal` in it\n### pset\n");
    ASSERT_EQ(doc.headings.size(), 2u);
    EXPECT_EQ(doc.headings[0].name, "cls");
    EXPECT_EQ(doc.headings[0].section, "Graphics");
    EXPECT_EQ(doc.headings[0].line, 7);
    EXPECT_EQ(doc.headings[1].name, "pset");
    // The header and separator rows have no backtick after "| ", and `pal` stands inside running
    // text, so only `_G` is taken.
    ASSERT_EQ(doc.table_names.size(), 1u);
    EXPECT_EQ(doc.table_names[0].name, "_G");
    EXPECT_EQ(doc.table_names[0].section, "Sandbox");
    EXPECT_EQ(doc.sections, (std::vector<std::string>{"Sandbox", "Graphics"}));
}
