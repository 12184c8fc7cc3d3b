// Banks: creation from sizes, texts and files, cells of each depth, the text
// form, the current bank, and the guards that keep every cell access inside
// the bank's region.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/allocation.h"
#include "core/memory_chunks.h"
#include "chunk_regions.h"
#include "files/banks.h"
#include "graphics/draw_state.h"
#include "fuzz.h"
#include "log_capture.h"
#include "process_state.h"

namespace {

// The bytes of a bank's region, as hex.
std::string bank_bytes(const Bank& bank) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint32_t i = 0; i < bank.size; ++i) {
        const uint8_t byte = (*bank.cells)[i];
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// A draw state and a 16-byte chunk of the test's own, filled with 0xEE so
// that zeroing shows; banks and regions are removed afterwards.
class BankTest : public ProcessStateTest {
protected:
    void SetUp() override {
        if (!current_state()) new_state();
        if (!find_chunk("home")) create_chunk(1, "home");
        name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(create_chunk(16, name));
        chunk_memset(0, 16, 0xEE);
    }

    void TearDown() override {
        ::testing::internal::CaptureStdout();
        bank_delete_all();
        for (const std::string& chunk : {name, name + "_other"}) {
            if (!find_chunk(chunk)) continue;
            select_chunk(chunk);
            std::vector<std::string> names;
            std::vector<uint32_t> offsets, sizes;
            list_regions(names, offsets, sizes);
            for (const std::string& region : names) free_region(region);
            select_chunk("home");
            delete_chunk(chunk);
        }
        select_chunk("home");
        ::testing::internal::GetCapturedStdout();
    }

    std::string name;
};

}  // namespace

TEST_F(BankTest, RegisterMakesAZeroedCurrentBankInTheCurrentChunk) {
    ASSERT_TRUE(bank_register("map", 4, 2, 1, -1));
    Bank* bank = current_bank();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank, find_bank("map"));
    EXPECT_EQ(bank->width, 4u);
    EXPECT_EQ(bank->height, 2u);
    EXPECT_EQ(bank->depth, 1);
    EXPECT_EQ(bank->size, 8u);
    EXPECT_EQ(bank->holding_chunk, name);
    EXPECT_EQ(bank->address, 0);
    EXPECT_EQ(regions_text(), "map_bnk@0+8 ");
    EXPECT_EQ(read_hex(0, 16, false), "0000000000000000EEEEEEEEEEEEEEEE");
    // A given address places the region there, growing the chunk as needed.
    ASSERT_TRUE(bank_register("at", 2, 2, 2, 20));
    EXPECT_EQ(current_bank()->address, 20);
    EXPECT_EQ(regions_text(), "map_bnk@0+8 at_bnk@20+8 ");
    uint32_t size = 0;
    chunk_info(&size);
    EXPECT_EQ(size, 28u);
}

