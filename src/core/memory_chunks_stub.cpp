// Placeholder until memory chunks land.
#include "core/memory_chunks.h"

bool create_chunk(uint32_t, const std::string&) { return true; }
void delete_all_chunks() {}
