// Export from C++ with a package name and an engine archive of the test's
// own: the walk over the export list, "data.zlt" read back with the
// runtime's reader, and the Windows, macOS and Linux packages read back by
// Python, with the icon resource, the property list, the icns mask and the
// executable marks.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <map>

#include "core/log.h"
#include "export_fixture.h"
#include "files/dat_archive.h"
#include "files/export_info.h"
#include "files/packed_project.h"
#include "files/packed_project_format.h"
#include "fuzz.h"
#include "log_capture.h"
#include "pe_fixture.h"
#include "tools/engine_archive.h"
#include "tools/export.h"

namespace {

// A 2 x 1 icon: opaque red, then a transparent pixel that is not black.
const std::vector<unsigned char> icon_pixels = {255, 0, 0, 255, 90, 80, 70, 0};

// Its icon resource, worked out by hand: one colour row (red as blue, green,
// red; the transparent pixel 0; padding to 8 bytes) and one mask row.
std::string expected_icon_resource() {
    // The 16 bytes and the 24 zeros make up the 40-byte bitmap header. Its height is 2 for an icon
    // one row high, because the colour rows and the mask rows are counted together. In the mask
    // the highest bit is the leftmost pixel, so 0x40 marks the second pixel as transparent; three
    // zeros pad that row to 4 bytes.
    return bytes({40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0}) + std::string(24, '\0') +
           bytes({0, 0, 255, 0, 0, 0, 0, 0}) + bytes({0x40, 0, 0, 0});
}

// One line for each way an entry can go: names with and without their extension, globs with
// matches, with none and in a folder that doesn't exist, a glob without a wildcard, a file that is
// missing, a folder listed as a file, and one entry each that is ignored or asks for a folder. The
// expected names, records and warnings in the tests follow from this list, so a change here
// changes them too.
const char* const export_list =
    "> title: Test Game\n"
    "> dev: Tests\n"
    "> package: Game\n"
    "> icon: icon.png\n"
    "# files\n"
    "include : lua : game\n"
    "include : png : |gfx/*.png\n"
    "   copy : fil : notes/readme.txt\n"
    "   copy : png : sfx/hero\n"
    "   make : dir : saves\n"
    " ignore : lua : old\n"
    "include : fil : missing.bin\n"
    "include : fil : assets\n"
    "   copy : ogg : |music/*.ogg\n"
    "include : fil : |empty/*.none\n"
    "include : fil : |nofolder/*.x\n"
    "include : fil : |single.txt\n";

// Sets up a small project with a file for nearly every line of export_list, and an engine archive
// whose blocks are short readable texts, so a test can tell from a packaged file's content which
// block it came from. Only the two Windows runtimes are real executables, because the export has
// to put the icon into them.
class Export : public ExportFolderTest {
protected:
    void SetUp() override {
        ExportFolderTest::SetUp();
        set_project("game.lua");
        write("game_export_info", export_list);
        write("game.lua", "function _init() end\n");
        write("gfx/a.png", "png a");
        write("gfx/b.png", "png b");
        write("notes/readme.txt", "read me\r\n");
        write("sfx/hero.png", "hero image");
        write("old.lua", "old");
        write("music/x.ogg", "ogg x");
        write("music/y.ogg", "ogg y");
        write("single.txt", "single");
        fs::create_directories(dir / "saves");
        fs::create_directories(dir / "assets");
        // A folder that exists but has no match, as opposed to "nofolder", which is never made.
        fs::create_directories(dir / "empty");
        std::vector<unsigned char> png;
        // The encoder returns 0 for success. An ASSERT that fails in SetUp keeps the test's body
        // from running with a half-built project.
        ASSERT_EQ(lodepng::encode(png, icon_pixels, 2, 1), 0u);
        write("icon.png", std::string(png.begin(), png.end()));

        // This runtime already has a resource, which must survive when the icon is added. The
        // steamless one below has none, so there the resources have to be made from nothing.
        windows_runtime = pe_fixture::build({false, pe_fixture::Placement::last,
                                             {{{pe_fixture::id(14), pe_fixture::id(1), 0x409}, "group"}}, "", false, 0});
        windows_runtime_sl = pe_fixture::build({true, pe_fixture::Placement::none, {}, "", false, 0});
        std::string dat = path("engine/zelto.zlt");
        logged([&] { open_dat(dat, "zelto"); });
        const std::pair<const char*, std::string> blocks[] = {
            {"export_exe", windows_runtime}, {"export_exe_sl", windows_runtime_sl},
            {"export_mac", "mac runtime"},   {"export_mac_sl", "mac runtime without steam"},
            {"export_linux", "linux runtime"}, {"export_linux_sl", "linux runtime without steam"},
            {"sdl3_dll", "SDL3 dll"},        {"steam_api_dll", "steam dll"},
            {"discord_game_sdk_dll", "discord dll"}, {"sdl3_dylib", "SDL3 dylib"},
            {"freetype_dylib", "freetype dylib"}, {"steam_api_dylib", "steam dylib"},
            {"sdl3_so", "SDL3 so"},          {"steam_api_so", "steam so"},
        };
        // The export finds its templates and libraries by these keys; under a key that isn't
        // stored it gets empty content, as the test without the archive shows.
        for (const auto& [key, value] : blocks) setdat("zelto", key, value, false);
        logged(parse_export_info);  // the package name, as the console's export would have it
    }
    void TearDown() override {
        // Runs while the test's folder still exists, since members are destroyed after TearDown. A
        // test that closed the archive itself makes this a second close of the same name.
        logged([] { close_dat("zelto"); });
        ExportFolderTest::TearDown();
    }

    // Gives back the log lines of the whole run, including those of the walk over the export list
    // that come before the first target.
    std::vector<std::string> run_export(const std::vector<std::string>& targets) {
        return logged([&] { export_project(targets); });
    }

