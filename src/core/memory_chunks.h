// Memory chunks: named, growable byte arrays divided into named regions.
//
// Pixel data of surfaces and window screens, glyph bits of fonts and bank
// cells live in regions of chunks, so games can reach them with peek and
// poke. Every operation here acts on the current chunk, which belongs to the
// current draw state (see set_current_chunk_field). A chunk's bytes move when it grows, so an owner
// never keeps a byte address: it keeps the region's RegionCell and reads the
// address out of it at the moment of use.
//
// Typical owner:
//     RegionCell* cell = request_region(w * h, name + "_srf", nullptr, true);
//     if (!cell) ...;            // the error is already logged
//     uint8_t* pixels = *cell;   // valid until the chunk next grows
//     ...
//     free_region(name + "_srf");
// Owners that work in another chunk than the current one save and restore
// the current chunk around their work with chunk_info and select_chunk.
//
// Addresses are byte offsets from the start of the current chunk; multi-byte
// values are little-endian and unaligned. Reads outside the chunk give 0 or
// "", writes and copies outside it are clipped or ignored, silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The handle of a region: one heap word that always holds the region's
// current byte address (chunk base + offset).
using RegionCell = uint8_t*;

struct ChunkRegion {
    std::string name;                   // "<name>_srf", "<name>_font", "<name>_bnk", ...; may repeat
    std::unique_ptr<RegionCell> cell;   // owned by the chunk, released with the region
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct MemoryChunk {
    std::string name;
    RegionCell base = nullptr;          // also the cell of the whole chunk (chunk_base_cell)
    uint32_t size = 0;
    std::vector<ChunkRegion> regions;   // ascending offset; equal offsets in the order added

    MemoryChunk() = default;
    MemoryChunk(const MemoryChunk&) = delete;
    MemoryChunk& operator=(const MemoryChunk&) = delete;
    ~MemoryChunk();
};

// The name of the system chunk that start-up creates; only shutdown deletes it.
inline constexpr const char* system_chunk_name = "_zelto_";

// Creates a chunk of size bytes (not cleared) and makes it the current one.
// An existing name is an error; returns false then.
bool create_chunk(uint32_t size, const std::string& name);
void delete_chunk(const std::string& name);
// Shutdown only: deletes every chunk, the system chunk included.
void delete_all_chunks();
// An empty name does nothing; an unknown name logs a warning.
void select_chunk(const std::string& name);
MemoryChunk* find_chunk(const std::string& name);

// The current chunk is a field of the current draw state: graphics names that
// field here whenever the current state changes (null: no current chunk).
void set_current_chunk_field(MemoryChunk** field);

// Resizes the current chunk (added bytes not cleared) and rewrites every
// region's cell when the bytes move. Refused below the end of its regions.
bool resize_chunk(uint32_t new_size);
// The current chunk's name ("" when there is none) and, for each out
// pointer given, its size, used size (end of the highest region) and
// free size.
std::string chunk_info(uint32_t* size = nullptr, uint32_t* used = nullptr, uint32_t* free_bytes = nullptr);
// base + address, unchecked: for loaders that fill a region just obtained.
uint8_t* chunk_address(uint32_t address);
// The current chunk's base field: a cell that always holds its byte 0.
RegionCell* chunk_base_cell();

// Adds a region at the offset in the current chunk. With growth allowed the
// chunk grows to exactly the region's end when too small; otherwise a region
// that doesn't fit is an error. Returns the region's cell, or null after
// logging the error. Overlaps and repeated names are not checked.
RegionCell* request_region_at(uint32_t offset, uint32_t size, const std::string& name, bool growth_allowed);
// First-fit placement in offset order, then request_region_at. The offset
// chosen goes to *out_offset when given. Byte 0 of the system chunk is never
// chosen: the one-pixel fallback surface lives there.
RegionCell* request_region(uint32_t size, const std::string& name, uint32_t* out_offset, bool growth_allowed);
// Removes the first region of that name (offset order) and releases its cell.
void free_region(const std::string& name);
// Removes the region whose handle this is, whatever its name; nothing when
// the current chunk has no such region. Owners whose region names may repeat
// free through their handle so they never free another owner's region.
void free_region_cell(RegionCell* cell);
// The cell of the first region of that name, or null.
RegionCell* find_region(const std::string& name);
// The current chunk's regions in offset order, as parallel lists.
void list_regions(std::vector<std::string>& names, std::vector<uint32_t>& offsets, std::vector<uint32_t>& sizes);

void wipe_chunk(uint8_t byte);
// Overlapping ranges allowed.
void chunk_memcpy(uint32_t destination, uint32_t source, uint32_t count);
void chunk_memset(uint32_t address, uint32_t count, uint8_t byte);
void replace_byte(uint32_t address, uint32_t count, uint8_t from, uint8_t to);
// Each byte takes to[i] for the first i with from[i] equal to it; a byte is
// replaced at most once.
void replace_bytes(uint32_t address, uint32_t count, const uint8_t* from, const uint8_t* to, size_t length);

uint8_t peek8(uint32_t address);
uint16_t peek16(uint32_t address);
uint32_t peek32(uint32_t address);
void poke8(uint32_t address, uint8_t value);
void poke16(uint32_t address, uint16_t value);
void poke32(uint32_t address, uint32_t value);

// Bytes as uppercase hex digits, two per byte, or with nibble one per byte
// (its low four bits).
std::string read_hex(uint32_t address, uint32_t count, bool nibble);
// The reverse of read_hex; a last unpaired digit is ignored.
void write_hex(uint32_t address, const std::string& text, bool nibble);
// Copies count bytes from the named chunk into the current one.
void transfer_between_chunks(uint32_t destination, const std::string& chunk_name, uint32_t source, uint32_t count);
