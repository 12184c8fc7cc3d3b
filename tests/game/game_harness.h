// Runs the real runtime headless in a fresh folder, the way a shipped game
// runs: the executable copied beside its packed project "data.zlt" and its
// files, SDL's dummy video and audio drivers, preference folders kept out of
// the home folder, a hard time limit. No run sees the desktop's display: on
// the dummy driver no dialog can show; a game on an X server of its own has
// its error dialog answered as a player would.
//
// A test waits for what it expects, not for a time: its time limits only end
// a hang, and are sized for the sanitizer build on two busy cores running
// twice as many tests as cores, where a game that takes a second on an idle
// machine may take a minute.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct GameRun {
    int exit_status = -1;  // -1 when the runtime was killed or did not exit normally
    bool timed_out = false;
    bool killed = false;   // ended by kill_when
    long peak_kb = -1;     // the runtime's peak resident memory in KiB when it exited by itself
    std::string out;       // standard output
    std::string log;       // "log.txt", empty when missing
    bool error_dialog_shown = false;  // on an X server: the error dialog showed and was answered
};

// How a game on an X server answers its error dialog, once it shows (only
// where the X server has core fonts to draw it with): a click on the
// "Terminate" button, the Return key, which picks "Copy & Open", or the
// Escape key, which picks "Open folder".
enum class ErrorDialogAnswer { terminate_click, copy_and_open_key, open_folder_key };

// How long a game may run, or a test wait for something a game should do,
// before the test takes it for a hang. Below ctest's limit for a whole test
// (300 s), which ends a hang of the test itself.
inline constexpr double hang_limit_seconds = 240;

// Asks done() every 20 ms until it answers true or hang_limit_seconds have
// passed; its last answer.
bool wait_until(const std::function<bool()>& done);

// Every game runs from a packed project: run() packs the files written with
// write_main, write_file and write_packed_file into "data.zlt" beside the
// runtime with zelto-pack, in the order first written, with "main.lua" as
// the main script.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file into the game's folder (creating folders on the way) and
    // into the packed project.
    void write_file(const std::string& name, const std::string& content);
    // Only into the game's folder / only into the packed project.
    void write_disk_file(const std::string& name, const std::string& content);
    void write_packed_file(const std::string& name, const std::string& content);
    std::string read_file(const std::string& name) const;
    bool file_exists(const std::string& name) const;

    // The main script the runtime runs: packed only, so it runs from
    // "data.zlt" and nowhere else.
    void write_main(const std::string& lua) { write_packed_file("main.lua", lua); }

    GameRun run(const std::vector<std::pair<std::string, std::string>>& env = {},
                const std::vector<std::string>& args = {});

    // run() on an X server of the game's own (Xvfb) with SDL's X11
    // driver and Mesa's software OpenGL, for games that need an OpenGL
    // window. Tests skip themselves when xvfb_available() is false. Where
    // the error dialog shows, it is answered with error_dialog_answer.
    GameRun run_under_xvfb(const std::vector<std::pair<std::string, std::string>>& env = {},
                           const std::vector<std::string>& args = {});
    static bool xvfb_available();
    // run_under_xvfb with a driver: a shell script run on the same X server
    // beside the game, which it starts itself. The script sees the runtime's
    // path as $1 and two shell functions, each waiting only while the game
    // runs (and at most hang_limit_seconds): wait_log TEXT, for a log line
    // containing TEXT, and find_window NAME, which sets $win to the game's
    // window of that name; wait_game waits for the game to end. The script ends by waiting
    // for the game, and the X server stays until then. Tests skip themselves
    // when xdotool_available() is false (xvfb_available() implies it).
    GameRun run_under_xvfb_driven(const std::string& driver,
                                  const std::vector<std::pair<std::string, std::string>>& env = {});
    static bool xdotool_available();

    // Runs zelto-pack in the game's folder; its exit status, and its error
    // and standard output through `errors` and `output`.
    int pack(const std::vector<std::string>& args, std::string* errors = nullptr, std::string* output = nullptr);
    // Runs a program of the build in the game's folder, the same way.
    int run_tool(const std::string& program, const std::vector<std::string>& args, std::string* errors = nullptr,
                 std::string* output = nullptr);

    // What run() packs. With pack_on_run false, run() leaves "data.zlt" as
    // the test made it (or missing).
    bool pack_on_run = true;
    std::string pack_title = "Game Test";
    std::string pack_developer = "Zelto Tests";
    std::string pack_main = "main.lua";
    // When above 0, run() starts the runtime with its native stack limited
    // to this many KiB (the shell's `ulimit -s`), as on systems with a
    // small default stack.
    int stack_limit_kb = 0;
    // Likewise its address space (`ulimit -v`), as under a memory cap.
    long address_space_limit_kb = 0;
    ErrorDialogAnswer error_dialog_answer = ErrorDialogAnswer::terminate_click;
    // run() kills a runtime whose log has not ended after this long and
    // reports it timed out. Only the harness's own tests shorten it.
    double time_limit_seconds = hang_limit_seconds;
    // When set, run() asks it about every millisecond while the runtime runs
    // and kills the runtime (SIGKILL, no warning) once it answers true.
    std::function<bool()> kill_when;

    std::filesystem::path dir;       // the game's folder
    std::filesystem::path pack_dir;  // the packed project's sources
    std::filesystem::path data_home; // XDG_DATA_HOME: preference folders land here

