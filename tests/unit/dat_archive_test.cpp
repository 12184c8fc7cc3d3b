// Dat archives: the file format (lengths little-endian), the version rule,
// broken files, the key rules and what saving reports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "files/dat_archive.h"
#include "fuzz.h"
#include "process_state.h"

namespace fs = std::filesystem;

namespace {

// One block as it is laid out in a file. Tests pass these in a vector, not a map, so that they can
// also write repeated keys and choose where the version block stands.
struct Record {
    std::string key, value;
};

// Builds dat file bytes the slow way, independently of the engine.
std::string dat_bytes(const std::vector<Record>& records) {
    std::string out;
    for (const Record& r : records) {
        // The key's length takes a single byte, so a key passed in here must not exceed 255 bytes;
        // 256 would be written as 0 and the key bytes would then be read as the value's length.
        out.push_back(char(r.key.size()));
        out += r.key;
        const uint32_t n = uint32_t(r.value.size());
        // Lowest byte first: a value of 70000 bytes (0x11170) gets the length bytes 70 11 01 00.
        for (int b = 0; b < 4; ++b) out.push_back(char((n >> (8 * b)) & 0xFF));
        out += r.value;
    }
    return out;
}

// Reads dat file bytes back, failing the test on any malformed record.
std::map<std::string, std::string> read_records(const std::string& bytes) {
    std::map<std::string, std::string> records;
    size_t pos = 0;
    while (pos < bytes.size()) {
        // Without the cast a length of 255 would be a negative number where char is signed, and
        // would turn into a huge size_t.
        const size_t key_length = uint8_t(bytes[pos]);
        // Counts the length byte, the key and the four bytes of the value's length together, so
        // the substr and the four reads below stay inside the string.
        if (pos + 1 + key_length + 4 > bytes.size()) {
            ADD_FAILURE() << "record header cut at byte " << pos;
            break;
        }
        std::string key = bytes.substr(pos + 1, key_length);
        pos += 1 + key_length;
        const uint32_t n = uint32_t(uint8_t(bytes[pos])) | uint32_t(uint8_t(bytes[pos + 1])) << 8 |
                           uint32_t(uint8_t(bytes[pos + 2])) << 16 | uint32_t(uint8_t(bytes[pos + 3])) << 24;
        pos += 4;
        if (pos + n > bytes.size()) {
            ADD_FAILURE() << "value of '" << key << "' cut short";
            break;
        }
        // Only reports the repeated key; reading goes on and the later value replaces the earlier
        // one.
        EXPECT_EQ(records.count(key), 0u) << "key '" << key << "' written twice";
        records[key] = bytes.substr(pos, n);
        pos += n;
    }
    return records;
}

// Gives each test its own folder and one dat name, "t". The name of the folder holds the process
// id and the test's name, so that test processes running side by side don't share files.
class DatArchive : public ProcessStateTest {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("zelto_dat_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended before TearDown may have left a folder of the same name, and its files
        // would be opened where a test expects an empty dat.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        close_dat("t");
        fs::remove_all(dir);
    }

    std::string path_of(const std::string& name) const { return (dir / name).string(); }

    void write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the bytes are in the file before the caller opens it.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        // A file that can't be opened reads as "", the same as an empty one.
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Opens a file as dat "t"; returns what the log got meanwhile.
    std::string open(const std::string& file) {
        // open_dat appends the missing suffix to the string it is given, so it needs a variable
        // here; the changed path is dropped.
        std::string path = path_of(file);
        ::testing::internal::CaptureStdout();
        open_dat(path, "t");
        return ::testing::internal::GetCapturedStdout();
    }

    fs::path dir;
};

}  // namespace

