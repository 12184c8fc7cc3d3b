// Files as a game meets them: the packed project at start-up (its log lines,
// exact names, damaged or missing files), the search order, the directory
// commands, plain and compressed files and background writes.
#include <zlib.h>

#include <fstream>

#include "game_harness.h"

namespace {

// Big-endian, and the braces build the string from four chars, so zero bytes are kept and the
// length is always 4: be32(100) gives 00 00 00 64 in hex.
std::string be32(uint32_t n) { return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; }

// An empty list gives one empty name, not none, and ", x" gives an empty name and "x". The result
// is sorted so that callers can compare it with a sorted list of their own.
std::vector<std::string> split_names(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    // The test is <= so that a list ending in ", " still yields its last, empty name. For "a, " (3
    // bytes) the second round starts at 3, equal to the size, and pushes "".
    while (start <= list.size()) {
        // Without a further separator find() returns npos, which min() turns into the end of the
        // list. The next start is then size + 2, which ends the loop.
        const size_t end = std::min(list.find(", ", start), list.size());
        names.push_back(list.substr(start, end - start));
        start = end + 2;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The names of the "Found N files: ..." line, sorted: the registry's order is
// its own.
std::vector<std::string> found_names(const std::vector<std::string>& lines, const std::string& count) {
    // The expected count is part of the text searched for, so a line with another count is not
    // found and fails the test.
    const std::string head = "  . Found " + count + " files: ";
    for (const std::string& line : lines) {
        if (!line.starts_with(head)) continue;
        // Nothing after the head means no files. Handing the empty rest to split_names would
        // report one file with an empty name instead.
        if (line.size() == head.size()) return {};
        return split_names(line.substr(head.size()));
    }
    // A non-fatal failure: the caller goes on with an empty list, so its own comparison may fail
    // as well.
    ADD_FAILURE() << "no line starting with \"" << head << "\"";
    return {};
}

// ---- "data.zlt" made by hand from the format --------------------------------
//
// Written here without the engine's writer, scrambler or generator, so a fault
// shared by the runtime's reader and zelto-pack's writer cannot pass.

// Marsaglia's five-word xorshift with the multiplying output, from its
// published default state.
struct Xorshift {
    uint32_t x = 123456789u, y = 362436069u, z = 521288629u, w = 88675123u, v = 886756453u;
    // Spreads one 32-bit seed over the five words; the additions wrap modulo 2^32. The state can't
    // become all zero, from which an xorshift never moves on: a nonzero seed leaves x nonzero, and
    // seed 0 gives y = 362436069.
    void seed(uint32_t s) {
        x = s;
        y = (s >> 1) + 362436069u;
        z = (s >> 3) + 521288629u;
        w = (s >> 5) + 88675123u;
        v = (s >> 7) + 886756453u;
    }
    // t must be taken from x before the words move down by one. The y in the result is the one
    // after the move, which was z on entry, and v is the new word. The factor 2 * y + 1 is odd, so
    // the multiplication loses no bits of v.
    uint32_t next() {
        const uint32_t t = x ^ (x >> 7);
        x = y;
        y = z;
        z = w;
        w = v;
        v = (v ^ (v << 6)) ^ (t ^ (t << 13));
        return (2 * y + 1) * v;
    }
};

// The bytes scrambled with `seed`, then their trailer. The three fixed values
// of the format are written out: changing any of them makes every file made
// before unreadable.
std::string scrambled(std::string bytes, uint32_t seed) {
    // Must equal the runtime's and zelto-pack's values, or neither the hand-made project nor the
    // byte comparison with the packer's output works.
    constexpr uint32_t seed_mix = 0x5E17A3C9u, skip_mask = 0x3Fu;
    constexpr size_t stride = 3;
    Xorshift generator;
    generator.seed(seed);
    // The first output, masked to 0..63, says how many further outputs are thrown away. It is
    // drawn once, when the loop starts, so the bytes below begin with output 2 + skip.
    for (uint32_t skip = generator.next() & skip_mask; skip > 0; --skip) generator.next();
    // Only the bytes at 0, 3, 6 and so on change, each by the low byte of one fresh output: 7
    // bytes take three outputs. XOR undoes itself, so the same seed restores them.
    for (size_t i = 0; i < bytes.size(); i += stride) bytes[i] = char(uint8_t(bytes[i]) ^ uint8_t(generator.next()));
    // The trailer is not scrambled, so the seed can be had from the last four bytes by XOR with
    // seed_mix. It makes the result four bytes longer than the content, and empty content becomes
    // the trailer alone.
    return bytes + be32(seed ^ seed_mix);
}

// Holds lengths up to 65535; higher bits are dropped, so titles, script names and record names
// must stay shorter than 64 KiB.
std::string be16(size_t n) { return {char(n >> 8), char(n)}; }

// One record before scrambling: `content` is the plain bytes, and hand_made_project adds the
// trailer. For a glob record the content is the list of matched names, each ended by a zero byte.
struct HandRecord {
    std::string name, content;
    bool glob = false;
};

// zelto-pack's seeds: the body's from the title's first four bytes, each
// record's from the body's XOR the up to four bytes before the name's last
// four, taken the same way (none for a name shorter than five bytes).
uint32_t title_seed(const std::string& title) {
    uint32_t seed = 0;
    // Big-endian, with zeros for missing bytes: "T" gives 0x54000000 and "Tiny Game" gives
    // 0x54696E79. The cast to uint8_t keeps a byte above 0x7F from being sign-extended over the
    // bytes already shifted in.
    for (size_t i = 0; i < 4; ++i) seed = seed << 8 | (i < title.size() ? uint8_t(title[i]) : 0u);
    return seed;
}

uint32_t record_seed(uint32_t body_seed, const std::string& name) {
    // Also keeps the subtraction below from wrapping round for names under four bytes.
    if (name.size() < 5) return body_seed;
    // "main.lua" (8 bytes) has end 4 and start 0, so "main" is used; "lvl/a.txt" (9 bytes) has end
    // 5 and start 1, so "vl/a". A name of five bytes leaves one byte, which title_seed pads with
    // zeros.
    const size_t end = name.size() - 4, start = end > 4 ? end - 4 : 0;
    return body_seed ^ title_seed(name.substr(start, end - start));
}

// Builds a whole "data.zlt" in memory: a header of three length-prefixed strings, then the records
// in the order given. Each record is scrambled on its own, the payload is compressed, and the
// result is scrambled again. The order of `records` matters when the bytes are compared with a
// packer's file.
std::string hand_made_project(const std::string& title, const std::string& developer, const std::string& main,
                              const std::vector<HandRecord>& records) {
    const uint32_t body_seed = title_seed(title);
    std::string payload = be16(title.size()) + title + be16(developer.size()) + developer + be16(main.size()) + main;
    for (const HandRecord& record : records) {
        const std::string stored = scrambled(record.content, record_seed(body_seed, record.name));
        // The size written is that of the scrambled bytes, trailer included: "level one" has 9
        // bytes and is stored as 13. The start-up log shows this larger number.
        payload += be16(record.name.size()) + record.name + char(record.glob ? 1 : 0) + be32(uint32_t(stored.size())) +
                   stored;
    }
    // compressBound gives the largest size compress2 can need, so the buffer can't be too short
    // for any payload.
    std::string zlib_body(compressBound(uLong(payload.size())), '\0');
    // Goes in as the room in the buffer and comes back as the bytes used, which the resize below
    // cuts the string to.
    uLongf size = zlib_body.size();
    // Level 9 is part of what the byte comparison with zelto-pack rests on: another level may give
    // a different, equally valid stream.
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(zlib_body.data()), &size,
                        reinterpret_cast<const Bytef*>(payload.data()), payload.size(), 9),
              Z_OK);
    zlib_body.resize(size);
    // The uncompressed length goes in front before scrambling, so it is scrambled along with the
    // zlib stream, and only the trailer stays plain.
    return scrambled(be32(uint32_t(payload.size())) + zlib_body, body_seed);
}

}  // namespace

