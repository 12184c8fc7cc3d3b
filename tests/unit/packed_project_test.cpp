// The packed project: the scrambler, the writer and reader of "data.zlt"
// (round trip, refusals, damaged and random files), and the loaded
// project's lookup by exact name.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "current_test_folder.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "files/packed_project_format.h"
#include "files/scramble.h"
#include "files/zlib_stream.h"
#include "fuzz.h"
#include "process_state.h"

namespace {

// The scrambler works on uint8_t while the tests hold strings. The pointer is good until the
// string is resized or reallocated.
uint8_t* writable_bytes(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

PackedProjectSource sample_project() {
    PackedProjectSource project{"My Game", "Some Dev", "scripts/main.lua", {}};
    // Contents with zero bytes give their length, because a plain literal would end at its first
    // zero. The glob record is a list of names, each closed by a zero: 14 + 14 = 28 bytes.
    project.records = {
        {"scripts/main.lua", "log('hi')\n", false},
        {"empty.txt", "", false},
        {"Data/Level.bin", std::string("\0\1\2\3\xff binary\0", 13), false},
        {"sprites/*.png", std::string("sprites/a.png\0sprites/b.png\0", 28), true},
        {"dup.txt", "first", false},
        {"dup.txt", "second", false},
    };
    std::string big;
    // The term i / 13 shifts the pattern by one every 13 bytes, so it does not simply repeat every
    // 256 bytes and a misplaced block would show.
    for (int i = 0; i < 200000; ++i) big.push_back(char(i * 7 + i / 13));
    project.records.push_back({"big.raw", big, false});
    return project;
}

std::string encode(const PackedProjectSource& project, uint32_t seed = 0x1234) {
    std::string file, error;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(encode_packed_project(project, seed, file, error)) << error;
    return file;
}

// A "data.zlt" around any payload, well formed or not: the body is
// compressed and scrambled like the writer does it.
std::string file_around_payload(const std::string& payload, uint32_t declared) {
    std::string file;
    // Leaves four bytes free in front of the zlib stream for the declared length and four behind
    // it for the scrambler's trailer.
    EXPECT_EQ(compress_into(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), 9, file, 4, 4), Z_OK);
    // Must come before the scrambling, which covers these four bytes as well; a length written
    // afterwards would be garbled when the reader undoes it.
    write_be32(writable_bytes(file), declared);
    scramble_buffer(77, writable_bytes(file), file.size());
    return file;
}

// Numbers are stored with the high byte first: u16(10) gives the bytes 0 and 10. Built by hand
// here so that a test can also write lengths that do not match what follows.
std::string u16(size_t n) { return {char(n >> 8), char(n)}; }
std::string u32(uint32_t n) { return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; }
std::string packed_string(const std::string& s) { return u16(s.size()) + s; }

// The checks every successful decode must pass, whatever the file held.
void expect_entries_inside_payload(PackedProject& project) {
    for (const PackedEntry& entry : project.entries) {
        // The stored length includes the four-byte trailer, so a smaller value would make the
        // subtraction below wrap round. The ASSERT leaves before that.
        ASSERT_GE(entry.length, 4u) << entry.name;
        // Widened to 64 bits so that a huge offset plus length cannot wrap and pass as small.
        ASSERT_LE(uint64_t(entry.offset) + entry.length, project.payload.size()) << entry.name;
        EXPECT_EQ(unscramble_record(project.payload, entry).size(), entry.length - 4u);
    }
}

}  // namespace

