// The shipped Discord backend: a Discord client that is not running.
#include "platform/discord_client.h"

#include <cstring>

namespace {

const DiscordClient not_running = {
    .Core_Create = [](int64_t, uint64_t, DiscordCore** core) {
        *core = nullptr;
        return discord_result_not_running;
    },
    .Core_Destroy = [](DiscordCore*) {},
    .Core_SetLogHook = [](DiscordCore*, int32_t, DiscordLogHook) {},
    .Core_RunCallbacks = [](DiscordCore*) { return discord_result_not_running; },
    .ActivityManager_UpdateActivity = [](DiscordCore*, const DiscordActivity&, DiscordUpdateDone) {},
};

const DiscordClient* backend = &not_running;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

const DiscordClient& discord_client() { return *backend; }

void set_discord_client(const DiscordClient* client) { backend = client ? client : &not_running; }

void set_activity_text(DiscordText& field, std::string_view text) {
    size_t length = text.size();
    if (length >= discord_text_size) {
        length = discord_text_size - 1;
        // A cut inside a character moves back to where that character starts.
        while (length > 0 && is_continuation_byte(text[length])) --length;
    }
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}
