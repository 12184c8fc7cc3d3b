// Plain and enc files read and written at once, and modification checks.
#include "files/file_io.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "core/allocation.h"
#include "core/log.h"
#include "core/memory_budget.h"
#include "files/packed_project.h"
#include "files/paths.h"
#include "files/zlib_stream.h"
#include "platform/read_file.h"
#include "platform/system_path.h"
#include "platform/write_file.h"

namespace {

// Keyed by tag, a colon and the path as the caller spelled it; the value is the last seen
// modification time in nanoseconds, or 0 when none could be read.
std::unordered_map<std::string, int64_t> file_change_map;

// The file at a search result; false after the warning.
bool read_found_file(const std::string& found, std::string& bytes) {
    const int failure = read_file_within_budget(found, bytes);
    // The EFBIG warning was already logged by read_file_within_budget, so a second one is avoided
    // here.
    if (failure == EFBIG) return false;
    if (failure) {
        log_warning("Could not open file '" + escape_log_text(found) + "': " + std::strerror(failure) + "'.");
        return false;
    }
    return true;
}

// Keeps apart a failed open and a failed write, which share one error number in the result but are
// worded differently in the log.
struct WriteOutcome {
    WriteResult result = 0;
    bool opened = false;
};

WriteOutcome write_bytes(const std::string& path, std::string_view bytes) {
    WriteOutcome outcome;
    outcome.result = write_whole_file(path, bytes, &outcome.opened);
    return outcome;
}

// The enc bytes of the content: 0, or zlib's code minus 3.
WriteResult encode_enc(const std::string& content, std::string& encoded) {
    // The 4 leaves room in front of the stream for the length written below. Subtracting 3 keeps
    // every zlib failure negative, apart from 0 and the positive error numbers: Z_MEM_ERROR, -4,
    // becomes -7, and even zlib's highest code, 2, becomes -1.
    const int status =
        compress_into(reinterpret_cast<const uint8_t*>(content.data()), content.size(), 1, encoded, 4, 0);
    if (status != Z_OK) return status - 3;
    write_be32(reinterpret_cast<uint8_t*>(encoded.data()), uint32_t(content.size()));
    return 0;
}

// Takes only 0 or a positive error number, as strerror needs; save_enc_file handles compression
// failures before it gets here.
void report_sync_write(const std::string& path, const WriteOutcome& outcome) {
    if (outcome.result == 0) {
        log_info("Successfully wrote '" + escape_log_text(path) + "'.");
        return;
    }
    const char* verb = outcome.opened ? "write" : "create";
    log_error(std::string("Could not ") + verb + " file '" + escape_log_text(path) +
              "': " + std::strerror(outcome.result) + ".");
}

}  // namespace

// ---- enc data ---------------------------------------------------------------

