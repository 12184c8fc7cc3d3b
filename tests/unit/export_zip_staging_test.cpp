// The zip and staging operations: every item both archived and written to
// the staging folder, their log lines, names that would leave the package,
// the programs' mode and what a copy costs in memory; archives are read back
// by Python and unzip.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "export_fixture.h"
#include "files/dat_archive.h"
#include "log_capture.h"
#include "platform/zip_archive.h"
#include "resident_memory.h"
#include "tools/zip_staging.h"

namespace {

// Nobody but the owner may change what an unpacked package holds.
constexpr unsigned file_mode = 0100644, folder_mode = 040755;

// Every test starts with the block 'runtime' set in the engine archive 'zelto', a folder 'stage'
// and an open zip writer. The base fixture is set up first and torn down last, so the engine
// archive is opened and closed within its lifetime.
class ZipStaging : public ExportFolderTest {
protected:
    void SetUp() override {
        ExportFolderTest::SetUp();
        std::string dat = path("engine.zlt");
        // The log lines returned here are dropped, so a test compares only the lines of its own
        // logged() calls.
        logged([&] { open_dat(dat, "zelto"); });
        setdat("zelto", "runtime", "RUNTIME BYTES", false);
        fs::create_directories(dir / "stage");
        zip = open_zip_writer(archive());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a null writer reaches
        // the zip functions only where a test passes nullptr itself.
        ASSERT_TRUE(zip);
    }
    void TearDown() override {
        logged([] { close_dat("zelto"); });
        ExportFolderTest::TearDown();
    }

    std::string archive() const { return path("out.zip"); }
    std::string base() const { return path("stage"); }
    // Call this once and last: it gives the writer away, and the listing is read back from the
    // finished file. The check is EXPECT because ASSERT can't be used in a function that returns a
    // value.
    std::vector<ZipListing> finish() {
        EXPECT_TRUE(finish_zip_writer(std::move(zip)));
        return list_zip(archive());
    }

    ZipWriterPtr zip;
};

TEST_F(ZipStaging, EachItemGoesIntoTheArchiveAndTheStagingFolder) {
    write("src/level.dat", "level data");
    write("stage/made.bin", "made in staging");
    // Folder, buffer and copy calls take the base path by reference and extend it to the item's
    // own path: 'a/b' turns base() into base() + "/a/b". That is why b is set afresh before each
    // call.
    std::vector<std::string> bases;
    const std::vector<std::string> lines = logged([&] {
        std::string b = base();
        zip_add_folder("a/b", b, zip.get());
        bases.push_back(b);
        b = base();
        zip_add_buffer("", "empty.txt", b, zip.get());
        bases.push_back(b);
        b = base();
        zip_add_copy(path("src/level.dat"), "a/b/level.dat", b, zip.get());
        bases.push_back(b);
        b = base();
        zip_add_file("made.bin", b, zip.get());
        zip_add_template("runtime", "game", base(), zip.get());
        // A block that doesn't exist still gives an empty 'lib.so' in both places, with the usual
        // line and no complaint.
        zip_add_template("no such block", "lib.so", base(), zip.get());
        write_template_file("runtime", "copy_only", base());
    });
    EXPECT_EQ(bases, (std::vector<std::string>{base() + "/a/b", base() + "/empty.txt", base() + "/a/b/level.dat"}));
    // Seven calls give five lines: adding a folder and write_template_file() are silent when they
    // succeed.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "  . Done writing '" + base() + "/empty.txt'.",
                         "  . Done writing '" + base() + "/a/b/level.dat'.",
                         "  . Done writing '" + base() + "/made.bin'.",
                         "  . Done writing '" + base() + "/game'.",
                         "  . Done writing '" + base() + "/lib.so'.",
                     }));
    const std::vector<ZipListing> entries = finish();
    // Entries keep the order in which they were added, and a folder's name ends in a slash.
    EXPECT_EQ(zip_names(entries),
              (std::vector<std::string>{"a/b/", "empty.txt", "a/b/level.dat", "made.bin", "game", "lib.so"}));
    const std::pair<const char*, const char*> contents[] = {{"empty.txt", ""},
                                                            {"a/b/level.dat", "level data"},
                                                            {"made.bin", "made in staging"},
                                                            {"game", "RUNTIME BYTES"},
                                                            {"lib.so", ""}};
    for (const auto& [name, content] : contents) {
        const ZipListing* e = find_entry(entries, name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->content, content) << name;
        // The empty entries are expected to be deflated too, not stored.
        EXPECT_EQ(e->method, 8) << name;  // deflate
        EXPECT_EQ(e->mode, file_mode) << name;
        // Host system 3 is Unix in the zip format. It tells a reader to take the entry's mode bits
        // as Unix ones.
        EXPECT_EQ(e->host_system, 3) << name;
        EXPECT_EQ(read(std::string("stage/") + name), content) << name;
    }
    EXPECT_EQ(find_entry(entries, "a/b/")->mode, folder_mode);
    EXPECT_EQ(find_entry(entries, "a/b/")->host_system, 3);
    // unzip gives the same modes, even where the user's mask would allow more.
    const CommandResult unzip =
        run_command("cd " + shell_quoted(dir.string()) + " && mkdir x && cd x && umask 0 && unzip -q " +
                    shell_quoted(archive()) + " && stat -c '%a %n' a/b a/b/level.dat game lib.so");
    EXPECT_EQ(unzip.status, 0) << unzip.out;
    // stat's %a prints the permission bits alone, so the archived mode 0100644 shows as 644 and
    // 040755 as 755.
    EXPECT_EQ(unzip.out, "755 a/b\n644 a/b/level.dat\n644 game\n644 lib.so\n");
    EXPECT_TRUE(fs::is_directory(dir / "stage/a/b"));
    EXPECT_EQ(read("stage/copy_only"), "RUNTIME BYTES");
    // write_template_file() takes no writer, so its file exists in staging only.
    EXPECT_EQ(find_entry(entries, "copy_only"), nullptr);
}

