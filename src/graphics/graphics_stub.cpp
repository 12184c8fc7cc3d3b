// Placeholder until draw states and surfaces land: graphics only starts and
// stops the fonts.
#include "graphics/draw_state.h"
#include "graphics/surfaces.h"
#include "text/fonts.h"

void new_state() {}
void gfx_init() { init_fonts(); }
void gfx_soft_reset(bool) {}
void gfx_shutdown() {
    delete_all_fonts(true);
    shutdown_fonts();
}
