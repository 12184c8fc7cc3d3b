// Shapes and sprites as a game draws them: argument forms told apart by
// count, colour arguments that stay set, floored and truncated numbers, the
// spritesheet and grid globals with their messages, and sheet pixels.
#include "game_harness.h"

namespace {

// A Lua helper that logs row y of the target, columns 0 to n - 1.
const std::string row_logger = R"(
local function row(y, n)
  local t = {}
  for x = 0, n - 1 do t[#t + 1] = pget(x, y) end
  log(concat(t, ' '))
end
)";

}  // namespace

// Rows are read back from a small surface and carry no label, so their order in the log ties them
// to the drawing. In a colour argument colour 1 is the low byte, which is why 0x0506 draws 6.
TEST_F(GameTest, ShapeColourArgumentsStaySetAndNumbersAreConverted) {
    write_main(row_logger + R"(
newsrf('t', 8, 8)
target('t')
cls()
rectfill(0, 0, 7, 0, -1.5)      -- truncated: 0xFFFF, colour 1 = 255
rect(0, 1, 7, 1, -1.5)          -- floored: 0xFFFE, colour 1 = 254
row(0, 3) row(1, 3)
circfill(4, 4, 0.5, 12)
rect(0, 2, 2, 2)                -- no colour: keeps 12
row(2, 3)
rrectfill(0, 3, 0, 5, 1, 8)     -- draws nothing, but colour 1 = 8
pset(0, 3)
row(3, 2)
rectfill(0, 4, 2, 4, 7)
rect(0, 4, 1, 4, nil)           -- an explicit nil is colour 0
row(4, 3)
line(0.9, 5.9, 2.2, 5.2, 0x0506)
row(5, 4)
cls()
circfill(4, 4, 0.5, 3)          -- the radius stays a number: the 2 x 2 block
row(3, 6) row(4, 6)
cls()
ovalfill(1, 1, 3, 3, 4)
row(1, 5) row(2, 5) row(3, 5)
cls()
trifill(0, 0, 4, 0, 0, 4, 2) tri(5, 5, 7, 5, 5, 7, 9) circ(2, 6, 1, 1) oval(0, 0, 0, 0, 1)
row(0, 8) row(5, 8) row(6, 8)
)");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    // line() floors its ends to (0, 5) and (2, 5), hence 6 6 6 0. In the last picture oval() puts
    // a 1 over the filled triangle's corner at (0, 0); circ() of radius 1 around (2, 6) touches
    // (2, 5), (1, 6) and (3, 6) and leaves its centre 0; the slanted side of tri() passes through
    // (6, 6), so row 6 ends in 9 9 0.
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {
                                                    "  . 255 255 255",
                                                    "  . 254 254 254",
                                                    "  . 12 12 12",
                                                    "  . 8 0",
                                                    "  . 0 0 7",
                                                    "  . 6 6 6 0",
                                                    "  . 0 0 0 3 3 0",
                                                    "  . 0 0 0 3 3 0",
                                                    "  . 0 0 4 0 0",
                                                    "  . 0 4 4 4 0",
                                                    "  . 0 0 4 0 0",
                                                    "  . 1 2 2 2 2 0 0 0",
                                                    "  . 0 0 1 0 0 9 9 9",
                                                    "  . 0 1 0 1 0 9 9 0",
                                                }))
        << r.log;
}

