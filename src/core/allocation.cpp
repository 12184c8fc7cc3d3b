// The allocation hook.
#include "core/allocation.h"

#include <cstdlib>
#include <new>

namespace {

// Each function below asks this first, with the full byte count, so a refusal returns null before
// any allocator runs and before the block passed to reallocate_bytes can be touched.
AllocationRefusal refusal = nullptr;

}  // namespace

void set_allocation_refusal(AllocationRefusal hook) { refusal = hook; }

uint8_t* new_byte_array(size_t count) {
    if (refusal && refusal(count)) return nullptr;
    return new (std::nothrow) uint8_t[count];
}

void* allocate_bytes(size_t count) {
    if (refusal && refusal(count)) return nullptr;
    return std::malloc(count);
}

void* reallocate_bytes(void* block, size_t count) {
    if (refusal && refusal(count)) return nullptr;
    return std::realloc(block, count);
}