TEST_F(BankTest, CellsOfEachDepth) {
    const uint32_t whole = uint32_t(-1);
    struct Case {
        int32_t depth;
        uint32_t x, y, value, byte;
        const char* bytes;  // the 2 x 1 bank's region afterwards
        uint32_t read;      // what the same cell and byte index read back
    };
    const Case cases[] = {
        {1, 0, 0, 0x1234, whole, "3400", 0x34},
        {1, 1, 0, 0x1234, 1, "0034", 0x34},  // depth 1 ignores the byte index
        {2, 0, 0, 0x1234, whole, "34120000", 0x1234},
        {2, 0, 0, 0x1234, 1, "00340000", 0x34},
        {2, 1, 0, 0xABCD, 0, "0000CD00", 0xCD},
        {2, 1, 0, 0x1234, 2, "00003412", 0x1234},  // an index at the depth means the whole cell
        {4, 1, 0, 0x12345678, whole, "0000000078563412", 0x12345678},
        {4, 0, 0, 0xFFFFFFFF, whole, "FFFFFFFF00000000", 0xFFFFFFFF},
        {4, 0, 0, 0x1FF, 3, "000000FF00000000", 0xFF},
        {4, 0, 0, 0x1FF, 4, "FF01000000000000", 0x1FF},
        // outside the grid: nothing written, 0 read
        {2, 2, 0, 5, whole, "00000000", 0},
        {2, 0, 1, 5, whole, "00000000", 0},
        {2, uint32_t(-1), 0, 5, whole, "00000000", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(bank_register("cells", 2, 1, c.depth, -1));
        Bank* bank = current_bank();
        bank_set_cell(bank, c.x, c.y, c.value, c.byte);
        EXPECT_EQ(bank_bytes(*bank), c.bytes)
            << "depth " << c.depth << " cell (" << c.x << ", " << c.y << ") byte " << int32_t(c.byte);
        EXPECT_EQ(bank_get_cell(bank, c.x, c.y, c.byte), c.read)
            << "depth " << c.depth << " cell (" << c.x << ", " << c.y << ") byte " << int32_t(c.byte);
        logged([] { bank_delete("cells"); });
    }
    bank_set_cell(nullptr, 0, 0, 1, whole);
    EXPECT_EQ(bank_get_cell(nullptr, 0, 0, whole), 0u);
}

TEST_F(BankTest, TextFormRoundTrip) {
    ASSERT_TRUE(bank_parse("m", "2:1:2:0201FF00", -1));
    const Bank* bank = current_bank();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank_get_cell(bank, 0, 0, uint32_t(-1)), 258u);
    EXPECT_EQ(bank_get_cell(bank, 1, 0, uint32_t(-1)), 255u);
    EXPECT_EQ(bank_get_cell(bank, 0, 0, 1), 1u);
    EXPECT_EQ(bank_to_text(*bank), "2:1:2:0201FF00");
    EXPECT_EQ(bank_export_current(), "2:1:2:0201FF00");
    EXPECT_EQ(bank_export("m"), "2:1:2:0201FF00");
}

TEST_F(BankTest, TextsAreReadAsTheirNumbersAndDigitsAllow) {
    const std::pair<const char*, const char*> cases[] = {
        {"3:1:1:0102", "3:1:1:010200"},      // short: the rest stays 0
        {"3:1:1:01020", "3:1:1:010200"},     // an odd final digit is ignored
        {"3:1:1:01020\n", "3:1:1:010200"},   // a line end is not data
        {"3:1:1:01020\r\n", "3:1:1:010200"},
        {"2:1:1:0102\r\n", "2:1:1:0102"},
        {"2:1:1:ab", "2:1:1:AB00"},
        {" 2: +1:1:0102", "2:1:1:0102"},     // blanks and a sign before the digits
        {"2px:1row:1b:0102", "2:1:1:0102"},  // anything after the digits
        {"1:1:4:", "1:1:4:00000000"},
        {"0:5:1:FF", "0:5:1:"},
    };
    for (const auto& [text, exported] : cases) {
        ASSERT_TRUE(bank_parse("t", text, -1)) << text;
        EXPECT_EQ(bank_export("t"), exported) << "from " << text;
        logged([] { bank_delete("t"); });
    }
}

TEST_F(BankTest, MisformattedTextsAreErrors) {
    for (const char* text : {"", "2:1", "2:1:1", "x:1:1:00", "2::1:00", "2:1:-:00"}) {
        const auto lines = logged([&] { EXPECT_FALSE(bank_parse("bad", text, -1)) << text; });
        ASSERT_FALSE(lines.empty()) << text;
        EXPECT_EQ(lines[0], "ERR Couldn't make bank 'bad': data string is misformatted.") << text;
        EXPECT_EQ(find_bank("bad"), nullptr) << text;
    }
    EXPECT_EQ(regions_text(), "");
}

