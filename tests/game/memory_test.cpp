// Memory chunks and banks as a game uses them in the real runtime: the
// globals, their messages in the log, bank files on disk and the reset that
// deletes every bank.
#include "game_harness.h"

// The script depends on which chunk is selected: newchk selects the chunk it makes, a failed
// chunk('nope') and a bare chunk() both leave 'a' selected, and deleting the selected chunk falls
// back to '_zelto_'.
TEST_F(GameTest, ChunksAreCreatedSelectedAndDeleted) {
    write_main(R"(
log(chkinfo())
log(tostr(newchk('a', 100)))
log(concat({chkinfo()}, ' '))
poke(0, 42)
chunk('nope')
log(chkinfo())
chunk()
log(chkinfo())
chunk('_zelto_')
log(chkinfo())
chunk('a')
log('a holds ' .. peek(0))
delchk('a')
log('after delete ' .. chkinfo())
delchk('_zelto_')
log('not reached')
)");
    GameRun r = run();
    // Deleting '_zelto_' from the script is an error, not a warning, so the run has to end with
    // status 1.
    EXPECT_EQ(r.exit_status, 1);
    const auto lines = lines_of(r.log);
    // The '_zelto_' chunk is created before the game runs and deleted during shutdown, so its two
    // lines enclose the rest. In "a 100 0 100" the name is followed by the size, the bytes used by
    // regions and the bytes left. The 42 poked into 'a' is still there after '_zelto_' was
    // selected in between.
    EXPECT_TRUE(lines_in_order(lines, {
                                          "  . Created new memory chunk '_zelto_'.",
                                          "  . Running...",
                                          "  . _zelto_",
                                          "  . Created new memory chunk 'a'.",
                                          "  . true",
                                          "  . a 100 0 100",
                                          " !! Attempt to use inexistant chunk 'nope'.",
                                          "  . a",
                                          "  . a",
                                          "  . _zelto_",
                                          "  . a holds 42",
                                          "  . Deleted memory chunk 'a'.",
                                          "  . after delete _zelto_",
                                          "ERR The '_zelto_' chunk may only be freed internally, from shutting down.",
                                          "  . Initiating shutdown.",
                                          "  . Deleted memory chunk '_zelto_'.",
                                      }))
        << r.log;
    EXPECT_EQ(find_line(lines, "  . not reached"), -1) << "the error stops the game";
}

// These misuses raise errors that end the script, unlike selecting an unknown chunk, which only
// warns. Each case gets a run of its own because the first error would hide those after it.
TEST_F(GameTest, ChunkErrorsStopTheGame) {
    const std::pair<const char*, const char*> cases[] = {
        {"newchk('a', 4) newchk('a', 8)", "ERR There already exists a memory chunk with the name 'a'."},
        {"delchk('ghost')", "ERR Could not delete inexistant chunk 'ghost'."},
        {"newchk('a', 4) modchk(0)", "ERR Failed to resize 'a' to 0 bytes."},
    };
    for (const auto& [code, message] : cases) {
        write_main(std::string(code) + "\nlog('not reached')\n");
        GameRun r = run();
        const auto lines = lines_of(r.log);
        EXPECT_NE(find_line(lines, message), -1) << code << "\n" << r.log;
        EXPECT_EQ(find_line(lines, "  . not reached"), -1) << code;
    }
}

// The bank needs 8 x 2 cells of 1 byte, so newbnk grows 'data' from 4 to 16 bytes. The refused
// modchk(8) would have cut that region in half: cell (7, 1) lies at byte 1 * 8 + 7 = 15, and
// writing 99 there and reading it back shows the upper half is still usable. Both refusals are
// warnings, so the script goes on and the exit status is 0. Once delbnk frees the region, the same
// delchk succeeds.
TEST_F(GameTest, ChunkHoldingABankCannotBeDeletedOrShrunk) {
    write_main(R"(
local function size_of() local _, size = chkinfo() return size end
newchk('data', 4)
newbnk('level', 8, 2)
chunk('_zelto_')
delchk('data')
chunk('data')
log('shrunk ' .. tostr(modchk(8)))
log('size ' .. size_of())
bset(7, 1, 99)
log('cell ' .. bget(7, 1))
delbnk('level')
chunk('_zelto_')
delchk('data')
log('deleted')
)");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    const auto lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {
                                          " !! Could not delete memory chunk 'data': it still holds region 'level_bnk'.",
                                          " !! Could not resize 'data' to 8 bytes: its regions use 0x10 bytes.",
                                          "  . shrunk false",
                                          "  . size 16",
                                          "  . cell 99",
                                          "  . Deleted bank 'level'.",
                                          "  . Deleted memory chunk 'data'.",
                                          "  . deleted",
                                      }))
        << r.log;
}

