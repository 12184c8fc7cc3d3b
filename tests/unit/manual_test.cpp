// The manual and changelog: the markup parser on a small manual of the
// tests' own, the index, the texts of man, changelog and mantxt, loading
// from the engine's dat archive, lines that come before the record they
// need, and a fuzz loop over the parser.
#include <gtest/gtest.h>

#include "files/dat_archive.h"
#include "export_fixture.h"
#include "fuzz.h"
#include "log_capture.h"
#include "manual_check.h"
#include "tools/manual.h"
#include "process_state.h"

namespace {

// The first character of a line decides its kind: '#' opens a category, '>' an entry with its
// first call form, '|' adds a form, '^' describes, '-' adds a detail, '&' names related entries,
// '*' opens a version and '=' adds a change. '[' opens an optional part that is never closed. The
// tests below spell out texts and counts from this string, so an edit here changes them too; the
// Broken line is there to be dropped.
const std::string small_manual =
    "#Shapes\n"
    "^Drawing outlines and filled shapes.\n"
    ">circ x y r [col\n"
    "|circle x y r\n"
    "&rect\n"
    "  \t>rect x0 y0 x1 y1 [col [fill\n"
    "^Draws a rectangle.\n"
    "-Corners are inclusive.\n"
    "-Nothing outside the clip.\n"
    "&circ  line\n"
    "\n"
    "#Text\n"
    ">print str x y\n"
    "|print str\n"
    "|bprint str x y w\n"
    "*0.0.8\n"
    "=Added: man and mantxt.\n"
    "=Changed: console keys.\n"
    "=Broken: nothing.\n"
    "*0.0.7\n"
    "=Fixed: a crash";  // the last line has no line feed

const std::string& welcome = manual_welcome;

class ManualTest : public ProcessStateTest {
protected:
    // Loads afresh before each test because the parsed records are shared by the process, and some
    // tests replace or free them.
    void SetUp() override { load(small_manual); }
    // Parsing empty text replaces the records with none, so nothing carries over to the next test.
    void TearDown() override { load(""); }

    // Gives back what the parser logged, so a test can check for warnings or for silence. A parse
    // replaces the records of the one before, which ends the use of references taken from them.
    std::vector<std::string> load(const std::string& text) {
        return logged([&] { parse_manual(text); });
    }