std::string decode_enc(const std::string& content, const std::string& name) {
    if (content.size() < 4) {
        log_warning("Failed to decode '" + escape_log_text(name) + "': " + std::to_string(content.size()) +
                    " bytes are too few to hold its length.");
        return "";
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    // The declared length only bounds what the stream may give; what it
    // really gives is held to the ceiling as well.
    const uint32_t declared = read_be32(bytes);
    const bool capped = over_request_ceiling(declared);
    const uint64_t budget_limit = game_read_limit();
    std::string decoded;
    // The output bound is the smallest of the declared length, the request ceiling and the budget:
    // with 1000 bytes declared and 600 left in the budget, inflation stops at 600.
    const int status = inflate_bounded(bytes + 4, content.size() - 4,
                                       size_t(std::min<uint64_t>(capped ? request_ceiling : declared, budget_limit)),
                                       decoded);
    // Z_BUF_ERROR alone doesn't tell which bound was hit, so the ceiling is tested first, then the
    // budget. A stream that merely exceeds its own declared length falls through to the general
    // warning with the code.
    if (status == Z_BUF_ERROR && capped) {
        log_warning("Failed to decode '" + escape_log_text(name) + "': its content is " + over_ceiling_text + ".");
        return "";
    }
    if (status == Z_BUF_ERROR && declared > budget_limit) {
        log_warning("Failed to decode '" + name + "': its content of " + std::to_string(declared) +
                    " bytes is more than the " + std::to_string(budget_limit) +
                    " bytes the memory budget leaves for it.");
        return "";
    }
    if (status != Z_OK) {
        log_warning("Failed to decode '" + escape_log_text(name) + "' with error code " + std::to_string(status));
        return "";
    }
    return decoded;
}

// ---- reading ----------------------------------------------------------------

int read_file_within_budget(const std::string& path, std::string& bytes) {
    // Asked for once, so the warning quotes the same limit the read was held to.
    const uint64_t limit = game_read_limit();
    const int failure = read_whole_file(path, bytes, limit);
    if (failure == EFBIG) {
        // Drops whatever was read up to the limit, so callers never take a truncated file for a
        // whole one.
        bytes.clear();
        log_warning("Could not read file '" + escape_log_text(path) + "': it holds more than the " +
                    std::to_string(limit) + " bytes the memory budget leaves for it.");
    }
    return failure;
}

// A file that isn't found gives "" silently; only a failed read warns.
std::string read_text_file(const std::string& path) {
    const std::string found = find_file(path, true);
    std::string bytes;
    if (found.empty() || !read_found_file(found, bytes)) return "";
    return bytes;
}

std::string read_enc_file(const std::string& path) {
    const std::string found = find_file(path, true);
    std::string bytes;
    if (found.empty() || !read_found_file(found, bytes)) return "";
    return decode_enc(bytes, found);
}

// An empty packed result counts as absent, so the disk is tried next.
std::string load_text_file(const std::string& path) {
    std::string packed = read_project_file(path);
    if (!packed.empty()) return packed;
    return read_text_file(path);
}

// Once packed bytes exist the disk is not consulted, even if decoding them fails and gives "".
std::string load_enc_file(const std::string& path) {
    const std::string packed = read_project_file(path);
    if (!packed.empty()) return decode_enc(packed, path);
    return read_enc_file(path);
}

// ---- writing ----------------------------------------------------------------

WriteResult write_text_file(const std::string& path, const std::string& content) {
    return write_bytes(path, content).result;
}

// Encoding finishes before the file is opened, so a compression failure leaves an existing file as
// it was. Background workers call this too, so it must not touch the main thread's write records.
WriteResult write_enc_file(const std::string& path, const std::string& content) {
    std::string encoded;
    if (const WriteResult failed = encode_enc(content, encoded)) return failed;
    return write_bytes(path, encoded).result;
}

void save_text_file(const std::string& path, const std::string& content) {
    // Without this, an older background write could land afterwards and replace the new content.
    finish_writes_to(path);
    report_sync_write(path, write_bytes(resolve_path(native_path(path)), content));
}

void save_enc_file(const std::string& path, const std::string& content) {
    std::string encoded;
    if (const WriteResult failed = encode_enc(content, encoded)) {
        // Adding 3 undoes the shift made in encode_enc, so the log shows zlib's own code: -7 is
        // printed as -4.
        log_warning("Failed to compress data for writing to '" + escape_log_text(path) +
                    "': " + std::to_string(failed + 3));
        return;
    }
    finish_writes_to(path);
    report_sync_write(path, write_bytes(resolve_path(native_path(path)), encoded));
}

// ---- modification checks ----------------------------------------------------

bool file_changed(const std::string& path, const std::string& tag) {
    const std::string key = tag + ":" + path;
    const std::string native = native_path(path);
    struct stat st;
    // Seconds and nanoseconds join into one number: 2 s and 5 ns give 2000000005. A file that
    // can't be examined counts as time 0, so its disappearance and its return each register as a
    // change.
    const int64_t time = path_reaches_system_whole(native) && stat(native.c_str(), &st) == 0
                             ? int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : 0;
    // try_emplace leaves an existing entry alone, so the old time is still there to compare with.
    const auto [entry, added] = file_change_map.try_emplace(key, time);
    if (added) return true;
    // Tests for difference, not for newer, so restoring an older copy counts as a change too.
    if (entry->second == time) return false;
    entry->second = time;
    return true;
}

void clear_file_changes() { file_change_map.clear(); }
