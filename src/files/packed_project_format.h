// The bytes of "data.zlt", for the loader and for every writer (export,
// zelto-pack).
//
// File: body scrambled with the body's seed, then its 4-byte trailer.
// Body: u32 payload length L, then a zlib stream of the payload.
// Payload: title, developer and main script path (each a u16 length and its
// bytes), then records up to the end: u16 name length, name, u8 glob flag,
// u32 stored length m, then m bytes: the content scrambled with the
// record's seed and that record's trailer. Integers are big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- writing ----------------------------------------------------------------

struct PackedRecordSource {
    std::string name;
    std::string content;  // for a glob record: the matched names, each ending with a zero byte
    bool glob = false;
};

struct PackedProjectSource {
    std::string title;
    std::string developer;
    std::string main_script;
    std::vector<PackedRecordSource> records;  // in file order; a name may repeat
};

// Strings and names are stored with a 16-bit length: this long or longer is
// refused rather than written with a wrong length.
inline constexpr size_t packed_string_limit = 65536;

// The whole file. False with a message when a string or name is too long,
// a record or the payload too large for its length field, or compression
// fails; a failed compression also gives zlib's status through
// `compress_status` (0 otherwise). Leaves the generator reseeded from the clock.
// Each record's content is let go once it is in the payload: a project moved
// in is never held twice beside it.
bool encode_packed_project(PackedProjectSource project, uint32_t body_seed, std::string& file, std::string& error,
                           int* compress_status = nullptr);
// The body's seed from the first bytes of a name (export: the package name).
uint32_t packed_body_seed(std::string_view name);
// A record's seed: the body's seed XOR the seed `packed_body_seed` forms from
// the up to four bytes before the name's last four (none for a name shorter
// than five bytes).
uint32_t packed_record_seed(uint32_t body_seed, std::string_view name);

// ---- reading ----------------------------------------------------------------

struct PackedEntry {
    std::string name;
    uint32_t offset = 0;  // of the stored data within the payload
    uint32_t length = 0;  // stored length: content + 4-byte trailer, at least 4
    bool glob = false;
};

struct PackedProject {
    std::string title;
    std::string developer;
    std::string main_script;
    std::string payload;               // records stay scrambled in it
    std::vector<PackedEntry> entries;  // in file order
};

// Reads a whole file (which is unscrambled in place). Every read stays
// within the file's and the payload's bytes; a file that is too short,
// does not inflate, or whose strings or records run past the payload's end
// gives false and a message.
bool decode_packed_project(std::string& file, PackedProject& project, std::string& error);

// A record's content, unscrambled into a fresh copy; the payload is unchanged.
std::string unscramble_record(std::string& payload, const PackedEntry& entry);
