// Placeholder until draw states and surfaces land: graphics only starts and
// stops the fonts.
#include "graphics/draw_state.h"
#include "graphics/surfaces.h"
#include "text/fonts.h"

namespace {
DrawState slot0;
DrawState* current = nullptr;
}

uint8_t new_state() {
    current = &slot0;
    return 0;
}
DrawState* current_state() { return current; }
void forget_chunk_refs(MemoryChunk*) {}
void redirect_forgotten_refs(void*, bool) {}
void clear_forgotten_refs() {}
void gfx_init() { init_fonts(); }
void gfx_soft_reset(bool) {}
void gfx_shutdown() {
    delete_all_fonts(true);
    shutdown_fonts();
}
