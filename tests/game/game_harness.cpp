#include "game_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The exit status of a program that a sanitizer stopped (tests/sanitizer_defaults.cpp).
constexpr int sanitizer_exit_status = 86;

void write_into(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

struct Spawned {
    int exit_status = -1;
    long peak_kb = -1;
    bool timed_out = false;
    bool killed = false;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program with its standard output (and error) in files, waiting at
// most the time limit for it to end, or, when it is a game, for its log at
// `log_path` to end. A game whose log has ended is waiting only for its
// exit: the sanitizer build's leak check there scans the whole heap
// (software OpenGL's too) and takes seconds on a busy machine, so it is
// awaited however long it takes.
Spawned spawn_and_wait(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                       const std::string& out_path, const std::string& err_path, const std::string& workdir,
                       double time_limit_seconds, const std::function<bool()>& kill_when = nullptr,
                       const fs::path& log_path = {}) {
    std::vector<std::string> args = arguments, env = environment;
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!err_path.empty())
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
    // A group of its own, so that a timeout also ends what it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    Spawned result;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        ADD_FAILURE() << "could not start " << arguments[0];
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(time_limit_seconds);
    int status = 0;
    while (true) {
        struct rusage usage;
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            result.peak_kb = usage.ru_maxrss;
            break;
        }
        if (kill_when && kill_when()) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.killed = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline &&
            (log_path.empty() || !slurp(log_path).ends_with("  . Ending Log.\n"))) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kill_when ? 1 : 5));
    }
    if (!result.timed_out && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}

}  // namespace

void GameTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    dir = fs::temp_directory_path() / ("zelto-game-" + std::to_string(getpid()) + "-" + name);
    pack_dir = dir.string() + ".pack";
    data_home = dir.string() + ".home";
    for (const fs::path& folder : {dir, pack_dir, data_home}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    fs::copy_file(ZELTO_EXE, dir / "zelto");
}

void GameTest::TearDown() {
    if (!HasFailure()) {
        for (const fs::path& folder : {dir, pack_dir, data_home}) fs::remove_all(folder);
    } else {
        std::cerr << "game folder kept at " << dir << " (packed sources at " << pack_dir << ")\n";
    }
}

void GameTest::write_file(const std::string& name, const std::string& content) {
    write_disk_file(name, content);
    write_packed_file(name, content);
}

void GameTest::write_disk_file(const std::string& name, const std::string& content) {
    write_into(dir / name, content);
}

void GameTest::write_packed_file(const std::string& name, const std::string& content) {
    write_into(pack_dir / name, content);
    if (std::find(packed_names.begin(), packed_names.end(), name) == packed_names.end())
        packed_names.push_back(name);
}

std::string GameTest::read_file(const std::string& name) const { return slurp(dir / name); }

bool GameTest::file_exists(const std::string& name) const { return fs::exists(dir / name); }

int GameTest::pack(const std::vector<std::string>& args, std::string* errors, std::string* output) {
    const std::string pack_exe = ZELTO_PACK_EXE;
    if (pack_exe.empty()) {
        ADD_FAILURE() << "zelto-pack was not built";
        return -1;
    }
    return run_tool(pack_exe, args, errors, output);
}

