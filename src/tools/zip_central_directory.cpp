/*
 * Rewrites the mode of one entry inside a zip archive held in memory, leaving its length and file
 * data alone. The end record is located from the back of the bytes, and it gives the directory's
 * start, size and entry count. The walk then goes header by header, checking each against the
 * directory's end before reading it, and writes only once the name matches.
 */
#include "tools/zip_central_directory.h"

#include "tools/le_bytes.h"

namespace {

constexpr uint32_t end_record_signature = 0x06054b50;
constexpr uint32_t header_signature = 0x02014b50;
constexpr size_t end_record_size = 22;
constexpr size_t header_size = 46;
constexpr size_t max_comment = 0xFFFF;


// The offset of the end-of-central-directory record: the last signature
// whose comment runs exactly to the end of the file; npos when there is none.
size_t find_end_record(const std::string& bytes) {
    // A 22-byte file is the smallest accepted: the loop then starts at 1 and tests offset 0 alone.
    // Larger files are searched backwards, through at most 65535 bytes of comment.
    const size_t size = bytes.size();
    if (size < end_record_size) return std::string::npos;
    const size_t lowest = size - end_record_size > max_comment ? size - end_record_size - max_comment : 0;
    for (size_t at = size - end_record_size + 1; at-- > lowest;)
        if (read_le32(bytes, at) == end_record_signature && at + end_record_size + read_le16(bytes, at + 20) == size)
            return at;
    return std::string::npos;
}

}  // namespace

bool set_zip_entry_unix_mode(std::string& archive, std::string_view name, uint16_t mode) {
    const size_t end = find_end_record(archive);
    if (end == std::string::npos) return false;
    const size_t count = read_le16(archive, end + 10);
    const size_t directory_size = read_le32(archive, end + 12);
    const size_t directory_start = read_le32(archive, end + 16);
    // Zip64 archives keep these in another record; ours never need one.
    if (directory_start > end || directory_size > end - directory_start) return false;
    const size_t directory_end = directory_start + directory_size;
    size_t at = directory_start;
    for (size_t i = 0; i < count; ++i) {
        // The subtraction can't wrap, because at never passes directory_end: the check on rest
        // below holds before each step forward.
        if (directory_end - at < header_size || read_le32(archive, at) != header_signature) return false;
        const size_t name_length = read_le16(archive, at + 28);
        const size_t rest = name_length + read_le16(archive, at + 30) + read_le16(archive, at + 32);
        if (directory_end - at - header_size < rest) return false;
        const std::string_view entry_name(archive.data() + at + header_size, name_length);
        if (entry_name == name) {
            archive[at + 5] = 3;  // host system: Unix
            // The external attributes start at offset 38, so offset 40 is their upper half.
            write_le16(archive, at + 40, mode);
            return true;
        }
        at += header_size + rest;
    }
    return false;
}
