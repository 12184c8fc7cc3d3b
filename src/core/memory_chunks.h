// Memory chunks: named, growable byte arrays divided into regions.
#pragma once

#include <cstdint>
#include <string>

bool create_chunk(uint32_t size, const std::string& name);
void delete_all_chunks();
