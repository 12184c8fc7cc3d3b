// Dat archives: the registry of open dats, the file format and the block
// operations. Nothing here touches Lua.
#include "files/dat_archive.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "core/log.h"
#include "files/file_io.h"
#include "files/paths.h"
#include "platform/read_file.h"
#include "platform/write_file.h"

namespace {

// Blocks sit in memory as raw bytes, so edits reach the disk only when save_dat rewrites the file
// at path.
struct Dat {
    std::string path;
    std::unordered_map<std::string, std::string> blocks;
};

// Keyed by dat name, not by path. Pointers from find_dat survive the opening of other dats but
// dangle once close_dat erases theirs.
std::unordered_map<std::string, Dat> dat_registry;

const std::string version_key = "__zlt_ver";
const std::string previous_version_key = "__prv_ver";

Dat* find_dat(const std::string& name) {
    auto it = dat_registry.find(name);
    return it == dat_registry.end() ? nullptr : &it->second;
}

// Like atoi, but saturating: a version too large for any integer is still
// "newer", never a wrapped-around small number.
int64_t read_version(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // Chosen so that one more digit always fits: a value at the limit becomes at most limit * 10 +
    // 9, still below the int64_t maximum. Past the limit further digits are ignored and the value
    // stays huge.
    const int64_t limit = std::numeric_limits<int64_t>::max() / 10 - 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value > limit ? value : value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// Reads records until the bytes run out; a record cut short by the end of
// the file is dropped. Returns false when that happened.
bool parse_blocks(const std::string& bytes, std::unordered_map<std::string, std::string>* blocks) {
    // A record with key "ab" and value "xyz" takes 1 + 2 + 4 + 3 = 10 bytes. When a key occurs
    // twice, the later record wins.
    size_t pos = 0;
    const size_t size = bytes.size();
    while (pos < size) {
        const size_t key_length = uint8_t(bytes[pos]);
        // Since pos < size the subtraction cannot wrap. The check covers the key and the four
        // length bytes together, so both can be read below without further tests.
        if (size - pos - 1 < key_length + 4) return false;
        std::string key = bytes.substr(pos + 1, key_length);
        pos += 1 + key_length;
        uint32_t value_length = 0;
        // Runs from the highest byte down because the length is little-endian: 03 00 00 00 gives
        // 3.
        for (int b = 3; b >= 0; --b) value_length = (value_length << 8) | uint8_t(bytes[pos + size_t(b)]);
        pos += 4;
        // Compares with the bytes left instead of adding to pos, so a huge length cannot overflow.
        // Records read earlier stay in the map.
        if (size - pos < value_length) return false;
        (*blocks)[std::move(key)] = bytes.substr(pos, value_length);
        pos += value_length;
    }
    return true;
}

void append_u32_le(std::string& out, uint32_t value) {
    for (int b = 0; b < 4; ++b) out.push_back(char((value >> (8 * b)) & 0xFF));
}

// The file stores a key's length in one byte, hence the limit of 255. setdat and add_file_block
// both check here before they touch a block.
bool key_is_valid(const std::string& key) {
    if (key.empty()) {
        log_error("Empty key for setdat() call.");
        return false;
    }
    if (key.size() > 255) {
        log_error("Key is too long for setdat() call. (>255)");
        return false;
    }
    return true;
}

}  // namespace

void open_dat(std::string& path, const std::string& name) {
    if (!path.ends_with(".zlt")) path += ".zlt";
    path = make_absolute_path(path);

    Dat& dat = dat_registry[name];
    // Drops the blocks of a dat already open under this name before reading. If the read fails,
    // the dat is still open, just empty.
    dat = Dat{path, {}};

    std::string bytes;
    if (read_file_within_budget(path, bytes) == 0 && !parse_blocks(bytes, &dat.blocks))
        log_warning("Dat file " + path + " ends inside a block; that block was dropped.");
    // Counted before the version block is added below, so a new or unreadable file is reported as
    // empty.
    size_t count = dat.blocks.size();

    auto version = dat.blocks.find(version_key);
    if (count > 0 && version != dat.blocks.end()) {
        if (read_version(version->second) > dat_version) {
            log_warning("Cannot use file " + path + " because it was made with a newer version of Zelto.");
            dat.blocks.clear();
            count = 0;
        } else {
            // The loaded version must be copied before the current one overwrites it: a file
            // holding "7" ends up with "__prv_ver" = "7" and "__zlt_ver" = "8".
            dat.blocks[previous_version_key] = version->second;
        }
    }
    dat.blocks[version_key] = std::to_string(dat_version);

    if (count == 0) log_info("Opened empty dat '" + name + "'.");
    else log_info("Opened dat '" + name + "' with " + std::to_string(count) + " blocks.");
}

void open_dat_by_name(const std::string& name) {
    // open_dat rewrites its path argument, so it gets a copy; the dat stays registered under the
    // name exactly as given, without the added extension.
    std::string path = name;
    open_dat(path, name);
}

void close_dat(const std::string& name) {
    if (dat_registry.erase(name) == 0) return;
    log_info("Closed dat '" + name + "'.");
}

void save_dat(const std::string& name) {
    const Dat* dat = find_dat(name);
    if (!dat) return;
    std::string bytes;
    // The map has no fixed order, so records may be written in a different order than they were
    // loaded. parse_blocks does not depend on it.
    for (const auto& [key, value] : dat->blocks) {
        bytes.push_back(char(uint8_t(key.size())));
        bytes += key;
        append_u32_le(bytes, uint32_t(value.size()));
        bytes += value;
    }
    if (const int error = write_whole_file(dat->path, bytes)) {
        log_warning("Could not save dat '" + name + "' to: " + dat->path + ": " + std::strerror(error) + ".");
        return;
    }
    log_info("Saved dat '" + name + "' to: " + dat->path);
}

std::string getdat(const std::string& name, const std::string& key) {
    const Dat* dat = find_dat(name);
    if (!dat) return "";
    auto it = dat->blocks.find(key);
    return it == dat->blocks.end() ? "" : it->second;
}

void setdat(const std::string& name, const std::string& key, const std::string& value, bool save) {
    Dat* dat = find_dat(name);
    if (!dat || !key_is_valid(key)) return;
    dat->blocks[key] = value;
    // Saving rewrites the whole dat, not only this block, so for many changes in a row it is
    // cheaper to save on the last.
    if (save) save_dat(name);
}

void deldat(const std::string& name, const std::string& key) {
    if (Dat* dat = find_dat(name)) dat->blocks.erase(key);
}

void add_file_block(const std::string& name, const std::string& key, const std::string& path) {
    Dat* dat = find_dat(name);
    if (!dat || !key_is_valid(key)) return;
    std::string bytes;
    // A file over the read budget leaves an existing block as it was. Other read failures still
    // set the block, to whatever bytes holds.
    if (read_file_within_budget(path, bytes) == EFBIG) return;
    dat->blocks[key] = std::move(bytes);
}

void write_block_file(const std::string& name, const std::string& key, std::string& path) {
    const Dat* dat = find_dat(name);
    if (!dat) return;
    auto it = dat->blocks.find(key);
    if (it == dat->blocks.end()) {
        log_error("Couldn't find '" + key + "' in data '" + name + "'.");
        return;
    }
    // Resolved only once the block is found, so a missing dat or key leaves the caller's path
    // unchanged; a failed write does not.
    path = find_file(path, true);
    if (const int error = write_whole_file(path, it->second)) {
        log_warning("Could not write to '" + path + "': " + std::strerror(error) + ".");
        return;
    }
    log_info("Done writing to '" + path + "'.");
}

void clear_dat(const std::string& name) {
    Dat* dat = find_dat(name);
    if (!dat) return;
    // This also removes "__prv_ver". The file keeps its old blocks until the dat is saved.
    dat->blocks.clear();
    dat->blocks[version_key] = std::to_string(dat_version);
}

bool dat_is_open(const std::string& name) { return find_dat(name) != nullptr; }
