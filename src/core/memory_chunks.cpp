// Memory chunks: the chunk registry, region placement and the byte
// operations behind peek, poke and their relatives.
//
// Records live behind unique_ptr so draw states can point at a chunk and
// owners at a region's cell while the registry and region lists change.
// Every bounds test is made in 64 bits, so an address near 2^32 can't wrap
// back into the chunk.
#include "core/memory_chunks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "core/allocation.h"
#include "core/hooks.h"
#include "core/log.h"
#include "core/memory_budget.h"

namespace {

std::unordered_map<std::string, std::unique_ptr<MemoryChunk>> chunk_registry;
bool shutting_down = false;
// Points at a field outside this module that holds the selected chunk. Selecting writes through it
// and each operation reads through it; while it is null, no chunk is current.
MemoryChunk** current_chunk_field = nullptr;
ChunkDeletedHook chunk_deleted_hook = nullptr;

MemoryChunk* current_chunk() { return current_chunk_field ? *current_chunk_field : nullptr; }

// to_hex for sizes and offsets that may pass 32 bits (an end past 2^32).
std::string hex_of(uint64_t value) {
    if (value <= UINT32_MAX) return to_hex(uint32_t(value));
    const std::string low = to_hex(uint32_t(value), false, false);
    // The low half is padded to eight digits so none of its zeros are lost: 0x100000010 has the
    // halves "01" and "10" and gives "0x0100000010".
    return "0x" + to_hex(uint32_t(value >> 32), true, false) + std::string(8 - low.size(), '0') + low;
}

// The end of the furthest-reaching region: no resize may cut below it.
uint64_t regions_end(const MemoryChunk& chunk) {
    uint64_t end = 0;
    // Regions are ordered by offset, not by end, so the last one need not reach furthest: with one
    // at 0 to 100 and another at 10 to 20, the end is 100.
    for (const ChunkRegion& region : chunk.regions) end = std::max(end, uint64_t(region.offset) + region.size);
    return end;
}

// Checks the size, the ceiling, the regions and the budget before it touches the block, so a
// failure leaves the chunk, its size and its cells as they were.
bool resize_current(uint64_t new_size) {
    MemoryChunk* chunk = current_chunk();
    if (!chunk) return false;
    if (new_size == 0 || new_size > UINT32_MAX) {
        log_error("Failed to resize '" + chunk->name + "' to " + std::to_string(new_size) + " bytes.");
        return false;
    }
    if (over_request_ceiling(new_size)) {
        log_error("Failed to resize '" + chunk->name + "' to " + std::to_string(new_size) + " bytes: " +
                  over_ceiling_text + ".");
        return false;
    }
    const uint64_t used = regions_end(*chunk);
    if (new_size < used) {
        log_warning("Could not resize '" + chunk->name + "' to " + std::to_string(new_size) +
                    " bytes: its regions use " + hex_of(used) + " bytes.");
        return false;
    }
    // Growth takes its added bytes from the budget first; shrinking gives
    // them back once done.
    const uint64_t added = new_size > chunk->size ? new_size - chunk->size : 0;
    if (!take_budget(added)) {
        log_error("Failed to resize '" + chunk->name + "' to " + std::to_string(new_size) + " bytes: " +
                  over_budget_text() + ".");
        return false;
    }
    // Kept as a number because the old pointer may no longer be used once realloc has moved the
    // block.
    const uintptr_t old_base = reinterpret_cast<uintptr_t>(chunk->base);
    void* bytes = reallocate_bytes(chunk->base, size_t(new_size));
    if (!bytes) {
        // Given back before log_error, which may raise into Lua and not return; the bytes would
        // then stay counted.
        give_back_budget(added);
        log_error("Failed to resize '" + chunk->name + "' to " + std::to_string(new_size) + " bytes.");
        return false;
    }
    // Must come before chunk->size is overwritten below, as the difference is taken from the old
    // size.
    if (new_size < chunk->size) give_back_budget(chunk->size - new_size);
    chunk->base = static_cast<uint8_t*>(bytes);
    if (reinterpret_cast<uintptr_t>(bytes) != old_base) {
        log_info("Relocating chunk '" + chunk->name + "' for resizing.");
        // Owners hold the address of a cell, not of the bytes, so rewriting the cells is enough to
        // make them follow the move.
        for (ChunkRegion& region : chunk->regions) *region.cell = chunk->base + region.offset;
    }
    chunk->size = uint32_t(new_size);
    return true;
}

// Records a region at the given offset, growing the chunk first when its end lies past the chunk's
// and growth is allowed. The bytes themselves are not cleared.
RegionCell* request_at(uint64_t offset, uint32_t size, const std::string& name, bool growth_allowed) {
    MemoryChunk* chunk = current_chunk();
    if (!chunk) return nullptr;
    const uint64_t end = offset + size;
    if (end > chunk->size) {
        if (!growth_allowed) {
            log_error("Chunk '" + chunk->name + "' is not big enough (" + hex_of(chunk->size) + " bytes) to occupy " +
                      hex_of(size) + " bytes at " + hex_of(offset) + ".");
            return nullptr;
        }
        if (!resize_current(end)) {
            log_error("Could not resize '" + chunk->name + "' chunk to " + hex_of(end) + " bytes to fit new req '" +
                      escape_log_text(name) + "'.");
            return nullptr;
        }
        // Region names may come from file names found on disk.
        log_info("Resized '" + chunk->name + "' to " + hex_of(end) + " bytes to fit new '" + escape_log_text(name) +
                 "' req.");
    }
    ChunkRegion region;
    region.name = name;
    // Computed after any resize, since that may have changed the base.
    region.cell = std::make_unique<RegionCell>(chunk->base + offset);
    // The offset fits 32 bits here: the region's end is within the chunk, whose size does.
    region.offset = uint32_t(offset);
    region.size = size;
    // Taken before the region is moved into the list; the cell has its own allocation, so this
    // address holds while list entries shift.
    RegionCell* cell = region.cell.get();
    // After every region of the same offset: equal offsets keep their order of arrival.
    auto place = std::upper_bound(chunk->regions.begin(), chunk->regions.end(), region.offset,
                                  [](uint32_t at, const ChunkRegion& other) { return at < other.offset; });
    chunk->regions.insert(place, std::move(region));
    log_info("Correctly requested '" + escape_log_text(name) + "' " + hex_of(size) + " bytes at " + hex_of(offset) +
             " in chunk '" + chunk->name + "'.");
    return cell;
}

}  // namespace

