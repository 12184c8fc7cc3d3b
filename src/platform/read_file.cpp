#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_path.h"

namespace {

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

int read_whole_file(const std::string& path, std::string& bytes, uint64_t limit) {
    if (!path_reaches_system_whole(path)) return path_with_nul_error;
    FileCloser file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return errno;
    struct stat st;
    if (fstat(file.fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    bytes.clear();
    if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > limit) return EFBIG;
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = read(file.fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        if (uint64_t(got) > limit - bytes.size()) return EFBIG;
        bytes.append(buffer, size_t(got));
    }
}