TEST_F(GameTest, StartupLogsTheProjectItsRecordsAndRunsItsMainScript) {
    // Both must be set before run(), which packs the project itself unless pack_on_run is false.
    pack_title = "Packed Title";
    pack_developer = "Dev Name";
    write_packed_file("ten.txt", "0123456789");
    write_packed_file("sub/empty.txt", "");
    write_main("log('main ran from ' .. file('ten.txt'))\n");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.out;
    // The sizes are those stored in the project: ten bytes plus the four-byte trailer make 14, and
    // an empty file is 4.
    const auto out = lines_of(r.out);
    // The record lines come before the log opens: standard output only.
    EXPECT_TRUE(lines_in_order(out, {"  . ten.txt 14", "  . sub/empty.txt 4", "  . Starting log."}));
    const auto lines = lines_of(r.log);
    EXPECT_EQ(find_line(lines, "  . ten.txt 14"), -1) << "written before the log file was open";
    EXPECT_TRUE(lines_in_order(lines, {"  . Writing to log.txt", "  . Successfully loaded data.zlt.",
                                       "  . Packed Title :: by Dev Name"}));
    // lines_in_order alone would allow other lines in between; this asks for the title line
    // directly after the load line.
    EXPECT_EQ(find_line(lines, "  . Packed Title :: by Dev Name"),
              find_line(lines, "  . Successfully loaded data.zlt.") + 1);
    EXPECT_EQ(found_names(lines, "3"), (std::vector<std::string>{"main.lua", "sub/empty.txt", "ten.txt"}));
    EXPECT_TRUE(lines_in_order(lines, {"  . Running...", "  . Loading main.lua", "  . Loading ten.txt",
                                       "  . main ran from 0123456789"}));
    EXPECT_TRUE(std::filesystem::is_directory(data_home / "Dev Name" / "Packed Title"))
        << "the preference folder is made from developer and title";
}