MemoryChunk::~MemoryChunk() {
    std::free(base);
    // The size is what the chunk still holds of the budget: create_chunk took it and
    // resize_current keeps both in step. A record without a block holds nothing.
    if (base) give_back_budget(size);
}

// Refuses a duplicate name, then takes the budget, then the block, and registers the chunk only
// when all three steps have succeeded. The new chunk becomes the current one.
bool create_chunk(uint32_t size, const std::string& name) {
    if (chunk_registry.count(name)) {
        log_error("There already exists a memory chunk with the name '" + name + "'.");
        return false;
    }
    if (over_request_ceiling(size)) {
        log_error("Could not create memory chunk '" + name + "' of " + std::to_string(size) + " bytes: " +
                  over_ceiling_text + ".");
        return false;
    }
    if (!take_budget(size)) {
        log_error("Could not create memory chunk '" + name + "' of " + std::to_string(size) + " bytes: " +
                  over_budget_text() + ".");
        return false;
    }
    // malloc(0) may give null; a chunk of no bytes still gets a block of its own.
    void* bytes = allocate_bytes(size ? size : 1);
    if (!bytes) {
        // As in resize_current, the bytes go back before the error is reported, because that call
        // may not return.
        give_back_budget(size);
        log_error("Could not create memory chunk '" + name + "': memory allocation failed.");
        return false;
    }
    auto chunk = std::make_unique<MemoryChunk>();
    chunk->name = name;
    chunk->base = static_cast<uint8_t*>(bytes);
    chunk->size = size;
    chunk_registry.emplace(name, std::move(chunk));
    // Selection looks the name up in the registry, so the chunk has to be registered first.
    select_chunk(name);
    log_info("Created new memory chunk '" + name + "'.");
    return true;
}

void delete_chunk(const std::string& requested) {
    const std::string name = requested;  // the caller's text may be the chunk's own name
    if (name == system_chunk_name && !shutting_down) {
        log_error("The '" + name + "' chunk may only be freed internally, from shutting down.");
        return;
    }
    auto found = chunk_registry.find(name);
    if (found == chunk_registry.end()) {
        log_error("Could not delete inexistant chunk '" + name + "'.");
        return;
    }
    // Surfaces, fonts and banks in the chunk would keep writing through
    // released cells; only shutdown, which ends every owner, may do that.
    if (!found->second->regions.empty() && !shutting_down) {
        log_warning("Could not delete memory chunk '" + name + "': it still holds region '" +
                    escape_log_text(found->second->regions.front().name) + "'.");
        return;
    }
    // Taken out of the registry before the hook runs, so the replacement can't be the chunk being
    // deleted. The replacement is whichever entry the unordered map yields first.
    std::unique_ptr<MemoryChunk> chunk = std::move(found->second);
    chunk_registry.erase(found);
    if (chunk_deleted_hook)
        chunk_deleted_hook(chunk.get(), chunk_registry.empty() ? nullptr : chunk_registry.begin()->second.get());
    // The chunk is freed only after the hook, so the layers above can still compare and read it
    // while they drop their references.
    chunk.reset();
    log_info("Deleted memory chunk '" + name + "'.");
}

