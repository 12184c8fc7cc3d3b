// Banks: the bank registry, the current bank, cell access, the text form and
// ".bnk" files.
//
// A bank's bytes live in a region of its holding chunk and are reached only
// through the region's cell, since the chunk moves when it grows. A bank
// whose width x height x depth passes 32 bits is refused, so every cell that
// the grid bounds admit lies inside the region.
#include "files/banks.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "core/allocation.h"
#include "core/log.h"
#include "files/file_io.h"
#include "files/packed_project.h"
#include "files/paths.h"

namespace {

std::unordered_map<std::string, std::unique_ptr<Bank>> bank_registry;
Bank* selected_bank = nullptr;

// Removes a bank from the registry and releases it; the current bank is
// dropped when it was this one.
void unregister_bank(std::unordered_map<std::string, std::unique_ptr<Bank>>::iterator found) {
    std::unique_ptr<Bank> bank = std::move(found->second);
    bank_registry.erase(found);
    if (selected_bank == bank.get()) selected_bank = nullptr;
    bank_free(std::move(bank));
}

// Width and height come as 64-bit numbers so that negative or oversized
// values read from a text are refused like a product past 32 bits.
std::unique_ptr<Bank> create_bank(const std::string& name, int64_t width, int64_t height, int64_t depth,
                                  int32_t& address) {
    auto existing = bank_registry.find(name);
    if (existing != bank_registry.end()) {
        log_warning("Bank '" + name + "' already exists, deleting it.");
        unregister_bank(existing);
    }
    if (depth != 1 && depth != 2 && depth != 4) {
        log_warning("Could not create bank '" + name + "': depth needs to be either 1, 2 or 4.");
        return nullptr;
    }
    const bool in_range = width >= 0 && height >= 0 && width <= int64_t(UINT32_MAX) && height <= int64_t(UINT32_MAX);
    const uint64_t cells = in_range ? uint64_t(width) * uint64_t(height) : 0;  // at most (2^32-1)^2
    if (!in_range || cells > UINT32_MAX / uint64_t(depth)) {
        log_error("Could not create bank '" + name + "': " + std::to_string(width) + " x " + std::to_string(height) +
                  " cells of " + std::to_string(depth) + " bytes don't fit in 32 bits.");
        return nullptr;
    }
    const uint32_t size = uint32_t(cells * uint64_t(depth));
    if (over_request_ceiling(size)) {
        log_error("Could not create bank '" + name + "' of " + std::to_string(width) + " x " + std::to_string(height) +
                  " cells of " + std::to_string(depth) + " bytes: " + over_ceiling_text + ".");
        return nullptr;
    }
    const std::string region = name + "_bnk";
    RegionCell* cell = nullptr;
    if (address < 0) {
        uint32_t offset = 0;
        cell = request_region(size, region, &offset, true);
        address = int32_t(offset);
    } else {
        cell = request_region_at(uint32_t(address), size, region, true);
    }
    if (!cell) {
        log_error("Could not create bank '" + name + "': memory req failed.");
        return nullptr;
    }
    auto bank = std::make_unique<Bank>();
    bank->name = name;
    bank->width = uint32_t(width);
    bank->height = uint32_t(height);
    bank->depth = int32_t(depth);
    bank->cells = cell;
    bank->size = size;
    bank->holding_chunk = chunk_info();
    bank->address = address;
    return bank;
}

bool register_bank(const std::string& name, int64_t width, int64_t height, int64_t depth, int32_t address) {
    std::unique_ptr<Bank> bank = create_bank(name, width, height, depth, address);
    if (!bank) return false;
    chunk_memset(uint32_t(bank->address), bank->size, 0);
    selected_bank = bank.get();
    bank_registry[name] = std::move(bank);
    return true;
}

// A decimal number as the text form writes it: leading blanks and a sign
// allowed, anything after the digits ignored. False when there is no digit.
bool read_decimal(const std::string& text, int64_t& value) {
    const char* start = text.c_str();
    char* end = nullptr;
    value = std::strtoll(start, &end, 10);
    return end != start;
}

bool parse_bank_text(const std::string& name, const std::string& data, int32_t address) {
    const size_t first = data.find(':');
    const size_t second = first == std::string::npos ? first : data.find(':', first + 1);
    const size_t third = second == std::string::npos ? second : data.find(':', second + 1);
    int64_t width = 0, height = 0, depth = 0;
    if (third == std::string::npos || !read_decimal(data.substr(0, first), width) ||
        !read_decimal(data.substr(first + 1, second - first - 1), height) ||
        !read_decimal(data.substr(second + 1, third - second - 1), depth)) {
        log_error("Couldn't make bank '" + name + "': data string is misformatted.");
        return false;
    }
    if (!register_bank(name, width, height, depth, address)) return false;
    const Bank* bank = selected_bank;
    // A line end closing the text is not data, and digits past the bank's
    // bytes must not spill into whatever follows the region.
    size_t digits = data.size() - third - 1;
    while (digits > 0 && (data[third + digits] == '\n' || data[third + digits] == '\r')) --digits;
    digits = std::min<size_t>(digits, size_t(bank->size) * 2);
    write_hex(uint32_t(bank->address), data.substr(third + 1, digits), false);
    return true;
}

}  // namespace

