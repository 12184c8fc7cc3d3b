// The eight draw-state slots. One is current; every drawing, text, memory
// and display operation acts on it.
#pragma once

#include <cstdint>

struct MemoryChunk;

struct DrawState {
    // Further fields (window, target, camera, clip, colours, maps, patterns,
    // sprites, blend table, font) arrive with the drawing code.
    MemoryChunk* chunk = nullptr;
};

// Takes the first free slot, copies the current state into it and makes it
// current; returns the slot index.
uint8_t new_state();
DrawState* current_state();

// Clears every field of every slot that points at the deleted object and
// records those fields, so their owner can redirect them.
void forget_chunk_refs(MemoryChunk* chunk);
void redirect_forgotten_refs(void* replacement, bool clear);
void clear_forgotten_refs();
