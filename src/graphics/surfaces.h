// Graphics start-up, reset and shutdown.
#pragma once

void gfx_init();
// Deletes the non-persistent windows and the surfaces that were draw
// targets, and resets the current draw state; with all set, everything.
void gfx_soft_reset(bool all);
void gfx_shutdown();