    // The kind has to be checked before the cast, which itself checks nothing: 1 is an entry, 0 a
    // category. A category's name therefore gives nullptr, as an unknown name does.
    static const ManualEntry* entry(const std::string& name) {
        const auto found = manual_index().find(name);
        if (found == manual_index().end() || found->second.kind != 1) return nullptr;
        return static_cast<const ManualEntry*>(found->second.record);
    }
};

TEST_F(ManualTest, MarkupBuildsCategoriesEntriesAndTheIndex) {
    const auto& categories = manual_categories();
    ASSERT_EQ(categories.size(), 2u);
    const ManualCategory& shapes = *categories[0];
    EXPECT_EQ(shapes.name, "Shapes");
    EXPECT_EQ(shapes.description, std::vector<std::string>{"Drawing outlines and filled shapes."});
    ASSERT_EQ(shapes.entries.size(), 2u);

    const ManualEntry& circ = *shapes.entries[0];
    EXPECT_EQ(circ.category, &shapes);
    ASSERT_EQ(circ.signatures.size(), 2u);
    EXPECT_EQ(circ.signatures[0].name, "circ");
    // Flattened to pairs so that one comparison covers names, order and depth. The depth counts
    // the brackets open at a parameter: 0 for x, y and r, 1 for col after its '['.
    std::vector<std::pair<std::string, int32_t>> parameters;
    for (const ManualParameter& p : circ.signatures[0].parameters) parameters.emplace_back(p.name, p.optional_depth);
    EXPECT_EQ(parameters, (std::vector<std::pair<std::string, int32_t>>{{"x", 0}, {"y", 0}, {"r", 0}, {"col", 1}}));
    EXPECT_EQ(circ.signatures[1].name, "circle");
    EXPECT_EQ(circ.signatures[1].parameters.size(), 3u);
    EXPECT_EQ(circ.see_also, std::vector<std::string>{"rect"});

    // An indented line counts; '&' keeps the empty word between two spaces.
    const ManualEntry& rect = *shapes.entries[1];
    // This entry's '>' line starts with two spaces and a tab, so finding it at all shows that
    // leading blanks are skipped.
    EXPECT_EQ(rect.details, (std::vector<std::string>{"Corners are inclusive.", "Nothing outside the clip."}));
    EXPECT_EQ(rect.see_also, (std::vector<std::string>{"circ", "", "line"}));

    // Every call form's name and every category name find their record; a
    // further form of an existing name keeps the first one.
    EXPECT_EQ(entry("circ"), &circ);
    EXPECT_EQ(entry("circle"), &circ);
    EXPECT_EQ(entry("rect"), &rect);
    // The forms 'print str x y' and 'print str' share one name, so they add one key between them,
    // while bprint adds its own to the same entry.
    EXPECT_EQ(entry("print"), categories[1]->entries[0].get());
    EXPECT_EQ(entry("bprint"), categories[1]->entries[0].get());
    ASSERT_TRUE(manual_index().contains("Text"));
    EXPECT_EQ(manual_index().at("Text").kind, 0);
    EXPECT_EQ(manual_index().at("Text").record, categories[1].get());
    // Two categories plus circ, circle, rect, print and bprint make seven; the repeated print adds
    // nothing.
    EXPECT_EQ(manual_index().size(), 7u);
}

// Looking up any call form prints the whole entry, so 'circle' shows circ's form first. Brackets
// left open in the markup are closed at the end: '[col [fill' becomes '[col, [fill]]'. Text has no
// description, which leaves its blank line in place and gives three line feeds in a row. Names
// must match exactly, so 'circ(' is unknown.
TEST_F(ManualTest, ManTextsForEntriesCategoriesAndUnknownNames) {
    const struct {
        std::string name, text;
    } cases[] = {
        {"circle", "circ(\tx, y, r, [col] )\ncircle(\tx, y, r )\n\nSee also: rect\n\nCategory: Shapes"},
        {"rect",
         "rect(\tx0, y0, x1, y1, [col, [fill]] )\n  Draws a rectangle.\n    Corners are inclusive.\n"
         "    Nothing outside the clip.\n\nSee also: circ  line\n\nCategory: Shapes"},
        // A category lists each entry's call forms, a repeated name once.
        {"Shapes", "Category: Shapes\n\n  Drawing outlines and filled shapes.\n\n  circ  circle  rect"},
        {"Text", "Category: Text\n\n\n  print  bprint"},
        {"circ(", "circ( is not a known function or category."},
    };
    for (const auto& c : cases) EXPECT_EQ(print_man_entry(c.name, true), c.text) << c.name;
    EXPECT_EQ(print_man_welcome(true), welcome + "  Shapes  Text");
}

// Both calls add a form to the same entry and return its name. Starting at offset 3 passes over
// '>> ', and the 100 lies far beyond the eleven characters of the second text, which must be
// harmless. A tab separates parameters as a space does, and d, with no bracket of its own, stays
// at the depth c opened, so both brackets close after it.
TEST_F(ManualTest, SignaturesWithoutParametersAndWithNestedBrackets) {
    ManualEntry e;
    EXPECT_EQ(parse_signature(e, ">> cls", 3, 6), "cls");
    EXPECT_EQ(parse_signature(e, "f a [b [c\td", 0, 100), "f");
    EXPECT_EQ(format_signatures(e), "cls( )\nf(\ta, [b, [c, d]] )");
    EXPECT_EQ(format_signatures(ManualEntry{}), "");
}

TEST_F(ManualTest, ChangelogVersionsWithOrWithoutTheLeadingV) {
    const auto& versions = changelog_versions();
    ASSERT_EQ(versions.size(), 2u);
    // Three '=' lines follow 0.0.8 in the markup, but the Broken one is not kept.
    ASSERT_EQ(versions[0].changes.size(), 2u);
    EXPECT_EQ(versions[0].changes[1].type, ChangeType::changed);
    EXPECT_EQ(versions[0].changes[1].text, "console keys.");

    EXPECT_EQ(print_changelog(), "v0.0.8:\n  Added: man and mantxt.\n  Changed: console keys.");
    EXPECT_EQ(print_changelog_version("v0.0.7"), "v0.0.7:\n  Fixed: a crash");
    EXPECT_EQ(print_changelog_version("0.0.7"), "v0.0.7:\n  Fixed: a crash");

    // Starts with a value the call cannot return here, so the empty result is known to come from
    // the call.
    std::string text = "unset";
    const auto lines = logged([&] { text = print_changelog_version("v0.0.9"); });
    EXPECT_EQ(text, "");
    // The message shows 0.0.9 although v0.0.9 was asked for: the 'v' is taken off before the
    // search, and the known names are listed without it, in the order of the text.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "ERR 0.0.9 version could not be found in the changelog. Known versions are:", "0.0.8",
                         "0.0.7"}));
}

