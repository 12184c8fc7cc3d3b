// What the engine allocates for a game: the ceiling on sizes a game may ask
// for, and the allocations the engine survives failing.
//
// A size that a game's argument or an outside file decides (a chunk, a
// surface, a bank, a decoded image or file, a result text) is computed in
// 64 bits and held against `request_ceiling` before anything is reserved:
// far more than honest use needs, and little enough that a mistaken or
// hostile size is refused with a message instead of the kernel ending the
// process for lack of memory.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint64_t request_ceiling = uint64_t(1) << 30;  // 1 GiB

inline bool over_request_ceiling(uint64_t bytes) { return bytes > request_ceiling; }
// The reason a refusal gives, after the call and the size it names.
inline constexpr const char* over_ceiling_text = "over the 1 GiB ceiling";

// Tests make allocations fail through this hook: it is asked before each
// allocation below and refuses it by returning true. Null (the default)
// refuses nothing.
using AllocationRefusal = bool (*)(size_t bytes);
void set_allocation_refusal(AllocationRefusal hook);

// new (std::nothrow) uint8_t[count], or null when that fails or the hook
// refuses it. Freed with delete[].
uint8_t* new_byte_array(size_t count);
// malloc and realloc, likewise; freed with free. A refused or failed
// reallocation leaves the old block as it was.
void* allocate_bytes(size_t count);
void* reallocate_bytes(void* block, size_t count);