// A name or title that holds a line end is written with it escaped: it
// can't add a line of its own (an "ERR" line a reader would believe).
TEST_F(GameTest, NamesFromTheProjectCannotForgeLogLines) {
    pack_title = "Title\nERR forged title";
    // The name holds a real line end. Its content is one byte, so its record line must end in 5.
    write_packed_file("a\nERR forged name", "x");
    // The doubled backslash leaves \n for Lua to turn into a line end, so file() asks for the very
    // name packed above. The expected lines below have a backslash and an n instead.
    write_main("log('read ' .. file('a\\nERR forged name'))\n");
    GameRun r = run();
    ASSERT_EQ(r.exit_status, 0) << r.out;
    for (const std::string& line : lines_of(r.out)) EXPECT_FALSE(line.starts_with("ERR forged")) << line;
    EXPECT_GE(find_line(lines_of(r.out), "  . a\\nERR forged name 5"), 0) << r.out;
    const auto lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . Title\\nERR forged title :: by Zelto Tests",
                                       "  . Loading a\\nERR forged name", "  . read x"}));
}

TEST_F(GameTest, ProjectWithoutRecordsRunsItsMainScriptFromDisk) {
    // Keeps run() from packing a project of its own over the hand-made one.
    pack_on_run = false;
    write_disk_file("main.lua", "log('from disk')\n");
    // Made by hand: zelto-pack refuses a main script it does not pack.
    write_disk_file("data.zlt", hand_made_project("T", "D", "main.lua", {}));
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    const auto lines = lines_of(r.log);
    // With no records the line ends right after the colon and space, and it must still be written.
    EXPECT_NE(find_line(lines, "  . Found 0 files: "), -1) << r.log;
    EXPECT_TRUE(lines_in_order(lines, {"  . Loading main.lua", "  . from disk"}));
}

TEST_F(GameTest, PackerRefusesANameItCannotRead) {
    // A folder or a missing file named as a record is an error, never an
    // empty record, and no "data.zlt" is left behind.
    pack_on_run = false;
    write_disk_file("src/main.lua", "log('x')\n");
    write_disk_file("src/sprites/a.png", "A");
    const std::pair<const char*, const char*> cases[] = {
        {"sprites", "Is a directory"},
        {"missing.txt", "No such file or directory"},
    };
    // The reason comes from the system's error text, and the path in the message has the --dir
    // folder in front, though the name was given without it.
    for (const auto& [name, reason] : cases) {
        std::string errors;
        EXPECT_EQ(pack({"--output", "data.zlt", "--title", "T", "--developer", "D", "--main", "main.lua", "--dir",
                        "src", "main.lua", name},
                       &errors),
                  1)
            << name;
        EXPECT_NE(errors.find(std::string("cannot read 'src/") + name + "': " + reason), std::string::npos)
            << name << ": " << errors;
        EXPECT_FALSE(std::filesystem::exists(dir / "data.zlt")) << name;
    }
}

