// Battery and locale queries through SDL, the absent configuration store and
// the URL opener.
#include "core/system.h"

#include <SDL.h>

#include "core/log.h"
#include "platform/opener.h"

int32_t battery_info(bool* on_battery, int32_t* seconds_left) {
    int seconds = -1;
    int percent = -1;
    const SDL_PowerState power = SDL_GetPowerInfo(&seconds, &percent);
    if (on_battery) *on_battery = power == SDL_POWERSTATE_ON_BATTERY;
    if (seconds_left) *seconds_left = seconds;
    return percent;
}

void preferred_locale(std::string* language, std::string* country) {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales || !locales[0].language) {
        log_warning(std::string("Failed to get user's locale: ") + SDL_GetError());
        SDL_free(locales);
        return;
    }
    if (language) *language = locales[0].language;
    if (country && locales[0].country) *country = locales[0].country;
    SDL_free(locales);
}

namespace {

void warn_config() { log_warning("'config()' is not available in exports."); }

}  // namespace

std::string config_unavailable(const std::string&) {
    warn_config();
    return "";
}

void config_unavailable(const std::string&, const std::string&) { warn_config(); }

// Whether opening worked is not the game's business, but a refused call is
// worth a line.
void open_url(const std::string& url) {
    if (open_with_desktop(url) == OpenerStart::busy) log_warning(openers_busy_text);
}
