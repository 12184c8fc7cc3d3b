// The Steam connection: started only when a game asks for it, shut down at
// program end. Once up, Steam's callbacks and call results are dispatched by
// hand once a frame: each asynchronous call's result goes to the handler its
// module stored for it, the overlay's notifications become the game's
// `_overlay` event and installed workshop items reach the workshop's hook.
#pragma once

#include <cstdint>
#include <string>

#include "platform/steam_client.h"

// Receives a call's result record, whether Steam reported an input/output
// failure for it, and the call. The record is at least as large as every
// call-result record, zero-filled past what Steam sent.
using SteamCallResultHandler = void (*)(const void* record, bool io_failure, SteamAPICall_t call);

bool steam_init(uint32_t app_id);
void steam_shutdown();
void steam_frame();

bool steam_is_initialized();
uint32_t steam_server_time();
std::string steam_persona_name();
void steam_open_web_page(const char* address);

// For the Steam modules: the application id the game passed, the player's id,
// and the registry through which every asynchronous call returns.
uint32_t steam_app_id();
CSteamID steam_own_id();
void steam_store_call_result(SteamAPICall_t call, SteamCallResultHandler handler);