TEST_F(GameTest, RecordsAreFoundByTheirExactNameOnly) {
    pack_on_run = false;
    // The wrong spellings must fail on disk too: the sources lie under src/, not in the game's
    // folder, so nil shows that neither the project nor the disk matched. A packed but empty file
    // also reads as nil.
    write_disk_file("src/main.lua", R"(
log('exact ' .. tostr(file('Data/Info.txt')))
log('case ' .. tostr(file('data/info.txt')))
log('backslash ' .. tostr(file('Data\\Info.txt')))
log('dotted ' .. tostr(file('./Data/Info.txt')))
log('empty ' .. tostr(file('empty.txt')))
log('dup ' .. tostr(file('dup.txt')))
log('glob ' .. tostr(file('sprites/*.png')))
log('matched ' .. tostr(file('sprites/b.png')))
)");
    write_disk_file("src/Data/Info.txt", "info");
    write_disk_file("src/empty.txt", "");
    write_disk_file("src/dup.txt", "dup");
    write_disk_file("src/sprites/a.png", "A");
    write_disk_file("src/sprites/b.png", "B");
    write_disk_file("src/sprites/c.txt", "C");
    std::string errors;
    // "dup.txt" is named twice on purpose. The leading | marks a pattern, which gives a record for
    // the pattern itself and one for each file it matches; c.txt is not a match.
    ASSERT_EQ(pack({"--output", "data.zlt", "--title", "T", "--developer", "D", "--main", "main.lua", "--dir", "src",
                    "main.lua", "Data/Info.txt", "empty.txt", "dup.txt", "dup.txt", "|sprites/*.png"},
                   &errors),
              0)
        << errors;
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    const auto out = lines_of(r.out);
    EXPECT_EQ(count_of(out, "  . dup.txt 7"), 2) << "the same name twice gives two records";
    // The glob record holds two names of 13 bytes, each with a zero byte after it: 28 bytes, plus
    // 4 for the trailer, make 32.
    EXPECT_TRUE(lines_in_order(out, {"  . sprites/*.png 32", "  . sprites/a.png 5", "  . sprites/b.png 5"}));
    const auto lines = lines_of(r.log);
    // Eight records were packed, but the registry lists seven names, since the two "dup.txt"
    // records share one entry.
    EXPECT_EQ(found_names(lines, "7"), (std::vector<std::string>{"Data/Info.txt", "dup.txt", "empty.txt", "main.lua",
                                                                  "sprites/*.png", "sprites/a.png", "sprites/b.png"}));
    EXPECT_TRUE(lines_in_order(lines, {"  . exact info", "  . case nil", "  . backslash nil", "  . dotted nil",
                                       "  . empty nil", "  . dup dup", "  . glob sprites/a.png", "  . matched B"}));
}

TEST_F(GameTest, AProjectWrittenByHandFromTheFormatRunsAndZeltoPackWritesTheSameBytes) {
    pack_on_run = false;
    const std::string script = "log('text ' .. file('lvl/a.txt'))\n"
                               "log('glob ' .. file('lvl/*.txt'))\n";
    // The explicit length 10 keeps the zero byte that ends the matched name; without it the string
    // would stop at 9 bytes. The records stand in the order zelto-pack writes them below: main
    // script, pattern, match.
    const std::string project = hand_made_project("Tiny Game", "Some Dev", "main.lua",
                                                  {{"main.lua", script},
                                                   {"lvl/*.txt", std::string("lvl/a.txt\0", 10), true},
                                                   {"lvl/a.txt", "level one"}});
    // The sources are not on disk until after this run, so what the script reads can only come
    // from the project.
    write_disk_file("data.zlt", project);
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_TRUE(lines_in_order(lines_of(r.out), {"  . main.lua " + std::to_string(script.size() + 4),
                                                 "  . lvl/*.txt 14", "  . lvl/a.txt 13"}))
        << r.out;
    const auto lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . Tiny Game :: by Some Dev", "  . text level one", "  . glob lvl/a.txt"})) << r.log;
    EXPECT_EQ(found_names(lines, "3"), (std::vector<std::string>{"lvl/*.txt", "lvl/a.txt", "main.lua"}));

    write_disk_file("src/main.lua", script);
    write_disk_file("src/lvl/a.txt", "level one");
    std::string errors;
    ASSERT_EQ(pack({"--output", "packed.zlt", "--title", "Tiny Game", "--developer", "Some Dev", "--main", "main.lua",
                    "--dir", "src", "main.lua", "|lvl/*.txt"},
                   &errors),
              0)
        << errors;
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, so a failure doesn't print two binary files.
    EXPECT_TRUE(read_file("packed.zlt") == project) << "zelto-pack's bytes differ from the format's";
}

TEST_F(GameTest, FoundFilesLineKeepsEverySeparatorAlsoForAnEmptyName) {
    pack_on_run = false;
    // The empty name is tried among three records and among two. Wherever the registry puts it,
    // the line then starts or ends with a separator or has two in a row, and split_names must get
    // every name back.
    for (const auto& records : {std::vector<HandRecord>{{"", "x"}, {"main.lua", "log('ran')"}, {"b", "y"}},
                                std::vector<HandRecord>{{"main.lua", "log('ran')"}, {"", "x"}}}) {
        write_disk_file("data.zlt", hand_made_project("T", "D", "main.lua", records));
        GameRun r = run();
        EXPECT_EQ(r.exit_status, 0) << r.out;
        std::vector<std::string> expected;
        for (const HandRecord& record : records) expected.push_back(record.name);
        // found_names returns its names sorted, so the expected ones must be sorted the same way;
        // the empty name comes first.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found_names(lines_of(r.log), std::to_string(records.size())), expected) << r.log;
    }
}