std::unique_ptr<Bank> bank_create(const std::string& name, uint32_t width, uint32_t height, int32_t depth,
                                  int32_t& address) {
    return create_bank(name, width, height, depth, address);
}

bool bank_register(const std::string& name, uint32_t width, uint32_t height, int32_t depth, int32_t address) {
    return register_bank(name, width, height, depth, address);
}

bool bank_parse(const std::string& name, const std::string& data, int32_t address) {
    if (data.size() > 4 && data.ends_with(".bnk")) {
        const std::string path = bounded_path(data);
        // A file's content is only ever bank text: a file that named itself
        // would otherwise be read without end.
        const std::string text = read_text_file(path);
        if (!text.empty()) return parse_bank_text(name, text, address);
        return parse_bank_text(name, read_project_file(path), address);
    }
    // Told apart whole, so a file name holding a zero byte is no bank file
    // name; a data string, like any text, ends at its first zero byte.
    return parse_bank_text(name, data.substr(0, data.find('\0')), address);
}

void bank_free(std::unique_ptr<Bank> bank) {
    if (!bank) return;
    const std::string noted = chunk_info();
    select_chunk(bank->holding_chunk);
    free_region(bank->name + "_bnk");
    select_chunk(noted);
}

void bank_select(const std::string& name) {
    if (selected_bank && selected_bank->name == name) return;
    Bank* bank = find_bank(name);
    if (!bank) {
        log_warning("Bank '" + name + "' doesn't exist.");
        return;
    }
    selected_bank = bank;
}

Bank* find_bank(const std::string& name) {
    auto found = bank_registry.find(name);
    return found == bank_registry.end() ? nullptr : found->second.get();
}

Bank* current_bank() { return selected_bank; }

void bank_set_cell(Bank* bank, uint32_t x, uint32_t y, uint32_t value, uint32_t byte) {
    if (!bank || x >= bank->width || y >= bank->height) return;
    const size_t cell = (size_t(y) * bank->width + x) * size_t(bank->depth);
    uint8_t* bytes = *bank->cells + cell;
    if (bank->depth == 1) {
        bytes[0] = uint8_t(value);
    } else if (byte < uint32_t(bank->depth)) {
        bytes[byte] = uint8_t(value);
    } else {
        for (int32_t i = 0; i < bank->depth; ++i) bytes[i] = uint8_t(value >> (8 * i));
    }
}

uint32_t bank_get_cell(const Bank* bank, uint32_t x, uint32_t y, uint32_t byte) {
    if (!bank || x >= bank->width || y >= bank->height) return 0;
    const size_t cell = (size_t(y) * bank->width + x) * size_t(bank->depth);
    const uint8_t* bytes = *bank->cells + cell;
    if (bank->depth == 1) return bytes[0];
    if (byte < uint32_t(bank->depth)) return bytes[byte];
    uint32_t value = 0;
    for (int32_t i = 0; i < bank->depth; ++i) value |= uint32_t(bytes[i]) << (8 * i);
    return value;
}

std::string bank_to_text(const Bank& bank) {
    const std::string noted = chunk_info();
    select_chunk(bank.holding_chunk);
    const std::string hex = read_hex(uint32_t(bank.address), bank.size, false);
    select_chunk(noted);
    return std::to_string(bank.width) + ":" + std::to_string(bank.height) + ":" + std::to_string(bank.depth) + ":" +
           hex;
}

std::string bank_export_current() {
    if (!selected_bank) {
        log_warning("Tried to export inexistant bank.");
        return "";
    }
    return bank_to_text(*selected_bank);
}

std::string bank_export(const std::string& name) {
    const Bank* bank = find_bank(name);
    if (!bank) {
        log_warning("Tried to export inexistant bank '" + name + "'.");
        return "";
    }
    return bank_to_text(*bank);
}

void bank_delete(const std::string& requested) {
    const std::string name = requested;  // the caller's text may be the registry's own key
    auto found = bank_registry.find(name);
    if (found == bank_registry.end()) {
        log_warning("Could not delete inexistant bank '" + name + "'.");
        return;
    }
    unregister_bank(found);
    log_info("Deleted bank '" + name + "'.");
}

void bank_delete_current() {
    if (!selected_bank) return;
    unregister_bank(bank_registry.find(selected_bank->name));
}

void bank_delete_all() {
    while (!bank_registry.empty()) bank_delete(bank_registry.begin()->first);
}
