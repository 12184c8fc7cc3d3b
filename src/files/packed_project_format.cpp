// Encoding and decoding the bytes of "data.zlt".
#include "files/packed_project_format.h"

#include <zlib.h>

#include <limits>

#include "files/scramble.h"
#include "files/zlib_stream.h"

namespace {

uint8_t* bytes_of(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

// Stores the text as a big-endian 16-bit length followed by its bytes. The limit is checked before
// the first push, so a refused text leaves the payload as it was; `what` only names the text in
// the message.
bool put_string(std::string& payload, std::string_view text, const char* what, std::string& error) {
    if (text.size() >= packed_string_limit) {
        error = std::string("The ") + what + " is " + std::to_string(text.size()) +
                " bytes long; a packed project holds at most 65535.";
        return false;
    }
    // Each cast keeps the low eight bits: a length of 300 is stored as the bytes 1 and 44.
    payload.push_back(char(text.size() >> 8));
    payload.push_back(char(text.size()));
    payload.append(text);
    return true;
}

void put_be32(std::string& out, uint32_t value) {
    uint8_t bytes[4];
    write_be32(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

// Reads through the payload, never past its end.
struct PayloadReader {
    // Held by reference: the payload must outlive the reader and keep its size while being read.
    // `position` never passes the payload's end, or the subtraction in left() would wrap.
    const std::string& payload;
    size_t position = 0;

    size_t left() const { return payload.size() - position; }
    const uint8_t* at() const { return reinterpret_cast<const uint8_t*>(payload.data()) + position; }

    bool u16(uint32_t& value) {
        if (left() < 2) return false;
        value = uint32_t(at()[0]) << 8 | at()[1];
        position += 2;
        return true;
    }
    bool string(std::string& text) {
        uint32_t length = 0;
        // A length that promises too much fails with `position` already past the two length bytes,
        // so a caller has to stop at the first failure.
        if (!u16(length) || left() < length) return false;
        text.assign(payload, position, length);
        position += length;
        return true;
    }
};

}  // namespace

// The first byte ends up highest and missing bytes count as zero: "ab" gives 0x61620000. The cast
// to uint8_t keeps a byte above 0x7F from being sign-extended over the others.
uint32_t packed_body_seed(std::string_view name) {
    uint32_t seed = 0;
    for (size_t i = 0; i < 4; ++i) seed = seed << 8 | (i < name.size() ? uint8_t(name[i]) : 0u);
    return seed;
}

uint32_t packed_record_seed(uint32_t body_seed, std::string_view name) {
    // The (up to) four bytes before the name's last four, which are most
    // often its extension, formed like the body's seed and mixed into it.
    if (name.size() < 5) return body_seed;
    // "gfx/logo.png" has 12 bytes, so end is 8, start is 4 and "logo" is mixed in. For "a.lua" end
    // is 1, start stays at 0 and only "a" is used.
    const size_t end = name.size() - 4;
    const size_t start = end > 4 ? end - 4 : 0;
    return body_seed ^ packed_body_seed(name.substr(start, end - start));
}

bool encode_packed_project(PackedProjectSource project, uint32_t body_seed, std::string& file, std::string& error,
                           int* compress_status) {
    file.clear();
    if (compress_status) *compress_status = Z_OK;
    // Room for all of it at once: growing by doubling would hold the old
    // payload and the new one together.
    size_t payload_size = 6 + project.title.size() + project.developer.size() + project.main_script.size();
    // Must match what the loop below appends: a 5-byte name with 10 bytes of content takes 2 + 5 +
    // 1 + 4 + 10 + 4 = 26 bytes.
    for (const PackedRecordSource& record : project.records)
        payload_size += 2 + record.name.size() + 1 + 4 + record.content.size() + 4;
    std::string payload;
    payload.reserve(payload_size);
    if (!put_string(payload, project.title, "title", error) ||
        !put_string(payload, project.developer, "developer's name", error) ||
        !put_string(payload, project.main_script, "main script path", error))
        return false;
    for (PackedRecordSource& record : project.records) {
        const std::string what = "name of '" + record.name.substr(0, 64) + "'";
        if (!put_string(payload, record.name, what.c_str(), error)) return false;
        // The stored length includes the 4-byte trailer, so the content must leave room for it
        // within 32 bits.
        if (record.content.size() > std::numeric_limits<uint32_t>::max() - 4) {
            error = "The file '" + record.name + "' is too large for a packed project.";
            return false;
        }
        payload.push_back(record.glob ? 1 : 0);
        const size_t stored_size = record.content.size() + 4;
        put_be32(payload, uint32_t(stored_size));
        const size_t start = payload.size();
        payload += record.content;
        payload.append(4, '\0');
        // Scrambled where it lies; the record's own copy is let go at once,
        // so that the project is never held twice.
        std::string().swap(record.content);
        // The pointer is taken after the last append, since growing a string may move its bytes.
        // Only content and trailer are scrambled; the name, flag and length in front stay readable
        // to the record walk in decoding.
        scramble_buffer(packed_record_seed(body_seed, record.name), bytes_of(payload) + start, stored_size);
    }
    if (payload.size() > std::numeric_limits<uint32_t>::max()) {
        error = "The project is too large for a packed project.";
        return false;
    }
    const int status =
        compress_into(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), 9, file, 4, 4);
    if (status != Z_OK) {
        if (compress_status) *compress_status = status;
        error = "Failed to compress the project with error code " + std::to_string(status) + ".";
        return false;
    }
    // The length is that of the uncompressed payload. It has to be in place before the scrambling,
    // which covers the whole file.
    write_be32(bytes_of(file), uint32_t(payload.size()));
    scramble_buffer(body_seed, bytes_of(file), file.size());
    return true;
}

bool decode_packed_project(std::string& file, PackedProject& project, std::string& error) {
    project = PackedProject{};
    // Four bytes of length and four of trailer are the minimum; anything shorter would make
    // `file.size() - 8` wrap below.
    if (file.size() < 8) {
        error = "The file is " + std::to_string(file.size()) + " bytes long, too short for a packed project.";
        return false;
    }
    unscramble_buffer(bytes_of(file), file.size());
    const uint32_t declared = read_be32(bytes_of(file));
    const int status = inflate_bounded(bytes_of(file) + 4, file.size() - 8, declared, project.payload);
    if (status != Z_OK) {
        project.payload.clear();
        error = "Failed to uncompress export data with error code " + std::to_string(status);
        return false;
    }
    PayloadReader reader{project.payload};
    if (!reader.string(project.title) || !reader.string(project.developer) ||
        !reader.string(project.main_script)) {
        error = "The project's title, developer or main script runs past the end of its data.";
        return false;
    }
    // No record count is stored: records follow one another until the payload is used up, so a
    // project without records is valid.
    while (reader.left() > 0) {
        PackedEntry entry;
        if (!reader.string(entry.name) || reader.left() < 5) {
            error = "A record runs past the end of the project's data.";
            return false;
        }
        entry.glob = reader.at()[0] != 0;
        entry.length = read_be32(reader.at() + 1);
        reader.position += 5;
        // unscramble_record subtracts 4 from this length, which would wrap for 0 to 3. Exactly 4
        // is an empty file.
        if (entry.length < 4) {
            error = "The record '" + entry.name + "' has a stored length of " + std::to_string(entry.length) +
                    ", below its 4-byte trailer.";
            return false;
        }
        if (reader.left() < entry.length) {
            error = "The record '" + entry.name + "' runs past the end of the project's data.";
            return false;
        }
        // With empty title and developer, main script "a" and a first record named "a", the
        // strings take 7 bytes, the name 3, flag and length 5: the offset is 15.
        entry.offset = uint32_t(reader.position);
        reader.position += entry.length;
        project.entries.push_back(std::move(entry));
    }
    return true;
}

// The entry must come from decoding this same payload, as its range is not checked again here. The
// copy is sized without the trailer, while the unscrambling is given the full stored length.
std::string unscramble_record(std::string& payload, const PackedEntry& entry) {
    std::string content(payload, entry.offset, entry.length - 4);
    unscramble_buffer(bytes_of(payload) + entry.offset, entry.length, bytes_of(content));
    return content;
}