TEST_F(ZipStaging, NamesLeavingThePackageAreRefusedAndOthersCleaned) {
    write("src.txt", "x");
    struct Case {
        const char* name;
        const char* clean;  // nullptr: refused
    };
    // Backslashes count as separators, and '.', '..' and doubled slashes are resolved before the
    // name is judged. 'a/b/../../a/./d.txt' goes down two folders, back up two, then gives
    // 'a/d.txt'. 'a/./b/../..' resolves to nothing and is refused like an empty name, while
    // 'a/../../outside.txt' ends one level above the package. '..x' is an ordinary name that
    // merely begins with dots.
    const Case cases[] = {
        {"/etc/passwd", nullptr},   {"../outside.txt", nullptr}, {"a/../../outside.txt", nullptr},
        {"a/./b/../..", nullptr},   {"C:/x.txt", nullptr},       {"", nullptr},
        {"./", nullptr},            {"a\\..\\b.txt", "b.txt"},   {"./a//b.txt", "a/b.txt"},
        {"a\\c.txt", "a/c.txt"},    {"..x/y.txt", "..x/y.txt"},  {"./dot.txt", "dot.txt"},
        {"sub/../back.txt", "back.txt"}, {"a/b/../../a/./d.txt", "a/d.txt"},
    };
    std::vector<std::string> expected_names;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string b = base();
        // The parents of the names under 'a' and '..x' exist beforehand, so these cases don't
        // depend on the copy making them.
        fs::create_directories(dir / "stage/a");
        fs::create_directories(dir / "stage/..x");
        const std::vector<std::string> lines = logged([&] { zip_add_copy(path("src.txt"), c.name, b, zip.get()); });
        if (c.clean) {
            expected_names.push_back(c.clean);
            EXPECT_EQ(b, base() + "/" + c.clean);
            EXPECT_EQ(read(std::string("stage/") + c.clean), "x");
            EXPECT_EQ(lines, std::vector<std::string>{"  . Done writing '" + b + "'."});
        } else {
            // A refusal leaves the base path as it was and logs its own line only, without a
            // closing 'Done writing' line.
            EXPECT_EQ(b, base());
            EXPECT_EQ(lines, std::vector<std::string>{" !! Won't write '" + std::string(c.name) +
                                                      "' into the package: an entry can't be absolute or climb "
                                                      "out with '..'."});
        }
    }
    // The same check guards folders, buffers, templates and marking.
    EXPECT_EQ(logged([&] {
                  std::string b = base();
                  zip_add_folder("../up", b, zip.get());
                  zip_add_buffer("data", "../up.txt", b, zip.get());
                  write_template_file("runtime", "../runtime", base());
              }).size(),
              3u);
    // Only the cleaned names, in the order of the cases, may be in the archive, so a refused item
    // must not have left an entry.
    EXPECT_EQ(zip_names(finish()), expected_names);
    // These paths lie beside 'stage', where a name with one '..' too many would land:
    // 'stage/../up.txt' is 'up.txt' in the test's folder.
    EXPECT_FALSE(exists("outside.txt"));
    EXPECT_FALSE(exists("up"));
    EXPECT_FALSE(exists("up.txt"));
    EXPECT_FALSE(exists("runtime"));
}

