// Steam achievements and statistics: thin, synchronous wrappers over the
// statistics Steam loaded for the player, each change stored at once. Without
// a connection each does nothing and gives its neutral value.
#pragma once

#include <cstdint>

void steam_set_achievement(const char* name);
void steam_clear_achievement(const char* name);
bool steam_get_achievement(const char* name);
void steam_set_stat_int(const char* name, int32_t value);
void steam_set_stat_float(const char* name, float value);
int32_t steam_get_stat_int(const char* name);
float steam_get_stat_float(const char* name);