    // The archive, checked against its staging folder item by item.
    std::vector<ZipListing> package(const std::string& suffix) {
        // Works for the package name "Game" only; tests that use another name or folder call
        // list_zip themselves. The comparison goes from the archive to the staging folder, so a
        // file that lies in staging but not in the archive isn't noticed here.
        const std::string base = "Game_exports/Game" + suffix;
        const std::vector<ZipListing> entries = list_zip(path(base + ".zip"));
        for (const ZipListing& e : entries) {
            if (e.name.ends_with('/')) EXPECT_TRUE(fs::is_directory(dir / base / e.name)) << e.name;
            else EXPECT_TRUE(read(base + "/" + e.name) == e.content) << base << ": " << e.name;
        }
        return entries;
    }

    std::string windows_runtime, windows_runtime_sl;
};

std::vector<std::string> prefixed(const std::string& prefix, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names) out.push_back(prefix + n);
    return out;
}

// The folders that copied files need come first, shorter names before longer ones and equal
// lengths by alphabet. After them come the entries in the order of the list, with "saves/" where
// its make line stands. "sfx/hero" keeps the name it has in the list, though the file on disk is
// hero.png.
const std::vector<std::string> packaged_names = {
    "sfx/", "music/", "notes/", "notes/readme.txt", "sfx/hero", "saves/", "music/x.ogg", "music/y.ogg"};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(Export, AllSixPackagesHoldTheirEntriesInOrder) {
    // "all" given alone stands for the six targets checked below.
    const std::vector<std::string> lines = run_export({"all"});
    EXPECT_TRUE(appear_in_order(lines, {"  . Exporting win", "  . win export done.", "  . Exporting win_sl",
                                       "  . win_sl export done.", "  . Exporting mac", "  . mac export done.",
                                       "  . Exporting mac_sl", "  . mac_sl export done.", "  . Exporting linux",
                                       "  . linux export done.", "  . Exporting linux_sl", "  . linux_sl export done.",
                                       "  . Done exporting!"}));
    // The three are missing.bin, which isn't there, assets, which is a folder, and nofolder, which
    // can't be searched. They appear once in spite of six targets, because the list is walked once
    // for all of them.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with(" !! "); }),
              3)  // the walk's own (see below), none from the packagers
        << ::testing::PrintToString(lines);

    const std::vector<std::string> tail_win = {"SDL3.dll", "discord_game_sdk.dll"};
    const std::vector<ZipListing> win = package("_windows");
    // The Steam library comes last, so the steamless package is the same list without its final
    // name.
    EXPECT_EQ(zip_names(win), concat({{"Game.exe", "data.zlt"}, packaged_names, tail_win, {"steam_api.dll"}}));
    const std::vector<ZipListing> win_sl = package("_windows_steamless");
    EXPECT_EQ(zip_names(win_sl), concat({{"Game.exe", "data.zlt"}, packaged_names, tail_win}));
    EXPECT_EQ(find_entry(win, "discord_game_sdk.dll")->content, "discord dll");
    EXPECT_EQ(find_entry(win, "steam_api.dll")->content, "steam dll");
    EXPECT_EQ(find_entry(win, "sfx/hero")->content, "hero image");
    EXPECT_EQ(find_entry(win, "notes/readme.txt")->content, "read me\r\n");

    const std::string app = "Game.app/Contents/";
    // The bundle keeps data.zlt and the copied files beside the runtime in Contents/MacOS. The
    // four folder entries come before anything that lies in them.
    const std::vector<std::string> head_mac = {"Game.app/", app, app + "MacOS/", app + "Resources/",
                                               app + "MacOS/Game", app + "MacOS/data.zlt"};
    const std::vector<std::string> libs_mac = prefixed(app + "MacOS/", {"libSDL3.0.dylib", "libfreetype.6.dylib"});
    const std::vector<std::string> tail_mac = {app + "info.plist", app + "Resources/Game.icns"};
    const std::vector<ZipListing> mac = package("_mac");
    EXPECT_EQ(zip_names(mac), concat({head_mac, prefixed(app + "MacOS/", packaged_names), libs_mac,
                                      {app + "MacOS/libsteam_api.dylib"}, tail_mac}));
    const std::vector<ZipListing> mac_sl = package("_mac_steamless");
    EXPECT_EQ(zip_names(mac_sl), concat({head_mac, prefixed(app + "MacOS/", packaged_names), libs_mac, tail_mac}));
    EXPECT_EQ(find_entry(mac, app + "MacOS/Game")->content, "mac runtime");
    EXPECT_EQ(find_entry(mac_sl, app + "MacOS/Game")->content, "mac runtime without steam");

    const std::vector<ZipListing> linux_package = package("_linux");
    EXPECT_EQ(zip_names(linux_package),
              concat({{"Game.png", "Game", "data.zlt"}, packaged_names, {"libSDL3.so.0", "libsteam_api.so"}}));
    const std::vector<ZipListing> linux_sl = package("_linux_steamless");
    EXPECT_EQ(zip_names(linux_sl), concat({{"Game.png", "Game", "data.zlt"}, packaged_names, {"libSDL3.so.0"}}));
    // Linux gets the icon file byte for byte, under the package's name; it isn't decoded or
    // converted.
    EXPECT_EQ(find_entry(linux_package, "Game.png")->content, read("icon.png"));
    EXPECT_EQ(find_entry(linux_sl, "Game")->content, "linux runtime without steam");

    // Only the macOS and Linux runtimes are marked, 0755, and only they.
    for (const auto* entries : {&win, &win_sl, &mac, &mac_sl, &linux_package, &linux_sl})
        for (const ZipListing& e : *entries) {
            const bool runtime = e.name == "Game" || e.name == app + "MacOS/Game";
            // 0100755 is octal: 0100000 for a regular file and 0755 for its permissions. Comparing
            // two truth values checks both directions, so a library with the mark fails just as a
            // runtime without it does.
            EXPECT_EQ(e.mode == 0100755, runtime) << e.name << " " << std::oct << e.mode;
        }
    // Every package carries the same data.zlt.
    for (const auto* entries : {&win_sl, &linux_package, &linux_sl})
        EXPECT_TRUE(find_entry(*entries, "data.zlt")->content == find_entry(win, "data.zlt")->content);
    // In the bundle the data file has a longer path, so it is looked up separately.
    EXPECT_TRUE(find_entry(mac, app + "MacOS/data.zlt")->content == find_entry(win, "data.zlt")->content);
}

