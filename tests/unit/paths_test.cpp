// Path arithmetic, globbing, free names and the recursive wipe.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "files/paths.h"
#include "platform/glob.h"
#include "process_state.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder : public ProcessStateTest {
protected:
    // The process id keeps test programs running at once apart, and the test's name keeps tests in
    // one process apart, so no two share a folder.
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("zelto-paths-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run can leave its folder behind and process ids are reused. Leftovers would
        // break the tests that compare whole listings or count up to a free number. Removing a
        // folder that isn't there is no error.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    // remove_all deletes a symbolic link itself and not what it leads to, so the links made by the
    // wipe test are no danger here.
    void TearDown() override { fs::remove_all(root); }
    // Parents come first because std::ofstream creates no folders. A file that can't be opened
    // goes unreported here and shows up later as a failed expectation.
    void touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    fs::path root;
};

}  // namespace

TEST(NormalizePath, FoldsSeparatorsDotsAndDotDots) {
    // In the first row "//" folds to "/", "\.\" to "\", and "c\.." cancels out, which leaves
    // "C:\a/b\d"; the separators that remain keep their own style. In "a/b/../../c" the first ".."
    // removes b, while the second meets a, the first component, and stays: "a/../c".
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\a//b\\.\\c\\..\\d", "C:\\a/b\\d"},
        {"a/../x", "a/../x"},  // the first component is never removed
        {"C:\\x\\..", "C:"},
        {"a/b/.", "a/b"},
        {"a/b/", "a/b/"},
        {"\\.\\x", "\\x"},
        {"/tmp/g/./a.txt", "/tmp/g/a.txt"},
        {"/tmp/g//a.txt", "/tmp/g/a.txt"},
        {"/tmp/g/sub/../a.txt", "/tmp/g/a.txt"},
        {"a/b/../../c", "a/../c"},
        {"a/b/c/../../d", "a/d"},
        {"x/..y/z", "x/..y/z"},
        {"", ""},
        {".", "."},
        // On this platform the root is the first component: never removed.
        {"/tmp/..", "/"},
        {"/tmp/../", "/"},
        {"/tmp/../x", "/x"},
        {"/a/b/../..", "/"},
        {"/a/./../b", "/b"},
        {"/.", "/"},
        {"\\tmp\\..", "\\"},
        {"/..", "/.."},  // nothing before it to remove
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(normalize_path(path), expected) << path;
}