int GameTest::run_tool(const std::string& program, const std::vector<std::string>& args, std::string* errors,
                       std::string* output) {
    std::vector<std::string> arguments = {program};
    arguments.insert(arguments.end(), args.begin(), args.end());
    const std::string out_path = pack_dir.string() + "-out.txt", err_path = pack_dir.string() + "-err.txt";
    const Spawned done =
        spawn_and_wait(arguments, {"PATH=/usr/bin:/bin"}, out_path, err_path, dir.string(), hang_limit_seconds);
    if (errors) *errors = slurp(err_path);
    if (output) *output = slurp(out_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return done.exit_status;
}

GameRun GameTest::run(const std::vector<std::pair<std::string, std::string>>& env,
                      const std::vector<std::string>& args) {
    GameRun result;
    if (pack_on_run) {
        std::vector<std::string> pack_args = {"--output",    "data.zlt",         "--title", pack_title,
                                              "--developer", pack_developer,     "--main",  pack_main,
                                              "--dir",       pack_dir.string()};
        pack_args.insert(pack_args.end(), packed_names.begin(), packed_names.end());
        std::string errors;
        if (pack(pack_args, &errors) != 0) {
            ADD_FAILURE() << "zelto-pack failed: " << errors;
            return result;
        }
    }

    // Later entries win: the test's own variables over the harness's, and
    // those over the inherited environment.
    std::vector<std::pair<std::string, std::string>> settings = {
        {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", data_home.string()}};
    settings.insert(settings.end(), env.begin(), env.end());
    // The desktop's display never reaches a game: on the dummy driver SDL
    // would still show its message boxes there; a game on Xvfb gets its own.
    const char* desktop[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"};
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        bool replaced = std::find(std::begin(desktop), std::end(desktop), key) != std::end(desktop);
        for (const auto& setting : settings) replaced = replaced || setting.first == key;
        if (!replaced) environment.push_back(entry);
    }
    for (size_t i = 0; i < settings.size(); ++i) {
        bool overridden = false;
        for (size_t j = i + 1; j < settings.size(); ++j)
            overridden = overridden || settings[j].first == settings[i].first;
        if (!overridden) environment.push_back(settings[i].first + "=" + settings[i].second);
    }

    std::vector<std::string> arguments = command_prefix;
    std::string limits;
    if (stack_limit_kb > 0) limits += "ulimit -s " + std::to_string(stack_limit_kb) + " && ";
    if (address_space_limit_kb > 0) limits += "ulimit -v " + std::to_string(address_space_limit_kb) + " && ";
    if (!limits.empty()) arguments.insert(arguments.end(), {"/bin/sh", "-c", limits + "exec \"$0\" \"$@\""});
    arguments.push_back((dir / "zelto").string());
    arguments.insert(arguments.end(), args.begin(), args.end());
    // Run from another folder: the runtime must find its files beside itself.
    const Spawned done =
        spawn_and_wait(arguments, environment, (dir / "stdout.txt").string(), "", "/", time_limit_seconds, kill_when,
                       dir / "log.txt");
    result.exit_status = done.exit_status;
    result.timed_out = done.timed_out;
    result.killed = done.killed;
    result.peak_kb = done.peak_kb;
    // Whatever the test expects of the run, a sanitizer report is a failure.
    EXPECT_NE(result.exit_status, sanitizer_exit_status)
        << "the runtime stopped on a sanitizer report (in the test's error output)";
    result.out = read_file("stdout.txt");
    result.log = read_file("log.txt");
    return result;
}

namespace {

// Prints where to click a button of the error dialog, in the window's own
// coordinates: "x y" of the centre of the button counted from the left, or
// nothing while the dialog is not drawn yet. SDL draws its X11 message box
// with buttons side by side, each filled and framed in colours of their
// own; the columns showing those colours make one run per button whatever
// the font.
constexpr const char* dialog_button_py = R"py(import os, subprocess, sys
from PIL import ImageGrab
window, wanted = sys.argv[1], int(sys.argv[2])
shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                       capture_output=True, text=True, check=True).stdout
geometry = dict(line.split("=", 1) for line in shell.split())
x, y, w, h = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
shot = ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=os.environ["DISPLAY"]).convert("RGB")
button_colours = [(105, 102, 99), (140, 135, 129)]
def is_button(p):
    return any(all(abs(a - b) <= 8 for a, b in zip(p, c)) for c in button_colours)
pixels = shot.load()
columns = [any(is_button(pixels[i, j]) for j in range(shot.height)) for i in range(shot.width)]
runs, start = [], None
for i, on in enumerate(columns + [False]):
    if on and start is None:
        start = i
    elif not on and start is not None:
        runs.append((start, i - 1))
        start = None
if len(runs) != 3:
    sys.exit(0)
left, right = runs[wanted]
rows = [j for j in range(shot.height) if any(is_button(pixels[i, j]) for i in range(left, right + 1))]
print((left + right) // 2, (rows[0] + rows[-1]) // 2)
)py";

// Every game on an X server runs from this script (its arguments are the
// runtime's command, $1 the runtime's path unless run() limits it through a
// shell); a test's driver steps follow it, and it ends by waiting for the
// game, then for its X server. In the background it answers the error
// dialog once it shows, by its title ("<project title> has encountered an
// error"), and notes that it showed.
//
// The X server takes the first free display itself and names it once it is
// ready (-displayfd): xvfb-run's own search for a free display races with
// the other tests', and a game that loses the race meets a server of
// another's, which refuses it. Nor does the server reset when its last
// client leaves (-noreset): a game that starts SDL again right after closing
// it would meet the server in the middle of its reset.
constexpr const char* xvfb_driver_sh = R"sh(game_dir="$ZELTO_TEST_GAME_DIR"
game_log="$game_dir/log.txt"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$game_dir/xvfb_display" 2>"$game_dir/xvfb.log" &
xvfb=$!
until [ -s "$game_dir/xvfb_display" ]; do
  if ! kill -0 $xvfb 2>/dev/null; then echo "driver: Xvfb did not start" >&2; cat "$game_dir/xvfb.log" >&2; exit 125; fi
  sleep 0.02
done
export DISPLAY=":$(head -n 1 "$game_dir/xvfb_display")"
"$@" &
game=$!
game_status=
wait_game() { [ -n "$game_status" ] || { wait $game; game_status=$?; }; }
wait_log() {
  tries=0
  until grep -qF -- "$1" "$game_log" 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -gt $hang_tries ] || ! kill -0 $game 2>/dev/null; then echo "driver: no log line '$1'" >&2; return 1; fi
    sleep 0.05
  done
}
find_window() {
  tries=0
  until win=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1) && [ -n "$win" ]; do
    tries=$((tries + 1))
    if [ $tries -gt $hang_tries ] || ! kill -0 $game 2>/dev/null; then echo "driver: no window '$1'" >&2; return 1; fi
    sleep 0.05
  done
}
# xdotool's search by name misses the dialog (its title is typed "UTF-8"),
# though getwindowname reads it.
find_error_dialog() {
  for w in $(xdotool search --classname '' 2>/dev/null); do
    case "$(xdotool getwindowname "$w" 2>/dev/null)" in
      *" has encountered an error") dialog=$w; return 0 ;;
    esac
  done
  return 1
}
# Waits as long as the game runs: a dialog that never shows is no failure.
# The dialog opens centred on the game's window, partly off the screen: it
# is first moved into view.
answer_error_dialog() {
  until find_error_dialog; do
    kill -0 $game 2>/dev/null || return 0
    sleep 0.05
  done
  xdotool windowmove "$dialog" 0 0
  until spot=$(/usr/bin/python3 "$game_dir/dialog_button.py" "$dialog" 0 2>/dev/null) && [ -n "$spot" ]; do
    kill -0 $game 2>/dev/null || return 0
    sleep 0.05
  done
  : > "$game_dir/error_dialog_shown"
  case $1 in
    terminate_click) xdotool mousemove --window "$dialog" $spot click 1 ;;
    copy_and_open_key) xdotool windowfocus "$dialog" key Return ;;
    open_folder_key) xdotool windowfocus "$dialog" key Escape ;;
  esac
}
answer_error_dialog "$ZELTO_TEST_DIALOG_ANSWER" &
answerer=$!
)sh";

}  // namespace

