// The memory budget: its setting and default, what takes from it and gives
// back, and the readers of outside bytes fuzzed from size bombs (headers
// declaring more than the budget, short files decoding to far more) with
// allocations beyond the budget fatal under AddressSanitizer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "allocation_limit.h"
#include "audio/sound_decoders.h"
#include "audio_fixture.h"
#include "core/memory_budget.h"
#include "core/memory_chunks.h"
#include "files/file_io.h"
#include "fuzz.h"
#include "graphics/draw_state.h"
#include "graphics/png_image.h"
#include "log_capture.h"
#include "lua/host.h"
#include "png_bomb.h"
#include "platform/audio_samples.h"
#include "platform/read_file.h"
#include "platform/write_file.h"
#include "process_state.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t mib = uint64_t(1) << 20;

// The call's result, its log lines dropped.
template <typename Call>
auto quietly(Call call) {
    ::testing::internal::CaptureStdout();
    auto result = call();
    ::testing::internal::GetCapturedStdout();
    return result;
}

// Sets a budget for the test and puts the process's back afterwards.
class BudgetTest : public ProcessStateTest {
protected:
    void SetUp() override {
        saved = memory_budget();
        leave(64 * mib);
    }
    // A budget with `bytes` left beyond what the process holds already.
    static void leave(uint64_t bytes) { set_memory_budget(memory_budget() - memory_budget_left() + bytes); }
    void TearDown() override { set_memory_budget(saved); }
    uint64_t saved = 0;
};

TEST(BudgetSetting, ParsesBytesWithAnOptionalBinarySuffix) {
    const struct {
        const char* text;
        uint64_t bytes;  // 0: not a size
    } cases[] = {
        {"4096", 4096},           {"64M", 64 * mib},       {"64m", 64 * mib},
        {"3k", 3072},             {"2G", 2048 * mib},      {"", 0},
        {"M", 0},                 {"-5", 0},               {"12MB", 0},
        {"1.5G", 0},              {"99999999999999999999", 0}, {"17179869184G", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_budget_setting(c.text), c.bytes) << c.text;
    EXPECT_EQ(parse_budget_setting(nullptr), 0u);
}

TEST(BudgetSetting, DefaultsToHalfTheMemoryAndOfTheAddressSpaceLimit) {
    const struct {
        uint64_t physical, address_space, budget;
    } cases[] = {
        {16 * mib, 0, 8 * mib},           // no limit: half the memory
        {16 * mib, 8 * mib, 4 * mib},     // a tighter address space
        {16 * mib, 64 * mib, 8 * mib},    // a looser one changes nothing
        {0, 10 * mib, 5 * mib},           // the memory unknown
        {0, 0, 0},                        // nothing known: no limit
    };
    for (const auto& c : cases)
        EXPECT_EQ(default_memory_budget(c.physical, c.address_space), c.budget)
            << c.physical << " " << c.address_space;
}

TEST_F(BudgetTest, TakesWhatFitsAndGivesItBack) {
    const uint64_t left = memory_budget_left();
    ASSERT_EQ(left, 64 * mib);
    EXPECT_FALSE(take_budget(left + 1));
    EXPECT_EQ(memory_budget_left(), left) << "a refusal takes nothing";
    {
        BudgetHold hold;
        EXPECT_TRUE(hold.take(40 * mib));
        EXPECT_FALSE(hold.take(40 * mib));
        EXPECT_EQ(hold.bytes, 40 * mib);
        BudgetHold moved = std::move(hold);
        EXPECT_EQ(hold.bytes, 0u);
        EXPECT_EQ(memory_budget_left(), 24 * mib);
    }
    EXPECT_EQ(memory_budget_left(), left) << "the hold gives its bytes back";
    EXPECT_TRUE(take_budget(left));
    EXPECT_EQ(memory_budget_left(), 0u);
    give_back_budget(left);
    EXPECT_EQ(memory_budget_left(), left);
}

// Chunks take their bytes when made and grown, and give them back when
// shrunk and deleted; a refusal names the call, the size and what is left.
TEST_F(BudgetTest, ChunksTakeTheirBytes) {
    if (!current_state()) new_state();
    if (!find_chunk("home")) create_chunk(1, "home");
    const uint64_t left = memory_budget_left();
    ASSERT_TRUE(quietly([] { return create_chunk(8 << 20, "budgeted"); }));
    EXPECT_EQ(memory_budget_left(), left - 8 * mib);
    ASSERT_TRUE(quietly([] { return resize_chunk(16 << 20); }));
    EXPECT_EQ(memory_budget_left(), left - 16 * mib);
    ASSERT_TRUE(quietly([] { return resize_chunk(4 << 20); }));
    EXPECT_EQ(memory_budget_left(), left - 4 * mib);
    const auto refused = logged([&] { EXPECT_FALSE(resize_chunk(uint32_t(left + 1))); });
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.back(), "ERR Failed to resize 'budgeted' to " + std::to_string(left + 1) +
                                  " bytes: over the memory budget (" + std::to_string(left - 4 * mib) + " of " +
                                  std::to_string(memory_budget()) + " bytes left).");
    quietly([] {
        select_chunk("home");
        delete_chunk("budgeted");
        return true;
    });
    EXPECT_EQ(memory_budget_left(), left);
    const auto refused_new = logged([&] { EXPECT_FALSE(create_chunk(uint32_t(left + 1), "too_big")); });
    ASSERT_FALSE(refused_new.empty());
    EXPECT_EQ(refused_new.back(), "ERR Could not create memory chunk 'too_big' of " + std::to_string(left + 1) +
                                      " bytes: over the memory budget (" + std::to_string(left) + " of " +
                                      std::to_string(memory_budget()) + " bytes left).");
    EXPECT_EQ(find_chunk("too_big"), nullptr);
    EXPECT_EQ(memory_budget_left(), left);
}

