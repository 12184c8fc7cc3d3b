// Placeholder until the online services land: nothing is ever initialised.
#include "online/discord.h"
#include "online/steam.h"

void steam_frame() {}
void steam_shutdown() {}
void discord_frame() {}
void discord_shutdown() {}
