// Banks: named width x height grids of 1-, 2- or 4-byte cells, each kept as
// the region "<name>_bnk" of the memory chunk that was current when it was
// created, so games can also reach its bytes with peek and poke.
//
// Cell (x, y) starts at byte (y * width + x) * depth of the region; cells of
// 2 or 4 bytes are little-endian. The text form is
// "width:height:depth:hex", two uppercase digits per byte; a ".bnk" file
// holds exactly that text. One bank is current; creating a bank makes it
// current, deleting it leaves none current. Every reset deletes all banks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/memory_chunks.h"

struct Bank {
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t depth = 1;               // bytes per cell: 1, 2 or 4
    RegionCell* cells = nullptr;     // the region's handle: bytes are reached only through it
    uint32_t size = 0;               // width * height * depth, always within 32 bits
    std::string holding_chunk;       // the chunk that holds the region
    int32_t address = 0;             // the region's offset in that chunk
};

// Builds a bank and its region in the current chunk without registering it;
// a negative address asks for first-fit placement and receives the offset
// chosen. Null (after the message) on a bad depth, a size past 32 bits or a
// failed region request. An existing bank of that name is deleted first.
std::unique_ptr<Bank> bank_create(const std::string& name, uint32_t width, uint32_t height, int32_t depth,
                                  int32_t& address);
// bank_create, zeroes the cells, registers the bank and makes it current.
bool bank_register(const std::string& name, uint32_t width, uint32_t height, int32_t depth, int32_t address);
// A bank from its text form, or from a ".bnk" file (the disk first, then the
// packed project).
bool bank_parse(const std::string& name, const std::string& data, int32_t address);
// Releases the bank's region in its holding chunk; the record goes with it.
void bank_free(std::unique_ptr<Bank> bank);
void bank_select(const std::string& name);
Bank* find_bank(const std::string& name);
Bank* current_bank();

// Outside the grid, or without a bank, nothing is written and 0 is read.
// A byte index below the depth addresses one byte of a cell; any other
// (such as -1 as unsigned) the whole cell. Depth 1 ignores it.
void bank_set_cell(Bank* bank, uint32_t x, uint32_t y, uint32_t value, uint32_t byte);
uint32_t bank_get_cell(const Bank* bank, uint32_t x, uint32_t y, uint32_t byte);

std::string bank_to_text(const Bank& bank);
// The text form of the current or the named bank; "" with a warning when
// there is no such bank.
std::string bank_export_current();
std::string bank_export(const std::string& name);

void bank_delete(const std::string& name);
void bank_delete_current();
void bank_delete_all();
