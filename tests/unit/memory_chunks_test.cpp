// Memory chunks: the byte operations as games call them (through the Lua
// bindings, so the argument conversions count), region placement with its
// log lines, resizing, selection and deletion.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/memory_chunks.h"
#include "core/memory_chunks_lua.h"
#include "chunk_regions.h"
#include "graphics/draw_state.h"
#include "log_capture.h"
#include "process_state.h"

namespace {

// Valid only while a test is running, because current_test_info() returns null outside one. The
// fixture therefore calls it from SetUp.
std::string test_name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Gives every test a draw state and a chunk of its own, selected. The
// registry lives for the whole process, so the chunk is emptied and deleted
// afterwards; "home" stays selected between tests.
class ChunkTest : public ProcessStateTest {
protected:
    // "home" is created first so that there is always another chunk to select when the test's own
    // one goes away. create_chunk also selects what it creates, so the 16-byte chunk made last is
    // the current one when the body starts. A failed assertion here keeps the body from running.
    void SetUp() override {
        if (!current_state()) new_state();
        if (!find_chunk("home")) create_chunk(1, "home");
        name = test_name();
        ASSERT_TRUE(create_chunk(16, name));
    }

    // A test may delete its own chunk, in which case only the selection is reset. Otherwise the
    // regions have to go first, since delete_chunk refuses a chunk that still holds any.
    void TearDown() override {
        if (find_chunk(name)) {
            select_chunk(name);
            std::vector<std::string> names;
            std::vector<uint32_t> offsets, sizes;
            list_regions(names, offsets, sizes);
            // The list is a copy taken beforehand, so freeing does not disturb the loop. A name
            // held by two regions appears twice in it, and each call frees the first one left, so
            // both go.
            for (const std::string& region : names) free_region(region);
            select_chunk("home");
            delete_chunk(name);
        }
        select_chunk("home");
    }

    // Name of the test's own chunk, and the prefix for the further chunks a test creates, which
    // keeps names distinct across the process-wide registry.
    std::string name;
};

// A bare Lua state with the chunk globals, for checking what a game's call
// does to the bytes.
class LuaChunks {
public:
    // The standard libraries are needed as well as the bindings, because run() looks up the global
    // tostring. The table has no terminating null entry, so it must be walked by its length, as
    // the loop does.
    LuaChunks() : L(luaL_newstate()) {
        luaL_openlibs(L);
        const luaL_Reg globals[] = {
            {"newchk", l_newchk}, {"delchk", l_delchk}, {"modchk", l_modchk}, {"chunk", l_chunk},
            {"chkinfo", l_chkinfo}, {"wipe", l_wipe}, {"write", l_write}, {"read", l_read},
            {"transfer", l_transfer}, {"memcpy", l_memcpy}, {"memset", l_memset}, {"memsbs", l_memsbs},
            {"peek", l_peek}, {"peek2", l_peek2}, {"peek4", l_peek4}, {"poke", l_poke},
            {"poke2", l_poke2}, {"poke4", l_poke4},
        };
        for (const luaL_Reg& global : globals) lua_register(L, global.name, global.func);
    }
    ~LuaChunks() { lua_close(L); }

    // Runs the code; the text of its first result ("" when none).
    std::string run(const std::string& code) {
        // Everything the code leaves on the stack lies above this mark: the first result is at top
        // + 1, and each way out restores the mark so that one state can serve many calls.
        const int top = lua_gettop(L);
        if (luaL_dostring(L, code.c_str()) != 0) {
            // The text belongs to Lua, so it is copied before lua_settop drops the value it came
            // from.
            std::string error = lua_tostring(L, -1);
            lua_settop(L, top);
            ADD_FAILURE() << code << ": " << error;
            return "";
        }
        std::string result;
        if (lua_gettop(L) > top) {
            // Conversion goes through Lua's own tostring because lua_tostring gives null for a
            // boolean. That is how newchk's result can be compared with "true".
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, top + 1);
            lua_call(L, 1, 1);
            result = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return result;
    }

    lua_State* L;
};

}  // namespace

