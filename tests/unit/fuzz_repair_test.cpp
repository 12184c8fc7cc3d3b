// The fuzz loop's checksum repairs, against files made by other programs:
// lodepng's PNG chunks and sox's Ogg pages carry the checksums the repairs
// must give back, and a repaired file with a changed header field still
// passes the readers' checksum tests.
#include <lodepng.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz.h"

namespace {

std::string lodepng_file() {
    std::vector<unsigned char> pixels(6 * 4 * 4, 0x80), encoded;
    EXPECT_EQ(lodepng::encode(encoded, pixels, 6, 4, LCT_RGBA, 8), 0u);
    return std::string(encoded.begin(), encoded.end());
}

// An Ogg Vorbis file from sox, or "" when sox can't make one.
std::string sox_ogg() {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zelto-fuzz-" + std::to_string(getpid()) + ".ogg");
    const std::string command = "sox -D -n -r 22050 -c 1 '" + path.string() + "' synth 0.2 sine 300 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return "";
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(path);
    return bytes;
}

std::vector<size_t> ogg_pages(const std::string& ogg) {
    std::vector<size_t> pages;
    for (size_t at = ogg.find("OggS"); at != std::string::npos; at = ogg.find("OggS", at + 1)) pages.push_back(at);
    return pages;
}

}  // namespace

TEST(FuzzRepairs, PngChunkCrcsComeBackAsTheEncoderWroteThem) {
    const std::string made = lodepng_file();
    std::string broken = made;
    // IHDR's CRC (bytes 29..32) and the last chunk's (IEND, the file's last four).
    broken[29] ^= 0x5A;
    broken[broken.size() - 1] ^= 0x01;
    fix_png_crcs(broken);
    EXPECT_EQ(broken, made);

    // A changed width behind a repaired CRC reaches the header check.
    std::string wider = made;
    wider[19] = 7;  // width 6 → 7
    std::vector<unsigned char> pixels;
    unsigned w = 0, h = 0;
    EXPECT_EQ(lodepng::decode(pixels, w, h, reinterpret_cast<const unsigned char*>(wider.data()), wider.size()), 57u)
        << "lodepng's CRC error first";
    fix_png_crcs(wider);
    const unsigned error =
        lodepng::decode(pixels, w, h, reinterpret_cast<const unsigned char*>(wider.data()), wider.size());
    EXPECT_NE(error, 57u) << lodepng_error_text(error);

    // A chunk running past the end is left alone, and so is all after it.
    std::string cut = made.substr(0, 40);
    const std::string before = cut;
    fix_png_crcs(cut);
    EXPECT_EQ(cut, before);
}

TEST(FuzzRepairs, OggPageCrcsComeBackAsTheEncoderWroteThem) {
    const std::string made = sox_ogg();
    if (made.empty()) GTEST_SKIP() << "sox is not installed (scripts/setup.sh installs it)";
    const std::vector<size_t> pages = ogg_pages(made);
    ASSERT_GE(pages.size(), 3u) << "identification, comment and audio pages";
    std::string broken = made;
    for (size_t at : pages)
        for (int i = 0; i < 4; ++i) broken[at + 22 + i] = 0;
    fix_ogg_crcs(broken);
    EXPECT_EQ(broken, made);

    // The last page cut short keeps its checksum as it was.
    std::string cut = made.substr(0, made.size() - 1);
    cut[pages.back() + 22] ^= 0x11;
    const std::string before = cut;
    fix_ogg_crcs(cut);
    EXPECT_EQ(cut, before);
}

TEST(FuzzRepairs, SeedsRepeatTheirInputsAndMutationsStack) {
    const std::vector<std::string> samples = {std::string(64, 'a')};
    std::vector<std::string> first, again;
    fuzz_loop(samples, [&](const std::string& input) { first.push_back(input); }, {.seed = 99, .rounds = 50});
    fuzz_loop(samples, [&](const std::string& input) { again.push_back(input); }, {.seed = 99, .rounds = 50});
    ASSERT_EQ(first.size(), 50u);
    EXPECT_EQ(first, again);
    // With one mutation per input, a sample grows by at most one piece of
    // itself; stacked mutations go further.
    size_t longest = 0;
    fuzz_loop(samples, [&](const std::string& input) { longest = std::max(longest, input.size()); },
              {.seed = 7, .rounds = 400, .max_mutations = 8});
    EXPECT_GT(longest, 128u);
}