TEST_F(DatArchive, SavedBlocksRoundTripThroughTheFile) {
    EXPECT_EQ(open("round"), "  . Opened empty dat 't'.\n");
    const std::string key255(255, 'k');
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once. The literal has ten characters, so 11 also takes in its terminating zero: the value
    // starts and ends with a zero byte.
    const std::string binary("\0\x01\xff\n\r zero", 11);
    const std::string big(70000, 'x');  // needs the third length byte
    setdat("t", key255, "long key", false);
    setdat("t", "binary", binary, false);
    setdat("t", "empty", "", false);
    setdat("t", "big", big, false);

    ::testing::internal::CaptureStdout();
    save_dat("t");
    const std::string saved = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(saved, "  . Saved dat 't' to: " + path_of("round.zlt") + "\n");

    const std::map<std::string, std::string> on_disk = read_records(read("round.zlt"));
    // The version block was never set by the test; a dat that opens empty already carries it.
    // There is no "__prv_ver" on disk yet, since no file was found to take a version from.
    const std::map<std::string, std::string> expected = {
        {"__zlt_ver", "8"}, {key255, "long key"}, {"binary", binary}, {"empty", ""}, {"big", big}};
    EXPECT_TRUE(on_disk == expected) << "the file holds " << on_disk.size() << " records";

    close_dat("t");
    EXPECT_EQ(getdat("t", "binary"), "") << "a closed dat gives nothing";
    // Five blocks are the four set above and "__zlt_ver". The "__prv_ver" that opening adds is not
    // counted.
    EXPECT_EQ(open("round.zlt"), "  . Opened dat 't' with 5 blocks.\n");
    EXPECT_EQ(getdat("t", "binary"), binary);
    EXPECT_EQ(getdat("t", key255), "long key");
    EXPECT_EQ(getdat("t", "big"), big);
    EXPECT_EQ(getdat("t", "__prv_ver"), "8");
}

TEST_F(DatArchive, FilesAsWrittenByOthersAndTheVersionRule) {
    const std::string too_new_warning = " !! Cannot use file " + path_of("f.zlt") +
                                        " because it was made with a newer version of Zelto.\n";
    const std::string cut_warning =
        " !! Dat file " + path_of("f.zlt") + " ends inside a block; that block was dropped.\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::string log;
        // Just the listed keys are compared. An expected "" stands for a block that is absent,
        // because getdat gives "" for those.
        std::map<std::string, std::string> blocks;  // what getdat then gives
    };
    const std::string three = dat_bytes({{"a", "1"}, {"b", "22"}, {"c", "333"}});
    // Versions are read as leading digits after blanks: " 12abc" is 12, above 8, and refused,
    // while "abc" passes as old. A refused file loses all its blocks, even those before the
    // version block. For repeated keys the last value wins and counts once. The cut records are
    // split literals because in "\x05ab" the hex escape would swallow the letters; "\x05" "ab"
    // promises five key bytes and holds two.
    const Case cases[] = {
        {"version 7", dat_bytes({{"__zlt_ver", "7"}}) + three, "  . Opened dat 't' with 4 blocks.\n",
         {{"a", "1"}, {"c", "333"}, {"__zlt_ver", "8"}, {"__prv_ver", "7"}}},
        {"no version", three, "  . Opened dat 't' with 3 blocks.\n",
         {{"b", "22"}, {"__zlt_ver", "8"}, {"__prv_ver", ""}}},
        {"version 9", three + dat_bytes({{"__zlt_ver", "9"}}), too_new_warning + "  . Opened empty dat 't'.\n",
         {{"a", ""}, {"__zlt_ver", "8"}, {"__prv_ver", ""}}},
        {"version with blanks and a tail", dat_bytes({{"__zlt_ver", " 12abc"}, {"a", "1"}}),
         too_new_warning + "  . Opened empty dat 't'.\n", {{"a", ""}}},
        {"version not a number", dat_bytes({{"__zlt_ver", "abc"}, {"a", "1"}}),
         "  . Opened dat 't' with 2 blocks.\n", {{"a", "1"}, {"__prv_ver", "abc"}, {"__zlt_ver", "8"}}},
        {"huge version", dat_bytes({{"__zlt_ver", "99999999999999999999999"}, {"a", "1"}}),
         too_new_warning + "  . Opened empty dat 't'.\n", {{"a", ""}}},
        {"duplicate keys", dat_bytes({{"a", "first"}, {"b", "x"}, {"a", "second"}}),
         "  . Opened dat 't' with 2 blocks.\n", {{"a", "second"}, {"b", "x"}}},
        {"empty key", dat_bytes({{"", "nameless"}}), "  . Opened dat 't' with 1 blocks.\n", {{"", "nameless"}}},
        {"empty file", "", "  . Opened empty dat 't'.\n", {{"__zlt_ver", "8"}}},
        {"cut inside a key", three + std::string("\x05" "ab", 3), cut_warning + "  . Opened dat 't' with 3 blocks.\n",
         {{"c", "333"}}},
        {"cut inside a length", three + std::string("\x01" "d\x02\x00", 4),
         cut_warning + "  . Opened dat 't' with 3 blocks.\n", {{"c", "333"}, {"d", ""}}},
        {"cut inside a value", three + std::string("\x01" "d\x10\x00\x00\x00" "abc", 9),
         cut_warning + "  . Opened dat 't' with 3 blocks.\n", {{"c", "333"}, {"d", ""}}},
        {"length far beyond the file", std::string("\x01" "d\xff\xff\xff\xff" "abc", 9),
         cut_warning + "  . Opened empty dat 't'.\n", {{"d", ""}}},
    };
    for (const Case& c : cases) {
        write("f.zlt", c.bytes);
        // The dat "t" stays open from one case to the next, so opening must replace its blocks:
        // with "version 9", an "a" left over from the case before would show.
        EXPECT_EQ(open("f"), c.log) << c.name;
        for (const auto& [key, value] : c.blocks) EXPECT_EQ(getdat("t", key), value) << c.name << ", key " << key;
    }
}

