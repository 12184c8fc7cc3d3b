// Names found on disk reach the log escaped: a file whose name holds a line
// break can't write a line of its own into the log.
#include <filesystem>
#include <fstream>

#include "game_harness.h"

namespace {

// A short 48000 Hz stereo 16-bit WAV written by hand from the format.
std::string short_wav() {
    const std::string data(64, '\0');
    const std::string fmt = le16(1) + le16(2) + le32(48000) + le32(48000 * 4) + le16(4) + le16(16);
    const std::string body = "WAVE" + std::string("fmt ") + le32(16) + fmt + "data" + le32(uint32_t(data.size())) + data;
    return "RIFF" + le32(uint32_t(body.size())) + body;
}

const char* const dejavu_mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

struct ForgingName {
    const char* name;
    const char* folder;     // the file "<folder>/x\nERR FORGED<extension>" lies there
    const char* extension;
    const char* call;       // loads it through a pattern
};

const ForgingName forging_names[] = {
    {"Sound", "snd", ".wav", "newsfx('snd/*.wav')"},
    {"Music", "mus", ".wav", "newmus('mus/*.wav')"},
    {"BrokenSound", "snd", ".wav", "newsfx('snd/*.wav')"},
    {"Surface", "img", ".png", "newsrf('img/*.png')"},
    {"Font", "fnt", ".ttf", "newfnt('fnt/*.ttf', 10)"},
    {"Watched", "lvl", ".txt", "watch('lvl/*.txt', function() end) file('lvl/' .. ls('lvl')[1], 'changed') watch()"},
};

void PrintTo(const ForgingName& c, std::ostream* out) { *out << c.name; }

class ForgingNames : public GameTest, public ::testing::WithParamInterface<ForgingName> {};

}  // namespace

TEST_P(ForgingNames, ReachTheLogEscaped) {
    const ForgingName& c = GetParam();
    std::string content = "not a sound, an image or a font";
    if (std::string(c.name) == "Sound" || std::string(c.name) == "Music") content = short_wav();
    if (std::string(c.extension) == ".ttf") {
        if (!std::filesystem::exists(dejavu_mono)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        content = read_source(dejavu_mono);
    }
    write_disk_file(std::string(c.folder) + "/x\nERR FORGED" + c.extension, content);
    write_main(std::string(c.call) + "\nlog('done')\n");
    const GameRun r = run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_NE(r.log.find("x\\nERR FORGED"), std::string::npos) << "the name is logged, escaped:\n" << r.log;
    for (const std::string& line : lines_of(r.log)) EXPECT_FALSE(line.starts_with("ERR FORGED")) << r.log;
}

INSTANTIATE_TEST_SUITE_P(Loaders, ForgingNames, ::testing::ValuesIn(forging_names),
                         [](const auto& info) { return std::string(info.param.name); });
