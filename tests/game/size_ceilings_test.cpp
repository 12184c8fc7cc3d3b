// Sizes a game can ask for that the runtime can't serve are refused with an
// error naming the call and the size, before anything is reserved: the
// game stops as crashed, the program ends by itself with status 1.
#include "game_harness.h"

namespace {

struct Oversized {
    const char* name;
    const char* script;
    const char* error;  // the error line
};

const Oversized oversized_cases[] = {
    {"ChunkGrownByMinusOne", "log(tostr(modchk(-1)))\n",
     "ERR Failed to resize '_zelto_' to 4294967295 bytes: over the 1 GiB ceiling."},
    {"NewChunk", "newchk('big', 0x40000001)\n",
     "ERR Could not create memory chunk 'big' of 1073741825 bytes: over the 1 GiB ceiling."},
    // A chunk of honest size, then a hex text of twice its bytes.
    {"ReadAsHex", "modchk(0x30000000)\nread(0, -1)\n",
     "ERR Could not read 805306368 bytes of '_zelto_' as hex: the text of 1610612736 bytes would be over the 1 GiB "
     "ceiling."},
    {"Surface", "newsrf('s', 65535, 65535)\n",
     "ERR Could not create surface 's' of 65535 x 65535 pixels: over the 1 GiB ceiling."},
    {"BankText", "newbnk('b', '65535:32768:1:FF')\n",
     "ERR Could not create bank 'b' of 65535 x 32768 cells of 1 bytes: over the 1 GiB ceiling."},
    {"BankCells", "newbnk('b', 40000, 30000, 1)\n",
     "ERR Could not create bank 'b' of 40000 x 30000 cells of 1 bytes: over the 1 GiB ceiling."},
    {"WindowOfHugeScreen", "log(tostr(newwin('w', 65535, 65535, 65535)))\n",
     "ERR Could not create window: 65535 x 65535 at scale 65535 is larger than the 16384 x 16384 pixels a window "
     "may be."},
    // 8 x 1e9 wraps in 32 bits; worked out whole, it is far too wide.
    {"WindowScaleWrapping", "log(tostr(newwin('v', 8, 8, 1e9)))\n",
     "ERR Could not create window: 8 x 8 at scale 1000000000 is larger than the 16384 x 16384 pixels a window may "
     "be."},
    {"ScreenPastTheLargestTexture", "newwin('w', 64, 48)\nwinspec('screen', 65536, 65536)\n",
     "ERR Attempt to resize screen failed - 65536 x 65536 pixels is larger than the largest texture, 16384 x 16384."},
};

void PrintTo(const Oversized& c, std::ostream* out) { *out << c.name; }

class OversizedRequestTest : public GameTest, public ::testing::WithParamInterface<Oversized> {};

}  // namespace

TEST_P(OversizedRequestTest, IsRefusedWithTheCallAndTheSize) {
    write_main(GetParam().script);
    GameRun r = run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1) << "a crashed game ends the runtime with status 1\n" << r.log;
    const auto lines = lines_of(r.log);
    EXPECT_GE(find_line(lines, GetParam().error), 0) << "want \"" << GetParam().error << "\" in:\n" << r.log;
    EXPECT_EQ(find_line(lines, "  . true"), -1) << "the call reported success";
}

INSTANTIATE_TEST_SUITE_P(Requests, OversizedRequestTest, ::testing::ValuesIn(oversized_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The largest sizes that games use honestly still work, right below the
// limits: a screen of the largest texture, and a chunk read back as hex.
TEST_F(GameTest, SizesUpToTheLimitsStillWork) {
    write_main("newwin('w', 64, 48)\n"
               "winspec('screen', 16384, 4)\n"
               "log('screen ' .. winspec('screen'))\n"
               "newchk('c', 0x100000)\n"
               "log('hex ' .. #read(0, -1))\n"
               "stop()\n");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . screen 16384", "  . hex 2097152"}));
    EXPECT_EQ(r.log.find("ERR"), std::string::npos) << r.log;
}