// Random and damaged dat files: each opens, with a warning at worst, and
// saves as a well-formed file whose blocks come back through another save.
// Run under a sanitizer to catch any over-read.
TEST_F(DatArchive, FuzzedFilesOpenAndSaveWellFormed) {
    // Starting points for the damage: an older version with several blocks, a repeated key with an
    // empty key and an empty value, and a file with nothing but its version.
    const std::vector<std::string> samples = {
        dat_bytes({{"__zlt_ver", "7"}, {"a", "1"}, {"b", "22"}, {"level", std::string(40, 'x')}}),
        dat_bytes({{"k", ""}, {"", "nameless"}, {"k", "again"}}), dat_bytes({{"__zlt_ver", "8"}})};
    int round = 0;
    fuzz_loop(samples, [&](const std::string& bytes) {
        write("f.zlt", bytes);
        open("f");
        // Saving writes and flushes a file: every eighth round is enough.
        if (round++ % 8) return;
        ::testing::internal::CaptureStdout();
        // The first save turns whatever was read into a well-formed file. That file is then opened
        // and saved again, so the comparison is between two files the engine wrote, not with the
        // damaged input.
        save_dat("t");
        const std::string saved = read("f.zlt");
        std::string path = path_of("f");
        open_dat(path, "t");
        save_dat("t");
        ::testing::internal::GetCapturedStdout();
        // Opening notes the version it found: the one block a save adds.
        std::map<std::string, std::string> first = read_records(saved), second = read_records(read("f.zlt"));
        // Holds for inputs without a version block and for refused ones too, since a save writes
        // the current version in any case.
        EXPECT_EQ(first.count("__zlt_ver"), 1u);
        first.erase("__prv_ver");
        second.erase("__prv_ver");
        EXPECT_EQ(first, second) << "the blocks changed on their way through a save";
    });
    // Fails if the loop made no more calls than there are samples, when the checks above would
    // have seen little or no damaged input.
    EXPECT_GT(round, int(samples.size()));
}

TEST_F(DatArchive, PathGetsItsSuffixOnce) {
    for (const char* given : {"plain", "done.zlt", "x"}) {
        std::string path = path_of(given);
        ::testing::internal::CaptureStdout();
        // The path is both input and output: "plain" comes back ending in "plain.zlt", while
        // "done.zlt" comes back unchanged.
        open_dat(path, "t");
        ::testing::internal::GetCapturedStdout();
        const std::string expected = path_of(std::string(given).ends_with(".zlt") ? given : std::string(given) + ".zlt");
        EXPECT_EQ(path, expected) << "given " << given;
        save_dat("t");
        EXPECT_TRUE(fs::exists(expected)) << "save creates " << expected;
    }
}

TEST_F(DatArchive, KeyRules) {
    open("keys");
    struct Case {
        size_t length;
        const char* error;  // "" when accepted
    };
    // 255 and 256 lie on either side of what the one length byte in the file can hold.
    const Case cases[] = {
        {1, ""}, {255, ""}, {256, "ERR Key is too long for setdat() call. (>255)\n"}, {0, "ERR Empty key for setdat() call.\n"}};
    for (const Case& c : cases) {
        const std::string key(c.length, 'q');
        ::testing::internal::CaptureStdout();
        setdat("t", key, "v", false);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (*c.error) {
            EXPECT_NE(out.find(c.error), std::string::npos) << "key of " << c.length << " bytes: " << out;
            // A refused key must not be stored either, neither cut to 255 bytes nor under the
            // empty name.
            EXPECT_EQ(getdat("t", key), "") << "key of " << c.length << " bytes";
        } else {
            EXPECT_EQ(out, "") << "key of " << c.length << " bytes";
            EXPECT_EQ(getdat("t", key), "v") << "key of " << c.length << " bytes";
        }
    }
    // add_file_block follows the same rules.
    ::testing::internal::CaptureStdout();
    // The file named here doesn't exist, but the message expected is the one about the key.
    add_file_block("t", "", path_of("nothing"));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("ERR Empty key for setdat() call.\n"), std::string::npos);
}