TEST_F(Export, DataFileReadsBackWithTheRuntimesReader) {
    const std::vector<std::string> lines = run_export({"linux"});
    // The walk: comments and info lines say nothing; every other entry is treated.
    const std::vector<std::string> walk = {
        "  . treating game",
        "  . treating gfx/*.png",
        "  . treating notes/readme.txt",
        "  . treating sfx/hero",
        "  . treating saves",
        "  . treating old",
        "  . excluding old",
        "  . treating missing.bin",
        " !! Couldn't find 'missing.bin'.",
        "  . treating assets",
        " !! Couldn't read 'assets': Is a directory.",
        "  . treating music/*.ogg",
        "  . treating empty/*.none",
        "  . treating nofolder/*.x",
        " !! Couldn't search for 'nofolder/*.x': No such file or directory",
        "  . treating single.txt",
        "  . treating gfx/a.png",
        "  . treating gfx/b.png",
        "  . treating music/x.ogg",
        "  . treating music/y.ogg",
        "  . treating single.txt",
        "  . Exporting linux",
    };
    ASSERT_GE(lines.size(), walk.size());
    // Only the start of the log is compared, up to the first line about a target, but that part
    // must match line for line.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(walk.size())), walk);

    std::string file = find_entry(package("_linux"), "data.zlt")->content;
    PackedProject project;
    std::string error;
    ASSERT_TRUE(decode_packed_project(file, project, error)) << error;
    EXPECT_EQ(project.title, "Test Game");
    EXPECT_EQ(project.developer, "Tests");
    EXPECT_EQ(project.main_script, "game.lua");
    struct Record {
        std::string name;
        bool glob;
        std::string content;
        bool operator==(const Record&) const = default;
    };
    std::vector<Record> records;
    // Contents are stored scrambled in the shared payload; the entry tells the reader which part
    // to take and how to undo it.
    for (const PackedEntry& e : project.entries)
        records.push_back({e.name, e.glob, unscramble_record(project.payload, e)});
    // Only included entries get a record: copied, ignored and made ones don't, nor do those that
    // couldn't be read or searched. A glob's record holds the names it matched, each closed by a
    // zero byte, so two names of 9 bytes give 20. The length is passed because the string would
    // otherwise end at the first zero. A glob with no match still gets an empty record, while
    // "single.txt" without a wildcard gives just the file's.
    const std::vector<Record> expected = {
        {"game", false, "function _init() end\n"},
        {"gfx/*.png", true, std::string("gfx/a.png\0gfx/b.png\0", 20)},
        {"empty/*.none", true, ""},
        {"gfx/a.png", false, "png a"},
        {"gfx/b.png", false, "png b"},
        {"single.txt", false, "single"},
    };
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].name, expected[i].name) << i;
        EXPECT_EQ(records[i].glob, expected[i].glob) << i;
        EXPECT_EQ(records[i].content, expected[i].content) << i;
    }
}

TEST_F(Export, WindowsRuntimeCarriesTheIconAndMacBundleItsPlistAndIcns) {
    run_export({"win", "mac", "win_sl"});
    for (const char* suffix : {"_windows", "_windows_steamless"}) {
        const pe_fixture::Image exe = pe_fixture::read_image(find_entry(package(suffix), "Game.exe")->content);
        ASSERT_TRUE(exe.ok) << exe.error;
        // Type 3 is Windows' icon resource. It is expected under id 1 and language 0 in both
        // runtimes, the one that had resources and the one that had none.
        EXPECT_EQ(exe.resources.at({pe_fixture::id(3), pe_fixture::id(1), 0}), expected_icon_resource()) << suffix;
    }
    const pe_fixture::Image with_group = pe_fixture::read_image(find_entry(package("_windows"), "Game.exe")->content);
    // Type 14 is the icon group. The one the template came with must be left unchanged, with its
    // language, when the icon is added.
    EXPECT_EQ(with_group.resources.at({pe_fixture::id(14), pe_fixture::id(1), 0x409}), "group");

    const std::vector<ZipListing> mac = package("_mac");
    // The staged file is read here; package("_mac") above has already compared it with the one in
    // the archive.
    const std::string plist_path = path("Game_exports/Game_mac/Game.app/Contents/info.plist");
    const CommandResult plist = run_command(
        "/usr/bin/python3 -c " +
        shell_quoted("import plistlib, sys\nd = plistlib.load(open(sys.argv[1], 'rb'))\n"
                     "print(d['CFBundleExecutable'], d['CFBundleIconFile'], d['CFBundleGetInfoString'])\n") +
        " " + shell_quoted(plist_path));
    EXPECT_EQ(plist.out, "Game Game.icns Gameo\n");

    // The icns: its header and lengths, and its mask: the left half of every
    // row opaque, the right half (the transparent pixel) clear.
    const std::string icns = find_entry(mac, "Game.app/Contents/Resources/Game.icns")->content;
    // 20 bytes come before the first packet and the mask element takes 16392, so a file with any
    // colour data is larger than 16412. The check also keeps the subtractions below from wrapping
    // round.
    ASSERT_GT(icns.size(), 16412u);
    EXPECT_EQ(icns.substr(0, 4), "icns");
    EXPECT_EQ(icns.substr(8, 4), "it32");
    const size_t length = size_t(uint8_t(icns[4])) << 24 | size_t(uint8_t(icns[5])) << 16 |
                          size_t(uint8_t(icns[6])) << 8 | uint8_t(icns[7]);
    EXPECT_EQ(length, icns.size());
    // The element's length 0x4008 is 16392: 16384 mask samples and 8 bytes of header.
    EXPECT_EQ(icns.substr(icns.size() - 16392, 8), bytes({'t', '8', 'm', 'k', 0, 0, 0x40, 0x08}));
    std::string mask;
    // At 128 columns the two source pixels cover 64 each: x * 2 / 128 turns from 0 to 1 at x = 64.
    for (int row = 0; row < 128; ++row) mask += std::string(64, '\xff') + std::string(64, '\0');
    EXPECT_TRUE(icns.substr(icns.size() - 16384) == mask);
}