// Sheet pixel (x, y) holds 1 + x + y * 16, so a logged number tells where it was read from. The
// calls made before 'sh' exists check that drawing without a sheet warns and goes on. The final
// spritesheet('nope') is an error instead and ends the run, hence status 1.
TEST_F(GameTest, SpritesheetsGridsAndSprites) {
    write_main(row_logger + R"(
log(tostr(spritesheet()))
sprgrid()
spr(0, 0, 0)
spr(0, 0, 0, 1)
sspr(0, 0, 1, 1, 0, 0)
aspr(0, 0, 0, 0.5)
newsrf('sh', 16, 8)
target('sh')
for y = 0, 7 do for x = 0, 15 do pset(x, y, 1 + x + y * 16) end end
newsrf('t', 16, 8)
target('t')
spritesheet('sh', 0, 4)
log(spritesheet())
sprgrid(0, 0)
spritesheet('sh', 4)            -- 4 x 4 cells: 4 columns, 2 rows
cls()
spr(5, 0, 0)                    -- second row, second cell: sheet (4, 4)
row(0, 4)
cls()
spr(1, 0, 0, 1, 1, true)        -- mirrored
row(0, 4)
cls()
sspr(1, 1, 2, 1, 0, 0, 4)       -- seven arguments draw nothing
row(0, 4)
sspr(1, 1, 2, 1, 0, 0, 4, 1)
row(0, 4)
cls()
sfillp(18, 0xFFFF, 0x0900)      -- index 18 drawn as colour 2 = 9
sspr(0, 1, 4, 1, 0, 0)
row(0, 4)
sfillp()
sset(-1, 0, 5) sset(0, -1, 5)
log(sget(-1, 0) .. ' ' .. sget(16, 0) .. ' ' .. sget(2, 1))
camera(3, 3) clip(0, 0, 1, 1)
sset(2, 1, 77.9)
log(sget(2, 1))
camera() clip()
cls()
aspr(0, 2, 2, 0)                -- angle 0: the cell at (0, 0)
row(0, 4)
cls()
aspr(0, 0, 0, 0, 1, 1, 1, 1, 0) -- nine arguments: anchor y = 0
row(0, 4)
cls()
asspr(0, 0, 2, 2, 1, 1, 0.5)    -- a half turn about the rectangle's centre
row(0, 2) row(1, 2)
spritesheet('nope')
log('not reached')
)");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 1);
    const auto lines = lines_of(r.log);
    // Cell 5 of a sheet four cells wide is column 1, row 1, so it starts at (4, 4): 1 + 4 + 64 =
    // 69. Cell 1 holds 5 to 8 and comes out reversed. The source pixels 18 and 19 stretched to
    // four give 18 18 19 19. The half turn takes 1 2 over 17 18 to 18 17 over 2 1. 'sh' is logged
    // after the refused cell width, so the sheet is set even then. Messages are compared as they
    // stand, including both spellings in the warnings.
    EXPECT_TRUE(lines_in_order(lines, {
                                          "  . nil",
                                          " !! sprgrid cannot be called without a spritesheet.",
                                          " !! Attempt to draw from inexistent spritesheet.",
                                          " !! Attempting to draw from inexistant spritesheet.",
                                          " !! Attempt to draw from inexistent spritesheet.",
                                          " !! Attempt to draw from inexistent spritesheet.",
                                          " !! sprgrid cell width cannot be 0.",
                                          "  . sh",
                                          " !! sprgrid cell width cannot be 0.",
                                          " !! sprgrid cell height cannot be 0.",
                                          "  . 69 70 71 72",
                                          "  . 8 7 6 5",
                                          "  . 0 0 0 0",
                                          "  . 18 18 19 19",
                                          "  . 17 9 19 20",
                                          "  . 0 0 19",
                                          "  . 77",
                                          "  . 1 2 3 4",
                                          "  . 1 2 3 4",
                                          "  . 18 17",
                                          "  . 2 1",
                                          "ERR Cannot set inexistent surface 'nope' as spritesheet.",
                                      }))
        << r.log;
    EXPECT_EQ(find_line(lines, "  . not reached"), -1) << "the error stops the game";
}

// A clip with no pixels (its left edge past its right one) leaves turned
// sprites nothing to draw, whatever their anchor or angle.
TEST_F(GameTest, TurnedSpritesUnderAnEmptyClipDrawNothing) {
    // The clip is lifted before the next case but the target is cleared once, so a pixel drawn in
    // any case would still be there when rows() reads it at the end. The third clip starts at
    // column 9, past the target's last column, 7. Extreme arguments such as -2^53 and -1e9 must
    // pass without a message too.
    write_main(rows_helper + std::string(R"(
newsrf('sh', 8, 8)
target('sh')
cls(5)
newsrf('t', 8, 8)
target('t')
cls(0)
spritesheet('sh')
local cases = {
  {'clip(65535, 0)', function() clip(65535, 0) end},
  {'clip(4, 4, 0, 0)', function() clip(4, 4, 0, 0) end},
  {'clip(9, 0, 4, 8)', function() clip(9, 0, 4, 8) end},
}
for _, c in ipairs(cases) do
  c[2]()
  aspr(0, -1, 5, -2^53)
  aspr(0, 3, 3, 0.125, 1, 1, 2, 2, 4, 4)
  aspr(0, 3, 3, 0.3, 1, 1, -1e9, 3, -2^53, 0)
  clip()
  log('after ' .. c[1])
end
rows(8, 8)
)"));
    const GameRun r = run();
    EXPECT_EQ(r.exit_status, 0) << r.log;
    // The 'after' lines show that the script got past each case; the zero rows then cover the
    // whole 8 × 8 target.
    std::vector<std::string> expected = {"  . after clip(65535, 0)", "  . after clip(4, 4, 0, 0)",
                                         "  . after clip(9, 0, 4, 8)"};
    for (int y = 0; y < 8; ++y) expected.push_back("  . 00000000");
    EXPECT_TRUE(lines_in_order(game_lines(r), expected)) << r.log;
    EXPECT_EQ(problem_lines(r), std::vector<std::string>{});
}
