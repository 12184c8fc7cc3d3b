// The least of input the sequences need: the event pump and the quit flag.
#include "input/input.h"

#include <SDL.h>

#include "core/log.h"
#include "display/window_events.h"

namespace {
bool initialized = false;
bool quit_flag = false;
}  // namespace

void input_init() {
    if (initialized) return;
    initialized = true;
    log_info("Input system initialized.");
}

void input_update() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) request_quit();
        else if (event.type == SDL_WINDOWEVENT) handle_window_event(event);
    }
}

void input_reset() { quit_flag = false; }

void input_shutdown() {
    initialized = false;
    log_info("Input system shut down.");
}

void request_quit() {
    quit_flag = true;
    log_info("Quitting required.");
}

bool quit_requested() { return quit_flag; }

// Input keeps no per-window records yet.
void input_window_created(Window*) {}
void input_window_destroyed(Window*) {}
