// The desktop opener: xdg-open started with an argument vector.
#include "platform/opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

#include "platform/system_path.h"

extern char** environ;

namespace {

// Openers started and not yet reaped; finished ones are collected at the
// next start, so no zombies pile up and the game never waits for one.
std::vector<pid_t> running_openers;

void reap_finished_openers() {
    std::erase_if(running_openers, [](pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

}  // namespace

OpenerStart open_with_desktop(const std::string& target) {
    if (!path_reaches_system_whole(target)) return OpenerStart::failed;
    reap_finished_openers();
    if (running_openers.size() >= max_running_openers) return OpenerStart::busy;
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return OpenerStart::failed;
    running_openers.push_back(pid);
    return OpenerStart::started;
}