// Each row gets a fresh chunk exactly as long as its starting bytes, so the edge of the data is
// also the edge of the chunk, and any access past it shows how the binding clips or refuses.
TEST_F(ChunkTest, ByteOperationsAsGamesCallThem) {
    struct Case {
        // Two hex digits per byte, so "3412ABCD" makes a 4-byte chunk.
        const char* before;  // the chunk's bytes, which also fix its size
        const char* code;
        const char* after;
        const char* result;  // the text of what the code returns
    };
    // Multi-byte values are little-endian: bytes 34 12 read as 0x1234, which is 4660, and poke2 of
    // 0x12345 keeps 0x2345 and stores 45 23. peek4 is signed, so FFFFFFFF gives -1. A value that
    // does not fit completely is neither read nor written, while write, read, memcpy and memset
    // work on the part that fits. With the extra true argument one hex digit stands for one byte:
    // 'a1F' becomes 0A 01 0F, whereas without it the odd last digit is dropped, leaving A1.
    const Case cases[] = {
        // peek family on a chunk too small for the value
        {"AB", "return peek(0)", "AB", "171"},
        {"AB", "return peek(1)", "AB", "0"},
        {"AB", "return peek2(0)", "AB", "0"},
        {"AB", "return peek4(0)", "AB", "0"},
        {"AB", "poke2(0, 1)", "AB", ""},
        {"3412ABCD", "return peek2(0)", "3412ABCD", "4660"},
        {"FFFFFFFF", "return peek4(0)", "FFFFFFFF", "-1"},
        {"78563412", "return peek4(0)", "78563412", "305419896"},
        // value conversions
        {"0000", "poke2(0, 0x1234)", "3412", ""},
        {"0000", "poke2(0, 0x12345)", "4523", ""},
        {"00", "poke(0, 256)", "00", ""},
        {"00", "poke(0, -1)", "FF", ""},
        {"00", "poke(0, 40000)", "00", ""},
        {"00", "poke(0, 7.9)", "07", ""},
        {"00", "poke(0, -1.5)", "FF", ""},
        {"00", "poke(0, '12')", "0C", ""},
        {"00000000", "poke4(0, 0xFFFFFFFF)", "FFFFFFFF", ""},
        {"00000000", "poke4(0, -2)", "FEFFFFFF", ""},
        {"00000000", "poke4(1, 1)", "00000000", ""},
        // addresses keep the low 32 bits of their 64-bit truncation, and
        // address + width is tested in 64 bits, so no access wraps around
        {"00000000", "poke(4294967296, 9)", "09000000", ""},
        {"00000000", "poke4(-2, 0x01020304)", "00000000", ""},
        {"00000000", "poke2(4294967295, 7)", "00000000", ""},
        {"11223344", "return peek2(-1)", "11223344", "0"},
        {"11223344", "return peek4(-3)", "11223344", "0"},
        {"11223344", "return peek(-1)", "11223344", "0"},
        // hex texts
        {"000000", "write(0, 'a1F')", "A10000", ""},
        {"000000", "write(0, 'a1F', true)", "0A010F", ""},
        {"0000", "write(1, 'FFEE')", "00FF", ""},
        {"0000", "write(2, 'FF')", "0000", ""},
        {"0000", "write(-1, 'FFFF')", "0000", ""},
        {"0000", "write(0, '')", "0000", ""},
        {"0AFF00", "return read(0, 3)", "0AFF00", "0AFF00"},
        {"0AFF00", "return read(0, 3, true)", "0AFF00", "AF0"},
        {"0AFF00", "return read(0, 0)", "0AFF00", ""},
        {"0AFF00", "return read(1, 100)", "0AFF00", "FF00"},
        {"0AFF00", "return read(3, 1)", "0AFF00", ""},
        {"0AFF00", "return read(-1, 2)", "0AFF00", ""},
        // copies and fills, clipped to the chunk
        {"01020304", "memcpy(1, 0, 3)", "01010203", ""},
        {"01020304", "memcpy(0, 1, 3)", "02030404", ""},
        {"01020304", "memcpy(0, 2, 100)", "03040304", ""},
        {"01020304", "memcpy(0, 5, 1)", "01020304", ""},
        {"01020304", "memcpy(4294967295, 0, 2)", "01020304", ""},
        {"01020304", "memset(1, 2, 0xAA)", "01AAAA04", ""},
        {"01020304", "memset(2, 100, -1)", "0102FFFF", ""},
        {"01020304", "memset(1, -1, 0)", "01000000", ""},
        {"01020304", "memset(5, 1, 0)", "01020304", ""},
        {"01020304", "memset(4, 1, 0)", "01020304", ""},
        {"0102", "wipe(7)", "0707", ""},
        {"0102", "wipe()", "0000", ""},
        {"0102", "wipe(263)", "0707", ""},
        // byte substitution: each byte replaced at most once
        {"01020100", "memsbs(0, 4, {[1]=2, [2]=3})", "02030200", ""},
        {"01020100", "memsbs(0, 4, 1, 9)", "09020900", ""},
        {"01020100", "memsbs(1, 2, 1, 9)", "01020900", ""},
        {"01020100", "memsbs(1, 100, 0, 5)", "01020105", ""},
        {"01020100", "memsbs(0, 4, {})", "01020100", ""},
        {"01020100", "memsbs(4, 1, 1, 9)", "01020100", ""},
        {"01020100", "memsbs(0, 4, {[1]=2, [2]=1})", "02010200", ""},
    };
    LuaChunks lua;
    int index = 0;
    for (const Case& c : cases) {
        // The running index gives every row its own name, so a chunk left over from one row could
        // not make create_chunk fail in the next.
        const std::string chunk = name + "_" + std::to_string(index++);
        const std::string before = c.before;
        // Creating the chunk also selects it, which is why write_hex, the Lua code and read_hex
        // below all act on it without naming it.
        ASSERT_TRUE(create_chunk(uint32_t(before.size() / 2), chunk));
        write_hex(0, before, false);
        const std::string result = lua.run(c.code);
        // Reads the whole chunk back, so a stray write outside the intended range fails the row
        // too.
        EXPECT_EQ(read_hex(0, uint32_t(before.size() / 2), false), c.after) << "bytes after " << c.code;
        EXPECT_EQ(result, c.result) << "result of " << c.code << " on " << before;
        select_chunk("home");
        delete_chunk(chunk);
    }
}