// The Lua heap: the game's code gets a memory error naming the size and what
// is left, the engine's own pushes outside the game's code are never refused
// (LuaJIT would end the process), and a closed state gives everything back.
TEST_F(BudgetTest, TheLuaHeapTakesFromTheBudget) {
    const uint64_t taken_before = memory_budget() - memory_budget_left();
    const uint64_t before = memory_budget_left();
    create_lua_state();
    lua_State* L = lua_host_state();
    ASSERT_NE(L, nullptr);
    EXPECT_LT(memory_budget_left(), before) << "the state's own allocations count";
    leave(1 * mib);
    const auto lines = logged([] { run_lua_string("local s = ('x'):rep(4 * 1024 * 1024)"); });
    bool refused = false;
    for (const std::string& line : lines)
        refused = refused || line.starts_with("ERR not enough memory: the Lua heap asked for ");
    EXPECT_TRUE(refused) << ::testing::PrintToString(lines);
    // Outside the game's code: counted past the budget, never refused.
    leave(0);
    const std::string pushed(256 * 1024, 'y');
    lua_pushlstring(L, pushed.data(), pushed.size());
    EXPECT_EQ(lua_objlen(L, -1), pushed.size());
    lua_pop(L, 1);
    // The engine's entries into game code push their handler and arguments
    // outside it; the game's function still runs, with nothing left.
    leave(1 * mib);
    run_lua_string("calls = 0 function f() calls = calls + 1 end");
    leave(0);
    logged([] {
        EXPECT_TRUE(call_lua_global("f"));
        EXPECT_TRUE(call_reserved_global("f", {std::string(64 * 1024, 'z')}));
    });
    lua_getglobal(L, "calls");
    EXPECT_EQ(lua_tointeger(L, -1), 2);
    lua_pop(L, 1);
    stop_program(false);
    close_lua_state();
    forget_run_state();
    EXPECT_EQ(memory_budget() - memory_budget_left(), taken_before) << "closing the state gives back all it took";
}

// ---- size bombs -------------------------------------------------------------

using png_bomb::deflated;
using png_bomb::png_declaring;
using png_bomb::put_be32;

std::vector<std::string> png_bombs() {
    return {png_declaring(30000, 30000, 6), png_declaring(8000, 8000, 6), png_declaring(6000, 6000, 2),
            png_declaring(1 << 20, 64, 0)};
}

TEST_F(BudgetTest, PngHeadersAreHeldToTheBudgetBeforeDecoding) {
    const uint64_t left = memory_budget_left();
    const struct {
        uint32_t width, height;
        const char* reason_start;
    } cases[] = {
        {30000, 30000, "its 30000 x 30000 pixels would decode over the 1 GiB ceiling"},
        {8000, 8000, "its 8000 x 8000 pixels would decode over the memory budget ("},
    };
    for (const auto& c : cases) {
        RgbImage image;
        const unsigned error = decode_png_bytes(png_declaring(c.width, c.height, 6), image);
        ASSERT_NE(error, 0u);
        EXPECT_TRUE(png_error_text(error, image).starts_with(c.reason_start)) << png_error_text(error, image);
        EXPECT_EQ(memory_budget_left(), left);
    }
    // An honest image holds its bytes while it lives.
    RgbImage small;
    ASSERT_EQ(decode_png_bytes(png_declaring(2, 1, 6, 1 + 2 * 4), small), 0u);
    EXPECT_LT(memory_budget_left(), left);
    small = RgbImage();
    EXPECT_EQ(memory_budget_left(), left);
}