TEST_F(GameTest, DamagedProjectEndsWithAClearErrorAndStatusOne) {
    pack_on_run = false;
    write_disk_file("src/main.lua", "log('should not run')\n");
    ASSERT_EQ(pack({"--output", "good.zlt", "--title", "T", "--developer", "D", "--main", "main.lua", "--dir", "src",
                    "main.lua"}),
              0);
    const std::string good = read_file("good.zlt");
    // With more than 20 bytes the changed middle byte lies past the four-byte length and before
    // the trailer, so it hits the compressed stream, and the file cut by 9 bytes is still long
    // enough to pass the length check.
    ASSERT_GT(good.size(), 20u);
    std::string flipped = good;
    // XOR with a nonzero value always changes the byte, whatever it was.
    flipped[flipped.size() / 2] ^= 0x5A;
    struct Case {
        const char* what;
        std::string file;
        std::string line;
    };
    const std::string head = " !! Could not load project 'data.zlt': ";
    const std::string inflate_failed = head + "Failed to uncompress export data with error code ";
    // The first two files are too short to hold a project and are refused by length; the others
    // get as far as zlib. Their expected text stops before the error code, which may differ from
    // case to case. Cutting 9 bytes removes the trailer and five bytes of the stream.
    const Case cases[] = {
        {"three bytes", "abc", head + "The file is 3 bytes long, too short for a packed project."},
        {"empty", "", head + "The file is 0 bytes long, too short for a packed project."},
        {"garbage", std::string(64, '\x42'), inflate_failed},
        {"cut short", good.substr(0, good.size() - 9), inflate_failed},
        {"a byte changed", flipped, inflate_failed},
    };
    for (const Case& c : cases) {
        write_disk_file("data.zlt", c.file);
        std::filesystem::remove(dir / "log.txt");
        GameRun r = run();
        EXPECT_FALSE(r.timed_out) << c.what;
        EXPECT_EQ(r.exit_status, 1) << c.what << "\n" << r.out;
        // Looked for in standard output as a substring, since the inflate messages go on with a
        // code.
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.find("should not run"), std::string::npos) << c.what;
        EXPECT_NE(r.out.find("  . Initiating shutdown."), std::string::npos) << c.what << ": the shutdown runs";
    }
}

TEST_F(GameTest, MissingProjectLogsWhyAndEndsAsWithNoMainScript) {
    pack_on_run = false;
    // A main script on disk runs only when a loaded project names it, as in
    // ProjectWithoutRecordsRunsItsMainScriptFromDisk. Without a project this one must stay
    // untouched.
    write_disk_file("main.lua", "log('loose script ran')\n");
    GameRun r = run();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1) << "no project ran";
    const auto lines = lines_of(r.log);
    EXPECT_TRUE(lines_in_order(lines, {"  . Writing to log.txt",
                                       " !! Could not load project 'data.zlt': No such file or directory.",
                                       "  . All systems initialized.", "ERR Can't run: nothing is loaded.",
                                       "  . Initiating shutdown."}));
    EXPECT_EQ(find_line(lines, "  . loose script ran"), -1);
    EXPECT_EQ(find_line(lines, "  . Running..."), -1);
}

TEST_F(GameTest, ReadsSearchProjectThenCurrentFolderThenRoot) {
    // The same name in both places with different contents shows which one a read takes.
    write_packed_file("same.txt", "packed");
    write_disk_file("same.txt", "disk");
    write_disk_file("saves/x.txt", "x in saves");
    write_disk_file("x.txt", "x in root");
    write_disk_file("only_root.txt", "root only");
    // Inside saves/, x.txt is found in the current folder before the root, and only_root.txt is
    // found by falling back to the root. A write does not search: new.txt lands in saves/, as step
    // 9 shows from the root.
    write_main(R"(
log('1 ' .. file('same.txt'))
file('same.txt', 'rewritten')
log('2 ' .. file('same.txt'))
log('3 ' .. cd('saves'))
log('4 ' .. file('x.txt'))
log('5 ' .. file('only_root.txt'))
log('6 ' .. tostr(file('missing.txt')))
file('new.txt', 'made in saves')
log('7 ' .. cd('..'))
log('8 ' .. file('x.txt'))
log('9 ' .. file('saves/new.txt'))
)");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    const auto lines = lines_of(r.log);
    // cd returns the folder relative to the game's own, with a slash at its end, so back at the
    // start it returns an empty string and step 7 logs nothing after its number.
    EXPECT_TRUE(lines_in_order(lines, {"  . 1 packed", "  . Successfully wrote 'same.txt'.", "  . 2 packed",
                                       "  . Moved to directory: saves/", "  . 3 saves/", "  . 4 x in saves",
                                       "  . 5 root only",
                                       " !! Could not open file 'saves/missing.txt': No such file or directory'.",
                                       "  . 6 nil", "  . Successfully wrote 'new.txt'.", "  . 7 ", "  . 8 x in root",
                                       "  . 9 made in saves"}));
    EXPECT_EQ(read_file("same.txt"), "rewritten") << "writes go to disk; reads still take the packed file";
}

