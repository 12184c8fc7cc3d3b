// Input: the event pump, the quit flag and (later) players and buttons.
#pragma once

void input_init();
void input_update();
void input_reset();
void input_shutdown();

// Sets the quit flag; writes "Quitting required." on every call.
void request_quit();
bool quit_requested();