TEST_F(ManualTest, AnUnknownChangeTypeIsWarnedAboutAndSkipped) {
    // Only Broken is reported. '=Fixed' lacks even the colon and still counts as a known type.
    EXPECT_EQ(load("*1\n=Broken: x\n=Removed: y\n=Fixed\n"),
              (std::vector<std::string>{" !! Not recognizing 'Broken' change type in changelog data."}));
    ASSERT_EQ(changelog_versions().size(), 1u);
    const auto& changes = changelog_versions()[0].changes;
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].type, ChangeType::removed);
    EXPECT_EQ(changes[0].text, "y");
    // A known type with no text after it.
    EXPECT_EQ(changes[1].type, ChangeType::fixed);
    EXPECT_EQ(changes[1].text, "");
}

TEST_F(ManualTest, WithoutAnyVersionChangelogGivesNothing) {
    // This text has no version, and parsing it also drops the versions loaded in SetUp.
    load("#Only\n");
    EXPECT_EQ(print_changelog(), "");
    const auto lines = logged([] { print_changelog_version("1.0"); });
    // The message ends with the line feed after which no name follows.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "ERR 1.0 version could not be found in the changelog. Known versions are:", ""}));
}

TEST_F(ManualTest, LinesBeforeTheRecordTheyNeedAreSkipped) {
    // Everything ahead of '#Cat' lacks a category, entry or version and goes without a log line,
    // as does the unknown marker '?'. Inside Cat, '^about' describes the category because no entry
    // is open yet; after '>f', '^d' describes that entry instead.
    EXPECT_EQ(load(">orphan a\n|form b\n^nowhere\n-detail\n&word\n=Added: x\n?what\n#Cat\n^about\n-no entry\n"
                   "&none\n>f\n^d"),
              std::vector<std::string>{});
    ASSERT_EQ(manual_categories().size(), 1u);
    const ManualCategory& category = *manual_categories()[0];
    EXPECT_EQ(category.description, std::vector<std::string>{"about"});
    ASSERT_EQ(category.entries.size(), 1u);
    EXPECT_EQ(category.entries[0]->description, std::vector<std::string>{"d"});
    EXPECT_FALSE(manual_index().contains("orphan"));
    EXPECT_FALSE(manual_index().contains("form"));
    EXPECT_TRUE(changelog_versions().empty());
}

// The welcome still works after freeing, but with no categories left it ends without names.
TEST_F(ManualTest, FreeingKeepsOnlyTheChangelog) {
    free_manual();
    EXPECT_TRUE(manual_categories().empty());
    EXPECT_TRUE(manual_index().empty());
    EXPECT_EQ(changelog_versions().size(), 2u);
    EXPECT_EQ(print_man_welcome(false), welcome);
}

// A fresh folder as the current folder, the small manual loaded.
class ManualFolderTest : public ExportFolderTest {
protected:
    // The base class is set up first and torn down last, so the manual is loaded and emptied while
    // the folder fixture stands.
    void SetUp() override {
        ExportFolderTest::SetUp();
        logged([] { parse_manual(small_manual); });
    }
    void TearDown() override {
        logged([] { parse_manual(""); });
        ExportFolderTest::TearDown();
    }
};

