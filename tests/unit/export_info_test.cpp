// The export info file: reading its lines, the defaults for what it lacks,
// the warnings, and the written form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "current_test_folder.h"
#include "files/export_info.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "process_state.h"

namespace fs = std::filesystem;

namespace {

// The project "game" (main script "game.lua") in a folder of its own, which
// is the current folder while the test runs.
class ExportInfo : public ProcessStateTest {
protected:
    void SetUp() override {
        // The members below are constructed before this runs, so the test's folder is already the
        // current one when the project gets its name.
        set_project("game.lua");
    }

    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before a parse that follows. Writing again replaces the whole file.
    void write(const std::string& content) { std::ofstream(dir / "game_export_info", std::ios::binary) << content; }
    // A missing file gives the same empty string as an empty one; a test that must tell them apart
    // asks the file system.
    std::string read() const {
        std::ifstream in(dir / "game_export_info", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Parses and returns what the log got meanwhile.
    std::string parse() {
        ::testing::internal::CaptureStdout();
        // GoogleTest allows one capture of standard output at a time, so parse() can't be called
        // while a test has its own capture open.
        parse_export_info();
        return ::testing::internal::GetCapturedStdout();
    }

    CurrentTestFolder folder;
    // A reference into `folder`. Members are initialised in the order they are declared, so
    // `folder` has to stay above it.
    const fs::path& dir = folder.path();
};

// The null pointer leaves out the half that isn't wanted; dev() does the same the other way round.
std::string title() {
    std::string t;
    get_title_dev(&t, nullptr);
    return t;
}

std::string dev() {
    std::string d;
    get_title_dev(nullptr, &d);
    return d;
}

// The list in its written form, which shows every field of every entry.
std::string written_list() {
    std::string text;
    for (const ExportInfoEntry& e : export_info()) text += export_info_line(e);
    return text;
}

const char* const default_list =
    "# These are the files used by the project and what should be done with them when exporting the project. "
    "Some of these files may not be used anymore, in which case you can safely remove their lines in this file.\n"
    "# Files set as 'include' will effectively be read-only in the export. Change to 'copy' if you wish the "
    "export to be able to write to them.\n"
    "# Set files to 'ignore' if you don't want them to be added to the export at all.\n"
    "# You can add comments like these to this file by starting a new line with '#'.\n"
    "# Lines starting with '>' define project info used by the engine. Recognized keys are 'title', 'dev', "
    "'package', and 'icon'.\n"
    "> dev: zelto\n"
    "> title: Zelto\n"
    "> package: project\n"
    "#> icon: path/to/icon.png\n"
    "include : lua : game.lua\n";

}  // namespace

TEST_F(ExportInfo, MissingOrEmptyFileGivesTheDefaults) {
    for (bool file_exists : {false, true}) {
        if (file_exists) write("");
        const std::string packed_title = "Packed Title";
        // Stands for a title set before the parse. The parse has to replace it with the default,
        // or title() below would still give "Packed Title".
        set_title_dev(&packed_title, nullptr);
        const std::string log = parse();
        EXPECT_NE(log.find("  . No export info file was found for project game\n"), std::string::npos) << log;
        EXPECT_NE(log.find("  . Added to export info: game.lua\n"), std::string::npos) << log;
        EXPECT_EQ(written_list(), default_list) << "file exists: " << file_exists;
        EXPECT_EQ(title(), "Zelto");
        EXPECT_EQ(dev(), "zelto");
        EXPECT_EQ(project_package(), "project");
        EXPECT_EQ(project_icon(), "");
        EXPECT_EQ(export_info()[9], (ExportInfoEntry{"game.lua", 'i', 'l', false}));
        // In the second round the test itself wrote the file, so this can fail only in the first
        // round, where the file must still be missing after the parse.
        EXPECT_FALSE(fs::exists(dir / "game_export_info") && !file_exists) << "nothing is written to disk";
    }
}

TEST_F(ExportInfo, LinesOfTheFile) {
    // Info missing from a file that has lines goes in front of them in the order title, package,
    // dev. That differs from default_list, where dev comes first.
    const std::string defaults_in_front = "> title: Zelto\n> package: project\n> dev: zelto\n";
    struct Case {
        const char* name;
        const char* file;
        std::string list;      // the list afterwards, in its written form
        std::string warnings;  // the warning lines the parse wrote
    };
    // Each file text is traced to the list it gives. In "  copy:txt:save data.txt \t" the outer
    // blanks go and the inner one stays, and the action is written right-aligned to seven columns:
    // "   copy". With "add : png : |x.png" the unknown action turns the entry into a comment that
    // keeps its type and its glob mark, hence "#png : |x.png"; with an unknown type as well, the
    // entry is dropped and just the warning stays.
    const Case cases[] = {
        {"glob", "include : png : |sprites/*.png", defaults_in_front + "include : png : |sprites/*.png\n", ""},
        {"blanks optional, file text keeps its own", "  copy:txt:save data.txt \t",
         defaults_in_front + "   copy : txt : save data.txt\n", ""},
        {"file text may hold ':'", "make\t: dir :\tsaves: old", defaults_in_front + "   make : dir : saves: old\n", ""},
        {"comment holding a file line", "#include : png : a.png", defaults_in_front + "#include : png : a.png\n", ""},
        {"key is case-sensitive", ">Title: Big", defaults_in_front + ">Title: Big\n", ""},
        {"unknown key enters the list", "> mystery :  1 2 ", defaults_in_front + ">mystery: 1 2\n", ""},
        {"unknown type dropped silently", "include : jpg : a.jpg\nignore : enc : b.enc",
         defaults_in_front + " ignore : enc : b.enc\n", ""},
        {"unknown action becomes a comment", "add : png : |x.png", defaults_in_front + "#png : |x.png\n",
         " !! export info 'add' wasn't recognized for file 'x.png'.\n"},
        {"unknown action and type", "add : jpg : y.jpg", defaults_in_front,
         " !! export info 'add' wasn't recognized for file 'y.jpg'.\n"},
        {"line ends between fields", "include : png\ninclude\ncopy : txt :   \nignore : bnk : ok.bnk",
         defaults_in_front + " ignore : bnk : ok.bnk\n",
         " !! export info line 'include : png' wasn't recognized.\n"
         " !! export info line 'include' wasn't recognized.\n"
         " !! export info line 'copy : txt :   ' wasn't recognized.\n"},
        {"runs of line ends and blank lines", "\r\n\r\n#a\r\r\n   \n\t\n#b\n", defaults_in_front + "#a\n#b\n", ""},
        {"all info given", ">title:  My Game \n>dev: Me\r\n>package: pkg\n>icon: art/icon.png\n",
         ">title: My Game\n>dev: Me\n>package: pkg\n>icon: art/icon.png\n", ""},
        {"info without ':'", ">dev\n>title: T\n>package: p", "> dev: zelto\n>dev: \n>title: T\n>package: p\n", ""},
        {"only the title missing", ">dev: D\n>package: p", "> title: Zelto\n>dev: D\n>package: p\n", ""},
    };
    for (const Case& c : cases) {
        // The cases share one file and one list, so each relies on the parse replacing what the
        // case before it left.
        write(c.file);
        const std::string log = parse();
        EXPECT_EQ(written_list(), c.list) << c.name;
        std::string warnings;
        std::istringstream lines(log);
        // Only the warnings are compared, in the order they were logged; other log lines don't
        // count.
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with(" !! ")) warnings += line + "\n";
        EXPECT_EQ(warnings, c.warnings) << c.name;
    }
}

TEST_F(ExportInfo, ProjectStringsComeFromTheFile) {
    write(">title: My Game\n>dev: Me\n>package: pkg\n>icon: art/icon.png\ninclude : png : |a/*.png\n");
    parse();
    EXPECT_EQ(title(), "My Game");
    EXPECT_EQ(dev(), "Me");
    EXPECT_EQ(project_package(), "pkg");
    EXPECT_EQ(project_icon(), "art/icon.png");
    // Four info lines and one file line. The '|' of the file line is kept as the glob flag and
    // isn't part of the entry's text.
    ASSERT_EQ(export_info().size(), 5u);
    EXPECT_EQ(export_info()[4], (ExportInfoEntry{"a/*.png", 'i', 'p', true}));

    // A second parse starts afresh: nothing of the first one stays.
    write(">Title: other\n");
    parse();
    EXPECT_EQ(title(), "Zelto");
    EXPECT_EQ(dev(), "zelto");
    EXPECT_EQ(project_icon(), "");
    // The three defaults and the ">Title" line, whose key doesn't match 'title' because of its
    // capital letter.
    EXPECT_EQ(export_info().size(), 4u);
}

TEST_F(ExportInfo, WrittenFormOfEveryKind) {
    struct Case {
        ExportInfoEntry entry;
        const char* line;
    };
    // Here the action comes before the type. A blank type means the text follows the mark
    // directly, so " note" has to bring its own blank to give "# note".
    const Case cases[] = {
        {{"a.lua", 'i', 'l', false}, "include : lua : a.lua\n"},
        {{"s/*.png", 'e', 'p', true}, " ignore : png : |s/*.png\n"},
        {{"save.txt", 'c', 't', false}, "   copy : txt : save.txt\n"},
        {{"saves", 'm', 'd', false}, "   make : dir : saves\n"},
        {{"x.png", '#', 'p', true}, "#png : |x.png\n"},
        {{" note", '#', ' ', false}, "# note\n"},
        {{"title: T", '>', ' ', false}, ">title: T\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(export_info_line(c.entry), c.line) << c.entry.text;
    // Types and words are matched by position, so both rows must change together. The loop counts
    // to 14, because sizeof would also take in the string's closing zero.
    const char types[] = "lpawmoMWsbtefd";
    const char* const words[] = {"lua", "png", "ttf", "wav", "mp3", "ogg", "mus",
                                 "sfx", "shd", "bnk", "txt", "enc", "fil", "dir"};
    for (int i = 0; i < 14; ++i) EXPECT_STREQ(export_type_word(types[i]), words[i]) << types[i];
}

TEST_F(ExportInfo, AddedEntriesRewriteTheFile) {
    const std::string original = "include : lua : main.lua\n";
    write(original);
    parse();
    ::testing::internal::CaptureStdout();
    // The type comes before the action here, the reverse of the order in ExportInfoEntry: 'l' is
    // lua and 'i' is include.
    add_export_info_entry("main", 'l', 'i', false);
    // The exclusion has to come first: it is what makes the next call do nothing.
    exclude_from_export_info("secret.txt");
    add_export_info_entry("secret.txt", 't', 'c', false);
    const std::string quiet = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(read(), original) << "main is main.lua, already listed; excluded names are never added";
    EXPECT_EQ(quiet, "");

    ::testing::internal::CaptureStdout();
    add_export_info_entry("art/*.png", 'p', 'i', true);
    ::testing::internal::GetCapturedStdout();
    // The first entry that is really added writes out the whole list, so the defaults that the
    // parse had put only into memory reach the file too.
    EXPECT_EQ(read(), "> title: Zelto\n> package: project\n> dev: zelto\ninclude : lua : main.lua\n"
                      "include : png : |art/*.png\n");

    // What was written reads back as the same list; info lines read from a
    // file lose the blank after '>'.
    parse();
    EXPECT_EQ(written_list(), ">title: Zelto\n>package: project\n>dev: zelto\ninclude : lua : main.lua\n"
                              "include : png : |art/*.png\n");
}
