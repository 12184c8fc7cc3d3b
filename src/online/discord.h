// Discord rich presence: a connection made only when a game asks for it, one
// activity record the game fills field by field and sends, the SDK's
// callbacks run once a frame and its log messages written as warnings. The
// connection and the record survive resets; the record also outlives the
// connection.
#pragma once

#include <cstdint>
#include <string>

bool discord_init(int64_t application_id, bool require);
void discord_frame();
void discord_shutdown();
bool discord_is_initialized();

// Each does nothing without a connection.
void discord_set_app_id(int64_t application_id);
// "Playing", "Streaming", "Listening" or "Watching", in that letter case;
// any other text changes nothing.
void discord_set_type(const std::string& type);
void discord_set_name(const std::string& text);
void discord_set_details(const std::string& text);
void discord_set_state(const std::string& text);
void discord_set_large_image(const std::string& text);
void discord_set_large_text(const std::string& text);
void discord_set_small_image(const std::string& text);
void discord_set_small_text(const std::string& text);
void discord_set_start_now();
void discord_update_activity();
