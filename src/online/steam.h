// Steam: initialised only when a game asks for it.
#pragma once

void steam_frame();
void steam_shutdown();