private:
    // run() on a fresh X server, the runtime started by the X server's
    // script with the driver's steps (shell commands) after it.
    GameRun run_on_xvfb(const std::string& driver,
                        const std::vector<std::pair<std::string, std::string>>& env,
                        const std::vector<std::string>& args);

    std::vector<std::string> packed_names;
    std::vector<std::string> command_prefix;  // the runtime is started through this command
};

// Lua helper for pixel checks: rows(w, h) logs each row of the current
// target as hex digits, one per pixel.
inline constexpr const char* rows_helper = R"lua(
function rows(w, h)
  for y = 0, h - 1 do
    local s = ''
    for x = 0, w - 1 do s = s .. format('%x', pget(x, y)) end
    log(s)
  end
end
)lua";

// The log's lines, each without its line end.
std::vector<std::string> lines_of(const std::string& text);

// How many of `lines` equal `line`.
int count_of(const std::vector<std::string>& lines, const std::string& line);

// The items each in brackets, one after another: "[a][b]".
std::string joined(const std::vector<std::string>& items);

// A file's bytes, or "" when it cannot be read.
std::string read_source(const std::filesystem::path& path);

// The source tree, for the docs and examples the tests run.
inline const std::filesystem::path source_dir = ZELTO_SOURCE_DIR;

// Little-endian fields of a file written by hand from its format.
inline std::string le16(uint32_t n) { return {char(n), char(n >> 8)}; }
inline std::string le32(uint32_t n) { return {char(n), char(n >> 8), char(n >> 16), char(n >> 24)}; }

// The log's lines from the first one after "Running..." (the game's own).
std::vector<std::string> game_lines(const GameRun& run);

// Texts as the log shows info lines ("  . " before each).
std::vector<std::string> info_lines(std::initializer_list<const char*> texts);

// Every run's reset logs this while no window exists yet: the reset sets
// the mouse lock of the current window to none.
inline constexpr const char* reset_lock_warning = " !! You need an existing window for mouse('lock') to do anything.";

// The log's warning and error lines, less the reset's lock warning.
std::vector<std::string> problem_lines(const GameRun& run);

// The index of the first line equal to `line` at or after `from`, or -1.
int find_line(const std::vector<std::string>& lines, const std::string& line, int from = 0);

// True when `expected` appear in `lines` in this order (others may stand between).
::testing::AssertionResult lines_in_order(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& expected);
