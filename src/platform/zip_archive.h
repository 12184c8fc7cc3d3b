// Zip archives through libzip: a writer that keeps the entries given as bytes
// in memory (those given as files stay on disk) and writes the whole archive
// when it is finished, and a reader of an archive held in memory. Entry
// names are taken as given; callers check them.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct ZipWriter;
struct ZipWriterDiscard {
    void operator()(ZipWriter* writer) const;  // an unfinished archive is dropped
};
using ZipWriterPtr = std::unique_ptr<ZipWriter, ZipWriterDiscard>;

// Creates (or truncates) the archive file at once, so that a path that can't
// be written is known before the first entry; null when it can't be created.
ZipWriterPtr open_zip_writer(const std::string& path);
// Entries are Unix ones: files with mode 0644 (0755 when `executable`),
// folders 0755.
// Adds a file entry holding `content`, deflated at `level` (0 to 9); an entry
// of the same name is replaced. False without a writer or when libzip refuses.
bool add_zip_entry(ZipWriter* writer, const std::string& name, std::string content, int level,
                   bool executable = false);
// The same for the bytes of the file at `path`, which libzip reads only while
// it writes the archive: no file is held in memory whole. 0, the error number
// that refuses the file (EISDIR for a folder, EINVAL for what is not a
// regular file), or -1 without a writer or when libzip refuses.
int add_zip_file(ZipWriter* writer, const std::string& name, const std::string& path, int level,
                 bool executable = false);
// Adds a folder entry; `name` ends with '/'. One that exists already stays.
bool add_zip_folder(ZipWriter* writer, const std::string& name);
// Writes the archive and frees the writer; false when the file could not be
// written (the writer is freed all the same).
bool finish_zip_writer(ZipWriterPtr writer);

struct ZipReadEntry {
    std::string name;
    bool folder = false;  // the name ends with '/'
    std::string content;
};

// Every entry of an archive held in memory, in the archive's order. False
// when the bytes are not an archive, an entry can't be read back (damaged,
// or larger than `entry_limit` once inflated).
bool read_zip_entries(const std::string& archive, std::vector<ZipReadEntry>& entries,
                      size_t entry_limit = size_t(1) << 28);