TEST_F(ZipStaging, UnreadableSourcesAreReportedNotShippedEmpty) {
    fs::create_directories(dir / "a_folder");
    // One source doesn't exist, the other exists but is a folder. Both must fail in the same way,
    // and only the start of the first line is compared because the reason after it differs.
    for (const std::string& source : {path("missing.txt"), path("a_folder")}) {
        std::string b = base();
        const std::vector<std::string> lines = logged([&] { zip_add_copy(source, "item", b, zip.get()); });
        // Fatal, because the lines are indexed right below.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(lines[0].starts_with(" !! Couldn't read '" + source + "': ")) << lines[0];
        EXPECT_EQ(lines[1], " !! Failed to write 'item' into zip file.");
        // The closing line comes after a failure as well, so it marks the end of the call and
        // doesn't prove that the item was written.
        EXPECT_EQ(lines[2], "  . Done writing '" + base() + "/item'.");
        EXPECT_FALSE(exists("stage/item"));
    }
    std::string b = base();
    // zip_add_file() archives what is already in staging. A name that isn't there gives the
    // failure line without a separate line about reading.
    EXPECT_EQ(logged([&] { zip_add_file("not_staged", b, zip.get()); }),
              (std::vector<std::string>{" !! Failed to write 'not_staged' into zip file.",
                                        "  . Done writing '" + base() + "/not_staged'."}));
    // The assignment resets b and yields b itself, so the call can still extend it. The entry
    // shows that the writer remains usable after failed items and that those left no entries.
    zip_add_buffer("kept", "kept.txt", b = base(), zip.get());
    EXPECT_EQ(zip_names(finish()), std::vector<std::string>{"kept.txt"});
}

TEST_F(ZipStaging, WithoutAnArchiveEveryEntryIsRefusedAndStagingStillFilled) {
    std::string b = base();
    EXPECT_EQ(logged([&] { zip_add_buffer("content", "file.txt", b, nullptr); }),
              (std::vector<std::string>{" !! Failed to write 'file.txt' into zip file.",
                                        "  . Done writing '" + base() + "/file.txt'."}));
    EXPECT_EQ(read("stage/file.txt"), "content");
    b = base();
    // Unlike a buffer, a folder logs nothing when there is no archive, yet it is still made in
    // staging.
    EXPECT_EQ(logged([&] { zip_add_folder("folder", b, nullptr); }), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_directory(dir / "stage/folder"));
}

