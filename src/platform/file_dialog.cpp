// File dialogs through the "zenity" program: the request becomes one
// argument per option, the program runs on a detached thread, and its
// standard output (the chosen paths, one per line) becomes the answer.
#include "platform/file_dialog.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

extern char** environ;

namespace {

const char* const dialog_program = "zenity";

// Dialog programs still open. A dialog dies with its game, as it would on
// a platform with built-in dialogs: when the process exits, they are ended.
// Never destroyed, since a dialog thread may still use it during exit.
struct OpenDialogs {
    std::mutex lock;
    std::unordered_set<pid_t> pids;
};

OpenDialogs& open_dialogs() {
    static OpenDialogs* dialogs = new OpenDialogs;
    return *dialogs;
}

void end_open_dialogs() {
    OpenDialogs& d = open_dialogs();
    std::lock_guard guard(d.lock);
    for (pid_t pid : d.pids) kill(pid, SIGTERM);
}

// A pid stays listed only until just before it is reaped, so it can never
// name a process that took over the number.
void list_open_dialog(pid_t pid, bool open) {
    static std::once_flag at_exit_set;
    std::call_once(at_exit_set, [] { std::atexit(end_open_dialogs); });
    OpenDialogs& d = open_dialogs();
    std::lock_guard guard(d.lock);
    if (open) d.pids.insert(pid);
    else d.pids.erase(pid);
}

// The program's full path through PATH, as a shell would find it; "" when
// no executable of that name is on it.
std::string find_on_path(const std::string& program) {
    const char* path_env = std::getenv("PATH");
    const std::string search = path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= search.size()) {
        size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        std::string folder = search.substr(start, end - start);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + program;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

// "png;jpg" becomes "*.png *.jpg"; "*" stays.
std::string zenity_patterns(const std::string& pattern) {
    std::string globs;
    size_t start = 0;
    while (start <= pattern.size()) {
        size_t end = pattern.find(';', start);
        if (end == std::string::npos) end = pattern.size();
        const std::string item = pattern.substr(start, end - start);
        if (!item.empty()) {
            if (!globs.empty()) globs += ' ';
            globs += item == "*" ? item : "*." + item;
        }
        start = end + 1;
    }
    return globs;
}

// The folder the dialog opens in must be absolute for the program; a
// relative one is taken from the process's working folder.
std::string absolute_location(const std::string& location) {
    if (location.empty() || location[0] == '/') return location;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(location, ec);
    return ec ? location : absolute.string();
}

// The X11 window the dialog is attached to, 0 when there is none.
unsigned long native_parent(SDL_Window* parent) {
    if (!parent) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(parent, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

std::vector<std::string> dialog_arguments(const FileDialogRequest& request, unsigned long parent) {
    std::vector<std::string> args = {dialog_program, "--file-selection"};
    if (request.save) args.push_back("--save");
    if (request.multiple && !request.save) {
        args.push_back("--multiple");
        args.push_back("--separator=\n");
    }
    if (!request.title.empty()) args.push_back("--title=" + request.title);
    if (!request.accept.empty()) args.push_back("--ok-label=" + request.accept);
    if (!request.cancel.empty()) args.push_back("--cancel-label=" + request.cancel);
    if (!request.location.empty()) args.push_back("--filename=" + absolute_location(request.location));
    for (const FileDialogFilter& filter : request.filters)
        args.push_back("--file-filter=" + filter.name + " | " + zenity_patterns(filter.pattern));
    if (parent) {
        args.push_back("--modal");
        args.push_back("--attach=" + std::to_string(parent));
    }
    return args;
}

struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

std::vector<std::string> split_paths(const std::string& output) {
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        if (end > start) paths.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

FileDialogAnswer failure(std::string error) {
    FileDialogAnswer answer;
    answer.failed = true;
    answer.error = std::move(error);
    return answer;
}

// Runs the program to its end; the answer is what it printed.
FileDialogAnswer run_dialog(const std::string& program, std::vector<std::string> args, bool multiple) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return failure(std::string("pipe failed: ") + std::strerror(errno));
    Fd read_end{pipe_fds[0]}, write_end{pipe_fds[1]};

    SpawnActions spawn;
    posix_spawn_file_actions_adddup2(&spawn.actions, write_end.fd, STDOUT_FILENO);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &spawn.actions, nullptr, argv.data(), environ);
    write_end.reset();
    if (spawned != 0) return failure("could not start '" + program + "': " + std::strerror(spawned));
    list_open_dialog(pid, true);

    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(read_end.fd, buffer, sizeof buffer);
        if (n > 0) output.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR) break;
    }
    list_open_dialog(pid, false);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) return failure("'" + program + "' ended abnormally.");
    const int code = WEXITSTATUS(status);
    // 1 is the player's cancel (or closing the dialog).
    if (code == 1) return {};
    if (code != 0) return failure("'" + program + "' ended with status " + std::to_string(code) + ".");
    FileDialogAnswer answer;
    if (multiple) {
        answer.paths = split_paths(output);
    } else {
        // One path: only the line end the program adds is cut.
        if (!output.empty() && output.back() == '\n') output.pop_back();
        if (!output.empty()) answer.paths.push_back(std::move(output));
    }
    return answer;
}

}  // namespace

void show_file_dialog(SDL_Window* parent, FileDialogRequest request, FileDialogDone done) {
    const std::string program = find_on_path(dialog_program);
    if (program.empty()) {
        done(failure("no file dialog program was found (install 'zenity')."));
        return;
    }
    std::vector<std::string> args = dialog_arguments(request, native_parent(parent));
    const bool multiple = request.multiple && !request.save;
    try {
        std::thread([program, args = std::move(args), multiple, done]() mutable {
            done(run_dialog(program, std::move(args), multiple));
        }).detach();
    } catch (const std::system_error& e) {
        done(failure(std::string("could not start the dialog's thread: ") + e.what()));
    }
}
