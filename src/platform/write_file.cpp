#include "platform/write_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int write_whole_file(const std::string& path, std::string_view bytes, bool* opened) {
    if (opened) *opened = false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    if (opened) *opened = true;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            return error;
        }
        done += size_t(put);
    }
    // close reports what a delayed write-back found (such as a full disk).
    return close(fd) == 0 ? 0 : errno;
}
