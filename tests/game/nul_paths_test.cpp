// Paths a game gives that hold a zero byte: the system would read them only
// up to it, so each path global treats them as naming nothing and writes,
// removes or makes nothing, instead of acting on the shorter path.
#include <filesystem>

#include "game_harness.h"

namespace {

TEST_F(GameTest, PathsHoldingAZeroByteNameNothing) {
    write_disk_file("keep.txt", "kept");
    write_disk_file("sub/inner.txt", "inner");
    write_main(R"(
local z = '\0'
log('isfile ' .. tostr(isfile('keep.txt' .. z .. 'x')) .. ' ' .. tostr(isfile('keep.txt' .. z)))
log('isfolder ' .. tostr(isfolder('sub' .. z)) .. ' ' .. tostr(isfolder('sub' .. z .. '/..')))
log('read ' .. tostr(file('keep.txt' .. z .. '.bak')))
rm('keep.txt' .. z)
rm('keep.txt' .. z .. '/../keep.txt')
mkdir('made' .. z .. 'x')
mkdir('made' .. z .. '/../made2')
log('cd [' .. cd('sub' .. z) .. ']')
log('ls ' .. #ls('sub' .. z, true))
log('namefind [' .. namefind('keep' .. z, '.txt') .. ']')
watch('sub' .. z .. '/*.txt')
local status = afile('gone' .. z .. '/../keep.txt', 'by afile')
function _update()
  if status() and t() < 20 then return end
  log('afile ended')
  file('keep.txt' .. z .. '/../keep.txt', 'overwritten')
  log('not reached')
end
)");
    GameRun r = run(30);
    EXPECT_FALSE(r.timed_out);
    const std::vector<std::string> lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(
        lines, {"  . isfile false false", "  . isfolder false false", "  . read nil",
                " !! Couldn't remove file 'keep.txt\\x00': Invalid argument",
                " !! Couldn't remove file 'keep.txt\\x00/../keep.txt': Invalid argument",
                "  . Directory 'sub\\x00' not found from ", "  . cd []", "  . ls 0",
                " !! Could not find a free name for 'keep\\x00': Invalid argument.", "  . namefind []",
                " !! 'sub\\x00/*.txt' doesn't match any files because the '" + dir.string() +
                    "/sub\\x00/' folder doesn't exist.",
                "  . afile ended", "ERR Could not create file 'keep.txt\\x00/../keep.txt': Invalid argument."}))
        << r.log;
    EXPECT_NE(r.log.find("Writing to '" + dir.string() + "/gone\\x00/../keep.txt' failed after "), std::string::npos)
        << r.log;
    EXPECT_EQ(find_line(lines, "  . not reached"), -1);
    const size_t raw_zero = r.log.find('\0');
    EXPECT_EQ(raw_zero, std::string::npos)
        << "a raw zero byte in the log, after: " << r.log.substr(r.log.rfind('\n', raw_zero) + 1, raw_zero);
    EXPECT_EQ(read_file("keep.txt"), "kept");
    EXPECT_EQ(read_file("sub/inner.txt"), "inner");
    for (const char* name : {"made", "made2", "keep.txt.bak", "gone"})
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
}

}  // namespace