void delete_all_chunks() {
    // Lifts both refusals in delete_chunk. Without it the system chunk, or one that still holds
    // regions, would stay registered and the loop would never end.
    shutting_down = true;
    while (!chunk_registry.empty()) delete_chunk(chunk_registry.begin()->first);
}

// An empty or unknown name leaves the current selection as it is; only the unknown one is logged.
void select_chunk(const std::string& name) {
    if (name.empty()) return;
    MemoryChunk* chunk = find_chunk(name);
    if (!chunk) {
        log_warning("Attempt to use inexistant chunk '" + name + "'.");
        return;
    }
    if (current_chunk_field) *current_chunk_field = chunk;
}

// Giving another field switches the chunk that the functions here work on, without changing what
// either field holds. The field must outlive its use here.
void set_current_chunk_field(MemoryChunk** field) { current_chunk_field = field; }

void set_chunk_deleted_hook(ChunkDeletedHook hook) { chunk_deleted_hook = hook; }

MemoryChunk* find_chunk(const std::string& name) {
    auto found = chunk_registry.find(name);
    return found == chunk_registry.end() ? nullptr : found->second.get();
}

bool resize_chunk(uint32_t new_size) { return resize_current(new_size); }

// Any of the outputs may be null. With no current chunk the figures are 0 and the name is empty.
std::string chunk_info(uint32_t* size, uint32_t* used, uint32_t* free_bytes) {
    const MemoryChunk* chunk = current_chunk();
    uint32_t total = 0, taken = 0;
    if (chunk) {
        total = chunk->size;
        if (!chunk->regions.empty()) taken = chunk->regions.back().offset + chunk->regions.back().size;
    }
    if (size) *size = total;
    if (used) *used = taken;
    if (free_bytes) *free_bytes = total - taken;
    return chunk ? chunk->name : "";
}

// The address is not held against the size, so the caller must keep it in range. The pointer is
// good only until a resize moves the block; a cell follows such moves.
uint8_t* chunk_address(uint32_t address) {
    MemoryChunk* chunk = current_chunk();
    return chunk ? chunk->base + address : nullptr;
}

// Hands out the chunk's own base pointer as a cell, so it follows a resize like a region's cell.
// It belongs to no region, and free_region_cell finds nothing to free for it.
RegionCell* chunk_base_cell() {
    MemoryChunk* chunk = current_chunk();
    return chunk ? &chunk->base : nullptr;
}

RegionCell* request_region_at(uint32_t offset, uint32_t size, const std::string& name, bool growth_allowed) {
    return request_at(offset, size, name, growth_allowed);
}

// First fit: takes the lowest gap that holds the size, else the place after the regions. With
// regions at 0 to 16 and 32 to 48, a request for 16 bytes lands at 16, and one for 20 lands at 48.
RegionCell* request_region(uint32_t size, const std::string& name, uint32_t* out_offset, bool growth_allowed) {
    const MemoryChunk* chunk = current_chunk();
    if (!chunk) return nullptr;
    // The system chunk's byte 0 is the one-pixel fallback surface's pixel.
    uint64_t candidate = chunk->name == system_chunk_name ? 1 : 0;
    for (const ChunkRegion& region : chunk->regions) {
        // Stopping here relies on the list being ordered by offset: if this region starts past the
        // wanted bytes, so do the ones after it.
        if (region.offset >= candidate + size) break;
        candidate = std::max(candidate, uint64_t(region.offset) + region.size);
    }
    // Written before the region is made, so after a null result it names only the place that was
    // tried.
    if (out_offset) *out_offset = uint32_t(candidate);
    return request_at(candidate, size, name, growth_allowed);
}