TEST_F(GameTest, DirectoryCommands) {
    write_disk_file("f.txt", "f");
    // Two numbers are taken, so namefind must answer with the next free one, shot002.png.
    write_disk_file("shot000.png", "");
    write_disk_file("shot001.png", "");
    // A failed cd leaves the folder as it was and returns it. The empty path is treated
    // differently by each command: isfolder('') is true, ls('') finds no directory and returns an
    // empty list, and rm() without an argument acts as rm('').
    write_main(R"(
local function show(t) return concat(t, ',') end
log('cd [' .. cd() .. ']')
log('cd nope [' .. cd('nope') .. ']')
mkdir('a/b/c')
mkdir('a\\d')
log('isfolder ' .. tostr(isfolder('a/b/c')) .. ' ' .. tostr(isfolder('a\\d')) .. ' ' .. tostr(isfolder('')))
log('ls a [' .. show(ls('a')) .. ']')
log('ls a\\b [' .. show(ls('a\\b', true)) .. ']')
log('ls empty [' .. show(ls('')) .. ']')
log('isfile ' .. tostr(isfile('f.txt')) .. ' ' .. tostr(isfile('a')))
rm('f.txt')
log('isfile after rm ' .. tostr(isfile('f.txt')))
rm()
rm('nope.txt')
log('namefind ' .. namefind('shot', '.png'))
log('pref ' .. pref_path())
log('desktop ' .. desktop_path())
folder('missing')
restype('a', 'b')
cd('a')
log('ls here [' .. show(ls()) .. ']')
log('cd back [' .. cd('..') .. ']')
)");
    // The variable is given with a slash at its end, and desktop_path() must return it without
    // one.
    GameRun r = run({{"XDG_DESKTOP_DIR", "/some/desk/"}});
    EXPECT_EQ(r.exit_status, 0) << r.log;
    const std::string d = dir.string();
    EXPECT_TRUE(lines_in_order(
        lines_of(r.log),
        {"  . cd []", "  . Directory 'nope' not found from ", "  . cd nope []", "  . isfolder true true true",
         "  . ls a [b,d]", "  . ls a\\b [c]", "  . Directory '' not found from ", "  . ls empty []",
         "  . isfile true false", "  . Removed file 'f.txt'.", "  . isfile after rm false",
         " !! Couldn't remove file '': file wasn't found.",
         " !! Couldn't remove file 'nope.txt': No such file or directory", "  . namefind " + d + "/shot002.png",
         "  . pref " + data_home.string() + "/Zelto Tests/Game Test/", "  . desktop /some/desk",
         " !! Could not open folder at 'missing': path doesn't exist.", "  . Moved to directory: a/",
         "  . ls here [b,d]", "  . cd back []"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/d")) << "a backslash is a separator";
}

TEST_F(GameTest, DirectoryCommandsReachAndPassThroughTheRoot) {
    // The game's folder is /<top>/...: "/<top>/.." and ".." from "/<top>"
    // both reach the root, which is never folded away.
    const std::filesystem::path folder = std::filesystem::canonical(dir);
    // The first component of an absolute path is "/", so the next one is the top folder: "tmp" for
    // /tmp/x. There, root_from_game is "../../" and top_from_game is "../".
    const std::string top = std::next(folder.begin())->string();
    const std::string root_from_game = std::filesystem::path("/").lexically_relative(folder).string() + "/";
    const std::string top_from_game = ("/" / std::filesystem::path(top)).lexically_relative(folder).string() + "/";
    // The raw string is broken up to put the real top folder's name into the script. Finding that
    // name in ls() proves that the listing is the root's, which the path cd returns could not
    // prove alone.
    write_main(R"(
local function has(t, name)
  for _, v in ipairs(t) do if v == name then return true end end
  return false
end
log('through [' .. cd('/)" + top + R"(/..') .. '] ' .. tostr(has(ls(), ')" + top + R"(')))
cd('/)" + top + R"(')
log('up [' .. cd('..') .. '] ' .. tostr(has(ls(), ')" + top + R"(')))
log('down [' .. cd(')" + top + R"(') .. ']')
log('ls through ' .. tostr(has(ls('/)" + top + R"(/..'), ')" + top + R"(')))
)");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0) << r.log;
    EXPECT_TRUE(lines_in_order(lines_of(r.log), {"  . Moved to directory: " + root_from_game,
                                                 "  . through [" + root_from_game + "] true",
                                                 "  . up [" + root_from_game + "] true",
                                                 "  . down [" + top_from_game + "]", "  . ls through true"}))
        << r.log;
}

TEST_F(GameTest, PlainAndCompressedFilesRoundTrip) {
    std::string enc_of_hi;
    // A valid length of 9 followed by bytes that are no zlib stream, so decoding gets past the
    // length and fails with zlib's data error, -3. The two-byte file below fails earlier, at the
    // length itself.
    write_disk_file("broken.enc", be32(9) + "this is no zlib stream");
    write_disk_file("short.enc", "ab");
    // The write to /dev/full comes last because its error ends the script. Linux refuses every
    // write to that device with "No space left on device", so the failure needs no full disk.
    write_main(R"(
file('t.txt', 'line one\nline two')
log('plain [' .. file('t.txt') .. ']')
file('z.txt', 'ab' .. chr(0) .. 'cd')
log('zero [' .. file('z.txt') .. ']')
file('empty.txt', '')
log('empty ' .. tostr(file('empty.txt')))
local hundred = ''
for i = 1, 10 do hundred = hundred .. '0123456789' end
encfile('e.bin', hundred)
log('enc ' .. tostr(encfile('e.bin') == hundred))
log('broken ' .. tostr(encfile('broken.enc')))
log('short ' .. tostr(encfile('short.enc')))
file('/dev/full', 'x')
log('not reached')
)");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_TRUE(lines_in_order(lines_of(r.log),
                               {"  . Successfully wrote 't.txt'.", "  . plain [line one", "line two]",
                                "  . zero [ab]", "  . empty nil", "  . Successfully wrote 'e.bin'.", "  . enc true",
                                " !! Failed to decode 'broken.enc' with error code -3", "  . broken nil",
                                " !! Failed to decode 'short.enc': 2 bytes are too few to hold its length.",
                                "  . short nil"}))
        << r.log;
    EXPECT_NE(r.log.find("ERR Could not write file '/dev/full': No space left on device."), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("Successfully wrote '/dev/full'"), std::string::npos) << "a failed write is no success";
    EXPECT_EQ(r.log.find("not reached"), std::string::npos) << "the error stops the game";
    EXPECT_EQ(read_file("z.txt"), "ab") << "content is cut at its first zero byte";
    const std::string e = read_file("e.bin");
    // Stops the test here if the file is too short, as substr and the comparison below need its
    // first four bytes.
    ASSERT_GE(e.size(), 5u);
    // encfile puts the uncompressed length in front, big-endian: 100 bytes are 0x64. The explicit
    // 4 is needed because the literal starts with zero bytes.
    EXPECT_EQ(e.substr(0, 4), std::string("\0\0\0\x64", 4));
}

TEST_F(GameTest, BackgroundWritesCoalesceAndReportTheirFrames) {
    // The first afile starts writing at once and the other two wait. './a.txt' counts as the same
    // file, so 'third' replaces 'second' in the queue and 'second' is never written. The t() limit
    // ends the game if the status never turns false.
    write_main(R"(
local frame = 0
local status
function _update()
  frame = frame + 1
  if frame == 1 then
    afile('a.txt', 'first')
    afile('./a.txt', 'second')
    status = afile('a.txt', 'third')
    log('pending in frame 1: ' .. tostr(status()))
  elseif not status() or t() > 200 then
    -- The queued write ends in a later frame: how many depends on the machine.
    log('pending at the end: ' .. tostr(status()))
    log('content: ' .. file('a.txt'))
    stop()
  end
end
)");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    const auto lines = lines_of(r.log);
    const std::string a = (dir / "a.txt").string();
    int successes = 0;
    // The frame count between the two parts depends on the machine, so only the start and end of
    // the line are compared.
    for (const std::string& line : lines)
        successes += line.starts_with("  . Successfully wrote '" + a + "' over ") && line.ends_with(" frame(s).");
    EXPECT_EQ(successes, 2) << "the first write and the newest queued one:\n" << r.log;
    EXPECT_TRUE(lines_in_order(lines, {"  . Calling _writing with a.txt", "  . pending in frame 1: true",
                                       "  . Calling _writing with a.txt", "  . pending at the end: false",
                                       "  . content: third"}))
        << r.log;
}

TEST_F(GameTest, PendingBackgroundWritesFinishAtResetAndShutdown) {
    // Doubling 'x' 25 times gives 2^25 = 33554432 bytes, enough to keep a write busy for a while.
    // The marker file tells the second run from the first and must be written before run(), or
    // each run would ask for another.
    write_main(R"(
local big = 'x'
for i = 1, 25 do big = big .. big end
if not isfile('marker') then
  file('marker', '1')
  afile('at_reset.txt', big)
  log('asked for a run')
  run()
else
  log('second run')
  afile('at_shutdown.txt', 'end' .. big)
  stop()
end
)");
    GameRun r = run();
    EXPECT_EQ(r.exit_status, 0);
    const auto lines = lines_of(r.log);
    const std::string reset = "  . Successfully wrote '" + (dir / "at_reset.txt").string() + "' over ";
    const std::string shutdown = "  . Successfully wrote '" + (dir / "at_shutdown.txt").string() + "' over ";
    // -1 stands for a line not found. reset_line needs its own check below, since -1 would also
    // pass as less than second_run; for shutdown_line the "greater than" check already rules it
    // out.
    int reset_line = -1, shutdown_line = -1;
    for (int i = 0; i < int(lines.size()); ++i) {
        if (lines[i].starts_with(reset)) reset_line = i;
        if (lines[i].starts_with(shutdown)) shutdown_line = i;
    }
    const int second_run = find_line(lines, "  . second run");
    ASSERT_NE(second_run, -1) << r.log;
    EXPECT_NE(reset_line, -1) << r.log;
    EXPECT_LT(reset_line, second_run) << "the reset before the next run waits for the write";
    // The last write is most often still running when the game stops, and
    // shutdown must wait for it; a main thread held up by a busy machine may
    // see it end before shutdown starts. Either way it ends, whole, and says so.
    EXPECT_GT(shutdown_line, second_run) << r.log;
    EXPECT_EQ(std::filesystem::file_size(dir / "at_reset.txt"), 1u << 25);
    // The three extra bytes are the 'end' in front, so the size also shows that the second run's
    // content was written whole.
    EXPECT_EQ(std::filesystem::file_size(dir / "at_shutdown.txt"), (1u << 25) + 3);
}

// Every read from the packed project runs the scrambler on the engine's
// generator and leaves it reseeded from the clock; the prelude's own
// generator is not touched.
TEST_F(GameTest, ReadingFromTheProjectReseedsOnlyTheEnginesGenerator) {
    write_file("mod.lua", "return 1\n");
    // Each pair draws once right after srand(1) and once with a require between the seeding and
    // the draw. The require is the only difference, so unequal numbers mean it disturbed that
    // generator, and equal ones that it did not.
    write_main("_O.srand(1) local a = _O.rnd() _O.srand(1) require('mod') local b = _O.rnd()\n"
               "srand(1) local c = rnd() srand(1) require('mod') local d = rnd()\n"
               "log((a ~= b and 'engine reseeded' or 'engine kept') .. ', ' .. (c == d and 'prelude kept' or 'prelude moved'))\n"
               "stop()\n");
    GameRun r = run();
    EXPECT_GE(find_line(lines_of(r.log), "  . engine reseeded, prelude kept"), 0) << r.log;
}

// Folders are made in one loop over the path's components: a path of tens of
// thousands of them ends normally on a small stack, making what it can
// (here nothing: a file stands in the way of its first folder, which keeps
// the test from leaving thousands of nested folders behind).
TEST_F(GameTest, MkdirOfVeryDeepPathsEndsNormally) {
    // Must be a file and not a folder, so that mkdir fails at the first component of both long
    // paths.
    write_disk_file("a", "a file");
    // The long paths are tried with both separators. The 200-level path and 'd//e/./f/' show that
    // ordinary work still succeeds: doubled slashes, "." and a slash at the end add no folder of
    // their own.
    write_main(R"(
mkdir(('a/'):rep(40000))
log('file kept ' .. tostr(isfile('a')))
mkdir(('a\\'):rep(20000) .. 'b')
log('still ' .. tostr(isfile('a')))
mkdir(('c/'):rep(200))
log('made ' .. tostr(isfolder(('c/'):rep(200))))
mkdir('d//e/./f/')
log('made ' .. tostr(isfolder('d/e/f')))
)");
    // One megabyte, set before run(): a mkdir that called itself once per component would risk
    // running out of stack on 40000 of them.
    stack_limit_kb = 1024;
    const GameRun r = run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.log;
    EXPECT_TRUE(lines_in_order(game_lines(r), {"  . file kept true", "  . still true", "  . made true", "  . made true"}))
        << r.log;
    EXPECT_EQ(read_file("a"), "a file");
    // A folder that can't be made must not raise an error either; the script has to reach its last
    // line.
    EXPECT_EQ(r.log.find("ERR"), std::string::npos) << r.log;
}