TEST_F(DatArchive, BlocksChangeOnlyInMemoryUntilSaved) {
    write("keep.zlt", dat_bytes({{"__zlt_ver", "8"}, {"a", "old"}}));
    open("keep");
    setdat("t", "a", "new", false);
    setdat("t", "b", "added", false);
    deldat("t", "b");
    EXPECT_EQ(getdat("t", "b"), "");
    ::testing::internal::CaptureStdout();
    close_dat("t");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  . Closed dat 't'.\n");
    open("keep");
    EXPECT_EQ(getdat("t", "a"), "old") << "close discards what was not saved";

    setdat("t", "a", "saved", true);
    close_dat("t");
    open("keep");
    EXPECT_EQ(getdat("t", "a"), "saved") << "setdat with the save flag writes the file";

    // Clearing brings back the state of a new dat: the current version stays, while the
    // "__prv_ver" noted when the file was opened goes with the other blocks.
    clear_dat("t");
    EXPECT_EQ(getdat("t", "a"), "");
    EXPECT_EQ(getdat("t", "__zlt_ver"), "8");
    EXPECT_EQ(getdat("t", "__prv_ver"), "");

    // Nothing happens to a dat that is not open, and nothing is reported.
    ::testing::internal::CaptureStdout();
    setdat("other", "k", "v", true);
    save_dat("other");
    close_dat("other");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(dat_is_open("other"));
    EXPECT_EQ(getdat("other", "k"), "");
}

TEST_F(DatArchive, FileBlocksInAndOut) {
    // Exactly the nine bytes written out, without the terminating zero. The zero byte, CR LF and
    // 0xFF in it would show any handling of the content as text.
    const std::string bytes("PNG\0\r\n\x1a\n\xff", 9);
    write("in.bin", bytes);
    open("files");
    add_file_block("t", "pic", path_of("in.bin"));
    // A file that can't be read leaves the key giving "" and the blocks already added as they
    // were.
    add_file_block("t", "gone", path_of("missing.bin"));
    EXPECT_EQ(getdat("t", "pic"), bytes);
    EXPECT_EQ(getdat("t", "gone"), "");

    std::string out_path = path_of("out.bin");
    ::testing::internal::CaptureStdout();
    write_block_file("t", "pic", out_path);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  . Done writing to '" + path_of("out.bin") + "'.\n");
    EXPECT_EQ(read("out.bin"), bytes);

    std::string nowhere = path_of("none");
    ::testing::internal::CaptureStdout();
    write_block_file("t", "nope", nowhere);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("ERR Couldn't find 'nope' in data 't'.\n"),
              std::string::npos);
    // An unknown key must be noticed before the target is created, so no empty file is left
    // behind.
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(DatArchive, FailedWritesAreWarningsNotSuccess) {
    std::string path = path_of("no folder/sub/d");
    ::testing::internal::CaptureStdout();
    // Opening works although the folder doesn't exist, because a missing file is just an empty
    // dat; the failure shows at the save. The call also adds the suffix to path, which the
    // expected warning below relies on.
    open_dat(path, "t");
    setdat("t", "k", "v", false);
    save_dat("t");
    std::string out_path = path_of("no folder/out.bin");
    write_block_file("t", "k", out_path);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The success lines must be absent as well: a warning followed by "Saved dat" would still tell
    // the user that the data is on disk.
    EXPECT_EQ(out.find("Saved dat"), std::string::npos) << out;
    EXPECT_EQ(out.find("Done writing"), std::string::npos) << out;
    EXPECT_NE(out.find(" !! Could not save dat 't' to: " + path + ": No such file or directory.\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find(" !! Could not write to '" + out_path + "': No such file or directory.\n"), std::string::npos)
        << out;
}
