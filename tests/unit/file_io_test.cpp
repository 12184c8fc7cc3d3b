// Whole-file writes and reads, the enc format, bounded inflating, background
// writes and modification checks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "big_endian.h"
#include "files/file_io.h"
#include "files/paths.h"
#include "files/zlib_stream.h"
#include "fuzz.h"
#include "process_state.h"

namespace fs = std::filesystem;

namespace {

class FileIo : public ProcessStateTest {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("zelto-fileio-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        // Background writes must be finished before the folder goes, or one still running could
        // write into it during the removal.
        flush_writes();
        fs::remove_all(root);
    }
    std::string path(const std::string& name) const { return (root / name).string(); }
    // Reads the raw bytes with the standard library alone, so a check of a written file doesn't
    // lean on the readers under test. A file that can't be opened gives an empty string.
    static std::string slurp(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    fs::path root;
};

std::string zlib_of(const std::string& text) {
    std::string out;
    EXPECT_EQ(compress_into(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 6, out, 0, 0), Z_OK);
    return out;
}

// Runs `body` with standard output captured and returns what it printed.
template <typename Body>
std::string printed(Body body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(InflateBounded, ResultCodesMatchZlibsOneCallInflate) {
    const std::string text(5000, 'a');
    const std::string stream = zlib_of(text);
    struct Case {
        const char* what;
        std::string input;
        size_t limit;
        int code;
        size_t produced;
    };
    // One byte in the middle and the first one after the two-byte zlib header are changed. The
    // header stays valid, so the damage is met in the compressed data.
    std::string damaged = stream;
    damaged[damaged.size() / 2] ^= 0x55;
    damaged[2] ^= 0x40;
    // The limit is only a cap: a huge one still produces 5000 bytes, and one byte too few gives a
    // buffer error. The stream cut by three bytes loses part of its closing checksum and counts as
    // damaged, although its limit would fit the content. Empty content succeeds even with a limit
    // of zero.
    const Case cases[] = {
        {"exact limit", stream, 5000, Z_OK, 5000},
        {"limit far above the content", stream, 0xFFFFFFFFu, Z_OK, 5000},
        {"limit one short", stream, 4999, Z_BUF_ERROR, 0},
        {"zero limit", stream, 0, Z_BUF_ERROR, 0},
        {"cut short", stream.substr(0, stream.size() - 3), 5000, Z_DATA_ERROR, 0},
        {"damaged", damaged, 5000, Z_DATA_ERROR, 0},
        {"nothing", "", 5000, Z_DATA_ERROR, 0},
        {"empty content", zlib_of(""), 0, Z_OK, 0},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(inflate_bounded(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size(), c.limit, out),
                  c.code)
            << c.what;
        // The size is compared on success only; what the output holds after an error is left open.
        if (c.code == Z_OK) {
            EXPECT_EQ(out.size(), c.produced) << c.what;
        }
    }
}

TEST(DecodeEnc, ShortOrOverstatedOrDamagedDataIsAReportedFailure) {
    const std::string text = "hello enc";
    struct Case {
        const char* what;
        std::string content;
        std::string result;
        std::string warning;
    };
    // The content is a four-byte length followed by the zlib stream, so index 8 is the fifth byte
    // of the stream, behind its header.
    std::string damaged = be32(9) + zlib_of(text);
    damaged[8] ^= 0x7F;
    // A declared length above the content decodes normally, while one below it fails: 4 for the
    // nine characters of "hello enc" gives -5, zlib's buffer error. A length with no stream behind
    // it gives -3, its data error, the same as damaged bytes.
    const Case cases[] = {
        {"well formed", be32(9) + zlib_of(text), text, ""},
        {"declared far above the content", be32(0xFFFFFFFFu) + zlib_of(text), text, ""},
        {"empty", "", "", " !! Failed to decode 'n': 0 bytes are too few to hold its length.\n"},
        {"three bytes", "abc", "", " !! Failed to decode 'n': 3 bytes are too few to hold its length.\n"},
        {"length only", be32(5), "", " !! Failed to decode 'n' with error code -3\n"},
        {"declared too small", be32(4) + zlib_of(text), "", " !! Failed to decode 'n' with error code -5\n"},
        {"damaged", damaged, "", " !! Failed to decode 'n' with error code -3\n"},
    };
    for (const Case& c : cases) {
        std::string result;
        const std::string out = printed([&] { result = decode_enc(c.content, "n"); });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(out, c.warning) << c.what;
    }
}

// Random and damaged enc contents: decoding gives at most the declared
// length, or nothing with a warning. Run under a sanitizer to catch any
// over-read.
TEST(DecodeEnc, FuzzedContentsAreBoundedOrRefused) {
    std::string plain;
    // The multiplication scatters the numbers (0, 919, 838 and so on), so the lines differ and the
    // stream isn't one long repetition.
    for (int i = 0; i < 300; ++i) plain += "line " + std::to_string(i * 7919 % 1000) + "\n";
    // The samples start from an exact length, a short text, a zero length and a far overstated
    // one, so mutations begin at each kind of header.
    const std::vector<std::string> samples = {be32(uint32_t(plain.size())) + zlib_of(plain),
                                              be32(9) + zlib_of("hello enc"), be32(0) + zlib_of(""),
                                              be32(0xFFFFFFFFu) + zlib_of("declared far above")};
    int decoded = 0;
    const int rounds = fuzz_loop(samples, [&](const std::string& content) {
        std::string result;
        const std::string out = printed([&] { result = decode_enc(content, "f"); });
        // Fewer than four bytes hold no length, and reading one below would run past the end.
        if (content.size() < 4) {
            EXPECT_TRUE(result.empty());
            return;
        }
        const auto* p = reinterpret_cast<const uint8_t*>(content.data());
        EXPECT_LE(result.size(), size_t(read_be32(p))) << "more than the declared length";
        // Whatever is printed must be the decode warning, and a warning must come with an empty
        // result, never with part of the content.
        if (!out.empty()) {
            EXPECT_TRUE(result.empty() && out.starts_with(" !! Failed to decode 'f'")) << out;
        }
        // Empty results are not counted, as they can mean either a refusal or an empty content.
        if (!result.empty()) ++decoded;
    });
    // The loop also stops on time, so this makes sure that it didn't end after a handful of
    // inputs.
    EXPECT_GT(rounds, 100);
    EXPECT_GT(decoded, 0) << "some mutations keep a readable content";
}

TEST_F(FileIo, EncFilesStartWithTheBigEndianLengthAndReadBack) {
    const std::string content(100, 'z');
    ASSERT_EQ(write_enc_file(path("a.enc"), content), 0);
    const std::string bytes = slurp(path("a.enc"));
    ASSERT_GE(bytes.size(), 6u);
    // The length 100 is 0x64. The string needs its explicit size because it begins with zero
    // bytes, which would otherwise end it at once.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\0\x64", 4));
    EXPECT_EQ(uint8_t(bytes[4]), 0x78) << "a zlib stream follows";
    EXPECT_EQ(read_enc_file(path("a.enc")), content);
    ASSERT_EQ(write_text_file(path("t.txt"), "line\nline2\n"), 0);
    EXPECT_EQ(read_text_file(path("t.txt")), "line\nline2\n");
}

TEST_F(FileIo, FailedWritesReturnTheErrorNumber) {
    EXPECT_EQ(write_text_file(path("missing/folder/a.txt"), "x"), ENOENT);
    EXPECT_EQ(write_enc_file(path("missing/folder/a.txt"), "x"), ENOENT);
    // This device can be opened but refuses every write with "no space left", which reaches the
    // error path behind a successful open.
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(write_text_file("/dev/full", "x"), ENOSPC) << "a failure after the open is still a failure";
        EXPECT_EQ(write_enc_file("/dev/full", "x"), ENOSPC);
    }
}

TEST_F(FileIo, SynchronousWritesReportFailuresNeverSuccess) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
    // The error path shows the error dialog; SDL's dummy driver answers it at once.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const std::string out = printed([] { save_text_file("/dev/full", "x"); });
    EXPECT_EQ(out.find("Successfully wrote"), std::string::npos) << out;
    EXPECT_NE(out.find("ERR Could not write file '/dev/full': No space left on device.\n"), std::string::npos) << out;
}

TEST_F(FileIo, BackgroundWritesToOneFileCoalesceUnderOneKey) {
    const std::string a = path("a.txt");
    // Different spellings of a path must give one key, or two writes to the same file could run
    // side by side. The folder "sub" is never created, so the key can't depend on its existence,
    // and backslashes count as separators.
    EXPECT_EQ(write_key(path("./a.txt")), a);
    EXPECT_EQ(write_key(path("sub/../a.txt")), a);
    EXPECT_EQ(write_key(path("sub\\..\\a.txt")), a);

    std::vector<bool> done;
    // The first write starts at once. The second waits behind it and is replaced by the third
    // before it can run, so its callback is never called.
    write_file_async(a, "first", false, [&](bool ok) { done.push_back(ok); });
    write_file_async(path("./a.txt"), "second", false, [&](bool ok) { done.push_back(ok); });
    write_file_async(path("sub/../a.txt"), "third", false, [&](bool ok) { done.push_back(ok); });
    EXPECT_TRUE(is_writing(path("./a.txt")));
    const std::string out = printed([] { flush_writes(); });
    EXPECT_FALSE(is_writing(a));
    EXPECT_EQ(slurp(a), "third") << "only the newest queued content follows the running write";
    EXPECT_EQ(done, (std::vector<bool>{true, true})) << "the first write and the third; the second never ran";
    // No update_files call comes between the queuing and the flush, so both writes report 0
    // frames. The path is printed in its plain form even though the third write was given another
    // spelling.
    EXPECT_EQ(out, "  . Successfully wrote '" + a + "' over 0 frame(s).\n  . Successfully wrote '" + a +
                       "' over 0 frame(s).\n");
}

TEST_F(FileIo, BackgroundWritesArePolledAndReportFailures) {
    const std::string good = path("good.enc");
    // Both flags start opposite to the expected result, so a callback that never runs fails the
    // test as well.
    bool good_ok = false, bad_ok = true;
    write_file_async(good, "compressed content", true, [&](bool ok) { good_ok = ok; });
    write_file_async(path("missing/bad.txt"), "x", false, [&](bool ok) { bad_ok = ok; });
    std::string out;
    // The two writes may finish in different frames, so the output is gathered over all of them.
    // The frame limit ends the loop if one never finishes.
    for (int frame = 0; frame < 500 && (is_writing(good) || is_writing(path("missing/bad.txt"))); ++frame)
        out += printed([] { update_files(-999); });
    EXPECT_FALSE(is_writing(good));
    EXPECT_TRUE(good_ok);
    EXPECT_FALSE(bad_ok);
    EXPECT_EQ(read_enc_file(good), "compressed content");
    // The text is matched only up to the frame count, which depends on how fast the disk is.
    EXPECT_NE(out.find("  . Successfully wrote '" + good + "' over "), std::string::npos) << out;
    EXPECT_NE(out.find(" !! Writing to '" + path("missing/bad.txt") + "' failed after "), std::string::npos) << out;
    EXPECT_NE(out.find("frame(s): No such file or directory.\n"), std::string::npos) << out;
}

TEST_F(FileIo, SynchronousWriteLandsAfterARunningBackgroundWrite) {
    const std::string a = path("a.txt");
    // Four mebibytes make it likely that the first write is still running when the synchronous one
    // begins, with another queued behind it. Neither may land after "sync".
    std::string big(4 << 20, 'b');
    write_file_async(a, big, false);
    write_file_async(a, big + "queued", false);
    printed([&] { save_text_file(a, "sync"); });
    EXPECT_FALSE(is_writing(a));
    EXPECT_EQ(slurp(a), "sync");
}

TEST_F(FileIo, FileChangedFollowsTheModificationTime) {
    const std::string a = path("a.txt");
    std::ofstream(a) << "1";
    // The first check under a tag has no earlier time to compare with and counts as a change.
    EXPECT_TRUE(file_changed(a, "t"));
    EXPECT_FALSE(file_changed(a, "t"));
    EXPECT_TRUE(file_changed(a, "other tag")) << "each tag keeps its own time";
    // The time is moved by hand because a quick rewrite could leave the same time stamp and go
    // unnoticed.
    fs::last_write_time(a, fs::last_write_time(a) + std::chrono::seconds(5));
    EXPECT_TRUE(file_changed(a, "t"));
    EXPECT_FALSE(file_changed(a, "t"));
    EXPECT_TRUE(file_changed(path("missing"), "t"));
    EXPECT_FALSE(file_changed(path("missing"), "t")) << "a missing file is kept with time 0";
    // The file's real time differs from the kept 0, so its appearance counts as a change.
    std::ofstream(path("missing")) << "now here";
    EXPECT_TRUE(file_changed(path("missing"), "t"));
}