bool GameTest::xvfb_available() {
    return access("/usr/bin/Xvfb", X_OK) == 0 &&
           access("/usr/bin/xdotool", X_OK) == 0 && access("/usr/bin/python3", X_OK) == 0;
}

GameRun GameTest::run_under_xvfb(const std::vector<std::pair<std::string, std::string>>& env,
                                 const std::vector<std::string>& args) {
    return run_on_xvfb("", env, args);
}

GameRun GameTest::run_on_xvfb(const std::string& driver, const std::vector<std::pair<std::string, std::string>>& env,
                              const std::vector<std::string>& args) {
    write_disk_file("dialog_button.py", dialog_button_py);
    // The driver's waits poll every 50 ms.
    const std::string hang_tries = "hang_tries=" + std::to_string(int(hang_limit_seconds / 0.05)) + "\n";
    write_disk_file("driver.sh", hang_tries + xvfb_driver_sh + driver +
                                     "\nwait_game\nkill $answerer 2>/dev/null\nwait $answerer\n"
                                     "kill $xvfb\nwait $xvfb\nexit $game_status\n");
    for (const char* name : {"error_dialog_shown", "xvfb_display"}) fs::remove(dir / name);
    command_prefix = {"/bin/sh", (dir / "driver.sh").string()};
    std::vector<std::pair<std::string, std::string>> settings = {
        {"SDL_VIDEODRIVER", "x11"},
        {"LIBGL_ALWAYS_SOFTWARE", "1"},
        {"ZELTO_TEST_GAME_DIR", dir.string()},
        {"ZELTO_TEST_DIALOG_ANSWER", error_dialog_answer == ErrorDialogAnswer::terminate_click     ? "terminate_click"
                                     : error_dialog_answer == ErrorDialogAnswer::copy_and_open_key ? "copy_and_open_key"
                                                                                                   : "open_folder_key"}};
#ifdef ZELTO_SANITIZED
    // llvmpipe's JIT keeps thread-local data in a block the C library takes
    // from malloc. When that block starts 16 bytes past a page boundary,
    // this LeakSanitizer mistakes the allocator's chunk header for the C
    // library's own TLS header, scans from address 0x122c at exit and dies
    // ("Tracer caught signal 11"). softpipe draws the same without LLVM.
    settings.emplace_back("GALLIUM_DRIVER", "softpipe");
#endif
    settings.insert(settings.end(), env.begin(), env.end());
    GameRun result = run(settings, args);
    command_prefix.clear();
    result.error_dialog_shown = file_exists("error_dialog_shown");
    return result;
}