TEST_F(ChunkTest, ChkinfoNewchkAndModchkThroughLua) {
    LuaChunks lua;
    const std::string created = name + "_a";
    EXPECT_EQ(lua.run("return newchk('" + created + "', 100)"), "true");
    // chkinfo returns name, size, used and free bytes in that order. The name is the new one
    // because newchk selects what it creates.
    EXPECT_EQ(lua.run("local n, s, u, f = chkinfo() return n .. ' ' .. s .. ' ' .. u .. ' ' .. f"),
              created + " 100 0 100");
    // Used bytes run up to the end of the last region, 10 + 20 = 30, so the empty bytes 0 to 9
    // count as used and 70 remain free.
    ASSERT_NE(request_region_at(10, 20, "r", false), nullptr);
    EXPECT_EQ(lua.run("local n, s, u, f = chkinfo() return s .. ' ' .. u .. ' ' .. f"), "100 30 70");
    // 30 is the smallest size that still holds the region, and shrinking to exactly that is
    // allowed.
    EXPECT_EQ(lua.run("return modchk(30)"), "true");
    EXPECT_EQ(lua.run("local n, s = chkinfo() return s"), "30");
    // The region must go while its chunk is selected, otherwise the delete_chunk further down
    // would be refused.
    free_region("r");
    lua.run("chunk('" + name + "')");
    EXPECT_EQ(chunk_info(), name);
    delete_chunk(created);
    EXPECT_EQ(find_chunk(created), nullptr);
}