// Names found on disk may hold any byte but '/' and NUL: each line quotes
// them escaped, so that no control byte reaches the log or a terminal.
TEST_F(ZipStaging, ControlBytesInNamesAreEscapedInEveryLine) {
    const std::string odd = "red\x1B[31m\a\x7F.txt";
    // Each control byte becomes a backslash, 'x' and two uppercase hex digits, so '\a' shows as
    // '\x07'. The '[31m' after the escape byte is printable and stays.
    const std::string shown = "red\\x1B[31m\\x07\\x7F.txt";
    write(odd, "odd");
    const std::string stage = base() + "/" + shown;
    std::vector<std::string> lines = logged([&] {
        std::string b = base();
        zip_add_copy(path(odd), odd, b, nullptr);
        b = base();
        // This is the only call here with a real writer, so its refusal comes from the unreadable
        // source. The odd bytes are in both the source path and the entry name, and both must be
        // escaped.
        zip_add_copy(path("missing " + odd), odd, b, zip.get());
        b = base();
        zip_add_buffer("data", odd, b, nullptr);
        b = base();
        zip_add_file(odd, b, nullptr);
    });
    // A good entry goes in after the failed copy. Finding it alone in the listing shows that the
    // failed copy added nothing.
    std::string b = base();
    logged([&] { zip_add_buffer("kept", "kept.txt", b, zip.get()); });
    EXPECT_EQ(zip_names(finish()), std::vector<std::string>{"kept.txt"});
    const std::string refused = " !! Failed to write '" + shown + "' into zip file.";
    const std::string done = "  . Done writing '" + stage + "'.";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         refused, done,
                         " !! Couldn't read '" + path("missing " + shown) + "': " + std::strerror(ENOENT) + ".",
                         refused, done, refused, done, refused, done}));
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and fail
    // the comparison with 0x20.
    for (const std::string& line : lines)
        for (const char c : line) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << line;
    // Only the log is escaped, the staged file keeps its raw name. It holds 'data' because the
    // buffer was written after the copy of 'odd' under the same name.
    EXPECT_EQ(read("stage/" + odd), "data");
}

// The program's mode is given as the entry is added, for a buffer and for a
// template alike; unzip and Python's zipfile both see it.
TEST_F(ZipStaging, OnlyEntriesAddedAsProgramsGetTheProgramsMode) {
    std::string b = base();
    // 'bin/game' and 'xgame' end in the program's name but are added without the last argument, so
    // they must keep the plain mode: the argument decides, not the name.
    for (const char* name : {"bin/game", "game.txt", "xgame"}) zip_add_buffer(name, name, b = base(), zip.get());
    zip_add_template("runtime", "game", base(), zip.get(), true);
    zip_add_buffer("tool", "tool", b = base(), zip.get(), true);
    const std::vector<ZipListing> entries = finish();
    EXPECT_EQ(zip_names(entries), (std::vector<std::string>{"bin/game", "game.txt", "xgame", "game", "tool"}));
    for (const ZipListing& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.mode, e.name == "game" || e.name == "tool" ? 0100755u : file_mode);
        EXPECT_EQ(e.host_system, 3);
    }
    EXPECT_EQ(find_entry(entries, "game")->content, "RUNTIME BYTES");
    const CommandResult listing = run_command("unzip -Z " + shell_quoted(archive()) + " game tool game.txt");
    EXPECT_EQ(listing.status, 0) << listing.out;
    std::map<std::string, std::string> shown;  // each entry's mode and host system as unzip lists them
    std::istringstream lines(listing.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string mode, version, host;
        fields >> mode >> version >> host;
        // The entry's name is whatever follows the last space, which works because none of the
        // three names holds one. A stray heading or total line would add a key and fail the
        // comparison below.
        shown[line.substr(line.rfind(' ') + 1)] = mode + " " + host;
    }
    EXPECT_EQ(shown, (std::map<std::string, std::string>{
                         {"game", "-rwxr-xr-x unx"}, {"tool", "-rwxr-xr-x unx"}, {"game.txt", "-rw-r--r-- unx"}}));
    // unzip applies the mode: read, write and run for the owner, read and run for others.
    const CommandResult unzip = run_command("cd " + shell_quoted(dir.string()) + " && mkdir x && cd x && unzip -q " +
                                            shell_quoted(archive()) + " && stat -c %a game tool && test ! -x bin/game");
    // 'test ! -x' prints nothing, so an executable 'bin/game' would show up only in this status.
    EXPECT_EQ(unzip.status, 0) << unzip.out;
    EXPECT_EQ(unzip.out, "755\n755\n");
}