// The bank's two 2-byte cells start at byte 0 of the chunk, so chunk and bank calls see the same
// memory.
TEST_F(GameTest, PeekAndPokeReachBankBytes) {
    write_main(R"(
newchk('m', 1)
newbnk('b', 2, 1, 2)
poke2(0, 0x1234)
log(bget(0, 0) .. ' ' .. bget(0, 0, 1))
bset(1, 0, -1)
log(peek2(2) .. ' ' .. peek4(0))
write(0, 'FFFFFFFF')
log(peek4(0) .. ' ' .. read(0, 4, true))
memset(0, 4, 0)
log(read(0, 4))
)");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    // Cells are little-endian: 0x1234 reads as 4660, and its byte 1 as 0x12 = 18. After -1 goes
    // into the second cell, peek2 gives it unsigned as 65535, while peek4 reads 0xFFFF1234 signed,
    // which is -60876. A count of 4 gives read eight hex digits, but only four when its third
    // argument is true.
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . 4660 18", "  . 65535 -60876", "  . -1 FFFF", "  . 00000000"}))
        << r.log;
}

// After sizes the fourth argument of newbnk is the cell depth in bytes, but after a text the third
// is the address in the chunk. Each successful newbnk selects its bank; calls that name a bank,
// such as bset('grid', ...), leave the selection alone.
TEST_F(GameTest, BanksFromSizesTextsAndSignedCells) {
    write_main(R"(
local function size_of() local _, size = chkinfo() return size end
newchk('banks', 1)
log(tostr(newbnk('grid', 16, 8)))
log(concat({bnksize()}, ' ') .. ' ' .. bank() .. ' ' .. bget(15, 7))
log(tostr(newbnk('m', '2:1:2:0201FF00')))
log(bget(0, 0) .. ' ' .. bget(1, 0) .. ' ' .. bget(0, 0, 1) .. ' ' .. expbnk())
newbnk('wide', 2, 1, 4)
bset(0, 0, 0xFFFFFFFF)
bset(1, 0, -2)
log(bget(0, 0) .. ' ' .. bget(1, 0) .. ' ' .. bget(1, 0, 3) .. ' ' .. expbnk())
bset('grid', 2.9, -0.5, 300)
log(bget('grid', 2, 0) .. ' ' .. bank())
bset('grid', -1, 0, 5)
bset('grid', 16, 0, 5)
log(bget('grid', -1, 0) .. ' ' .. bget('grid', 16, 0) .. ' ' .. bget('nobank', 0, 0))
bank('m')
log(bank() .. ' ' .. sub(expbnk('grid'), 1, 11))
log(tostr(newbnk('bad', 2, 2, 3)))
bank('ghost')
delbnk('ghost')
log(expbnk('ghost') .. '|')
delbnk('m')
log('[' .. bank() .. '] ' .. concat({bnksize()}, ' ') .. ' ' .. bget(0, 0))
log(expbnk() .. '|')
newbnk('placed', '1:1:1:7F', 200)
log(peek(200) .. ' ' .. size_of())
)");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    // In 'm' the bytes 02 01 make 0x0102 = 258. Four-byte cells read back signed, so 0xFFFFFFFF
    // gives -1. Coordinates 2.9 and -0.5 are cut towards zero to cell (2, 0), and 300 keeps its
    // low byte, 300 - 256 = 44. Reads outside a bank or from an unknown one give 0. Deleting the
    // selected bank leaves none selected, with sizes of 0. The byte placed at address 200 makes
    // the chunk 201 bytes long.
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {
                                                    "  . true",
                                                    "  . 16 8 1 grid 0",
                                                    "  . true",
                                                    "  . 258 255 1 2:1:2:0201FF00",
                                                    "  . -1 -2 255 2:1:4:FFFFFFFFFEFFFFFF",
                                                    "  . 44 wide",
                                                    "  . 0 0 0",
                                                    "  . m 16:8:1:0000",
                                                    " !! Could not create bank 'bad': depth needs to be either 1, 2 or 4.",
                                                    "  . false",
                                                    " !! Bank 'ghost' doesn't exist.",
                                                    " !! Could not delete inexistant bank 'ghost'.",
                                                    " !! Tried to export inexistant bank 'ghost'.",
                                                    "  . |",
                                                    "  . Deleted bank 'm'.",
                                                    "  . [] 0 0 0 0",
                                                    " !! Tried to export inexistant bank.",
                                                    "  . |",
                                                    "  . 127 201",
                                                }))
        << r.log;
}

