// What the machine and the process allow in memory.
#pragma once

#include <cstdint>

// The machine's physical memory in bytes, 0 when it can't be told.
uint64_t physical_memory_bytes();
// The process's address-space limit (RLIMIT_AS) in bytes, 0 when none is set.
uint64_t address_space_limit();
