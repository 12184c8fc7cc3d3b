// ZELTO_KERNELS as a player sets it: each tier the processor has draws the
// same picture as the default, and a value the runtime cannot take is
// warned about once and ignored.
#include "game_harness.h"

namespace {

// Spans blended and filled, keyed sprites of several widths, mirrored
// ones, and printed text in two fonts; then one line per screen row of a
// checksum of its pixels.
const char* const scene = R"lua(
newsrf('sheet', 128, 32)
target('sheet')
for y = 0, 31 do for x = 0, 127 do pset(x, y, (x * 7 + y * 13) % 11) end end
newsrf('screen', 160, 96)
target('screen')
cls(3)
blend(5, 3, 9) blend(2, 9, 4)
rectfill(4, 4, 150, 20, 5)
fillp(0x5A5A) rectfill(0, 22, 159, 40, 2) fillp()
blend()
spritesheet('sheet', 8)
palt(0, true)
for i = 0, 40 do spr(i % 32, (i * 11) % 150, 30 + (i * 7) % 50) end
spr(3, 20, 60, 2, 2, true, false)
sspr(5, 3, 13, 11, 70, 70)
sspr(0, 0, 100, 20, 10, 75)
print('Kernels draw alike', 2, 44, 7)
font('big') print('BIG 123', 3, 52, 12)
for y = 0, 95 do
  local sum = 0
  for x = 0, 159 do sum = (sum * 31 + pget(x, y) + 1) % 1000000007 end
  log('row ' .. y .. ' ' .. sum)
end
)lua";

std::vector<std::string> row_sums(const std::string& log) {
    std::vector<std::string> rows;
    for (const std::string& line : lines_of(log))
        if (line.rfind("  . row ", 0) == 0) rows.push_back(line);
    return rows;
}

}  // namespace

TEST_F(GameTest, EveryKernelTierDrawsTheSamePicture) {
    write_main(scene);
    const GameRun plain = run();
    ASSERT_EQ(plain.exit_status, 0) << plain.log;
    const std::vector<std::string> want = row_sums(plain.log);
    ASSERT_EQ(want.size(), 96u) << plain.log;
    struct Case {
        const char* value;
        const char* warning;  // a line the log must hold, or null for none about ZELTO_KERNELS
    };
    const Case cases[] = {
        {"portable", nullptr},
        {"avx2", nullptr},
        {"avx512", nullptr},
        {"fastest", " !! ZELTO_KERNELS: unknown tier 'fastest' (portable, avx2 or avx512); the widest kernels "
                    "the processor has are used."},
    };
    for (const Case& c : cases) {
        const GameRun r = run({{"ZELTO_KERNELS", c.value}});
        ASSERT_EQ(r.exit_status, 0) << c.value << "\n" << r.log;
        EXPECT_EQ(row_sums(r.log), want) << "ZELTO_KERNELS=" << c.value;
        const auto lines = lines_of(r.log);
        int warnings = 0;
        for (const std::string& line : lines)
            if (line.find("ZELTO_KERNELS") != std::string::npos) ++warnings;
        if (c.warning) {
            EXPECT_NE(find_line(lines, c.warning), -1) << r.log;
            EXPECT_EQ(warnings, 1) << "warned once\n" << r.log;
        } else if (std::string(c.value) == "portable") {
            EXPECT_EQ(warnings, 0) << r.log;
        } else {
            // A tier this processor lacks is warned about, once, and ignored.
            EXPECT_LE(warnings, 1) << r.log;
            if (warnings == 1) {
                EXPECT_NE(find_line(lines, std::string(" !! ZELTO_KERNELS: this processor has no ") + c.value +
                                               " kernels; the widest kernels it has are used."),
                          -1)
                    << r.log;
            }
        }
    }
}