TEST(RelativePath, ComparesWholeComponentsWithEitherSeparator) {
    // The base is cut back to the components it shares with the path, with one "../" for each it
    // loses: "/tmp/" against "/tmp/g/sub/" loses g and sub, giving "../../". "C:\gamefiles\x"
    // shares "C:" and not "game", although the text begins alike. With nothing shared, as with
    // "D:\x", the path comes back unchanged.
    struct Case {
        const char* path;
        const char* base;
        // When set, dots are folded before comparing: "/tmp/.." becomes "/", which is one level
        // above "/tmp/", hence "../". When clear, ".." is kept as an ordinary component.
        bool normalise;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\game\\saves\\a.txt", "C:\\game\\", false, "saves\\a.txt"},
        {"C:\\game", "C:\\game\\", false, ""},
        {"C:\\game\\", "C:\\game\\", false, ""},
        {"C:\\gamefiles\\x", "C:\\game\\", false, "../gamefiles\\x"},
        {"C:\\game\\saves\\..\\x", "C:\\game\\", false, "saves\\..\\x"},
        {"C:\\game\\saves\\..\\x", "C:\\game\\", true, "x"},
        {"D:\\x", "C:\\game\\", false, "D:\\x"},
        {"C:/game/saves/a.txt", "C:\\game\\", false, "saves/a.txt"},
        {"/tmp/g/saves/", "/tmp/g/", false, "saves/"},
        {"/tmp/a", "/tmp/g/", false, "../a"},
        {"/tmp/", "/tmp/g/sub/", false, "../../"},
        // Every absolute path shares the root with the base.
        {"/home/x", "/tmp/g/", false, "../../home/x"},
        {"/", "/tmp/g/", false, "../../"},
        {"/x", "/", false, "x"},
        {"/", "/", false, ""},
        {"/tmp/..", "/tmp/", true, "../"},
        {"tmp/x", "/tmp/", false, "tmp/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(relative_path(c.path, c.base, c.normalise), c.expected) << c.path << " against " << c.base;
}

TEST(PathText, SeparatorsAndAbsolutePaths) {
    EXPECT_EQ(native_path("a\\b/c\\"), "a/b/c/");
    EXPECT_TRUE(is_absolute_path("/x"));
    EXPECT_TRUE(is_absolute_path("\\x"));
    EXPECT_FALSE(is_absolute_path("x/y"));
    EXPECT_FALSE(is_absolute_path(""));
    EXPECT_FALSE(is_absolute_path("C"));
}

// A path the system would refuse as too long is carried short, still too
// long to name anything, its ending kept; a shorter one is left alone.
TEST(BoundedPath, PathsPastTheSystemsLimitStayTooLongButShort) {
    // The ending adds 6 bytes to length - 1, so the path has length + 5. Thus PATH_MAX - 1 already
    // gives a path of PATH_MAX + 4 bytes, and length 1 gives the bare "/x.png", the one row below
    // the limit.
    for (const size_t length : {size_t(1), size_t(PATH_MAX) - 1, size_t(PATH_MAX), size_t(PATH_MAX) + 1,
                                size_t(10) << 20}) {
        const std::string path = std::string(length - 1, 'd') + "/x.png";
        const std::string bounded = bounded_path(path);
        // PATH_MAX counts the terminating NUL, so the longest usable path has PATH_MAX - 1 bytes
        // and one of exactly PATH_MAX is already too long.
        if (path.size() < PATH_MAX) {
            EXPECT_EQ(bounded, path) << length;
            continue;
        }
        EXPECT_GE(bounded.size(), size_t(PATH_MAX)) << length;
        EXPECT_LE(bounded.size(), size_t(PATH_MAX) + 3) << length;
        EXPECT_TRUE(bounded.ends_with("/x.png")) << length;
        EXPECT_TRUE(bounded.starts_with("ddd")) << length;
        // The system itself must refuse the shortened text, and with ENAMETOOLONG: ENOENT would
        // make it look like a file that is merely missing.
        struct stat st;
        EXPECT_NE(stat(bounded.c_str(), &st), 0) << length;
        EXPECT_EQ(errno, ENAMETOOLONG) << length;
    }
}

TEST(FindFileExt, AddsTheDotAndTheExtensionOnce) {
    struct Case {
        // path_after is expected twice, as the return value and as what the call leaves in its
        // path argument.
        const char *path, *ext, *path_after, *ext_after;
    };
    const Case cases[] = {
        {"/nowhere/font", "png", "/nowhere/font.png", ".png"},
        {"/nowhere/font.png", ".png", "/nowhere/font.png", ".png"},
        {"/nowhere/font.PNG", ".png", "/nowhere/font.PNG.png", ".png"},
        {"/nowhere/x", "", "/nowhere/x.", "."},
    };
    for (const Case& c : cases) {
        // Fresh copies for each row, because the call changes both strings in place.
        std::string path = c.path, ext = c.ext;
        EXPECT_EQ(find_file_ext(path, ext, true), c.path_after) << c.path;
        EXPECT_EQ(path, c.path_after);
        EXPECT_EQ(ext, c.ext_after);
    }
}

TEST(GlobMatch, StarAndQuestionMarkNeverCrossASeparator) {
    struct Case {
        const char *pattern, *name;
        bool matches;
    };
    // In "a*b*c" against "aXXbYYc" the stars take "XX" and "YY"; "aXXbYY" fails because nothing is
    // left for the c. A star may match nothing, a question mark needs exactly one character, and
    // the pattern must cover the whole name.
    const Case cases[] = {
        {"*", "anything.txt", true}, {"*", "", true},           {"*.png", "a.png", true},
        {"*.png", "a.png.txt", false}, {"a?c", "abc", true},    {"a?c", "ac", false},
        {"a*b*c", "aXXbYYc", true},  {"a*b*c", "aXXbYY", false}, {"*", "a/b", false},
        {"a?b", "a/b", false},       {"a*", "a/", false},         {"exact", "exact", true},
        {"exact", "Exact", false},   {"**.x", "ab.x", true},      {"?", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(glob_match(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST_F(TempFolder, GlobFolderListsOneFolderInAFixedOrder) {
    // b.png is made before a.png, so a listing in order of creation would not pass for a sorted
    // one.
    for (const char* name : {"b.png", "a.png", "c.txt", ".hidden.png", "sub/deep.png"}) touch(root / name);
    std::vector<std::string> names;
    // Unlike in a shell, the star also matches a leading dot.
    ASSERT_TRUE(glob_folder(root.string(), "*.png", names));
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.png", "a.png", "b.png"}));
    // names still holds the first result: the call must replace it and not append.
    ASSERT_TRUE(glob_folder(root.string(), "*", names));
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.png", "a.png", "b.png", "c.txt", "sub"}));
    // A failed listing must also clear the five names left from the call before.
    EXPECT_FALSE(glob_folder((root / "missing").string(), "*", names));
    EXPECT_TRUE(names.empty());
}

TEST_F(TempFolder, FreeNamesCountUpAndGiveUpWhenEveryNumberIsTaken) {
    const std::string base = (root / "shot").string();
    touch(root / "shot000.png");
    touch(root / "shot001.png");
    EXPECT_EQ(find_free_name(base, ".png", 3), base + "002.png");
    // Numbers are taken per extension, so the .png files don't stand in the way of 000.gif.
    EXPECT_EQ(find_free_name(base, ".gif", 3), base + "000.gif");
    // one0 to one9 use up all the one-digit numbers.
    for (int i = 0; i < 10; ++i) touch(root / ("one" + std::to_string(i) + ".png"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(find_free_name((root / "one").string(), ".png", 1), "");
    // With no digits there is no number to try, so this reports failure and doesn't return the
    // bare name.
    EXPECT_EQ(find_free_name(base, ".png", 0), "");
    EXPECT_EQ(find_free_name(base, ".png", 1000000000), "") << "no name can be that long";
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" !! Could not find a free name for '" + (root / "one").string() +
                       "': all 1-digit numbers are already taken.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("all 0-digit numbers are already taken."), std::string::npos) << out;
    // Neither a nor a/b exists, yet a name is returned: the search needs no existing folder.
    EXPECT_EQ(find_free_name((root / "a\\b/c").string(), ".txt", 2), (root / "a/b/c00.txt").string())
        << "backslashes are separators";
}

TEST_F(TempFolder, MakeDirsCreatesEveryLevel) {
    make_dirs((root / "a/b/c").string());
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    // x is missing too, so both levels must be made from the one call, with the backslash taken as
    // a separator.
    create_dir((root / "x\\y").string(), false);
    EXPECT_TRUE(fs::is_directory(root / "x/y"));
    EXPECT_TRUE(is_folder((root / "x").string()));
    EXPECT_FALSE(is_file((root / "x").string()));
}

// The wipe removes what is inside the folder, keeps dot names, and removes a
// link to a folder outside without touching that folder's files.
TEST_F(TempFolder, WipeKeepsDotNamesAndNeverFollowsLinks) {
    // The two are siblings, so a file lost from outside can only have been reached through a link.
    const fs::path target = root / "target", outside = root / "outside";
    for (const char* name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt", ".git/config", "sub/.keep"})
        touch(target / name);
    touch(outside / "precious.txt");
    // One link lies directly in the wiped folder and one a level down, so that the recursion is
    // tested as well.
    fs::create_directory_symlink(outside, target / "link");
    fs::create_directory_symlink(outside, target / "sub/link2");
    fs::create_symlink(outside / "precious.txt", target / "file_link");

    // The flag asks for the existing folder to be emptied.
    make_dir(target.string(), true);

    EXPECT_TRUE(fs::exists(outside / "precious.txt")) << "a link was followed out of the folder";
    EXPECT_TRUE(fs::exists(target / ".git/config"));
    EXPECT_FALSE(fs::exists(target / "a.txt"));
    EXPECT_TRUE(fs::exists(target / "sub/.keep")) << "a dot name inside a wiped folder stays, and so does its folder";
    EXPECT_FALSE(fs::exists(target / "sub/b.txt"));
    // deeper held nothing but c.txt, so it goes once that is removed, unlike sub, which .keep
    // holds in place.
    EXPECT_FALSE(fs::exists(target / "sub/deeper"));
    // is_symlink looks at the link itself; exists would follow it, and would report a link left
    // dangling as gone.
    EXPECT_FALSE(fs::is_symlink(target / "sub/link2"));
    EXPECT_FALSE(fs::is_symlink(target / "link"));
    EXPECT_FALSE(fs::is_symlink(target / "file_link"));
}
