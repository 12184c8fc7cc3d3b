// The SDL window of the current draw state, the parent of message boxes.
#pragma once

struct SDL_Window;
SDL_Window* current_parent_window();