TEST_F(Export, TargetNamesOutsideTheTableOnlyLogTheirName) {
    // Standing second in a list, "all" exports nothing and is logged like "bogus" and the empty
    // name. "windows" is another name for the win target and writes the same "_windows" files.
    const std::vector<std::string> lines = run_export({"linux", "all", "bogus", "", "windows"});
    EXPECT_TRUE(appear_in_order(lines, {"  . Exporting linux", "  . linux export done.", "  . Exporting all",
                                       "  . Exporting bogus", "  . Exporting ", "  . Exporting windows",
                                       "  . windows export done.", "  . Done exporting!"}));
    // Only linux and windows finish; the three names outside the table get their "Exporting" line
    // and no more.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.ends_with(" export done."); }),
              2);
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(dir / "Game_exports")) written.push_back(e.path().filename().string());
    // A directory iterator promises no order.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"Game_linux", "Game_linux.zip", "Game_windows", "Game_windows.zip"}));
}

TEST_F(Export, NoTargetsMeansWindowsAndTheResultFolderIsTheOneWritten) {
    const std::vector<std::string> lines = run_export({});
    EXPECT_TRUE(appear_in_order(lines, {"  . Exporting win", "  . win export done."}));
    EXPECT_TRUE(exists("Game_exports/Game_windows.zip"));
    std::string folder;
    logged([&] { folder = export_targets("Pkg", "data", {}, "", {}); });
    // Compares the folders themselves and not how their paths are spelled, so a relative or an
    // absolute result passes alike.
    EXPECT_TRUE(fs::equivalent(fs::path(folder), dir / "Pkg_exports")) << folder;
    EXPECT_TRUE(exists("Pkg_exports/Pkg_windows.zip"));
}

TEST_F(Export, WithoutTheEngineArchiveTemplatesAreEmptyAndTheIconCantBeSet) {
    // From here on the export finds no block under any key, though the project itself is complete.
    logged([] { close_dat("zelto"); });
    const std::vector<std::string> lines = run_export({"win"});
    // The empty template isn't an executable that could take an icon, so that step fails with two
    // warnings. The export still goes on to its end and packs the empty files.
    EXPECT_TRUE(appear_in_order(lines, {"  . Exporting win", " !! Oops, failed.", " !! Failed to write.",
                                       "  . Done writing '" + (dir / "Game_exports/Game_windows/Game.exe").string() +
                                           "'.",
                                       "  . win export done."}));
    const std::vector<ZipListing> win = package("_windows");
    for (const char* name : {"Game.exe", "SDL3.dll", "discord_game_sdk.dll", "steam_api.dll"})
        EXPECT_EQ(find_entry(win, name)->content, "") << name;
}

TEST_F(Export, AnUndecodableIconLeavesOnlyLinuxItsCopy) {
    write("icon.png", "not a png");
    run_export({"win", "mac", "linux"});
    // Linux copies the icon without decoding it, so even bytes that aren't a PNG arrive. The
    // bundle goes without its icns, and the Windows runtime is still a readable executable but has
    // no icon resource.
    EXPECT_EQ(find_entry(package("_linux"), "Game.png")->content, "not a png");
    EXPECT_EQ(find_entry(package("_mac"), "Game.app/Contents/Resources/Game.icns"), nullptr);
    const pe_fixture::Image exe = pe_fixture::read_image(find_entry(package("_windows"), "Game.exe")->content);
    ASSERT_TRUE(exe.ok);
    EXPECT_EQ(exe.resources.count({pe_fixture::id(3), pe_fixture::id(1), 0}), 0u);
}

TEST_F(Export, ASecondExportReplacesTheArchiveAndEmptiesStaging) {
    run_export({"linux"});
    // One ordinary file and one dot file are left in staging between the two runs; only the
    // ordinary one may go.
    write("Game_exports/Game_linux/stale.txt", "from before");
    write("Game_exports/Game_linux/.keep", "dot files stay");
    // The shorter list has no icon and no copied files, so whatever the first run staged for them
    // must be gone from the second archive.
    write("game_export_info", "> package: Game\ninclude : lua : game\n");
    logged(parse_export_info);
    run_export({"linux"});
    EXPECT_FALSE(exists("Game_exports/Game_linux/stale.txt"));
    EXPECT_FALSE(exists("Game_exports/Game_linux/notes"));
    EXPECT_TRUE(exists("Game_exports/Game_linux/.keep"));
    // ".keep" survives in the staging folder but doesn't get into the archive.
    EXPECT_EQ(zip_names(package("_linux")), (std::vector<std::string>{"Game", "data.zlt", "libSDL3.so.0",
                                                                       "libsteam_api.so"}));
}

TEST_F(Export, CopiedNamesClimbingOutOfThePackageAreRefused) {
    // The project lies one level down, so that "../outside.txt" names a file that really exists
    // and is still in the test's folder.
    fs::create_directories(dir / "project");
    write("outside.txt", "outside");
    write("project/game_export_info", "> package: Game\n   copy : fil : ../outside.txt\n");
    // The exports folder is made below the folder set here, which is why the archive is looked for
    // in "project/". The test's own folder is set again as soon as the run is over.
    set_current_dir((dir / "project").string());
    logged(parse_export_info);
    const std::vector<std::string> lines = run_export({"linux"});
    set_current_dir(dir.string());
    const std::string refused = " !! Won't write '../outside.txt' into the package: an entry can't be absolute or "
                                "climb out with '..'.";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), refused), 1);
    // Reported once: a refused name asks for no folder of its own.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         " !! Won't write '..' into the package: an entry can't be absolute or climb out with '..'."),
              0);
    EXPECT_EQ(zip_names(list_zip(path("project/Game_exports/Game_linux.zip"))),
              (std::vector<std::string>{"Game", "data.zlt", "libSDL3.so.0", "libsteam_api.so"}));
    // Joined to the staging folder without a check, the name would have ended up here, one level
    // above Game_linux.
    EXPECT_FALSE(exists("project/Game_exports/outside.txt"));
    EXPECT_EQ(read("outside.txt"), "outside");
}

