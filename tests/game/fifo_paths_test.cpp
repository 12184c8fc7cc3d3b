// A named pipe where a game expects a file: opening one waits for another
// process to open its other end, and reading or writing it waits for that
// process too, for good. Every global that reads or writes a file by name
// refuses a pipe the way it refuses a file it cannot open, and the game goes
// on or ends as it would then; none waits.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "game_harness.h"

namespace {

bool is_pipe(const std::filesystem::path& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

TEST_F(GameTest, NamedPipesAreRefusedWhereFilesAreExpected) {
    const std::string pipe_error = "No such device or address";
    const struct {
        std::string pipe;  // made in the game's folder
        std::string call;
        std::string refusal_start, refusal_end;  // of the line the refusal logs
    } cases[] = {
        {"x.txt", "log(tostr(file('x.txt')))", " !! Could not open file 'x.txt': " + pipe_error + "'.", ""},
        {"x.txt", "file('x.txt', 'data')", "ERR Could not create file 'x.txt': " + pipe_error + ".", ""},
        {"x.enc", "log(tostr(encfile('x.enc')))", " !! Could not open file 'x.enc': " + pipe_error + "'.", ""},
        {"x.enc", "encfile('x.enc', 'data')", "ERR Could not create file 'x.enc': " + pipe_error + ".", ""},
        {"x.txt", "afile('x.txt', 'data') function _update() stop() end",
         " !! Writing to '" + (dir / "x.txt").string() + "' failed after ", " frame(s): " + pipe_error + "."},
        {"x.png", "newsrf('x.png')", "ERR Can't load x.png: failed to open file for reading", ""},
        {"x.png", "newsrf('s', 'x.png')", "ERR Can't load x.png: failed to open file for reading", ""},
        {"x.png", "palette('x.png')", "ERR Can't load x.png for palette generation: failed to open file for reading",
         ""},
        {"x.ttf", "newfnt('x.ttf', 8)", "ERR Could not open x.ttf font: cannot open resource", ""},
        {"x.png", "newfnt('x.png', 'A', 1)", "ERR Can't load x.png: failed to open file for reading", ""},
        {"x.wav", "newsfx('x.wav')", " !! Failed to load WAV file 'x.wav': Couldn't open x.wav", ""},
        {"x.wav", "newmus('x.wav')", " !! Failed to load WAV file 'x.wav': Couldn't open x.wav", ""},
        {"x.lua", "require('x')", "ERR require failed: cannot open x.lua: " + pipe_error, ""},
        {"x.lua", "load('x.lua') run()", "ERR cannot open x.lua: " + pipe_error, ""},
        {"x.bnk", "newbnk('b', 'x.bnk')", " !! Could not open file 'x.bnk': " + pipe_error + "'.", ""},
        {"shot.png", "newsrf('s', 4, 4) target('s') srfshot('shot.png')",
         " !! Couldn't save srfshot at shot.png: " + pipe_error, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        std::filesystem::remove_all(dir / c.pipe);
        ASSERT_EQ(mkfifo((dir / c.pipe).c_str(), 0666), 0);
        write_main(std::string(c.call) + "\nlog('went on')\n");
        const GameRun r = run();
        EXPECT_FALSE(r.timed_out) << "waited on the pipe";
        EXPECT_NE(r.exit_status, -1) << "ended by itself";
        bool refused = false;
        for (const std::string& line : game_lines(r))
            refused = refused || (line.starts_with(c.refusal_start) && line.ends_with(c.refusal_end) &&
                                  line.size() >= c.refusal_start.size() + c.refusal_end.size());
        EXPECT_TRUE(refused) << "no line \"" << c.refusal_start << "..." << c.refusal_end << "\"\n" << r.log;
        EXPECT_TRUE(is_pipe(dir / c.pipe)) << "a write replaced the pipe";
        for (const char* loaded : {"Correctly loaded", "was loaded from", "Loaded '", "Successfully wrote",
                                   "Saved srfshot", "ERR Attempt to"})
            EXPECT_EQ(r.log.find(loaded), std::string::npos) << loaded << "\n" << r.log;
    }
}

}  // namespace
