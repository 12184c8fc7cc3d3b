// A kill in the middle of overwriting a save leaves the old save or the new
// one, whole, for each global that writes a game's file, and the next save
// removes the temporary the killed writer left.
#include <zlib.h>

#include <random>
#include <set>

#include "game_harness.h"

namespace fs = std::filesystem;

namespace {

struct SaveWriter {
    const char* name;
    const char* call;  // Lua code writing `text` to "save.dat"
    bool compressed;
};

const SaveWriter save_writers[] = {
    {"File", "file('save.dat', text)", false},
    {"Encfile", "encfile('save.dat', text)", true},
    {"Afile", "afile('save.dat', text)", false},
};

void PrintTo(const SaveWriter& w, std::ostream* out) { *out << w.name; }

// Bytes that don't compress (so every write takes a while) and hold no zero
// byte (a text argument ends at one).
std::string noise(size_t size) {
    std::mt19937 random(16);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(1 + random() % 255);
    return bytes;
}

// Files that no save should leave beside its target: writers' temporaries.
std::vector<std::string> temporaries_in(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".zelto-") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

// The enc form's content: a 4-byte big-endian length, then a zlib stream.
bool decode_enc(const std::string& file, std::string& content) {
    if (file.size() < 4) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    uLongf length = uLongf(p[0]) << 24 | uLongf(p[1]) << 16 | uLongf(p[2]) << 8 | p[3];
    content.assign(length, '\0');
    return uncompress(reinterpret_cast<Bytef*>(content.data()), &length, p + 4, uLong(file.size() - 4)) == Z_OK &&
           length == content.size();
}

class AtomicWriteTest : public GameTest, public ::testing::WithParamInterface<SaveWriter> {
protected:
    // The save's content when it is one whole version: "save <n>\n" and the
    // noise; else a description of what is wrong.
    std::string whole_version(const std::string& expected_noise) {
        std::string content = read_file("save.dat");
        if (GetParam().compressed) {
            std::string decoded;
            if (!decode_enc(content, decoded)) return "an enc file that does not decode";
            content = decoded;
        }
        const size_t line_end = content.find('\n');
        if (!content.starts_with("save ") || line_end == std::string::npos)
            return "no save line in " + std::to_string(content.size()) + " bytes";
        if (content.compare(line_end + 1, std::string::npos, expected_noise) != 0)
            return "a partial save of " + std::to_string(content.size()) + " bytes";
        return content.substr(0, line_end);
    }
};

}  // namespace

TEST_P(AtomicWriteTest, KillDuringAnOverwriteLeavesAWholeSave) {
    const std::string bytes = noise(8 << 20);
    write_disk_file("noise.bin", bytes);
    const std::string save = std::string("local function save(text) ") + GetParam().call + " end\n" +
                             "local noise = file('noise.bin')\n";

    // The first run leaves a good save behind.
    write_main(save + "save('save 1\\n' .. noise)\nstop()\n");
    GameRun first = run();
    ASSERT_EQ(first.exit_status, 0) << first.log;
    ASSERT_EQ(whole_version(bytes), "save 1");

    // The second overwrites it every frame until killed while a write is
    // under way: a file that was not there appears (the writer's temporary),
    // or the save changes size (an overwrite in place).
    write_main(save + "local n = 1\nfunction _update() n = n + 1 save('save ' .. n .. '\\n' .. noise) end\n");
    std::set<std::string> known = {"log.txt", "stdout.txt"};
    for (const auto& entry : fs::directory_iterator(dir)) known.insert(entry.path().filename().string());
    const uintmax_t whole_size = fs::file_size(dir / "save.dat");
    kill_when = [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir, error))
            if (!known.count(entry.path().filename().string())) return true;
        const uintmax_t size = fs::file_size(dir / "save.dat", error);
        return !error && size != whole_size;
    };
    GameRun second = run();
    kill_when = nullptr;
    ASSERT_TRUE(second.killed) << "no write was seen under way\n" << second.log;
    const std::string version = whole_version(bytes);
    EXPECT_TRUE(version.starts_with("save ")) << version;

    // The next save, after the writes have finished, leaves no temporary.
    write_main(save + "save('save 3\\n' .. noise)\nstop()\n");
    GameRun third = run();
    ASSERT_EQ(third.exit_status, 0) << third.log;
    EXPECT_EQ(whole_version(bytes), "save 3");
    EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Writers, AtomicWriteTest, ::testing::ValuesIn(save_writers),
                         [](const auto& info) { return std::string(info.param.name); });

// endgif encodes the whole recording, then writes it once through the same
// temporary and rename: a kill while a recording is written leaves the old
// one whole, and the next recording removes the temporary.
TEST_F(GameTest, KillDuringEndgifLeavesAWholeRecording) {
    const std::string record = R"lua(
local function record()
  newsrf('r', 256, 192)
  target('r')
  newgif(256, 192, 24, 0.05)
  for i = 1, 24 do
    for y = 0, 191 do for x = 0, 255 do pset(x, y, (x * 7 + y * 13 + i * 5 + x * y) % 16) end end
    gifframe()
  end
end
)lua";
    write_main(record + "record()\nendgif('rec', 3)\nstop()\n");
    GameRun first = run();
    ASSERT_EQ(first.exit_status, 0) << first.log;
    const std::string whole = read_file("rec.gif");
    ASSERT_TRUE(whole.starts_with("GIF89a") && whole.ends_with(";")) << whole.size() << " bytes";

    // The same recording written again every frame until a write is seen
    // under way: a file that was not there appears, or the GIF changes size.
    write_main(record + "record()\nfunction _update() endgif('rec', 3) end\n");
    std::set<std::string> known = {"log.txt", "stdout.txt"};
    for (const auto& entry : fs::directory_iterator(dir)) known.insert(entry.path().filename().string());
    kill_when = [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir, error))
            if (!known.count(entry.path().filename().string())) return true;
        const uintmax_t size = fs::file_size(dir / "rec.gif", error);
        return !error && size != whole.size();
    };
    GameRun second = run();
    kill_when = nullptr;
    ASSERT_TRUE(second.killed) << "no write was seen under way\n" << second.log;
    EXPECT_TRUE(read_file("rec.gif") == whole) << "a torn recording of " << read_file("rec.gif").size() << " bytes";

    write_main(record + "record()\nendgif('rec', 3)\nstop()\n");
    GameRun third = run();
    ASSERT_EQ(third.exit_status, 0) << third.log;
    EXPECT_TRUE(read_file("rec.gif") == whole);
    EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{});
}
