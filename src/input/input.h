// Input: the event pump and (later) players and buttons.
#pragma once

#include <cstdint>

struct SDL_Window;
struct Window;

void input_init();
void input_update();
void input_reset();
void input_shutdown();

// A window was just registered / is about to be freed.
void input_window_created(Window* window);
void input_window_destroyed(Window* window);
// The window's SDL window was rebuilt (SDL2 cannot change some flags in
// place): its records move to the new SDL window, which had the old id and
// handle (the old handle is no longer valid).
void input_window_recreated(Window* window, uint32_t old_id, SDL_Window* old_sdl_window);
