// Input: the event pump, the quit flag and (later) players and buttons.
#pragma once

#include <cstdint>

struct SDL_Window;
struct Window;

void input_init();
void input_update();
void input_reset();
void input_shutdown();

// Sets the quit flag; writes "Quitting required." on every call.
void request_quit();
bool quit_requested();
// Withdraws a quit request: a crashed game that the watch list resumed goes on.
void cancel_quit();

// A window was just registered / is about to be freed.
void input_window_created(Window* window);
void input_window_destroyed(Window* window);
// The window's SDL window was rebuilt (SDL2 cannot change some flags in
// place): its records move to the new SDL window, which had the old id and
// handle (the old handle is no longer valid).
void input_window_recreated(Window* window, uint32_t old_id, SDL_Window* old_sdl_window);