TEST_F(GameTest, BankFilesComeFromDiskThenTheProject) {
    // The line ending after the hex digits must not make the text misformatted; the export comes
    // back without it.
    write_disk_file("levels/one.bnk", "3:1:1:0A0B0C\r\n");
    // The header asks for 2 bytes but the text holds 4. Only 01 02 may be written, so the 0xEE
    // filling after them has to survive, as "0102EEEE" shows.
    write_disk_file("long.bnk", "2:1:1:01020304\n");
    // The two copies differ in their one byte, so the value read tells which was used: 13 for the
    // disk, 14 for the project.
    write_disk_file("both.bnk", "1:1:1:0D");
    write_packed_file("both.bnk", "1:1:1:0E");
    write_packed_file("packed.bnk", "1:1:1:0F\n");
    write_main(R"(
log(tostr(newbnk('one', 'levels/one.bnk')))
log(expbnk())
newbnk('both', 'both.bnk')
log('both ' .. bget(0, 0))
log('marker')
newbnk('packed', 'packed.bnk')
log('packed ' .. bget(0, 0))
newchk('c', 4)
memset(0, 4, 0xEE)
newbnk('long', 'long.bnk', 0)
log(read(0, 4))
log(tostr(newbnk('none', 'none.bnk')))
)");
    GameRun r = run();
    const auto lines = lines_of(r.log);
    // A file missing on disk gives a warning even when the project then supplies it, as with
    // 'packed.bnk'. When neither has it, newbnk ends in the misformatted-text error, which stops
    // the game before its result is logged.
    EXPECT_TRUE(lines_in_order(lines, {"  . true", "  . 3:1:1:0A0B0C", "  . both 13", "  . marker",
                                       " !! Could not open file 'packed.bnk': No such file or directory'.",
                                       "  . packed 15", "  . 0102EEEE",
                                       " !! Could not open file 'none.bnk': No such file or directory'.",
                                       "ERR Couldn't make bank 'none': data string is misformatted."}))
        << r.log;
    EXPECT_EQ(find_line(lines, " !! Could not open file 'both.bnk': No such file or directory'."), -1);
}

// 65536 x 65536 is 2^32, one more than 32 bits can hold. A product kept in 32 bits would wrap to 0
// and pass for a tiny bank.
TEST_F(GameTest, OversizedBankIsRefusedWithAnError) {
    write_main("newbnk('huge', 65536, 65536, 1)\nlog('not reached')\n");
    GameRun r = run();
    const auto lines = lines_of(r.log);
    EXPECT_NE(find_line(lines, "ERR Could not create bank 'huge': 65536 x 65536 cells of 1 bytes don't fit in 32 bits."),
              -1)
        << r.log;
    EXPECT_EQ(find_line(lines, "  . not reached"), -1);
}

// In the first run chunk('mark') fails and leaves another chunk selected, so the script makes the
// banks and calls run(). In the second it succeeds, and the other branch looks at what is left.
TEST_F(GameTest, RunningTheGameAgainDeletesEveryBank) {
    // Chunks survive the reset, so one of them marks the second run.
    write_main(R"(
local function used_of() local _, _, used = chkinfo() return used end
chunk('mark')
if chkinfo() ~= 'mark' then
  newchk('mark', 1)
  newbnk('first', 2, 2)
  newbnk('second', '1:1:2:FFFF')
  log('first run')
  run()
else
  log('second run [' .. bank() .. '] ' .. concat({bnksize()}, ' '))
  log('regions ' .. used_of())
  stop()
end
)");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    const auto lines = lines_of(r.log);
    const int second_run = find_line(lines, "  . second run [] 0 0 0");
    // This must stop the test when the line is absent, since the comparison of positions below
    // means nothing against -1.
    ASSERT_NE(second_run, -1) << r.log;
    const int first = find_line(lines, "  . Deleted bank 'first'.");
    const int second = find_line(lines, "  . Deleted bank 'second'.");
    EXPECT_NE(first, -1) << r.log;
    EXPECT_NE(second, -1) << r.log;
    // Taking the later of the two deletions leaves their order open and asks only that both come
    // before the second run's script.
    EXPECT_LT(std::max(first, second), second_run);
    // The banks held 4 and 2 bytes of 'mark', so a region left behind would show up as a used
    // count above 0.
    EXPECT_NE(find_line(lines, "  . regions 0"), -1) << "the banks' regions are freed with them\n" << r.log;
}