// Frees the first region of that name in offset order; others with the same name stay. The cell is
// destroyed with it, so its owner must not use it again. The chunk keeps its size and bytes.
void free_region(const std::string& name) {
    MemoryChunk* chunk = current_chunk();
    if (!chunk) return;
    auto found = std::find_if(chunk->regions.begin(), chunk->regions.end(),
                              [&](const ChunkRegion& region) { return region.name == name; });
    if (found != chunk->regions.end()) chunk->regions.erase(found);
}

// Finds the region by its cell, which is unique even where names repeat. Only the current chunk is
// searched, so the region's own chunk must be selected.
void free_region_cell(RegionCell* cell) {
    MemoryChunk* chunk = current_chunk();
    if (!chunk || !cell) return;
    auto found = std::find_if(chunk->regions.begin(), chunk->regions.end(),
                              [&](const ChunkRegion& region) { return region.cell.get() == cell; });
    if (found != chunk->regions.end()) chunk->regions.erase(found);
}

RegionCell* find_region(const std::string& name) {
    MemoryChunk* chunk = current_chunk();
    if (!chunk) return nullptr;
    for (ChunkRegion& region : chunk->regions)
        if (region.name == name) return region.cell.get();
    return nullptr;
}

// The three lists run in parallel, in offset order, and are emptied even when there is no current
// chunk.
void list_regions(std::vector<std::string>& names, std::vector<uint32_t>& offsets, std::vector<uint32_t>& sizes) {
    names.clear();
    offsets.clear();
    sizes.clear();
    const MemoryChunk* chunk = current_chunk();
    if (!chunk) return;
    for (const ChunkRegion& region : chunk->regions) {
        names.push_back(region.name);
        offsets.push_back(region.offset);
        sizes.push_back(region.size);
    }
}

void wipe_chunk(uint8_t byte) {
    MemoryChunk* chunk = current_chunk();
    if (chunk) std::memset(chunk->base, byte, chunk->size);
}

void chunk_memcpy(uint32_t destination, uint32_t source, uint32_t count) {
    MemoryChunk* chunk = current_chunk();
    if (!chunk) return;
    const uint32_t furthest = std::max(destination, source);
    if (furthest > chunk->size) return;
    // Cut so that neither range passes the end: in a chunk of 100 bytes, copying 20 from 10 to 90
    // moves 10. The ranges may overlap, hence memmove.
    std::memmove(chunk->base + destination, chunk->base + source, std::min(chunk->size - furthest, count));
}

void chunk_memset(uint32_t address, uint32_t count, uint8_t byte) {
    MemoryChunk* chunk = current_chunk();
    if (!chunk || address > chunk->size) return;
    // Subtracting from the size can't wrap after the test above, where address plus count could.
    // An address equal to the size writes nothing.
    std::memset(chunk->base + address, byte, std::min(chunk->size - address, count));
}

void replace_byte(uint32_t address, uint32_t count, uint8_t from, uint8_t to) {
    MemoryChunk* chunk = current_chunk();
    if (!chunk || address >= chunk->size) return;
    uint8_t* bytes = chunk->base + address;
    const uint32_t n = std::min(chunk->size - address, count);
    for (uint32_t i = 0; i < n; ++i)
        if (bytes[i] == from) bytes[i] = to;
}

// Both arrays must hold length entries. Each byte is looked up once, so results are not replaced
// again: from 1, 2 to 2, 1 swaps the two values.
void replace_bytes(uint32_t address, uint32_t count, const uint8_t* from, const uint8_t* to, size_t length) {
    MemoryChunk* chunk = current_chunk();
    if (!chunk || address >= chunk->size || !from || !to || length == 0) return;
    // One table lookup per byte; filled backwards so the first entry of a
    // repeated from byte wins.
    uint8_t map[256];
    bool mapped[256] = {};
    for (size_t i = length; i-- > 0;) {
        map[from[i]] = to[i];
        mapped[from[i]] = true;
    }
    uint8_t* bytes = chunk->base + address;
    const uint32_t n = std::min(chunk->size - address, count);
    for (uint32_t i = 0; i < n; ++i)
        if (mapped[bytes[i]]) bytes[i] = map[bytes[i]];
}

// Outside the chunk the answer is 0, the same as for a stored zero.
uint8_t peek8(uint32_t address) {
    const MemoryChunk* chunk = current_chunk();
    return chunk && address < chunk->size ? chunk->base[address] : 0;
}