TEST_F(BankTest, DigitsBeyondTheBankStayOutOfTheFollowingBytes) {
    // The bank at 0..1, and bytes after it that another owner could hold.
    ASSERT_TRUE(bank_parse("short", "2:1:1:0102030405060708", 0));
    EXPECT_EQ(read_hex(0, 6, false), "0102EEEEEEEE");
}

TEST_F(BankTest, SizesPast32BitsAreRefused) {
    struct Case {
        uint32_t width, height;
        int32_t depth;
        const char* message;
    };
    const Case cases[] = {
        {65536, 65536, 1, "65536 x 65536 cells of 1 bytes"},
        {0x40000000, 1, 4, "1073741824 x 1 cells of 4 bytes"},
        {0x80000000u, 2, 1, "2147483648 x 2 cells of 1 bytes"},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 4, "4294967295 x 4294967295 cells of 4 bytes"},
    };
    for (const Case& c : cases) {
        const auto lines = logged([&] { EXPECT_FALSE(bank_register("huge", c.width, c.height, c.depth, -1)); });
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], std::string("ERR Could not create bank 'huge': ") + c.message + " don't fit in 32 bits.");
        EXPECT_EQ(find_bank("huge"), nullptr);
    }
    // Negative or oversized numbers in a text form are refused the same way.
    const std::pair<const char*, const char*> texts[] = {
        {"-1:1:1:FF", "-1 x 1 cells of 1 bytes"},
        {"1:-2:2:FF", "1 x -2 cells of 2 bytes"},
        {"99999999999:1:1:", "99999999999 x 1 cells of 1 bytes"},
        {"65536:32768:2:", "65536 x 32768 cells of 2 bytes"},
    };
    for (const auto& [text, message] : texts) {
        const auto lines = logged([&] { EXPECT_FALSE(bank_parse("huge", text, -1)); });
        ASSERT_FALSE(lines.empty()) << text;
        EXPECT_EQ(lines[0], std::string("ERR Could not create bank 'huge': ") + message + " don't fit in 32 bits.");
    }
    EXPECT_EQ(regions_text(), "");
    uint32_t size = 0;
    chunk_info(&size);
    EXPECT_EQ(size, 16u) << "a refused bank doesn't grow the chunk";
}

