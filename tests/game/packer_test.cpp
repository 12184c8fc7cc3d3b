// zelto-pack as a newcomer meets it: its help, packing a whole folder, and
// the line it prints on success.
#include <regex>

#include "game_harness.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> project_options = {"--title", "T", "--developer", "D", "--main", "main.lua"};

std::vector<std::string> pack_args(std::vector<std::string> head, const std::vector<std::string>& tail = {}) {
    head.insert(head.end(), project_options.begin(), project_options.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Bytes that zlib cannot shrink much, so the packed file grows past 1,000.
std::string xorshift_noise(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return bytes;
}

}  // namespace

TEST_F(GameTest, PackerHelpPrintsItsUsageAndSucceeds) {
    for (const char* option : {"--help", "-h"}) {
        std::string errors, output;
        EXPECT_EQ(pack({option}, &errors, &output), 0) << option;
        EXPECT_TRUE(output.starts_with("usage: zelto-pack --output FILE")) << output;
        for (const char* word : {"--dir", "--main", "data.zlt", "'|'"})
            EXPECT_NE(output.find(word), std::string::npos) << option << " does not explain " << word;
        // Every option is described and shown in use.
        for (const char* used : {"(--output ", "(--title ", "(--developer ", "(--main ", "(--dir ",
                                 "(zelto-pack --help)", " '|levels/*.txt'\n"})
            EXPECT_NE(output.find(used), std::string::npos) << option << " shows no example of " << used;
        EXPECT_EQ(errors, "");
    }
    // Wrong use still fails with the usage on the error output.
    std::string errors, output;
    EXPECT_EQ(pack({"--output", "data.zlt", "--bogus"}, &errors, &output), 2);
    EXPECT_NE(errors.find("unknown option '--bogus'"), std::string::npos) << errors;
    EXPECT_NE(errors.find("usage: zelto-pack"), std::string::npos) << errors;
    EXPECT_EQ(output, "");
}

// --dir without names packs every file under the folder, sorted, with '/'
// between folders, leaving out dot-names and the old packed project.
TEST_F(GameTest, PackerPacksAWholeFolder) {
    pack_on_run = false;
    write_disk_file("game/main.lua",
                    "log('main ' .. file('levels/one.txt') .. ' ' .. file('b.txt') .. ' ' .. file('a.b/c.txt'))\n"
                    "log('hidden ' .. tostr(file('.secret')) .. ' ' .. tostr(file('.git/HEAD')))\n");
    write_disk_file("game/levels/one.txt", "L1");
    write_disk_file("game/b.txt", "B");
    write_disk_file("game/a.b/c.txt", "C");
    write_disk_file("game/.secret", "S");
    write_disk_file("game/.git/HEAD", "H");
    write_disk_file("game/data.zlt", "an old packed project");
    std::string errors, output;
    // The project is written into the folder it packs.
    ASSERT_EQ(pack(pack_args({"--output", "game/data.zlt", "--dir", "game"}), &errors, &output), 0) << errors;
    const std::string packed = read_file("game/data.zlt");
    EXPECT_NE(packed, "an old packed project");
    write_disk_file("data.zlt", packed);
    fs::remove_all(dir / "game");  // only the packed records remain

    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    // The loader writes each record's name and size before the log opens,
    // in the order packed: byte order, so "a.b/c.txt" before "b.txt" and
    // "levels/" after it.
    std::vector<std::string> records;
    for (const std::string& line : lines_of(r.out)) {
        if (line == "  . Starting log.") break;
        if (line.starts_with("  . ")) records.push_back(line.substr(4, line.rfind(' ') - 4));
    }
    EXPECT_EQ(records, (std::vector<std::string>{"a.b/c.txt", "b.txt", "levels/one.txt", "main.lua"})) << r.out;
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . main L1 B C", "  . hidden nil nil"}));
}

TEST_F(GameTest, PackerSaysWhatItPacked) {
    pack_on_run = false;
    write_disk_file("src/main.lua", "log(1)\n");
    write_disk_file("src/noise.bin", xorshift_noise(3000));
    write_disk_file("src/sprites/a.png", "A");
    write_disk_file("src/sprites/b.png", "B");
    struct Case {
        const char* what;
        std::vector<std::string> names;
        const char* files;  // as the line says it
    };
    const Case cases[] = {
        {"whole folder", {}, "4 files"},
        {"one name", {"main.lua"}, "1 file"},
        // A pattern's own record lists names; only files count.
        {"pattern", {"main.lua", "noise.bin", "|sprites/*.png"}, "4 files"},
    };
    const std::regex line("Packed (.+) \\(([0-9,]+) bytes\\) into out\\.zlt\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string errors, output;
        ASSERT_EQ(pack(pack_args({"--output", "out.zlt", "--dir", "src"}, c.names), &errors, &output), 0) << errors;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(output, match, line)) << output;
        EXPECT_EQ(match[1].str(), c.files);
        // The written file's size, in groups of three digits.
        const std::string bytes = match[2].str();
        EXPECT_TRUE(std::regex_match(bytes, std::regex("[1-9][0-9]{0,2}(,[0-9]{3})*"))) << bytes;
        std::string digits = bytes;
        std::erase(digits, ',');
        EXPECT_EQ(std::stoull(digits), fs::file_size(dir / "out.zlt"));
    }
}

// The runtime would start and fail to find its main script: the packer
// refuses such a project and writes nothing. Without ".lua" the name means
// the script with it, as in the runtime.
TEST_F(GameTest, PackerRefusesAMainScriptItDoesNotPack) {
    pack_on_run = false;
    write_disk_file("src/main.lua", "log(1)\n");
    write_disk_file("src/game.lua", "log(2)\n");
    write_disk_file("src/levels/game.lua", "log(3)\n");
    struct Case {
        std::vector<std::string> args;
        bool packs;
    };
    const Case cases[] = {
        {{"--main", "game.lua", "--dir", "src", "main.lua"}, false},
        {{"--main", "game", "--dir", "src", "main.lua"}, false},
        {{"--main", "game.lua", "--dir", "src", "levels/game.lua"}, false},
        {{"--main", "game.lua"}, false},  // nothing packed at all
        {{"--main", "game.lua", "--dir", "src", "main.lua", "game.lua"}, true},
        {{"--main", "game", "--dir", "src", "game.lua"}, true},
        {{"--main", "levels/game.lua", "--dir", "src"}, true},
        {{"--main", "game.lua", "--dir", "src", "|*.lua"}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--output", "out.zlt", "--title", "T", "--developer", "D"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string errors, output;
        const int status = pack(args, &errors, &output);
        SCOPED_TRACE(testing::PrintToString(c.args));
        if (c.packs) {
            EXPECT_EQ(status, 0) << errors;
            EXPECT_TRUE(fs::exists(dir / "out.zlt"));
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_NE(errors.find("the main script '" + c.args[1] + "' is not among the packed files"),
                      std::string::npos)
                << errors;
            EXPECT_EQ(output, "");
            EXPECT_FALSE(fs::exists(dir / "out.zlt"));
        }
        fs::remove(dir / "out.zlt");
    }
}

TEST_F(GameTest, PackerRefusesAFolderItCannotRead) {
    std::string errors, output;
    EXPECT_EQ(pack(pack_args({"--output", "data.zlt", "--dir", "missing"}), &errors, &output), 1);
    EXPECT_NE(errors.find("cannot read the folder 'missing'"), std::string::npos) << errors;
    EXPECT_EQ(output, "");
    EXPECT_FALSE(fs::exists(dir / "data.zlt"));
}