TEST(Scrambler, UndoesItselfTouchesOnlyStridePositionsAndStoresTheSeedInTheTrailer) {
    std::string plain;
    for (int i = 0; i < 1000; ++i) plain.push_back(char(i));
    // The four extra bytes are room for the trailer, which scramble_buffer writes over the end of
    // the size it is given.
    std::string buffer = plain + std::string(4, '\0');
    scramble_buffer(0xCAFEBABE, writable_bytes(buffer), buffer.size());
    EXPECT_EQ(read_be32(writable_bytes(buffer) + plain.size()), 0xCAFEBABEu ^ scramble_seed_mix);
    int changed = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (i % scramble_stride != 0) {
            EXPECT_EQ(buffer[i], plain[i]) << "byte " << i << " is off the stride";
        }
        changed += buffer[i] != plain[i];
    }
    // A scrambled byte can by chance equal the plain one, so the test asks for more than half of
    // the stride positions and not for each of them.
    EXPECT_GT(changed, int(plain.size() / scramble_stride / 2)) << "most stride bytes change";

    // The destination starts as the scrambled bytes and has no room for the trailer, so nothing
    // may be written past the data itself.
    std::string copy(buffer, 0, plain.size());
    unscramble_buffer(writable_bytes(buffer), buffer.size(), writable_bytes(copy));
    EXPECT_EQ(copy, plain) << "into a destination";
    EXPECT_EQ(read_be32(writable_bytes(buffer) + plain.size()), 0xCAFEBABEu ^ scramble_seed_mix) << "source unchanged";
    // The trailer is still in the buffer, and with it the seed, which is why the same buffer can
    // be undone again in place.
    unscramble_buffer(writable_bytes(buffer), buffer.size());
    EXPECT_EQ(buffer.substr(0, plain.size()), plain) << "in place";

    // The smallest buffer, with no data in front of the trailer: the seed is still stored and
    // nothing before the buffer is touched.
    std::string trailer_only(4, '\0');
    scramble_buffer(5, writable_bytes(trailer_only), 4);
    EXPECT_EQ(read_be32(writable_bytes(trailer_only)), 5u ^ scramble_seed_mix);
}

TEST(PackedFormat, RoundTripKeepsStringsRecordsOrderFlagsAndBytes) {
    const PackedProjectSource source = sample_project();
    for (uint32_t seed : {0u, 0x1234u, 0xFFFFFFFFu}) {
        // Encoded afresh for each seed, since the reader unscrambles the file it is given in
        // place.
        std::string file = encode(source, seed);
        PackedProject project;
        std::string error;
        ASSERT_TRUE(decode_packed_project(file, project, error)) << "seed " << seed << ": " << error;
        EXPECT_EQ(project.title, source.title);
        EXPECT_EQ(project.developer, source.developer);
        EXPECT_EQ(project.main_script, source.main_script);
        // The names are not merged: both "dup.txt" records must come back, each at its own
        // position.
        ASSERT_EQ(project.entries.size(), source.records.size());
        for (size_t i = 0; i < source.records.size(); ++i) {
            const PackedEntry& entry = project.entries[i];
            EXPECT_EQ(entry.name, source.records[i].name) << "record " << i;
            EXPECT_EQ(entry.glob, source.records[i].glob) << entry.name;
            // The four bytes are the record's trailer: "log('hi')\n" has 10 bytes and is stored as
            // 14.
            EXPECT_EQ(entry.length, source.records[i].content.size() + 4) << entry.name;
            EXPECT_EQ(unscramble_record(project.payload, entry), source.records[i].content) << entry.name;
            // Unscrambling a record must work on a copy. If it changed the payload, this second
            // read would differ from the first.
            EXPECT_EQ(unscramble_record(project.payload, entry), source.records[i].content)
                << entry.name << " reads the same twice";
        }
    }
}

// Each record's seed mixes into the body's seed the up to four bytes before
// the name's last four; the payload here is written byte by byte from the
// format (empty records are their trailer alone, so nothing is scrambled).
TEST(PackedFormat, RecordSeedsComeFromTheBytesBeforeTheNamesLastFour) {
    const uint32_t body_seed = 0x01020304;
    // For "sprites/player.png" the last four bytes are ".png" and the four before them "ayer", or
    // 61 79 65 72 in hexadecimal. For "x.png" just 'x' remains, and it goes into the highest byte:
    // 0x78000000.
    const struct {
        const char* name;
        bool glob;
        uint32_t seed;  // worked out by hand
    } records[] = {
        {"a", false, 0x01020304},                   // too short: the body's seed
        {"abcd", false, 0x01020304},                // still too short
        {"x.png", false, 0x01020304 ^ 0x78000000},  // one byte: 'x'
        {"main.lua", false, 0x01020304 ^ 0x6D61696E},           // "main"
        {"sprites/player.png", false, 0x01020304 ^ 0x61796572},  // "ayer"
        {"lv/*.txt", true, 0x01020304 ^ 0x6C762F2A},            // "lv/*"
    };
    PackedProjectSource source{"T", "D", "main.lua", {}};
    // Each string follows its two-byte length. The escape \10 is octal, so it is the 8 of
    // "main.lua".
    std::string expected = std::string("\0\1T", 3) + std::string("\0\1D", 3) + std::string("\0\10main.lua", 10);
    for (const auto& r : records) {
        source.records.push_back({r.name, "", r.glob});
        // One record in the file's order: name length, name, glob flag, stored length and content.
        // An empty record stores the length 4, and its four bytes are the seed mixed with
        // scramble_seed_mix.
        expected += u16(std::strlen(r.name)) + r.name + char(r.glob) + u32(4) + u32(r.seed ^ scramble_seed_mix);
    }
    PackedProject project;
    std::string error;
    std::string file = encode(source, body_seed);
    ASSERT_TRUE(decode_packed_project(file, project, error)) << error;
    // The decoded payload equals the bytes as written, trailers included, so decoding removes just
    // the outer scrambling and the compression. The records stay scrambled until they are read.
    EXPECT_EQ(project.payload, expected);

    // A record with content ends with the same trailer.
    source.records = {{"levels/one.txt", "L1", false}};
    file = encode(source, body_seed);
    ASSERT_TRUE(decode_packed_project(file, project, error)) << error;
    ASSERT_EQ(project.entries.size(), 1u);
    const PackedEntry& entry = project.entries[0];
    // The trailer is the record's last four bytes. "L1" is stored with length 2 + 4 = 6, so it
    // begins at offset + 2.
    EXPECT_EQ(read_be32(writable_bytes(project.payload) + entry.offset + entry.length - 4),
              (0x01020304u ^ 0x2F6F6E65u) ^ scramble_seed_mix)  // "/one"
        << "the seed of levels/one.txt";
}