TEST_F(ChunkTest, TransferCopiesBetweenChunksClipped) {
    LuaChunks lua;
    const std::string source = name + "_src";
    // The new source becomes the current chunk, so write_hex fills it. The test's chunk has to be
    // selected again before it can serve as the destination.
    ASSERT_TRUE(create_chunk(4, source));
    write_hex(0, "01020304", false);
    select_chunk(name);
    chunk_memset(0, 16, 0);
    const std::string src = "'" + source + "'";
    // Arguments are destination offset, source name, source offset and count. The count is cut to
    // what the source has left: from offset 2 of 4 bytes a count of 100 copies only 03 04. An
    // offset beyond either chunk, or -1, copies nothing.
    const std::pair<std::string, std::string> cases[] = {
        // {code, the first 8 bytes of the 16-byte current chunk afterwards}
        {"transfer(0, 'nope', 0, 10)", "0000000000000000"},
        {"transfer(0, " + src + ", 0, 10)", "0102030400000000"},
        {"transfer(2, " + src + ", 2, 100)", "0000030400000000"},
        {"transfer(6, " + src + ", 1, 2)", "0000000000000203"},
        {"transfer(0, " + src + ", 5, 1)", "0000000000000000"},
        {"transfer(17, " + src + ", 0, 1)", "0000000000000000"},
        {"transfer(0, " + src + ", -1, 1)", "0000000000000000"},
    };
    for (const auto& [code, after] : cases) {
        // Clears what the previous case copied, so each expected text stands by itself.
        chunk_memset(0, 16, 0);
        lua.run(code);
        EXPECT_EQ(read_hex(0, 8, false), after) << code;
    }
    EXPECT_EQ(find_chunk("nope"), nullptr) << "transfer from an unknown name creates nothing";
    // The named chunk being the current one is an overlapping copy.
    write_hex(0, "01020304", false);
    // Copying 3 bytes from 0 to 1 must give 01 01 02 03. A plain forward byte loop would reread
    // its own output and give 01 01 01 01.
    lua.run("transfer(1, '" + name + "', 0, 3)");
    EXPECT_EQ(read_hex(0, 4, false), "01010203");
    select_chunk("home");
    delete_chunk(source);
}

TEST_F(ChunkTest, FirstFitPlacementFillsGapsInOffsetOrder) {
    // Starts at a value no request here returns, so a call that failed to store the offset would
    // show up.
    uint32_t offset = 99;
    ASSERT_NE(request_region(4, "a", &offset, true), nullptr);
    EXPECT_EQ(offset, 0u);
    ASSERT_NE(request_region(8, "b", &offset, true), nullptr);
    EXPECT_EQ(offset, 4u);
    free_region("a");
    // The gap left by "a" is bytes 0 to 3, and "b" ends at 12. Five bytes from 12 end at 17, one
    // past the 16-byte chunk, so this request also makes it grow.
    ASSERT_NE(request_region(5, "c", &offset, true), nullptr);
    EXPECT_EQ(offset, 12u) << "5 bytes don't fit the 4-byte gap";
    // Exactly as large as the gap, so it goes to offset 0 although it was requested last.
    ASSERT_NE(request_region(4, "d", &offset, true), nullptr);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(regions_text(), "d@0+4 b@4+8 c@12+5 ");
    uint32_t size = 0, used = 0, free_bytes = 0;
    chunk_info(&size, &used, &free_bytes);
    EXPECT_EQ(size, 17u) << "the chunk grows to exactly the end of the last region";
    EXPECT_EQ(used, 17u);
    EXPECT_EQ(free_bytes, 0u);
    // Equal offsets keep their order of arrival; free_region takes the first
    // region of a name.
    ASSERT_NE(request_region_at(4, 1, "d", false), nullptr);
    EXPECT_EQ(regions_text(), "d@0+4 b@4+8 d@4+1 c@12+5 ");
    free_region("d");
    EXPECT_EQ(regions_text(), "b@4+8 d@4+1 c@12+5 ");
    // An unknown name leaves the list as it was.
    free_region("missing");
    EXPECT_EQ(regions_text(), "b@4+8 d@4+1 c@12+5 ");
}

