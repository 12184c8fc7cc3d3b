// Discord rich presence: a core exists only when a game asks for it.
#pragma once

void discord_frame();
void discord_shutdown();
