#include "platform/open_without_waiting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int open_without_waiting(const std::string& path, int flags, mode_t mode) {
    // O_NONBLOCK makes the open of a pipe return at once: for reading it
    // succeeds, for writing it fails with ENXIO while no process reads.
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st;
    const int error = fstat(fd, &st) != 0 ? errno : S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? not_a_file_error : 0;
    if (!error) return fd;
    close(fd);
    errno = error;
    return -1;
}
