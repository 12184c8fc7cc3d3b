// The two whole-row loops of span drawing that profit from wide vector
// registers, each picked once at start-up for the processor it runs on.
#pragma once

#include <cstdint>

// p[i] = table[p[i]] for i from 0 to n − 1: a span of one source colour
// through that colour's 256-entry blend column.
void lookup_bytes(uint8_t* p, int32_t n, const uint8_t* table);

// Writes the repeating 8-byte word over n bytes, byte i taking byte (i & 7)
// of the word; bytes whose byte of keep is 0xFF are left as they were.
void fill_word(uint8_t* p, int32_t n, uint64_t word, uint64_t keep);
