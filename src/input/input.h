// Input: the event pump, the quit flag and (later) players and buttons.
#pragma once

struct Window;

void input_init();
void input_update();
void input_reset();
void input_shutdown();

// Sets the quit flag; writes "Quitting required." on every call.
void request_quit();
bool quit_requested();

// A window was just registered / is about to be freed.
void input_window_created(Window* window);
void input_window_destroyed(Window* window);
