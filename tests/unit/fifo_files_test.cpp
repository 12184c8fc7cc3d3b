// The whole-file reader and writer given a name that is no regular file: a
// named pipe waits in its open, or in its first read or write, for another
// process, for good; a socket can't be opened at all. Both are refused at
// once with the error the system gives for a socket, whether or not another
// process holds the pipe open. A device is read and written as before.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/read_file.h"
#include "platform/write_file.h"

namespace {

namespace fs = std::filesystem;

// The call's result, made in a child process so that a call that waits for
// good fails the test after a minute instead of hanging it; none then.
std::optional<int> result_in_child(const std::function<int()>& call) {
    const pid_t child = fork();
    if (child == 0) _exit(call() & 0xFF);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

enum class SpecialKind { pipe, pipe_held_open, socket, device };

struct Special {
    fs::path path;
    bool made = false;  // in the test's folder, to be removed
    int held = -1;      // the other end of a pipe held open, or the socket
    ~Special() {
        if (held >= 0) close(held);
        if (made) fs::remove(path);
    }
};

// Makes the file: a held pipe is open for reading and writing in this
// process (a child inherits both ends), so the reader and writer meet a
// peer that never reads nor writes.
void make_special(SpecialKind kind, const fs::path& folder, Special& made) {
    if (kind == SpecialKind::device) {
        made.path = "/dev/null";
        return;
    }
    made.path = folder / "special";
    made.made = true;
    if (kind == SpecialKind::socket) {
        made.held = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(made.path.string().size(), sizeof(address.sun_path));
        std::strcpy(address.sun_path, made.path.c_str());
        ASSERT_EQ(bind(made.held, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        return;
    }
    ASSERT_EQ(mkfifo(made.path.c_str(), 0666), 0);
    if (kind == SpecialKind::pipe_held_open) made.held = open(made.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_TRUE(kind == SpecialKind::pipe || made.held >= 0);
}

TEST(FifoFiles, PipesAndSocketsAreRefusedWithoutWaiting) {
    const fs::path folder = fs::temp_directory_path() / ("zelto-fifo-files-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const struct {
        const char* what;
        SpecialKind kind;
        bool write;
        int result;
    } cases[] = {
        {"read a pipe", SpecialKind::pipe, false, ENXIO},
        {"write a pipe", SpecialKind::pipe, true, ENXIO},
        {"read a pipe held open", SpecialKind::pipe_held_open, false, ENXIO},
        {"write a pipe held open", SpecialKind::pipe_held_open, true, ENXIO},
        {"read a socket", SpecialKind::socket, false, ENXIO},
        {"write a socket", SpecialKind::socket, true, ENXIO},
        {"read a device", SpecialKind::device, false, 0},
        {"write a device", SpecialKind::device, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Special made;
        make_special(c.kind, folder, made);
        if (HasFatalFailure()) break;
        const std::string path = made.path.string();
        const std::optional<int> result = result_in_child([&] {
            std::string bytes;
            return c.write ? write_whole_file(path, "data") : read_whole_file(path, bytes);
        });
        if (!result) {
            ADD_FAILURE() << "still waiting after a minute";
            continue;
        }
        EXPECT_EQ(*result, c.result);
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode)) << "the file was replaced";
    }
    fs::remove_all(folder);
}

}  // namespace
