#include "platform/write_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/open_without_waiting.h"
#include "platform/system_path.h"

namespace {

// Background writes run on threads of their own: each write gets a name.
std::atomic<unsigned> temporary_count{0};

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writing through a symbolic link writes its target; the link stays.
std::string final_target(const std::string& path) {
    struct stat link;
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string target = real;
    std::free(real);
    return target;
}

int write_all(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += size_t(put);
    }
    return 0;
}

// In place: for a device, and for a file that may be written in a folder
// that may not (no temporary can be made beside it). A pipe or a socket is
// refused by the open.
int write_in_place(const std::string& path, std::string_view bytes, bool* opened) {
    const int fd = open_without_waiting(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return errno;
    if (opened) *opened = true;
    if (const int error = write_all(fd, bytes)) {
        close(fd);
        return error;
    }
    // close reports what a delayed write-back found (such as a full disk).
    return close(fd) == 0 ? 0 : errno;
}

// Temporaries are named after their target and the writing process,
// ".<target>.zelto-<pid>-<n>.tmp", so that the next write of the target
// can tell which ones a killed process left behind.
std::string temporary_prefix(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // Room for the rest of the name within the 255 bytes a name may have.
    return "." + base.substr(0, 200) + ".zelto-";
}

// Removes the temporaries of this target whose process has ended.
void remove_stray_temporaries(const std::string& folder, const std::string& prefix) {
    DIR* entries = opendir(folder.c_str());
    if (!entries) return;
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || pid == long(getpid()) || *end != '-') continue;
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        unlink((folder + "/" + name).c_str());
    }
    closedir(entries);
}

// Creates a new temporary file in the folder; its name comes back in `name`.
int create_temporary(const std::string& folder, const std::string& prefix, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/" + prefix + std::to_string(getpid()) + "-" + std::to_string(temporary_count++) + ".tmp";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

int file_writable(const std::string& path) {
    if (!path_reaches_system_whole(path)) return path_with_nul_error;
    const std::string target = final_target(path);
    struct stat existing;
    if (stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return EISDIR;
        return access(target.c_str(), W_OK) == 0 ? 0 : errno;
    }
    return access(folder_of(target).c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

int write_whole_file(const std::string& path, std::string_view bytes, bool* opened) {
    if (opened) *opened = false;
    if (!path_reaches_system_whole(path)) return path_with_nul_error;
    const std::string target = final_target(path);
    // A file that may not be written stays refused, as writing it in place
    // would be; one that may keeps its permissions.
    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return EISDIR;
    if (exists && access(target.c_str(), W_OK) != 0) return errno;
    // A device is written, not replaced.
    if (exists && !S_ISREG(existing.st_mode)) return write_in_place(target, bytes, opened);

    const std::string folder = folder_of(target);
    const std::string prefix = temporary_prefix(target);
    remove_stray_temporaries(folder, prefix);
    std::string temporary;
    const int fd = create_temporary(folder, prefix, 0666, temporary);
    if (fd < 0) {
        const int error = errno;
        if (exists && (error == EACCES || error == EPERM)) return write_in_place(target, bytes, opened);
        return error;
    }
    if (opened) *opened = true;
    // The bytes reach the disk before the name moves: a kill or a power
    // loss at any moment leaves the old file or the new one, whole.
    int error = 0;
    if (exists && fchmod(fd, existing.st_mode & 07777) != 0) error = errno;
    if (!error) error = write_all(fd, bytes);
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return error;
    }
    // The rename itself is made lasting with the folder; nothing to report
    // when a file system can't.
    const int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        fsync(folder_fd);
        close(folder_fd);
    }
    return 0;
}