// A project file is archived and copied to staging as a stream: neither
// holds it in memory whole, whatever its size.
TEST_F(ZipStaging, CopiedFilesAreNeverHeldWholeInMemory) {
    constexpr size_t file_size = size_t(24) << 20;
    {
        // The block ends before memory is measured, so the pattern is freed and the stream is
        // flushed and closed by then.
        std::string pattern;
        for (int i = 0; i < 4096; ++i) pattern += std::to_string(i * 7919 % 10007) + ",";
        std::ofstream out(dir / "big.bin", std::ios::binary);
        // Whole patterns are written, so the file may pass 24 MiB by less than one pattern.
        for (size_t written = 0; written < file_size; written += pattern.size()) out << pattern;
    }
    const long before = reset_resident_peak();
    std::string b = base();
    const std::vector<std::string> lines = logged([&] { zip_add_copy(path("big.bin"), "big.bin", b, zip.get()); });
    // Finishing comes before the peak is read, so memory used while closing the archive counts as
    // well.
    ASSERT_TRUE(finish_zip_writer(std::move(zip)));
    const long grown = resident_kb("VmHWM:") - before;
    ASSERT_GT(before, 0);
    // The limit is a quarter of the file: 24 MiB is 24576 kB, so the peak may grow by less than
    // 6144 kB.
    EXPECT_LT(grown, long(file_size >> 10) / 4) << "kB";
    EXPECT_EQ(lines, std::vector<std::string>{"  . Done writing '" + base() + "/big.bin'."});
    // Both files are read whole here, which would raise the peak, so this must stay after the
    // measurement. EXPECT_TRUE keeps a mismatch from printing the contents.
    EXPECT_TRUE(read("stage/big.bin") == read("big.bin"));
    const CommandResult test = run_command("unzip -tq " + shell_quoted(archive()));
    EXPECT_EQ(test.status, 0) << test.out;
}

TEST_F(ZipStaging, ArchiveBlocksAreUnpackedUnderTheirFolder) {
    // A zip made by Python, with a folder, a file and an entry that tries to climb out.
    write("make.py",
          "import zipfile, sys\n"
          "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
          "z.writestr('SDL.framework/', '')\n"
          "z.writestr('SDL.framework/SDL', 'sdl library')\n"
          "z.writestr('../../evil', 'evil')\n"
          "z.close()\n");
    ASSERT_EQ(run_command("/usr/bin/python3 " + shell_quoted(path("make.py")) + " " + shell_quoted(path("block.zip")))
                  .status,
              0);
    // The zip's raw bytes become a block of the engine archive, which is where
    // zip_add_archive_block() looks it up by name.
    setdat("zelto", "frameworks", read("block.zip"), false);
    const std::vector<std::string> lines =
        logged([&] { zip_add_archive_block("frameworks", "App/Frameworks", base(), zip.get()); });
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "  . SDL.framework/");
    EXPECT_EQ(lines[1], "  . SDL.framework/SDL");
    EXPECT_EQ(lines[2], "  . ../../evil");
    // The entry is refused by its own name. Joined to 'App/Frameworks' it would resolve to plain
    // 'evil', inside the package, so a check of the joined name alone would let it through.
    EXPECT_TRUE(lines[3].starts_with(" !! Won't write '../../evil'")) << lines[3];
    const std::vector<ZipListing> entries = finish();
    EXPECT_EQ(zip_names(entries),
              (std::vector<std::string>{"App/Frameworks/SDL.framework/", "App/Frameworks/SDL.framework/SDL"}));
    EXPECT_EQ(read("stage/App/Frameworks/SDL.framework/SDL"), "sdl library");
    EXPECT_FALSE(exists("evil"));
    // 'runtime' holds plain text, not a zip, so a single line names the block and no entry is
    // listed.
    EXPECT_EQ(logged([&] { zip_add_archive_block("runtime", "x", base(), nullptr); }),
              std::vector<std::string>{" !! Couldn't read the engine archive's block 'runtime' as a zip archive."});
}

}  // namespace