// Low byte first, whatever the host's order or the alignment: 0x34 then 0x12 reads as 0x1234. Both
// bytes must lie in the chunk, so in one of 100 bytes the last readable address is 98.
uint16_t peek16(uint32_t address) {
    const MemoryChunk* chunk = current_chunk();
    if (!chunk || uint64_t(address) + 2 > chunk->size) return 0;
    const uint8_t* p = chunk->base + address;
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t peek32(uint32_t address) {
    const MemoryChunk* chunk = current_chunk();
    if (!chunk || uint64_t(address) + 4 > chunk->size) return 0;
    const uint8_t* p = chunk->base + address;
    // Each byte is widened before its shift, as a top byte of 0x80 or more would not fit a signed
    // int when shifted by 24.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void poke8(uint32_t address, uint8_t value) {
    MemoryChunk* chunk = current_chunk();
    if (chunk && address < chunk->size) chunk->base[address] = value;
}

// Writes both bytes or neither: a value that would straddle the chunk's end is dropped whole.
void poke16(uint32_t address, uint16_t value) {
    MemoryChunk* chunk = current_chunk();
    if (!chunk || uint64_t(address) + 2 > chunk->size) return;
    uint8_t* p = chunk->base + address;
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

// Stores in the order peek32 reads: 0x12345678 becomes 78 56 34 12.
void poke32(uint32_t address, uint32_t value) {
    MemoryChunk* chunk = current_chunk();
    if (!chunk || uint64_t(address) + 4 > chunk->size) return;
    uint8_t* p = chunk->base + address;
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

// Two digits for each byte, or with nibble only the low one: 0x3A reads as "3A" or "A". A count
// past the chunk's end is cut to what is there.
std::string read_hex(uint32_t address, uint32_t count, bool nibble) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const MemoryChunk* chunk = current_chunk();
    if (!chunk || address >= chunk->size || count == 0) return "";
    const uint8_t* bytes = chunk->base + address;
    const uint32_t n = std::min(chunk->size - address, count);
    const uint64_t text_size = nibble ? uint64_t(n) : uint64_t(n) * 2;
    // A chunk within the ceiling can still have a text over it: 768 MiB at two digits a byte would
    // need 1.5 GiB.
    if (over_request_ceiling(text_size)) {
        log_error("Could not read " + std::to_string(n) + " bytes of '" + chunk->name + "' as hex: the text of " +
                  std::to_string(text_size) + " bytes would be " + over_ceiling_text + ".");
        return "";
    }
    std::string text(size_t(text_size), '0');
    for (uint32_t i = 0; i < n; ++i) {
        if (nibble) {
            text[i] = digits[bytes[i] & 15];
        } else {
            text[2 * size_t(i)] = digits[bytes[i] >> 4];
            text[2 * size_t(i) + 1] = digits[bytes[i] & 15];
        }
    }
    return text;
}

void write_hex(uint32_t address, const std::string& text, bool nibble) {
    MemoryChunk* chunk = current_chunk();
    if (!chunk || address >= chunk->size) return;
    // Right for 0-9, A-F and a-f; other characters get what it gives.
    auto digit = [](char c) {
        const unsigned u = static_cast<unsigned char>(c);
        // For '7' (0x37) the low bits give 7 and the rest adds nothing. For 'A' (0x41) it is 1 +
        // 1, then 8 is set, giving 10; 'f' (0x66) gives 6 + 1 with 8 set, 15.
        return ((u & 15) + (u >> 6)) | ((u >> 3) & 8);
    };
    uint8_t* bytes = chunk->base + address;
    const size_t room = chunk->size - address;
    if (nibble) {
        const size_t n = std::min(room, text.size());
        // One character fills a whole byte, so a hex digit leaves the upper four bits zero.
        for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(digit(text[i]));
        return;
    }
    // Only whole pairs are written: "ABC" stores 0xAB and leaves the C out.
    const size_t n = std::min(room, text.size() / 2);
    for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
}

// Copies from the named chunk into the current one without changing the selection. The count is
// cut to what both chunks have room for.
void transfer_between_chunks(uint32_t destination, const std::string& chunk_name, uint32_t source, uint32_t count) {
    MemoryChunk* target = current_chunk();
    const MemoryChunk* origin = find_chunk(chunk_name);
    if (!target || !origin) return;
    // Within one chunk the ranges may overlap, which chunk_memcpy allows; the memcpy below needs
    // two separate blocks.
    if (origin == target) {
        chunk_memcpy(destination, source, count);
        return;
    }
    if (source > origin->size || destination > target->size) return;
    const uint32_t n = std::min({target->size - destination, count, origin->size - source});
    std::memcpy(target->base + destination, origin->base + source, n);
}