TEST_F(ChunkTest, GrowthLogsResizeBeforeTheRequestAndMovesEveryCell) {
    // A RegionCell holds the region's current address. Callers keep the cell and read through it
    // each time, because the address inside changes when the chunk moves.
    RegionCell* first = request_region_at(0, 4, "first", false);
    ASSERT_NE(first, nullptr);
    chunk_memset(0, 4, 0x5A);
    RegionCell* whole = chunk_base_cell();
    // Far past glibc's mmap threshold, so the bytes surely move.
    const uint32_t offset = 1u << 20;
    RegionCell* big = nullptr;
    // The request needs 0x100000 + 0x10 = 0x100010 bytes, the size named in the resize line. The
    // whole log is compared, so the order of the lines counts as well.
    const auto lines = logged([&] { big = request_region_at(offset, 16, "big", true); });
    ASSERT_NE(big, nullptr);
    const std::vector<std::string> expected = {
        "  . Relocating chunk '" + name + "' for resizing.",
        "  . Resized '" + name + "' to 0x100010 bytes to fit new 'big' req.",
        "  . Correctly requested 'big' 0x10 bytes at 0x100000 in chunk '" + name + "'.",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(*first, chunk_address(0)) << "the earlier region's cell follows the move";
    EXPECT_EQ(*whole, chunk_address(0)) << "the base cell always holds byte 0";
    EXPECT_EQ(*big, chunk_address(offset));
    // Index 3 is the last of the four bytes filled before the growth.
    EXPECT_EQ((*first)[3], 0x5A) << "the bytes move with the chunk";
}

TEST_F(ChunkTest, GrowthWithoutMoveWritesNoRelocationLine) {
    // Shrinking never moves in glibc, and a region that fits needs no growth.
    const auto lines = logged([&] { request_region_at(2, 4, "fits", false); });
    const std::vector<std::string> expected = {"  . Correctly requested 'fits' 0x04 bytes at 0x02 in chunk '" + name +
                                               "'."};
    EXPECT_EQ(lines, expected);
}

TEST_F(ChunkTest, SizesOverTheCeilingAreRefusedBeforeAnythingMoves) {
    uint32_t before = 0, size = 0;
    chunk_info(&before);
    // The raw address is kept on purpose: comparing it after each refusal shows whether the
    // storage was moved.
    const uint8_t* base = chunk_address(0);
    struct Case {
        const char* what;
        std::function<bool()> call;
        std::string error;
    };
    // 0x40000001 is one byte over 1 GiB. For the region the end is what counts: 0x3FFFFFF0 + 0x20
    // = 0x40000010, or 1073741840, although the start lies below the ceiling.
    const Case cases[] = {
        {"resize", [] { return resize_chunk(0x40000001); },
         "ERR Failed to resize '" + name + "' to 1073741825 bytes: over the 1 GiB ceiling."},
        {"region past the ceiling", [] { return request_region_at(0x3FFFFFF0, 0x20, "far", true) != nullptr; },
         "ERR Failed to resize '" + name + "' to 1073741840 bytes: over the 1 GiB ceiling."},
        {"new chunk", [] { return create_chunk(0x40000001, "too_big"); },
         "ERR Could not create memory chunk 'too_big' of 1073741825 bytes: over the 1 GiB ceiling."},
    };
    for (const Case& c : cases) {
        // Starts as true, so the check below passes only if the call really ran and returned
        // false.
        bool done = true;
        const auto lines = logged([&] { done = c.call(); });
        EXPECT_FALSE(done) << c.what;
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(lines[0], c.error) << c.what;
        chunk_info(&size);
        EXPECT_EQ(size, before) << c.what;
        EXPECT_EQ(chunk_address(0), base) << c.what << ": the bytes moved";
    }
    EXPECT_EQ(find_chunk("too_big"), nullptr);
    EXPECT_EQ(regions_text(), "");
}

TEST_F(ChunkTest, RequestsThatCannotFitAreRefused) {
    // The last argument forbids growth, so a region ending at 8 + 32 = 40 is turned down in a
    // 16-byte chunk instead of enlarging it.
    std::vector<std::string> lines = logged([&] { EXPECT_EQ(request_region_at(8, 32, "r", false), nullptr); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ERR Chunk '" + name + "' is not big enough (0x10 bytes) to occupy 0x20 bytes at 0x08.");

    // offset + size passes 2^32: computed in 64 bits, nothing wraps to a
    // small end inside the chunk.
    lines = logged([&] { EXPECT_EQ(request_region_at(0xFFFFFFF0u, 0x20, "wrap", true), nullptr); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ERR Failed to resize '" + name + "' to 4294967312 bytes.");
    EXPECT_EQ(lines[1], "ERR Could not resize '" + name + "' chunk to 0x0100000010 bytes to fit new req 'wrap'.");
    EXPECT_EQ(regions_text(), "");
    uint32_t size = 0;
    chunk_info(&size);
    EXPECT_EQ(size, 16u);
}

TEST_F(ChunkTest, ResizeIsRefusedBelowTheRegionsAndAtZero) {
    ASSERT_NE(request_region_at(4, 8, "r", false), nullptr);
    uint32_t size = 0;
    // The region covers bytes 4 to 11, so 12 is the smallest size that keeps it and 11 is one too
    // few.
    auto lines = logged([&] { EXPECT_FALSE(resize_chunk(11)); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], " !! Could not resize '" + name + "' to 11 bytes: its regions use 0x0C bytes.");
    chunk_info(&size);
    EXPECT_EQ(size, 16u);

    // Zero has an error of its own, even while a region would rule it out anyway.
    lines = logged([&] { EXPECT_FALSE(resize_chunk(0)); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ERR Failed to resize '" + name + "' to 0 bytes.");

    EXPECT_TRUE(resize_chunk(12));
    chunk_info(&size);
    EXPECT_EQ(size, 12u);
    // With no region left the limit is gone, and a single byte is accepted.
    free_region("r");
    EXPECT_TRUE(resize_chunk(1));
}

TEST_F(ChunkTest, OverlappingRegionsCountTowardsTheResizeLimit) {
    // A region placed at an address may reach past the one with the highest
    // offset; the limit is the furthest end, not the last region's.
    ASSERT_NE(request_region_at(0, 12, "long", false), nullptr);
    // "long" ends at 12 and "short" at 6, but "short" has the higher offset, so chunk_info reports
    // 6 used bytes. A resize to 8 would pass that figure and still cut "long", hence the refusal.
    ASSERT_NE(request_region_at(4, 2, "short", false), nullptr);
    uint32_t used = 0;
    chunk_info(nullptr, &used);
    EXPECT_EQ(used, 6u);
    EXPECT_FALSE(resize_chunk(8));
    EXPECT_TRUE(resize_chunk(12));
}

TEST_F(ChunkTest, CreatingAnExistingNameFailsAndKeepsTheFirst) {
    ASSERT_NE(request_region_at(0, 2, "keep", false), nullptr);
    // Asks for a different size, so the 16 read below proves that the existing chunk was neither
    // replaced nor resized. It also stays selected with its region intact.
    const auto lines = logged([&] { EXPECT_FALSE(create_chunk(64, name)); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ERR There already exists a memory chunk with the name '" + name + "'.");
    uint32_t size = 0;
    EXPECT_EQ(chunk_info(&size), name);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(regions_text(), "keep@0+2 ");
}

TEST_F(ChunkTest, SelectionByName) {
    auto lines = logged([&] { select_chunk("no such chunk"); });
    EXPECT_EQ(lines, std::vector<std::string>{" !! Attempt to use inexistant chunk 'no such chunk'."});
    EXPECT_EQ(chunk_info(), name);
    // An empty name changes nothing and, unlike an unknown one, logs nothing.
    lines = logged([&] { select_chunk(""); });
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(chunk_info(), name);
    select_chunk("home");
    EXPECT_EQ(chunk_info(), "home");
    // The selection lives in the draw state's chunk pointer, which must agree with the name that
    // chunk_info reports.
    EXPECT_EQ(current_state()->chunk, find_chunk("home"));
}

TEST_F(ChunkTest, DeletingAChunkThatHoldsRegionsIsRefused) {
    ASSERT_NE(request_region(4, "owner_srf", nullptr, true), nullptr);
    RegionCell* cell = find_region("owner_srf");
    ASSERT_NE(cell, nullptr);
    // Selects another chunk first, so the refusal can only come from the region and not from the
    // chunk being in use.
    select_chunk("home");
    auto lines = logged([&] { delete_chunk(name); });
    EXPECT_EQ(lines, std::vector<std::string>{" !! Could not delete memory chunk '" + name +
                                              "': it still holds region 'owner_srf'."});
    ASSERT_NE(find_chunk(name), nullptr);
    // chunk_address works on the current chunk, so the owner's chunk must be selected again before
    // its address is compared with the cell. The region sits at 0 as the first one placed.
    select_chunk(name);
    EXPECT_EQ(*cell, chunk_address(0)) << "the owner's cell is still alive";
    free_region("owner_srf");
    select_chunk("home");
    lines = logged([&] { delete_chunk(name); });
    EXPECT_EQ(lines, std::vector<std::string>{"  . Deleted memory chunk '" + name + "'."});
    EXPECT_EQ(find_chunk(name), nullptr);
}

TEST_F(ChunkTest, DeletingTheCurrentChunkLeavesTheStateOnALiveChunk) {
    // Kept only to compare addresses. After delete_chunk it must not be dereferenced.
    MemoryChunk* doomed = find_chunk(name);
    ASSERT_EQ(current_state()->chunk, doomed);
    delete_chunk(name);
    EXPECT_EQ(find_chunk(name), nullptr);
    MemoryChunk* now = current_state()->chunk;
    // Has to stop the test on null, because now->name is read below.
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, doomed);
    EXPECT_EQ(find_chunk(now->name), now) << "the state points at a registered chunk";
}

TEST_F(ChunkTest, DeletingUnknownOrSystemChunksIsAnError) {
    auto lines = logged([&] { delete_chunk("never made"); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ERR Could not delete inexistant chunk 'never made'.");
    // The registry outlives single tests, so the system chunk may or may not exist yet, depending
    // on what ran before.
    if (!find_chunk(system_chunk_name)) create_chunk(1, system_chunk_name);
    lines = logged([&] { delete_chunk(system_chunk_name); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "ERR The '_zelto_' chunk may only be freed internally, from shutting down.");
    EXPECT_NE(find_chunk(system_chunk_name), nullptr);
}

TEST_F(ChunkTest, SystemChunkByteZeroStaysOutOfPlacement) {
    if (!find_chunk(system_chunk_name)) create_chunk(1, system_chunk_name);
    select_chunk(system_chunk_name);
    // The base cell, not a plain address, because the request below may enlarge the chunk and move
    // its bytes. In a fresh one-byte chunk, 4 bytes at offset 1 need 5.
    RegionCell* pixel = chunk_base_cell();
    // Other tests of this process may have placed regions (the built-in
    // fonts) already; the first one goes at 1.
    std::vector<std::string> names;
    std::vector<uint32_t> offsets, sizes;
    list_regions(names, offsets, sizes);
    uint32_t offset = 0;
    RegionCell* cell = request_region(4, "first_srf", &offset, true);
    ASSERT_NE(cell, nullptr);
    if (names.empty()) {
        EXPECT_EQ(offset, 1u);
    }
    // Holds whatever other tests have placed: byte 0 is never handed out, even though no region in
    // the list covers it.
    EXPECT_GT(offset, 0u);
    EXPECT_EQ(*cell, *pixel + offset);
    // Marks byte 0, then fills the whole region with a different value. If the region included
    // byte 0, the 7 would read back as 255.
    poke8(0, 7);
    std::memset(*cell, 0xFF, 4);
    EXPECT_EQ(peek8(0), 7) << "the one-pixel surface's byte is nobody's region";
    // The system chunk stays for the rest of the process, so the region is removed by hand.
    // TearDown clears only the test's own chunk.
    free_region("first_srf");
    select_chunk("home");
}