TEST_F(ManualFolderTest, MantxtWritesTheWholeManualAndChangelog) {
    const auto lines = logged([] { write_manual_txt(); });
    EXPECT_EQ(lines, std::vector<std::string>{"  . Successfully wrote 'manual.txt'."});
    // The file differs from the man texts: descriptions are indented with tabs, the 'See also' and
    // 'Category' lines are left out, print appears once per call form, and version names have no
    // colon.
    EXPECT_EQ(manual_txt_from_welcome(read("manual.txt")),
              welcome + "  Shapes  Text"
                        "\n\nGenerate this manual anew by using the command 'mantxt' in ZELTO.\n\n"
                        "\n-------------------------------\n\tShapes\n- - - - - - - - - - - - - - - -\n"
                        "\n\tDrawing outlines and filled shapes.\n\n\n"
                        "circ(\tx, y, r, [col] )\ncircle(\tx, y, r )\n\n"
                        "rect(\tx0, y0, x1, y1, [col, [fill]] )\n\tDraws a rectangle.\n\t\tCorners are inclusive.\n"
                        "\t\tNothing outside the clip.\n\n"
                        "\n-------------------------------\n\tText\n- - - - - - - - - - - - - - - -\n\n\n"
                        "print(\tstr, x, y )\nprint(\tstr )\nbprint(\tstr, x, y, w )\n\n"
                        "\n\n-------------------------------\n\tVersion Changelog\n- - - - - - - - - - - - - - - -\n\n"
                        "v0.0.8\n\tAdded: man and mantxt.\n\tChanged: console keys.\n\nv0.0.7\n\tFixed: a crash\n\n");
}

TEST_F(ManualFolderTest, LoadingReadsTheBlockOfTheEngineArchive) {
    std::string path = (dir / "zelto.zlt").string();
    logged([&] { open_dat(path, "zelto"); });

    // No block: the error, and the manual stays as it was.
    auto lines = logged([] { load_manual(); });
    EXPECT_EQ(lines, std::vector<std::string>{"ERR Couldn't get manual data from zelto.zlt."});
    EXPECT_EQ(manual_categories().size(), 2u);

    // The new block shares no name with the small manual, so what is found afterwards shows
    // whether loading replaced the old records or merely added to them.
    setdat("zelto", "manual", "#Sound\n>sfx id\n*1.0\n=Added: sound\n", false);
    logged([] { load_manual(); });
    ASSERT_EQ(manual_categories().size(), 1u);
    EXPECT_EQ(manual_categories()[0]->name, "Sound");
    EXPECT_FALSE(manual_index().contains("circ"));
    EXPECT_EQ(print_changelog(), "v1.0:\n  Added: sound");
    // Closed by the name it was opened under, before TearDown takes the folder fixture down.
    logged([] { close_dat("zelto"); });
}

// Whatever the bytes, parsing ends, and every text built from the records
// stays within them (run under the sanitizers to see over-reads).
TEST(ManualFuzz, ParserAndTextsTakeAnyBytes) {
    // The second sample has nested brackets left open and a trailing space after '&'; the third
    // has markers with nothing behind them.
    const std::vector<std::string> samples = {small_manual, "#A\n>f [a [b\n|g\n&x  y \n*v\n=Fixed: z\n",
                                              ">\n|\n#\n>\n&\n=:\n*\n=Added:\n"};
    fuzz_loop(samples, [](const std::string& input) {
        logged([&] {
            parse_manual(input);
            // Going through the index reaches every record that has a name, categories as well as
            // entries.
            for (const auto& [name, item] : manual_index()) print_man_entry(name, false);
            print_man_welcome(false);
            print_changelog();
        });
    });
    // This test has no fixture to clean up after it, so it empties the shared records itself.
    logged([] { parse_manual(""); });
    EXPECT_TRUE(manual_categories().empty());
}

}  // namespace