bool GameTest::xdotool_available() { return xvfb_available(); }

GameRun GameTest::run_under_xvfb_driven(const std::string& driver,
                                        const std::vector<std::pair<std::string, std::string>>& env) {
    return run_on_xvfb(driver, env, {});
}

bool wait_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(hang_limit_seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

int count_of(const std::vector<std::string>& lines, const std::string& line) {
    return int(std::count(lines.begin(), lines.end(), line));
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += "[" + item + "]";
    return text;
}

std::string read_source(const std::filesystem::path& path) { return slurp(path); }

std::vector<std::string> problem_lines(const GameRun& run) {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(run.log))
        if ((line.starts_with(" !! ") || line.starts_with("ERR ")) && line != reset_lock_warning) found.push_back(line);
    return found;
}

std::vector<std::string> game_lines(const GameRun& run) {
    const auto lines = lines_of(run.log);
    const int start = find_line(lines, "  . Running...");
    if (start < 0) return {};
    return {lines.begin() + start + 1, lines.end()};
}

std::vector<std::string> info_lines(std::initializer_list<const char*> texts) {
    std::vector<std::string> lines;
    for (const char* t : texts) lines.push_back(std::string("  . ") + t);
    return lines;
}

int find_line(const std::vector<std::string>& lines, const std::string& line, int from) {
    for (int i = from; i < int(lines.size()); ++i)
        if (lines[i] == line) return i;
    return -1;
}

::testing::AssertionResult lines_in_order(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& expected) {
    int at = 0;
    for (const std::string& line : expected) {
        const int found = find_line(lines, line, at);
        if (found < 0) {
            std::string all;
            for (const std::string& l : lines) all += "  | " + l + "\n";
            return ::testing::AssertionFailure() << "missing (in order) line \"" << line << "\" in:\n" << all;
        }
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}
