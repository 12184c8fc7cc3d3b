#include "platform/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <deque>

#include "platform/open_without_waiting.h"
#include "platform/system_path.h"

struct ZipWriter {
    zip_t* archive = nullptr;
    // libzip reads entry bytes only when the archive is written: they live here until then.
    std::deque<std::string> contents;
};

void ZipWriterDiscard::operator()(ZipWriter* writer) const {
    if (writer->archive) zip_discard(writer->archive);
    delete writer;
}

ZipWriterPtr open_zip_writer(const std::string& path) {
    if (!path_reaches_system_whole(path)) return nullptr;
    // Only made sure of: an archive already there stays whole until libzip
    // renames the finished one over it.
    const int fd = open_without_waiting(path, O_WRONLY | O_CREAT, 0666);
    if (fd < 0) return nullptr;
    close(fd);
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return nullptr;
    ZipWriterPtr writer(new ZipWriter);
    writer->archive = archive;
    return writer;
}

namespace {

// libzip's defaults, 0666 and 0777, would let any local user replace the
// runtime or its libraries once unpacked: files get 0644, programs and
// folders 0755. Each is set as the entry is added, so the finished archive
// is never read back to mark one.
constexpr zip_uint32_t file_mode = 0100644, program_mode = 0100755, folder_mode = 040755;

bool set_unix_mode(zip_t* archive, zip_int64_t index, zip_uint32_t mode) {
    return zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, mode << 16) == 0;
}

bool add_file_source(ZipWriter* writer, const std::string& name, zip_source_t* source, int level, bool executable) {
    if (!source) return false;
    const zip_int64_t index = zip_file_add(writer->archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return set_unix_mode(writer->archive, index, executable ? program_mode : file_mode) &&
           zip_set_file_compression(writer->archive, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level)) == 0;
}

// 0 for a regular file that opens for reading; opened without blocking, so
// that a pipe nobody writes is refused rather than waited on.
int regular_file_error(const std::string& path) {
    if (!path_reaches_system_whole(path)) return path_with_nul_error;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    const int error = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? EINVAL : 0;
    close(fd);
    return error;
}

}  // namespace

bool add_zip_entry(ZipWriter* writer, const std::string& name, std::string content, int level, bool executable) {
    if (!writer) return false;
    const std::string& kept = writer->contents.emplace_back(std::move(content));
    return add_file_source(writer, name, zip_source_buffer(writer->archive, kept.data(), kept.size(), 0), level,
                           executable);
}

int add_zip_file(ZipWriter* writer, const std::string& name, const std::string& path, int level, bool executable) {
    if (const int error = regular_file_error(path)) return error;
    if (!writer) return -1;
    return add_file_source(writer, name, zip_source_file(writer->archive, path.c_str(), 0, -1), level, executable)
               ? 0
               : -1;
}

bool add_zip_folder(ZipWriter* writer, const std::string& name) {
    if (!writer) return false;
    if (zip_name_locate(writer->archive, name.c_str(), 0) >= 0) return true;
    const zip_int64_t index = zip_dir_add(writer->archive, name.c_str(), ZIP_FL_ENC_UTF_8);
    return index >= 0 && set_unix_mode(writer->archive, index, folder_mode);
}

bool finish_zip_writer(ZipWriterPtr writer) {
    if (!writer) return false;
    if (zip_close(writer->archive) != 0) return false;  // the deleter discards it
    writer->archive = nullptr;
    return true;
}

namespace {

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Reads one entry to its end, stopping past the limit; false when the entry
// is damaged (libzip checks its CRC at the end) or too large.
bool read_entry(zip_t* archive, zip_uint64_t index, size_t limit, std::string& content) {
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, index, 0));
    if (!file) return false;
    char buffer[1 << 16];
    while (true) {
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0) return false;
        if (got == 0) return true;
        if (content.size() + size_t(got) > limit) return false;
        content.append(buffer, size_t(got));
    }
}

}  // namespace

bool read_zip_entries(const std::string& bytes, std::vector<ZipReadEntry>& entries, size_t entry_limit) {
    entries.clear();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (!source) return false;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, nullptr));
    if (!archive) {
        zip_source_free(source);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!name) return false;
        ZipReadEntry entry;
        entry.name = name;
        entry.folder = entry.name.ends_with('/');
        if (!entry.folder && !read_entry(archive.get(), zip_uint64_t(i), entry_limit, entry.content)) return false;
        entries.push_back(std::move(entry));
    }
    return true;
}