TEST_F(BankTest, SizesOverTheCeilingAreRefusedBeforeAnyRequest) {
    const auto lines = logged([] { EXPECT_FALSE(bank_register("big", 32768, 32769, 1, -1)); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ERR Could not create bank 'big' of 32768 x 32769 cells of 1 bytes: over the 1 GiB ceiling.");
    // A short text can declare a bank of any size.
    const auto text_lines = logged([] { EXPECT_FALSE(bank_parse("big", "16384:16385:4:FF", -1)); });
    ASSERT_FALSE(text_lines.empty());
    EXPECT_EQ(text_lines[0],
              "ERR Could not create bank 'big' of 16384 x 16385 cells of 4 bytes: over the 1 GiB ceiling.");
    EXPECT_EQ(find_bank("big"), nullptr);
    EXPECT_EQ(regions_text(), "");
    uint32_t size = 0;
    chunk_info(&size);
    EXPECT_EQ(size, 16u);
}

// Random and damaged bank texts: each makes a bank whose grid lies inside
// its region, or is refused. Run under a sanitizer to catch any over-read.
TEST_F(BankTest, FuzzedTextsMakeWholeBanksOrNone) {
    // Honest-sized but large declarations would make every round slow:
    // chunk growth past 16 MiB fails here as it would for lack of memory.
    set_allocation_refusal([](size_t bytes) { return bytes > (16u << 20); });
    const std::vector<std::string> samples = {"4:2:1:00FF00FF11223344", "2:3:2:0102030405060708090A0B0C\n",
                                              "1:1:4:DEADBEEF", "3:1:1:", " 2: 2:1:ffee"};
    int made = 0;
    ::testing::internal::CaptureStdout();
    fuzz_loop(samples, [&](const std::string& text) {
        // A text ending in ".bnk" names a file: not the reader under test.
        if (text.ends_with(".bnk")) return;
        if (!bank_parse("f", text, -1)) {
            EXPECT_EQ(find_bank("f"), nullptr);
            return;
        }
        ++made;
        const Bank* bank = find_bank("f");
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(uint64_t(bank->size), uint64_t(bank->width) * bank->height * uint64_t(bank->depth));
        uint32_t chunk_size = 0;
        chunk_info(&chunk_size);
        EXPECT_LE(uint64_t(bank->address) + bank->size, chunk_size);
        bank_get_cell(bank, bank->width - 1, bank->height - 1, 0);  // the last cell is inside the region
        bank_delete("f");
    });
    ::testing::internal::GetCapturedStdout();
    set_allocation_refusal(nullptr);
    EXPECT_GT(made, int(samples.size())) << "some mutations keep a readable text";
}

TEST_F(BankTest, BadDepthRemovesTheOldBankOfThatName) {
    ASSERT_TRUE(bank_register("d", 2, 2, 1, -1));
    const auto lines = logged([] { EXPECT_FALSE(bank_register("d", 2, 2, 3, -1)); });
    const std::vector<std::string> expected = {" !! Bank 'd' already exists, deleting it.",
                                               " !! Could not create bank 'd': depth needs to be either 1, 2 or 4."};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(find_bank("d"), nullptr);
    EXPECT_EQ(current_bank(), nullptr);
    EXPECT_EQ(regions_text(), "");
}

TEST_F(BankTest, ReplacingABankFreesItsRegionFirst) {
    ASSERT_TRUE(bank_register("r", 4, 1, 1, -1));
    ASSERT_TRUE(bank_register("r", 2, 1, 2, -1));
    EXPECT_EQ(regions_text(), "r_bnk@0+4 ");
    EXPECT_EQ(current_bank()->depth, 2);
}

TEST_F(BankTest, CurrentBankSelectionAndDeletion) {
    ASSERT_TRUE(bank_register("a", 1, 1, 1, -1));
    ASSERT_TRUE(bank_register("b", 1, 1, 1, -1));
    EXPECT_EQ(current_bank(), find_bank("b"));
    auto lines = logged([] { bank_select("nope"); });
    EXPECT_EQ(lines, std::vector<std::string>{" !! Bank 'nope' doesn't exist."});
    EXPECT_EQ(current_bank(), find_bank("b"));
    bank_select("a");
    EXPECT_EQ(current_bank(), find_bank("a"));

    lines = logged([] { bank_delete("a"); });
    EXPECT_EQ(lines, std::vector<std::string>{"  . Deleted bank 'a'."});
    EXPECT_EQ(current_bank(), nullptr) << "deleting the current bank leaves none current";
    lines = logged([] { bank_delete("a"); });
    EXPECT_EQ(lines, std::vector<std::string>{" !! Could not delete inexistant bank 'a'."});

    lines = logged([] { EXPECT_EQ(bank_export_current(), ""); });
    EXPECT_EQ(lines, std::vector<std::string>{" !! Tried to export inexistant bank."});
    lines = logged([] { EXPECT_EQ(bank_export("a"), ""); });
    EXPECT_EQ(lines, std::vector<std::string>{" !! Tried to export inexistant bank 'a'."});

    bank_select("b");
    lines = logged([] { bank_delete_current(); });
    EXPECT_TRUE(lines.empty()) << "deleting the current bank this way writes nothing";
    EXPECT_EQ(find_bank("b"), nullptr);
    EXPECT_EQ(current_bank(), nullptr);
    EXPECT_EQ(regions_text(), "");
}

TEST_F(BankTest, DeleteAllLogsEachBankAndFreesTheRegions) {
    for (const char* bank : {"x", "y", "z"}) ASSERT_TRUE(bank_register(bank, 2, 2, 1, -1));
    auto lines = logged([] { bank_delete_all(); });
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected = {"  . Deleted bank 'x'.", "  . Deleted bank 'y'.",
                                               "  . Deleted bank 'z'."};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(current_bank(), nullptr);
    EXPECT_EQ(regions_text(), "");
}

TEST_F(BankTest, ABankKeepsItsChunkWhicheverIsCurrent) {
    ASSERT_TRUE(bank_parse("home_bank", "2:1:1:0A0B", -1));
    Bank* bank = current_bank();
    ASSERT_TRUE(create_chunk(4, name + "_other"));
    bank_set_cell(bank, 1, 0, 0x0C, uint32_t(-1));
    EXPECT_EQ(bank_to_text(*bank), "2:1:1:0A0C");
    EXPECT_EQ(chunk_info(), name + "_other") << "exporting restores the current chunk";
    EXPECT_EQ(regions_text(), "");

    // The holding chunk can't go while the bank's region is in it.
    select_chunk("home");
    logged([&] { delete_chunk(name); });
    ASSERT_NE(find_chunk(name), nullptr);
    EXPECT_EQ(bank_get_cell(bank, 0, 0, uint32_t(-1)), 0x0Au);

    // Deleting the bank from another chunk frees the region where it lies.
    select_chunk(name + "_other");
    logged([] { bank_delete("home_bank"); });
    EXPECT_EQ(chunk_info(), name + "_other");
    select_chunk(name);
    EXPECT_EQ(regions_text(), "");
}

TEST_F(BankTest, CellsFollowTheChunkWhenItMoves) {
    ASSERT_TRUE(bank_parse("moving", "2:1:2:3412CDAB", -1));
    const Bank* bank = current_bank();
    ASSERT_NE(request_region_at(1u << 20, 4, "push", true), nullptr);
    EXPECT_EQ(bank_get_cell(bank, 0, 0, uint32_t(-1)), 0x1234u);
    EXPECT_EQ(bank_get_cell(bank, 1, 0, uint32_t(-1)), 0xABCDu);
    free_region("push");
}

TEST_F(BankTest, BankFilesFromDisk) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("zelto_banks_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& file, const std::string& content) {
        std::ofstream(folder / file, std::ios::binary) << content;
        return (folder / file).string();
    };
    const std::string level = write("level.bnk", "3:1:2:010002000300\n");
    ASSERT_TRUE(bank_parse("level", level, -1));
    EXPECT_EQ(bank_export("level"), "3:1:2:010002000300");
    EXPECT_EQ(bank_get_cell(current_bank(), 2, 0, uint32_t(-1)), 3u);

    // A file's text is bank text only, never the name of a further file:
    // a file that names itself ends in the misformatted error.
    const std::string self = (folder / "self.bnk").string();
    write("self.bnk", self);
    auto lines = logged([&] { EXPECT_FALSE(bank_parse("self", self, -1)); });
    EXPECT_EQ(lines, std::vector<std::string>{"ERR Couldn't make bank 'self': data string is misformatted."});

    // Missing on disk: the open warning, then (whatever the project lookup
    // reports) the misformatted error.
    const std::string missing = (folder / "missing.bnk").string();
    lines = logged([&] { EXPECT_FALSE(bank_parse("missing", missing, -1)); });
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), " !! Could not open file '" + missing + "': No such file or directory'.");
    EXPECT_EQ(lines.back(), "ERR Couldn't make bank 'missing': data string is misformatted.");
    EXPECT_EQ(find_bank("missing"), nullptr);

    // ".bnk" alone names no file: it is read as a text.
    lines = logged([&] { EXPECT_FALSE(bank_parse("dot", ".bnk", -1)); });
    EXPECT_EQ(lines, std::vector<std::string>{"ERR Couldn't make bank 'dot': data string is misformatted."});
    std::filesystem::remove_all(folder);
}