// "." and ".." parts are folded before a copied name is judged: what stays
// inside the package goes in without a warning, what leaves it (also an
// absolute name) is refused the same way by every platform's package.
TEST_F(Export, CopiedNamesAreJudgedAfterFoldingTheSameForEveryPlatform) {
    write("dot.txt", "dot");
    write("back.txt", "back");
    // The system follows "sub/../back.txt" through "sub" when it opens the file, so that folder
    // has to exist on disk even though the folded name doesn't mention it.
    fs::create_directories(dir / "sub");
    write("abs.txt", "absolute");
    const std::string absolute = path("abs.txt");
    write("game_export_info", "> package: Game\ninclude : lua : game\n   copy : fil : ./dot.txt\n"
                              "   copy : fil : sub/../back.txt\n   copy : fil : " + absolute + "\n");
    logged(parse_export_info);
    const std::vector<std::string> lines = run_export({"win", "mac", "linux"});
    const std::string refused = " !! Won't write '" + absolute +
                                "' into the package: an entry can't be absolute or climb out with '..'.";
    // One refusal for each of the three targets.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), refused), 3);
    // A warning quotes the name in front of "' into", so these searches would find a refusal of
    // either name, folded or not.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("dot.txt' into"), std::string::npos) << line;
        EXPECT_EQ(line.find("back.txt' into"), std::string::npos) << line;
    }
    const struct {
        const char* suffix;
        std::string prefix;
    } targets[] = {{"_windows", ""}, {"_linux", ""}, {"_mac", "Game.app/Contents/MacOS/"}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.suffix);
        const std::vector<ZipListing> entries = package(t.suffix);
        ASSERT_NE(find_entry(entries, t.prefix + "dot.txt"), nullptr);
        EXPECT_EQ(find_entry(entries, t.prefix + "dot.txt")->content, "dot");
        ASSERT_NE(find_entry(entries, t.prefix + "back.txt"), nullptr);
        EXPECT_EQ(find_entry(entries, t.prefix + "back.txt")->content, "back");
        // Looks for the name anywhere in an entry, so the absolute file would also be found if it
        // had been packed under a shortened path.
        for (const ZipListing& e : entries) EXPECT_EQ(e.name.find("abs.txt"), std::string::npos) << e.name;
        // "sub/../back.txt" lies in the package's own folder: no "sub" is made.
        EXPECT_EQ(find_entry(entries, t.prefix + "sub/"), nullptr);
        EXPECT_FALSE(exists(std::string("Game_exports/Game") + t.suffix + "/" + t.prefix + "sub"));
    }
    EXPECT_EQ(read("abs.txt"), "absolute");
}

// A package name is a file name: one that leads elsewhere is refused before
// anything is written or emptied.
TEST_F(Export, PackageNamesLeadingOutOfTheProjectAreRefusedBeforeAnyWrite) {
    fs::create_directories(dir / "project");
    // With the package name "../evil" the staging path "../evil_exports/../evil_linux" would lead
    // to this folder, and emptying it would delete the file.
    write("evil_linux/precious.txt", "keep me");
    write("project/game.lua", "function _init() end\n");
    set_project("project/game.lua");
    // One name for each way out: climbing, a folder below, an absolute path, the Windows
    // separator, and ".." alone. The backslash is refused on every platform, for all targets.
    for (const std::string name : {"../evil", "sub/evil", "/tmp/evil", "..\\evil", ".."}) {
        SCOPED_TRACE(name);
        write("project/game_export_info", "> package: " + name + "\ninclude : lua : game\n");
        set_current_dir((dir / "project").string());
        logged(parse_export_info);
        const std::vector<std::string> lines = run_export({"linux", "win", "mac"});
        set_current_dir(dir.string());
        // The whole log is this single line in spite of three targets: the name is judged once,
        // before the export list is walked.
        EXPECT_EQ(lines, (std::vector<std::string>{"ERR Can't export: the package name '" + name +
                                                   "' must be a plain file name, without folders."}));
        EXPECT_EQ(read("evil_linux/precious.txt"), "keep me");
        EXPECT_FALSE(exists("evil_exports"));
        EXPECT_FALSE(exists("evil_linux.zip"));
        EXPECT_FALSE(fs::exists("/tmp/evil_exports"));
        // game.lua and game_export_info, and nothing that the export added.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "project"), fs::directory_iterator()), 2);
    }
}

// Every file and folder under `root` with its content ("/" for a folder).
std::map<std::string, std::string> tree_of(const fs::path& root) {
    // A map is sorted by name, so two snapshots compare equal whatever order the system lists the
    // files in. Whole contents are kept, so a file that was emptied or rewritten shows up as well
    // as one that was added or removed.
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            tree[name] = "/";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        tree[name] = content.str();
    }
    return tree;
}

