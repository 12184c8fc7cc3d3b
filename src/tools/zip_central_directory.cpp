#include "tools/zip_central_directory.h"

namespace {

constexpr uint32_t end_record_signature = 0x06054b50;
constexpr uint32_t header_signature = 0x02014b50;
constexpr size_t end_record_size = 22;
constexpr size_t header_size = 46;
constexpr size_t max_comment = 0xFFFF;

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The offset of the end-of-central-directory record: the last signature
// whose comment runs exactly to the end of the file; npos when there is none.
size_t find_end_record(const uint8_t* bytes, size_t size) {
    if (size < end_record_size) return std::string::npos;
    const size_t lowest = size - end_record_size > max_comment ? size - end_record_size - max_comment : 0;
    for (size_t at = size - end_record_size + 1; at-- > lowest;)
        if (le32(bytes + at) == end_record_signature && at + end_record_size + le16(bytes + at + 20) == size)
            return at;
    return std::string::npos;
}

}  // namespace

bool set_zip_entry_unix_mode(std::string& archive, std::string_view name, uint16_t mode) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(archive.data());
    const size_t end = find_end_record(bytes, archive.size());
    if (end == std::string::npos) return false;
    const size_t count = le16(bytes + end + 10);
    const size_t directory_size = le32(bytes + end + 12);
    const size_t directory_start = le32(bytes + end + 16);
    // Zip64 archives keep these in another record; ours never need one.
    if (directory_start > end || directory_size > end - directory_start) return false;
    const size_t directory_end = directory_start + directory_size;
    size_t at = directory_start;
    for (size_t i = 0; i < count; ++i) {
        if (directory_end - at < header_size || le32(bytes + at) != header_signature) return false;
        const size_t name_length = le16(bytes + at + 28);
        const size_t rest = name_length + le16(bytes + at + 30) + le16(bytes + at + 32);
        if (directory_end - at - header_size < rest) return false;
        const std::string_view entry_name(archive.data() + at + header_size, name_length);
        if (entry_name == name) {
            bytes[at + 5] = 3;  // host system: Unix
            bytes[at + 40] = uint8_t(mode);
            bytes[at + 41] = uint8_t(mode >> 8);
            return true;
        }
        at += header_size + rest;
    }
    return false;
}
