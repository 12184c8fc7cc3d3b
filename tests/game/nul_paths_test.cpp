// Paths a game gives that hold a zero byte: the system would read them only
// up to it, so each path global treats them as naming nothing and writes,
// removes or makes nothing, instead of acting on the shorter path.
#include <lodepng.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "game_harness.h"

namespace {

// A 2 x 1 RGBA picture: a surface, a palette or a font strip of one glyph.
std::string small_png() {
    std::vector<unsigned char> png;
    EXPECT_EQ(lodepng::encode(png, std::vector<unsigned char>{255, 255, 255, 255, 0, 0, 0, 0}, 2, 1), 0u);
    return std::string(png.begin(), png.end());
}

// A WAV file written out by hand: 8-bit mono PCM at 8000 Hz, four samples.
const std::string small_wav("RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0"
                            "data\x04\0\0\0\x80\x90\x70\x80",
                            48);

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
    GameRun r = run();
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

// Every loader and writer that takes a file name from the game, given a name
// whose part in front of the zero byte is a file that exists (or may be
// written): the shorter name would load or write it, the whole one names
// nothing, and the loader refuses it the way it refuses a missing file.
TEST_F(GameTest, LoadersRefuseANameHoldingAZeroByte) {
    const std::string dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(dejavu_sans)) GTEST_SKIP() << "no " << dejavu_sans;
    const struct {
        const char* call;
        const char* refusal;   // the start of the line the refusal logs
        const char* written;   // a file the shorter name would write, or ""
    } cases[] = {
        {"newsrf('real.png\\0x.png')", " !! 'real.png\\x00x.png' didn't match any files.", ""},
        {"newsrf('s', 'real.png\\0x.png')", "ERR Could not find 'real.png\\x00x.png'.", ""},
        {"newsrf('s', 'real.png\\0x')", "ERR Couldn't make surface 's': data string is misformatted.", ""},
        {"palette('real.png\\0x')", "ERR 'real.png' isn't a preset palette.", ""},
        {"palette('real.png\\0x.png')", " !! 'real.png\\x00x.png' didn't match any files.", ""},
        {"newfnt('real.ttf\\0x.ttf', 8)", " !! 'real.ttf\\x00x.ttf' didn't match any files.", ""},
        {"newfnt('f', 'real.ttf\\0x.ttf', 8)", "ERR Could not find 'real.ttf\\x00x.ttf'.", ""},
        {"newfnt('real.png\\0x.png', 'A', 1)", " !! 'real.png\\x00x.png' didn't match any files.", ""},
        {"newfnt('f', 'real.png\\0x.png', 'A')", "ERR Could not find 'real.png\\x00x.png'.", ""},
        {"newsfx('real.wav\\0x.wav')", " !! 'real.wav\\x00x.wav' didn't match any files.", ""},
        {"newsfx('s', 'real.wav\\0x.wav')", "ERR Could not find 'real.wav\\x00x.wav'.", ""},
        {"newmus('real.wav\\0x.wav')", " !! 'real.wav\\x00x.wav' didn't match any files.", ""},
        {"newmus('m', 'real.wav\\0x.wav')", "ERR Could not find 'real.wav\\x00x.wav'.", ""},
        {"newbnk('b', 'real.bnk\\0x.bnk')", "ERR Couldn't make bank 'b': data string is misformatted.", ""},
        {"require('lib.lua\\0x')", " !! 'lib.lua\\x00x.lua' didn't match any files.", ""},
        {"load('lib.lua\\0x') run()", "ERR cannot open lib.lua\\x00x.lua", ""},
        {"newwin('w', 4, 4) shader('real.shader\\0x.shader')",
         "ERR Could not load shader 'real.shader\\x00x.shader'.", ""},
        {"newsrf('s', 4, 4) target('s') srfshot('shot.png\\0x')",
         " !! Couldn't save srfshot at shot.png\\x00x.png: Invalid argument", "shot.png"},
        {"newwin('w', 4, 4) newgif(4, 4, 2, 0.1) cls(1) gifframe() endgif('rec.gif\\0x')",
         " !! Failed to create gif file.", "rec.gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        write_disk_file("real.png", small_png());
        write_disk_file("real.ttf", read_source(dejavu_sans));
        write_disk_file("real.wav", small_wav);
        write_disk_file("real.bnk", "1:1:1:0D");
        write_disk_file("real.shader", "void main() {}");
        write_disk_file("lib.lua", "log('lib ran')");
        write_main(std::string(c.call) + "\nlog('went on')\n");
        const GameRun r = run();
        EXPECT_FALSE(r.timed_out);
        bool refused = false;
        for (const std::string& line : game_lines(r)) refused = refused || line.starts_with(c.refusal);
        EXPECT_TRUE(refused) << "no line starting with " << c.refusal << "\n" << r.log;
        for (const char* loaded : {"Correctly loaded", "was loaded from", "Loaded '", "Correctly requested 'real",
                                   "Correctly requested 'f_", "lib ran", "Saved srfshot", "Done writing gif"})
            EXPECT_EQ(r.log.find(loaded), std::string::npos) << loaded << "\n" << r.log;
        EXPECT_EQ(r.log.find('\0'), std::string::npos) << "a raw zero byte in the log";
        if (*c.written) {
            EXPECT_FALSE(file_exists(c.written)) << c.written;
        }
    }
}

// The argument that is a file name or else data or a preset name is told
// apart whole; as data or a name it stays what every text argument is, the
// text up to its first zero byte, so they read as they always have.
TEST_F(GameTest, DataStringsStillEndAtTheirFirstZeroByte) {
    write_main(R"(
log('named ' .. palette('gb_chocolate' .. '\0' .. 'x') .. ' ' .. palette()[2])
log('named ' .. palette('gb_chocolate') .. ' ' .. palette()[2])
newsrf('s', 'h2:12' .. '\0' .. '34')
log('surface ' .. concat({srfsize('s')}, ' '))
)");
    const GameRun r = run();
    std::vector<std::string> presets;  // the palette's size and second colour after each
    for (const std::string& line : game_lines(r))
        if (line.starts_with("  . named ")) presets.push_back(line);
    ASSERT_EQ(presets.size(), 2u) << r.log;
    EXPECT_EQ(presets[0], presets[1]) << r.log;
    EXPECT_NE(find_line(game_lines(r), "  . surface 2 1"), -1) << r.log;
}

}  // namespace
