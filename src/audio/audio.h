// Audio output and the mixer.
#pragma once

void init_audio(double sfx_volume, double music_volume);
void stop_all_channels();
void shutdown_audio();