TEST_F(BudgetTest, ReadersFuzzedFromSizeBombsStayWithinTheBudget) {
    // Twice the budget: what a reader may hold beside its checked output.
    FatalAllocationsAbove fatal(size_t(2 * memory_budget_left()));
    const uint64_t left = memory_budget_left();
    fuzz_loop(png_bombs(), [&](const std::string& input) {
        RgbImage rgb, rgba;
        decode_png_bytes(input, rgb);
        decode_png_rgba_bytes(input, rgba);
    }, {.seed = 34, .rounds = 1500, .seconds = 2.0});
    EXPECT_EQ(memory_budget_left(), left);
}

// An enc file declaring 768 MiB (under the ceiling) whose stream inflates to
// 96 MiB of zeros.
TEST_F(BudgetTest, EncContentsDecodeOnlyWithinTheBudget) {
    std::string bomb;
    put_be32(bomb, 0x30000000);
    bomb += deflated(std::string(96 * mib, '\0'));
    std::string honest;
    put_be32(honest, 5);
    honest += deflated("hello");
    const auto lines = logged([&] { EXPECT_EQ(decode_enc(bomb, "bomb.enc"), ""); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(" !! Failed to decode 'bomb.enc': its content of 805306368 bytes is more than the "))
        << lines[0];
    FatalAllocationsAbove fatal(size_t(2 * memory_budget_left()));
    fuzz_loop({bomb, honest}, [&](const std::string& input) { quietly([&] { return decode_enc(input, "fuzz.enc"); }); },
              {.seed = 35, .rounds = 300, .seconds = 2.0});
}

// A WAV of a few bytes whose chunks declare gigabytes: SDL would reserve
// each declared length before reading it.
std::string wav_declaring(uint32_t fmt_length, uint32_t data_length, const std::string& data) {
    using audio_test::le16;
    using audio_test::le32;
    std::string body = "WAVEfmt " + le32(fmt_length) + le16(1) + le16(2) + le32(44100) + le32(44100 * 4) + le16(4) +
                       le16(16) + "data" + le32(data_length) + data;
    return "RIFF" + le32(uint32_t(body.size())) + body;
}

TEST(WavChunks, DeclaredLengthsAreCutToTheFile) {
    const std::string data(100, '\x11');
    const struct {
        const char* name;
        std::string wav;
        size_t cut;
        std::string fitted;  // what the reader sees
    } cases[] = {
        {"honest", wav_declaring(16, 100, data), 0, wav_declaring(16, 100, data)},
        {"data past the end", wav_declaring(16, 0x7FFFFFF0, data), 1, wav_declaring(16, 100, data)},
        {"data of 4 GiB", wav_declaring(16, 0xFFFFFFFF, data), 1, wav_declaring(16, 100, data)},
        {"not a WAV", "RIFX" + std::string(40, '\xff'), 0, "RIFX" + std::string(40, '\xff')},
    };
    for (const auto& c : cases) {
        std::string bytes = c.wav;
        EXPECT_EQ(wav_chunks_fitted(bytes), c.cut) << c.name;
        EXPECT_EQ(bytes, c.fitted) << c.name;
    }
    // The cut file loads as the bytes there are.
    SampleBuffer out;
    std::string error;
    ASSERT_TRUE(load_wav_bytes(wav_declaring(16, 0x7FFFFFF0, data), out, error)) << error;
    EXPECT_EQ(out.size, data.size());
    release_samples(out);
}

TEST_F(BudgetTest, SoundsFuzzedFromSizeBombsStayWithinTheBudget) {
    std::vector<std::string> bombs = {wav_declaring(16, 0x7FFFFFF0, std::string(64, '\x01')),
                                      wav_declaring(0xFFFFFF00, 16, std::string(16, '\x01'))};
    // Two minutes of silence: under 300 KB of Ogg, 21 MB decoded, more than
    // the 8 MiB a decoding may take of a 16 MiB budget.
    leave(16 * mib);
    // The same silence as MP3 at the lowest bit rate sox gives it, under 500 KB.
    const struct {
        SoundFormat format;
        const char* extension;
        const char* compression;
    } silences[] = {{SoundFormat::ogg, ".ogg", "0"}, {SoundFormat::mp3, ".mp3", "8"}};
    for (const auto& silence : silences) {
        const std::string path =
            (fs::temp_directory_path() / ("zelto-silence-" + std::to_string(getpid()) + silence.extension)).string();
        const bool made = audio_test::run_tool("sox -n -r 44100 -c 2 -C " + std::string(silence.compression) + " '" +
                                               path + "' trim 0 120");
        const std::string bytes = made ? audio_test::read_bytes(path) : "";
        fs::remove(path);
        if (bytes.empty()) continue;
        bombs.push_back(bytes);
        SampleBuffer out;
        std::string reason;
        EXPECT_FALSE(decode_sound_bytes(silence.format, bytes, out, reason)) << silence.extension;
        EXPECT_TRUE(reason.starts_with("its samples would be over the memory budget (")) << reason;
    }
    const uint64_t left = memory_budget_left();
    FatalAllocationsAbove fatal(size_t(2 * left));
    for (const SoundFormat format : {SoundFormat::wav, SoundFormat::ogg, SoundFormat::mp3}) {
        fuzz_loop(bombs, [&](const std::string& input) {
            SampleBuffer out;
            std::string reason;
            if (decode_sound_bytes(format, input, out, reason)) release_samples(out);
        }, {.seed = 36, .rounds = 200, .seconds = 2.0});
    }
    EXPECT_EQ(memory_budget_left(), left);
}

// ---- files that never end, temporaries left by a kill -----------------------

TEST(ReadWholeFile, StopsAtTheLimit) {
    std::string bytes;
    EXPECT_EQ(read_whole_file("/dev/zero", bytes, 1 << 20), EFBIG);
    EXPECT_LE(bytes.size(), size_t(1) << 20);
    const std::string path = (fs::temp_directory_path() / ("zelto-limit-" + std::to_string(getpid()))).string();
    std::ofstream(path) << "12345";
    EXPECT_EQ(read_whole_file(path, bytes, 4), EFBIG);
    EXPECT_EQ(read_whole_file(path, bytes, 5), 0);
    EXPECT_EQ(bytes, "12345");
    fs::remove(path);
}

// A background write holds its bytes (and for the enc format the
// compressed copy) from the budget until it is collected; a newer write
// queued behind a running one needs only what it adds to the one it
// replaces; one that does not fit is refused with a warning and leaves what
// was queued.
TEST_F(BudgetTest, BackgroundWritesHoldTheirBytesUntilCollected) {
    leave(8 * mib);
    const fs::path folder = fs::temp_directory_path() / ("zelto-async-budget-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string a = (folder / "a.txt").string(), b = (folder / "b.txt").string(),
                      c = (folder / "c.dat").string();
    const auto content = [](uint64_t bytes, char fill) { return std::string(size_t(bytes), fill); };
    std::vector<std::string> lines = logged([&] {
        EXPECT_TRUE(write_file_async(a, content(2 * mib, '1'), false));
        EXPECT_EQ(memory_budget_left(), 6 * mib);
        EXPECT_TRUE(write_file_async(a, content(3 * mib, '2'), false));  // queued behind the first
        EXPECT_EQ(memory_budget_left(), 3 * mib);
        EXPECT_TRUE(write_file_async(a, content(5 * mib, '3'), false));  // replaces the queued one
        EXPECT_EQ(memory_budget_left(), 1 * mib);
        EXPECT_FALSE(write_file_async(b, content(2 * mib, '4'), false));
        EXPECT_FALSE(write_file_async(a, content(7 * mib, '5'), false));
        EXPECT_EQ(memory_budget_left(), 1 * mib) << "a refusal takes nothing";
        flush_writes();
    });
    EXPECT_EQ(memory_budget_left(), 8 * mib);
    EXPECT_FALSE(fs::exists(b));
    std::string written;
    ASSERT_EQ(read_whole_file(a, written), 0);
    EXPECT_TRUE(written == content(5 * mib, '3')) << "the last write that fitted is the one written";
    const std::string refusal = " !! Could not write '" + b + "' in the background: its 2097152 bytes would be "
                                "over the memory budget (1048576 of ";
    bool refused = false;
    for (const std::string& line : lines) refused = refused || line.starts_with(refusal);
    EXPECT_TRUE(refused) << "want \"" << refusal << "\"";

    // The enc format's compressed copy is held beside the content.
    const uint64_t with_copy = 2 * mib + compressBound(uLong(2 * mib)) + 4;
    lines = logged([&] {
        EXPECT_TRUE(write_file_async(c, content(2 * mib, '6'), true));
        EXPECT_EQ(memory_budget_left(), 8 * mib - with_copy);
        flush_writes();
    });
    EXPECT_EQ(memory_budget_left(), 8 * mib);
    fs::remove_all(folder);
}

// The reading end of a pipe, written by a child that ends (on a broken
// pipe too) when done: a file without a size. Handed over open, as a
// named pipe is refused by name.
int pipe_reading_end(const std::string& content, pid_t* writer) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    *writer = fork();
    if (*writer == 0) {
        close(ends[0]);
        size_t done = 0;
        while (done < content.size()) {
            const ssize_t put = write(ends[1], content.data() + done, content.size() - done);
            if (put <= 0) _exit(1);
            done += size_t(put);
        }
        _exit(0);
    }
    close(ends[1]);
    return ends[0];
}

TEST(ReadWholeFile, ReadsFilesWithoutASizeToTheirEndOrTheLimit) {
    constexpr size_t piece = size_t(1) << 16;  // the first read's size
    const struct {
        size_t length;
        uint64_t limit;
        int result;
    } cases[] = {
        {0, 0, 0},
        {1, 0, EFBIG},
        {1, 1, 0},
        {piece - 1, piece - 1, 0},
        {piece, piece, 0},
        {piece, piece - 1, EFBIG},
        {piece + 1, piece, EFBIG},
        {piece + 1, UINT64_MAX, 0},
        {5 * piece + 3, 5 * piece + 3, 0},
        {5 * piece + 3, 5 * piece + 2, EFBIG},
        {5 * piece + 3, 4 * piece, EFBIG},
    };
    for (const auto& c : cases) {
        std::string content(c.length, '\0');
        for (size_t i = 0; i < c.length; ++i) content[i] = char(i * 7 % 251);
        pid_t writer = -1;
        const int fd = pipe_reading_end(content, &writer);
        ASSERT_GE(fd, 0);
        std::string bytes = "left over";
        const int result = read_whole_open_file(fd, bytes, c.limit);
        close(fd);
        waitpid(writer, nullptr, 0);
        EXPECT_EQ(result, c.result) << c.length << " bytes, limit " << c.limit;
        if (c.result == 0) {
            EXPECT_TRUE(bytes == content) << c.length << " bytes, limit " << c.limit;
        }
    }
}

// A pid no process has: a child's, after it ended.
pid_t ended_pid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST(WriteWholeFile, RemovesTemporariesOfItsTargetThatAKilledProcessLeft) {
    const fs::path folder = fs::temp_directory_path() / ("zelto-strays-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string dead = std::to_string(ended_pid());
    const struct {
        std::string name;
        bool removed;
    } files[] = {
        {".save.dat.zelto-" + dead + "-0.tmp", true},                         // its writer was killed
        {".save.dat.zelto-" + std::to_string(getppid()) + "-0.tmp", false},  // its writer still runs
        {".save.dat.zelto-" + std::to_string(getpid()) + "-7.tmp", false},   // a write of this process
        {".other.dat.zelto-" + dead + "-0.tmp", false},                       // another target's
        {".save.dat.zelto-" + dead + "-0.txt", false},                        // not a temporary
    };
    for (const auto& f : files) std::ofstream(folder / f.name) << "partial";
    ASSERT_EQ(write_whole_file((folder / "save.dat").string(), "whole"), 0);
    for (const auto& f : files) EXPECT_EQ(fs::exists(folder / f.name), !f.removed) << f.name;
    std::ifstream in(folder / "save.dat");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "whole");
    fs::remove_all(folder);
}

#ifdef ZELTO_SANITIZED
// The fuzz loops above lean on this: inside the scope, a reservation past the
// limit ends the process, naming the size.
TEST(FatalAllocations, EndTheProcessPastTheLimit) {
    EXPECT_DEATH(
        {
            FatalAllocationsAbove fatal(1 << 20);
            std::vector<char> bytes(2 << 20);
            bytes[0] = 1;
        },
        "fatal allocation of 2097152 bytes");
    FatalAllocationsAbove fatal(1 << 20);
    std::vector<char> within(1 << 20);
    EXPECT_EQ(within.size(), size_t(1) << 20);
}
#endif

}  // namespace
