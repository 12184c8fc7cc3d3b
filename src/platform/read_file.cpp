#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/open_without_waiting.h"
#include "platform/system_path.h"

namespace {

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) close(fd);
    }
};

struct FreeOnExit {
    char* block = nullptr;
    ~FreeOnExit() { std::free(block); }
};

// Reads until `room` bytes are in or the file ends: 0, or the error number.
int read_into(int fd, char* to, size_t room, size_t* got_total) {
    *got_total = 0;
    while (*got_total < room) {
        const ssize_t got = read(fd, to + *got_total, room - *got_total);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) break;
        *got_total += size_t(got);
    }
    return 0;
}

// The rest of a file that has no size (a pipe, a device, a file in /proc)
// or has grown past the size it had, appended to `bytes`. Each read fills
// all the free room of a buffer that doubles, so a file that never ends is
// refused after about log2(limit) reads and moves (glibc moves a large
// block by remapping its pages, not by copying them): its refusal costs
// about what reading its bytes costs.
int read_without_size(int fd, std::string& bytes, uint64_t limit) {
    constexpr size_t first_piece = size_t(1) << 16;
    const uint64_t allowed = limit - bytes.size();
    // One byte past what is allowed tells a file at the limit from a longer one.
    const uint64_t most = allowed == UINT64_MAX ? allowed : allowed + 1;
    FreeOnExit buffer;
    size_t capacity = 0, used = 0;
    while (true) {
        if (used == capacity) {
            if (used >= most) return EFBIG;
            uint64_t grown = capacity ? uint64_t(capacity) * 2 : first_piece;
            if (grown > most) grown = most;
            if (grown > SIZE_MAX / 2) return EFBIG;
            char* moved = static_cast<char*>(std::realloc(buffer.block, size_t(grown)));
            if (!moved) return ENOMEM;
            buffer.block = moved;
            capacity = size_t(grown);
        }
        const ssize_t got = read(fd, buffer.block + used, capacity - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) break;
        used += size_t(got);
        if (used > allowed) return EFBIG;
    }
    bytes.append(buffer.block, used);
    return 0;
}

}  // namespace

int read_whole_file(const std::string& path, std::string& bytes, uint64_t limit) {
    if (!path_reaches_system_whole(path)) return path_with_nul_error;
    FileCloser file{open_without_waiting(path, O_RDONLY)};
    if (file.fd < 0) return errno;
    return read_whole_open_file(file.fd, bytes, limit);
}

int read_whole_open_file(int fd, std::string& bytes, uint64_t limit) {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    bytes.clear();
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        if (uint64_t(st.st_size) > limit) return EFBIG;
        // Straight into the string at the size the file has.
        bytes.resize(size_t(st.st_size));
        size_t got = 0;
        if (const int failed = read_into(fd, bytes.data(), bytes.size(), &got)) return failed;
        if (got < bytes.size()) {
            bytes.resize(got);
            return 0;
        }
    }
    return read_without_size(fd, bytes, limit);
}