// The system reads a path only up to a NUL byte, control bytes end up in
// file names and on the terminal, and a name too long for the archive's
// temporary leaves an empty archive: each such package name is refused
// before anything is written or emptied, beside the project or above it.
TEST_F(Export, HostilePackageNamesAreRefusedBeforeAnyWrite) {
    write("project/game.lua", "function _init() end\n");
    // This is the staging folder of a package called "Game". A name that came down to "Game" on
    // its way to the system would get it emptied.
    write("project/Game_exports/Game_linux/precious.txt", "keep me");
    write("outside/precious.txt", "keep me too");
    set_project("project/game.lua");
    // Built with a count, since a "\0" literal would turn into an empty string.
    const std::string nul(1, '\0');
    const std::string e_acute = "\xC3\xA9";
    std::string longest, too_long;
    // Characters of two bytes show that the limit counts bytes: 113 of them make 226 and fit,
    // while one more "a" makes 227 and doesn't, at just 114 characters.
    for (int i = 0; i < 113; ++i) longest += e_acute;  // 226 bytes
    too_long = longest + "a";
    // Where a name has several faults the message shows which check comes first. A NUL with a
    // slash is reported for the folder, so folders are judged before control characters; an ESC
    // beside a stray 0xFF is reported for the control character, so those come before UTF-8. In
    // the quoted name a tab appears as \t and other unprintable or invalid bytes as \x and two hex
    // digits.
    const struct {
        std::string name;
        std::string shown;  // as the message quotes it
        std::string fault;
    } cases[] = {
        {"game.lua" + nul, "game.lua\\x00", "must not hold control characters."},
        {nul + "Game", "\\x00Game", "must not hold control characters."},
        {"Ga" + nul + "me", "Ga\\x00me", "must not hold control characters."},
        {"." + nul, ".\\x00", "must not hold control characters."},
        {".." + nul, "..\\x00", "must not hold control characters."},
        {".." + nul + "/outside", "..\\x00/outside", "must be a plain file name, without folders."},
        {"Ga\x1B[31mme", "Ga\\x1B[31mme", "must not hold control characters."},
        {"Game\x7F", "Game\\x7F", "must not hold control characters."},
        {"Ga\tme", "Ga\\tme", "must not hold control characters."},
        {"Ga\xFFme", "Ga\\xFFme", "must be valid UTF-8."},
        {"Game\xC3", "Game\\xC3", "must be valid UTF-8."},
        {"\xC0\xAFGame", "\\xC0\\xAFGame", "must be valid UTF-8."},
        {"\xED\xA0\x80Game", "\\xED\\xA0\\x80Game", "must be valid UTF-8."},
        // What is valid stays as it is beside what is not.
        {"caf\xC3\xA9\xFF\x1B", "caf\xC3\xA9\\xFF\\x1B", "must not hold control characters."},
        {"caf\xC3\xA9\xFF", "caf\xC3\xA9\\xFF", "must be valid UTF-8."},
        {too_long, too_long, "must be at most 226 bytes long."},
        {std::string(300, 'g'), std::string(300, 'g'), "must be at most 226 bytes long."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(escape_log_text(c.name));
        write("project/game_export_info", "> package: " + c.name + "\ninclude : lua : game\n");
        set_current_dir((dir / "project").string());
        logged(parse_export_info);
        // The name has to come through the parse byte for byte, or the refusal below would be
        // about a different name.
        ASSERT_EQ(project_package(), c.name);
        // Taken after the list is written, so the export is the only thing that can make a
        // difference between the two snapshots.
        const std::map<std::string, std::string> before = tree_of(dir);
        const std::vector<std::string> lines = run_export({"linux", "win_sl", "mac"});
        set_current_dir(dir.string());
        EXPECT_EQ(lines, (std::vector<std::string>{"ERR Can't export: the package name '" + c.shown + "' " + c.fault}));
        EXPECT_EQ(tree_of(dir), before);
    }

    // The longest name that fits: its longest archive and that archive's
    // temporary are file names of 255 bytes, and the archive is whole.
    write("project/game_export_info", "> package: " + longest + "\ninclude : lua : game\n");
    set_current_dir((dir / "project").string());
    logged(parse_export_info);
    // This target has the longest suffix of the six, so a package name that fits here fits the
    // others.
    const std::vector<std::string> lines = run_export({"win_sl"});
    set_current_dir(dir.string());
    EXPECT_TRUE(appear_in_order(lines, {"  . Done exporting!"}));
    const std::string archive = longest + "_windows_steamless.zip";
    // 226 bytes of name, 22 for "_windows_steamless.zip" and 7 for the temporary's ending make
    // 255, usually the longest file name Linux allows. A longer suffix would have to lower the
    // limit of 226.
    ASSERT_EQ(archive.size() + std::string(".XXXXXX").size(), 255u);
    EXPECT_EQ(zip_names(list_zip(path("project/" + longest + "_exports/" + archive))),
              (std::vector<std::string>{longest + ".exe", "data.zlt", "SDL3.dll", "discord_game_sdk.dll"}));
    EXPECT_EQ(read("project/game.lua"), "function _init() end\n");
    EXPECT_EQ(read("outside/precious.txt"), "keep me too");
}

// Package names made of random and mutated bytes: whatever the name, the
// export writes only inside its own "<package>_exports" folder beside the
// project, and an export it calls done has written a whole archive.
TEST_F(Export, FuzzedPackageNamesWriteOnlyInsideTheirExportsFolder) {
    write("project/game.lua", "function _init() end\n");
    write("outside/precious.txt", "keep me");
    set_project("project/game.lua");
    std::string e_acutes;
    for (int i = 0; i < 113; ++i) e_acutes += "\xC3\xA9";
    // The samples are valid names, folder parts, names at the length limit and names with control
    // bytes. The one with a zero inside needs its length given, or it would end after "Ga".
    const std::vector<std::string> samples = {"Game", "game.lua", "..", ".", "sub/Game", std::string(226, 'g'),
                                              e_acutes, std::string("Ga\0me", 5), "Ga\x1Bme"};
    FuzzOptions options;
    options.rounds = 64;
    // More than the 226 bytes a name may have, so random names fall on both sides of the limit.
    options.random_size_limit = 260;
    fuzz_loop(
        samples,
        [&](const std::string& name) {
            write("project/game_export_info", "> package: " + name + "\ninclude : lua : game\n");
            set_current_dir((dir / "project").string());
            logged(parse_export_info);
            // Read back from the parser, because the random bytes may hold a line end or outer
            // blanks; the package name is then not the text that was written.
            const std::string package = project_package();
            const std::map<std::string, std::string> before = tree_of(dir);
            const std::vector<std::string> lines = run_export({"linux"});
            set_current_dir(dir.string());
            const std::string exports = "project/" + package + "_exports";
            std::map<std::string, std::string> after = tree_of(dir);
            // What the export put into its own folder is taken out; everything else must be
            // exactly as it was.
            std::erase_if(after, [&](const auto& entry) { return entry.first.starts_with(exports); });
            ASSERT_EQ(after, before) << escape_log_text(package);
            // A refused or failed export owes no archive. The check that it touched nothing else
            // has already been made.
            if (std::find(lines.begin(), lines.end(), "  . Done exporting!") == lines.end()) return;
            const fs::path archive = dir / exports / (package + "_linux.zip");
            ASSERT_TRUE(fs::is_regular_file(archive)) << escape_log_text(package);
            EXPECT_GT(fs::file_size(archive), 0u) << escape_log_text(package);
            // Puts the tree back to where it was, so archives don't pile up over the rounds and
            // slow down the snapshots.
            fs::remove_all(dir / exports);
        },
        options);
}

// A package name or an entry of the export list that meets a name the export
// writes itself (the same name, or a file where the other has a folder)
// would replace the runtime, the data or a library, or leave an archive that
// won't unpack: it is refused before anything is written, for every target.
TEST_F(Export, NamesMeetingTheExportsOwnAreRefusedBeforeAnyWrite) {
    // Each file holds its own name, so its content tells where a packaged entry came from.
    // "Pk.exe" and "pk.EXE" are two files here, as are "DATA.ZLT" and the folder "data.zlt" below,
    // which needs a file system that minds case.
    for (const char* file : {"Pk/a.txt", "keep_me.txt", "Pk.exe", "pk.EXE", "Pk.png", "DATA.ZLT"}) write(file, file);
    fs::create_directories(dir / "data.zlt");
    const std::string app = "Pk.app/Contents/MacOS/";
    // The message names the first target that has a conflict. For a package called "data.zlt" win
    // is fine, because its runtime is "data.zlt.exe", so linux is named; even so nothing may be
    // written for win. An entry ending in '/' is a folder, and it conflicts with a file of the
    // same name: copying "Pk/a.txt" needs a folder "Pk" where the Linux runtime "Pk" goes.
    const struct {
        std::string package, list;
        std::vector<std::string> targets;
        std::string error;
    } cases[] = {
        {"Pk", "   copy : fil : |Pk/*\n", {"linux"},
         "the export list puts 'Pk/' into the linux package, where it meets 'Pk' that the export writes itself."},
        {"data.zlt", "", {"win", "linux"},
         "the package name 'data.zlt' puts 'data.zlt' into the linux package, where it meets 'data.zlt' that the "
         "export writes itself."},
        {"libSDL3.so.0", "", {"linux_sl"},
         "the package name 'libSDL3.so.0' puts 'libSDL3.so.0' into the linux_sl package, where it meets "
         "'libSDL3.so.0' that the export writes itself."},
        {"libsteam_api.so", "", {"linux"},
         "the package name 'libsteam_api.so' puts 'libsteam_api.so' into the linux package, where it meets "
         "'libsteam_api.so' that the export writes itself."},
        {"libSDL3.0.dylib", "", {"mac"},
         "the package name 'libSDL3.0.dylib' puts 'libSDL3.0.dylib.app/Contents/MacOS/libSDL3.0.dylib' into the mac "
         "package, where it meets 'libSDL3.0.dylib.app/Contents/MacOS/libSDL3.0.dylib' that the export writes "
         "itself."},
        {"keep_me.txt", "   copy : fil : keep_me.txt\n", {"linux"},
         "the export list puts 'keep_me.txt' into the linux package, where it meets 'keep_me.txt' that the export "
         "writes itself."},
        {"Pk", "   copy : fil : Pk.exe\n", {"win"},
         "the export list puts 'Pk.exe' into the win package, where it meets 'Pk.exe' that the export writes "
         "itself."},
        // Windows and macOS unpack into folders that ignore case.
        {"Pk", "   copy : fil : pk.EXE\n", {"windows_sl"},
         "the export list puts 'pk.EXE' into the windows_sl package, where it meets 'Pk.exe' that the export "
         "writes itself."},
        {"Pk", "   copy : fil : DATA.ZLT\n", {"mac_sl"},
         "the export list puts '" + app + "DATA.ZLT' into the mac_sl package, where it meets '" + app +
             "data.zlt' that the export writes itself."},
        {"Pk", "   make : dir : data.zlt\n", {"linux", "mac"},
         "the export list puts 'data.zlt/' into the linux package, where it meets 'data.zlt' that the export "
         "writes itself."},
        {"Pk", "> icon: icon.png\n   copy : fil : Pk.png\n", {"linux"},
         "the export list puts 'Pk.png' into the linux package, where it meets 'Pk.png' that the export writes "
         "itself."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        write("game_export_info", "> package: " + c.package + "\ninclude : lua : game\n" + c.list);
        logged(parse_export_info);
        const std::map<std::string, std::string> before = tree_of(dir);
        const std::vector<std::string> lines = run_export(c.targets);
        ASSERT_FALSE(lines.empty());
        // The walk over the list may log lines first, so the error is looked for at the end.
        EXPECT_EQ(lines.back(), "ERR Can't export: " + c.error);
        for (const std::string& line : lines) {
            // No target may even have been started, including those that have no conflict of their
            // own.
            EXPECT_FALSE(line.starts_with("  . Exporting")) << line;
            EXPECT_NE(line, "  . Done exporting!");
        }
        EXPECT_TRUE(tree_of(dir) == before);  // the trees hold whole archives: too long to print
    }

    // Where nothing meets, the same names go in: Linux minds case, and a
    // package without Steam has no Steam library for its name to meet.
    write("game_export_info", "> package: libsteam_api.so\ninclude : lua : game\n   copy : fil : DATA.ZLT\n");
    logged(parse_export_info);
    EXPECT_TRUE(appear_in_order(run_export({"linux_sl"}), {"  . linux_sl export done.", "  . Done exporting!"}));
    const std::vector<ZipListing> entries = list_zip(path("libsteam_api.so_exports/libsteam_api.so_linux_steamless.zip"));
    // Both spellings of the data file are in the archive, and the runtime has the package's name
    // although that is the name of a Steam library.
    EXPECT_EQ(zip_names(entries), (std::vector<std::string>{"libsteam_api.so", "data.zlt", "DATA.ZLT", "libSDL3.so.0"}));
    EXPECT_EQ(find_entry(entries, "libsteam_api.so")->content, "linux runtime without steam");
    EXPECT_EQ(find_entry(entries, "libsteam_api.so")->mode, 0100755u);
    // The copied file holds its own name, which shows that it wasn't mixed up with the data file
    // the export wrote.
    EXPECT_EQ(find_entry(entries, "DATA.ZLT")->content, "DATA.ZLT");
}

// A symbolic link where a staging folder goes is replaced, and the folder it
// points to keeps its files.
TEST_F(Export, EmptyingStagingNeverFollowsALink) {
    write("elsewhere/precious.txt", "keep me");
    fs::create_directories(dir / "Game_exports");
    // The link stands exactly where the export stages its Linux package. Emptying through it would
    // delete the file in "elsewhere", and writing through it would put the package there.
    fs::create_directory_symlink(dir / "elsewhere", dir / "Game_exports/Game_linux");
    run_export({"linux"});
    EXPECT_EQ(read("elsewhere/precious.txt"), "keep me");
    EXPECT_FALSE(fs::is_symlink(dir / "Game_exports/Game_linux"));
    EXPECT_EQ(find_entry(package("_linux"), "data.zlt")->content, read("Game_exports/Game_linux/data.zlt"));
    EXPECT_FALSE(exists("elsewhere/data.zlt"));
}

TEST_F(Export, AMissingIconIsFindFilesErrorAndTheExportGoesOn) {
    fs::remove(dir / "icon.png");
    const std::vector<std::string> lines = run_export({"linux"});
    // The icon is looked for before the first target starts, so its error comes ahead of
    // "Exporting linux".
    EXPECT_TRUE(appear_in_order(lines, {"ERR Could not find 'icon.png'.", "  . Exporting linux",
                                        "  . linux export done.", "  . Done exporting!"}));
    EXPECT_EQ(zip_names(package("_linux")).front(), "Game");  // no Game.png
}

TEST_F(Export, ATitleTooLongForItsLengthFieldStopsTheExport) {
    // A string's length is stored in two bytes, so 65535 is the most it can say; 70000 would wrap
    // to 4464.
    write("game_export_info", "> package: Game\n> title: " + std::string(70000, 't') + "\ninclude : lua : game\n");
    logged(parse_export_info);
    const std::vector<std::string> lines = run_export({"linux"});
    EXPECT_TRUE(appear_in_order(
        lines, {"ERR Export failed: The title is 70000 bytes long; a packed project holds at most 65535."}));
    // The data is put together before any folder is made, so a failure there leaves nothing
    // behind.
    EXPECT_FALSE(exists("Game_exports"));
}

// The developer tools of the engine archive: the builder reads its sources
// from the folder it runs in and writes "../zelto.zlt".
TEST_F(Export, EngineArchiveBuilderStoresEveryBlockUnderItsKey) {
    // The fourteen keys that SetUp fills, each with the file name the builder reads it from, and
    // the manual.
    const std::pair<const char*, const char*> sources[] = {
        {"export_exe", "ZELTO_EXPORT.exe"},         {"export_exe_sl", "ZELTO_EXPORT_SL.exe"},
        {"export_mac", "ZELTO_EXPORT_MAC"},         {"export_mac_sl", "ZELTO_EXPORT_MAC_SL"},
        {"export_linux", "ZELTO_EXPORT_LINUX"},     {"export_linux_sl", "ZELTO_EXPORT_LINUX_SL"},
        {"sdl3_dll", "SDL3.dll"},                   {"steam_api_dll", "steam_api.dll"},
        {"discord_game_sdk_dll", "discord_game_sdk.dll"}, {"sdl3_dylib", "libSDL3.0.dylib"},
        {"freetype_dylib", "libfreetype.6.dylib"},  {"steam_api_dylib", "libsteam_api.dylib"},
        {"sdl3_so", "libSDL3.so.0"},                {"steam_api_so", "libsteam_api.so"},
        {"manual", "man.dat"},
    };
    // The content is made from the key, so two blocks stored under each other's key would be
    // noticed.
    for (const auto& [key, file] : sources) write(std::string("tools/") + file, std::string("bytes of ") + key);
    logged([] { close_dat("zelto"); });
    const fs::path previous = fs::current_path();
    // The process's own current folder is moved as well as the one given to set_current_dir, and
    // both are put back before the paths below are used.
    fs::current_path(dir / "tools");
    set_current_dir((dir / "tools").string());
    const std::vector<std::string> lines = logged([] {
        build_engine_archive();
        log_archive_locations();
    });
    fs::current_path(previous);
    set_current_dir(dir.string());
    EXPECT_TRUE(appear_in_order(lines, {"  . Making zelto.zlt file.", "  . Adding manual.", "  . Adding Zelto exports.",
                                        "  . Adding DLL files.", "  . Adding dylib files.", "  . Adding so files.",
                                        "  . All done!", "  . " + (dir / "zelto.zlt").string(), "  . done!"}));
    std::string built = path("zelto.zlt");
    // Opened under a name of its own, so the blocks can come only from the file just built.
    logged([&] { open_dat(built, "check"); });
    for (const auto& [key, file] : sources) EXPECT_EQ(getdat("check", key), std::string("bytes of ") + key) << key;
    logged([] { close_dat("check"); });
}

TEST(ExportHelpers, FoldersOrderParentsFirstAndTypesTheirExtension) {
    struct Less {
        const char *a, *b;
        bool less;
    };
    // A parent's name is shorter than that of anything inside it, so ordering by length puts
    // parents first. Equal lengths go by alphabet, and a name isn't less than itself, which
    // std::sort requires of a comparison.
    for (const Less c : {Less{"a", "a/b", true}, Less{"a/b", "a", false}, Less{"gfx", "sfx", true},
                         Less{"sfx", "gfx", false}, Less{"zz", "aaa", true}, Less{"x", "x", false}})
        EXPECT_EQ(folder_length_less(c.a, c.b), c.less) << c.a << " < " << c.b;
    // Types without an extension give an empty string and not a null pointer, so the result can be
    // compared or appended directly.
    const std::pair<char, const char*> types[] = {{'a', ".ttf"}, {'b', ".bnk"},    {'l', ".lua"}, {'m', ".mp3"},
                                                  {'o', ".ogg"}, {'p', ".png"},    {'s', ".shader"}, {'w', ".wav"},
                                                  {'M', ""},     {'t', ""},        {'d', ""},     {' ', ""}};
    for (const auto& [type, extension] : types) EXPECT_STREQ(export_type_extension(type), extension) << type;
    std::string stream;
    write_packed_string(stream, "abc");
    write_packed_string(stream, std::string(300, 'x'));
    EXPECT_EQ(stream.substr(0, 5), bytes({0, 3, 'a', 'b', 'c'}));
    // The length comes first in two bytes, the high one in front: 300 is 1 * 256 + 44. It starts
    // at offset 5, after the 2 + 3 bytes of "abc".
    EXPECT_EQ(stream.substr(5, 2), bytes({1, 44}));
    EXPECT_EQ(stream.size(), 5u + 2 + 300);
}

}  // namespace