TEST(PackedFormat, ContentIsNotStoredInTheClear) {
    PackedProjectSource source{"t", "d", "m", {{"secret.txt", std::string(64, 'Q') + "PLAINTEXT-MARKER", false}}};
    const std::string file = encode(source);
    EXPECT_EQ(file.find("PLAINTEXT-MARKER"), std::string::npos);
    std::string body = file;
    // Removes the outer layer by hand, without the reader, to look at the records as they lie in
    // the payload. The check on the file alone could pass merely because of the compression.
    unscramble_buffer(writable_bytes(body), body.size());
    std::string payload;
    // The stream lies between the four-byte declared length and the four-byte trailer, hence + 4
    // and - 8.
    ASSERT_EQ(inflate_bounded(writable_bytes(body) + 4, body.size() - 8, read_be32(writable_bytes(body)), payload), Z_OK);
    EXPECT_EQ(payload.find("PLAINTEXT-MARKER"), std::string::npos) << "each record is scrambled on its own too";
}

TEST(PackedFormat, WriterRefusesStringsAndNamesOf65536BytesOrMore) {
    // 65535 is the largest length two bytes can hold; one more would be stored as 0.
    const std::string longest(65535, 'n'), too_long(65536, 'n');
    struct Case {
        PackedProjectSource project;
        bool accepted;
    };
    // The title, the developer, the main script and a record's name are each tried at 65536 bytes.
    // In the last row a good record comes first, so the check has to reach beyond the first one.
    const Case cases[] = {
        {{longest, "d", "m", {}}, true},
        {{too_long, "d", "m", {}}, false},
        {{"t", too_long, "m", {}}, false},
        {{"t", "d", too_long, {}}, false},
        {{"t", "d", "m", {{longest, "x", false}}}, true},
        {{"t", "d", "m", {{"ok", "x", false}, {too_long, "x", false}}}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string file = "untouched", error;
        EXPECT_EQ(encode_packed_project(cases[i].project, 1, file, error), cases[i].accepted) << "case " << i;
        if (!cases[i].accepted) {
            EXPECT_NE(error.find("65536"), std::string::npos) << "case " << i << ": " << error;
            continue;
        }
        PackedProject project;
        ASSERT_TRUE(decode_packed_project(file, project, error)) << "case " << i << ": " << error;
        EXPECT_EQ(project.title, cases[i].project.title);
        if (!cases[i].project.records.empty()) {
            EXPECT_EQ(project.entries[0].name, longest);
        }
    }
}

TEST(PackedFormat, DamagedFilesAreRefusedWithAMessage) {
    // A sound beginning of 3 + 3 + 3 = 9 bytes, so the damage in the rows that use it lies in the
    // records.
    const std::string head = packed_string("t") + packed_string("d") + packed_string("m");
    // A complete record with one content byte: the stored length is 1 + 4 = 5.
    const std::string good_record = packed_string("a") + '\0' + u32(5) + std::string("x") + u32(0);
    struct Case {
        const char* what;
        std::string file;
        const char* message_part;
    };
    // In the row "out of proportion", the second record's data would start at byte 9 + 13 + 8 =
    // 30. Added in 32 bits, 30 + 0xFFFFFFF0 wraps to 14 and would seem to fit. In the last row the
    // payload has 9 + 13 = 22 bytes but declares 10, so zlib runs out of room and returns -5, its
    // buffer error.
    std::vector<Case> cases = {
        {"empty file", "", "0 bytes"},
        {"seven bytes", std::string(7, 'x'), "7 bytes"},
        {"not a zlib stream", std::string(40, 'x'), "error code"},
        {"title past the end", file_around_payload(u16(10) + "abc", 5), "past the end"},
        {"main script cut", file_around_payload(packed_string("t") + packed_string("d") + u16(3), 8), "past the end"},
        {"name past the end", file_around_payload(head + u16(50) + "ab", 50), "past the end"},
        {"flag and length missing", file_around_payload(head + packed_string("a") + '\0', 50), "past the end"},
        {"stored length below 4", file_around_payload(head + packed_string("a") + '\0' + u32(3) + "xyz", 50),
         "below its 4-byte trailer"},
        {"stored length past the end", file_around_payload(head + packed_string("a") + '\0' + u32(1000) + "xyz", 80),
         "past the end"},
        {"declared length out of proportion",
         file_around_payload(head + good_record + packed_string("b") + '\0' + u32(0xFFFFFFF0u), 0xFFFFFFFFu),
         "past the end"},
        {"declared length too small", file_around_payload(head + good_record, 10), "error code -5"},
    };
    // Not const, because the reader changes the string it is given.
    for (Case& c : cases) {
        PackedProject project;
        std::string error;
        EXPECT_FALSE(decode_packed_project(c.file, project, error)) << c.what;
        EXPECT_NE(error.find(c.message_part), std::string::npos) << c.what << ": " << error;
    }
}

TEST(PackedFormat, DeclaredLengthAboveThePayloadOnlyBoundsIt) {
    const std::string payload = packed_string("t") + packed_string("d") + packed_string("m") + packed_string("a") +
                                '\0' + u32(4) + u32(0);
    std::string file = file_around_payload(payload, 0xFFFFFFFFu);
    PackedProject project;
    std::string error;
    ASSERT_TRUE(decode_packed_project(file, project, error)) << error;
    // The payload is 9 + 12 = 21 bytes long although it declares 0xFFFFFFFF. The declared length
    // is an upper limit, not the size the payload ends up with.
    EXPECT_EQ(project.payload.size(), payload.size());
    ASSERT_EQ(project.entries.size(), 1u);
    EXPECT_EQ(unscramble_record(project.payload, project.entries[0]), "");
}

// Random files and mutations of real ones, and well-formed bodies around
// damaged payloads: the reader either refuses them with a message or gives
// records that all lie inside the payload. Run under a sanitizer to catch
// any over-read.
TEST(PackedFormat, FuzzedFilesNeverCrashTheReader) {
    PackedProjectSource small{"t", "d", "m", {{"a", "abc", false}, {"b", "", true}, {"c", "0123456789", false}}};
    const std::string small_valid = encode(small);
    int accepted = 0;
    auto check = [&](std::string file) {  // the reader unscrambles in place
        PackedProject project;
        std::string error;
        if (decode_packed_project(file, project, error)) {
            ++accepted;
            // An accepted file is not compared with its source, since a mutation may well change a
            // name or a content byte. What must hold is that its records stay within the payload.
            expect_entries_inside_payload(project);
        } else {
            EXPECT_FALSE(error.empty());
        }
    };
    fuzz_loop({encode(sample_project()), small_valid}, check);

    // Mutated files rarely get past the zlib check; these reach the payload.
    PackedProject decoded;
    // Decoded from a copy, since the reader changes its input and small_valid is const.
    std::string copy = small_valid, error;
    ASSERT_TRUE(decode_packed_project(copy, decoded, error)) << error;
    fuzz_loop({decoded.payload}, [&](const std::string& payload) {
        // Adds 0, 1 or 2 to the true size, so exact lengths and slightly larger ones both occur:
        // 21 stays 21, 22 becomes 23 and 23 becomes 25.
        check(file_around_payload(payload, uint32_t(payload.size() + payload.size() % 3)));
    });
    // Without an accepted file the checks on entries would not have run at all, and the test would
    // pass without having shown anything about them.
    EXPECT_GT(accepted, 0) << "some mutations keep a readable file";
}

// ---- the loaded project -----------------------------------------------------

class LoadedProject : public ProcessStateTest {
protected:
    void TearDown() override {
        // The loaded project is shared by the whole process, so it must not stay behind for the
        // next test. Removing a file that was never written, as in the missing-file test, is not
        // an error.
        unload_packed_data();
        std::filesystem::remove(path);
    }
    std::string write(const PackedProjectSource& project) {
        const std::string bytes = encode(project, 99);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // The process id keeps test runs that go on at the same time from writing over each other's
    // file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("zelto-packed-" + std::to_string(getpid()) + ".zlt")).string();
};

TEST_F(LoadedProject, LooksRecordsUpByTheirExactName) {
    std::string given = write(sample_project());
    testing::internal::CaptureStdout();
    const std::string main = load_packed_data(given);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(main, "scripts/main.lua");
    EXPECT_TRUE(project_loaded());
    // The listing shows the stored length, trailer included: 13 + 4 = 17.
    EXPECT_NE(out.find("  . Data/Level.bin 17\n"), std::string::npos) << "each record with its stored length:\n"
                                                                       << out;
    std::string title, developer;
    get_title_dev(&title, &developer);
    EXPECT_EQ(title, "My Game");
    EXPECT_EQ(developer, "Some Dev");

    struct Case {
        std::string name;
        std::string content;
        bool packed, glob;
    };
    // Names are compared as they are: backslashes, other letter case and a leading "./" all miss.
    // Of two records with the same name the later one is found, so "dup.txt" reads "second".
    const Case cases[] = {
        {"scripts/main.lua", "log('hi')\n", true, false},
        {"scripts\\main.lua", "", false, false},
        {"Scripts/main.lua", "", false, false},
        {"./scripts/main.lua", "", false, false},
        {"data/level.bin", "", false, false},
        {"Data/Level.bin", std::string("\0\1\2\3\xff binary\0", 13), true, false},
        {"empty.txt", "", true, false},
        {"dup.txt", "second", true, false},
        {"sprites/*.png", std::string("sprites/a.png\0sprites/b.png\0", 28), true, true},
        {"missing", "", false, false},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        // An empty record and a missing one both read as an empty string; is_packed() is what
        // tells them apart.
        const std::string content = read_project_file(c.name);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(content, c.content) << c.name;
        EXPECT_EQ(log, "  . Loading " + c.name + "\n") << c.name;
        // Starts as the opposite of the expected flag, so a lookup that succeeds without setting
        // it fails the check below.
        bool glob = !c.glob;
        EXPECT_EQ(is_packed(c.name, &glob), c.packed) << c.name;
        if (c.packed) {
            EXPECT_EQ(glob, c.glob) << c.name;
        }
    }

    unload_packed_data();
    EXPECT_FALSE(project_loaded());
    EXPECT_FALSE(is_packed("scripts/main.lua"));
    // A null pointer stands for a string the caller does not want.
    get_title_dev(&title, nullptr);
    EXPECT_EQ(title, "My Game") << "the project strings outlive the payload";
}

TEST_F(LoadedProject, MissingFileLoadsNoProjectAndSaysSo) {
    std::string given = path + ".missing";
    const std::string main = load_packed_data(given);
    EXPECT_EQ(main, "");
    EXPECT_FALSE(project_loaded());
    testing::internal::CaptureStdout();
    // The reason is kept from the failed load and written when this is called, together with the
    // name that was asked for.
    log_loaded_project();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, " !! Could not load project '" + path + ".missing': No such file or directory.\n");
}

// A name holding a zero byte names nothing in the project, as it names
// nothing on the disk: not the shorter name in front of it, and not a record
// whose stored name holds the same bytes (a hand-made file may have one).
TEST_F(LoadedProject, NamesHoldingAZeroByteAreNeverFound) {
    PackedProjectSource project{"T", "D", "main.lua", {}};
    project.records = {
        {"main.lua", "", false},
        {"real.png", "short", false},
        {std::string("real.png\0x", 10), "whole", false},
    };
    std::string given = write(project);
    // Captured and thrown away, to keep the load's listing out of the test output.
    testing::internal::CaptureStdout();
    load_packed_data(given);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(project_loaded());
    // The lengths count the zero byte: 8 + 1 + 1 = 10 for the name that is really stored, 9 for
    // "real.png" with a zero behind it. The log shows the zero as \x00 instead of cutting the name
    // short.
    const std::pair<std::string, std::string> asked[] = {
        {std::string("real.png\0x", 10), "  . Loading real.png\\x00x\n"},
        {std::string("real.png\0", 9), "  . Loading real.png\\x00\n"},
        {std::string("\0", 1), "  . Loading \\x00\n"},
    };
    for (const auto& [name, line] : asked) {
        testing::internal::CaptureStdout();
        const std::string content = read_project_file(name);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
        EXPECT_EQ(content, "") << line;
        bool glob = true;
        EXPECT_FALSE(is_packed(name, &glob)) << line;
    }
    // The plain name is still found, so the names above fail because of their zero byte and not
    // because the project lacks the record.
    EXPECT_TRUE(is_packed("real.png"));
}

TEST(ProjectName, ComesFromTheMainScriptPath) {
    // "a.b/main" gives "a" and not "main": a dot in a folder's name cuts the path too. Both kinds
    // of slash end a folder.
    const std::pair<const char*, const char*> cases[] = {
        {"scripts/game.lua", "game"}, {"main", "main"}, {"a.b/main", "a"},
        {"dir\\sub\\x.lua", "x"},     {"game.lua", "game"}, {"", ""},
    };
    for (const auto& [path, name] : cases) {
        set_project(path);
        EXPECT_EQ(project_name(), name) << path;
        EXPECT_EQ(main_script_path(), path);
    }
}

// The extractor writes each record below the current folder and refuses
// names that would put a file anywhere else.
TEST_F(LoadedProject, ExtractorWritesOnlyBelowTheCurrentFolder) {
    namespace fs = std::filesystem;
    // The work folder lies one level down, so names that climb out of it would land in base, where
    // the checks look for them and where the final removal would clear them.
    const fs::path base = fs::temp_directory_path() / ("zelto-extract-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "work");
    // Inside base as well, so a wrongly extracted absolute name would still stay within the test's
    // own folder.
    const std::string absolute = (base / "absolute.txt").string();
    PackedProjectSource project{"t", "d", "main.lua", {}};
    const std::vector<std::string> names = {"ok.txt",       "sub/inner.txt", "code", "../escape.txt",
                                            "a/../../climb.txt", "..\\back.txt", "",    absolute};
    for (const std::string& name : names)
        project.records.push_back({name, "content of " + name, false});
    std::string given = write(project);
    testing::internal::CaptureStdout();
    load_packed_data(given);
    // The engine's current folder, not the process's, decides where files go;
    // other tests may have moved either.
    const fs::path previous = fs::current_path();
    const std::string previous_dir = current_dir_to_restore();
    // Both folders are set to the same place, so a file is found there whichever of the two a path
    // is resolved against.
    fs::current_path(base / "work");
    set_current_dir((base / "work").string() + "/");
    extract_packed_files();
    // Both are put back before base is removed, so neither is left pointing at a folder that no
    // longer exists.
    set_current_dir(previous_dir);
    fs::current_path(previous);
    const std::string out = testing::internal::GetCapturedStdout();

    // A file that cannot be opened gives an empty string, so a record that was not extracted fails
    // its comparison below.
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(slurp(base / "work/ok.txt"), "content of ok.txt");
    EXPECT_EQ(slurp(base / "work/sub/inner.txt"), "content of sub/inner.txt");
    EXPECT_EQ(slurp(base / "work/code.lua"), "content of code") << "a record named code becomes code.lua";
    EXPECT_FALSE(fs::exists(base / "escape.txt"));
    EXPECT_FALSE(fs::exists(base / "climb.txt"));
    // Refused too, although a backslash is an ordinary character in a POSIX file name.
    EXPECT_FALSE(fs::exists(base / "back.txt"));
    EXPECT_FALSE(fs::exists(absolute));
    const std::vector<std::string> refused = {"../escape.txt", "a/../../climb.txt", "..\\back.txt", absolute};
    for (const std::string& name : refused)
        EXPECT_NE(out.find(" !! Refused to extract '" + name + "': it would be written outside the current folder.\n"),
                  std::string::npos)
            << name << "\n" << out;
    // The closing line still appears: a refused name is skipped and does not end the extraction.
    EXPECT_NE(out.find("  . All done!\n"), std::string::npos) << out;
    fs::remove_all(base);
}
