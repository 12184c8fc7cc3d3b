// Queries about the machine (battery, preferred locale), the configuration
// store that this runtime does not offer, and handing a URL to the desktop.
#pragma once

#include <cstdint>
#include <string>

// The battery percent, -1 when SDL cannot tell. The optional outputs receive
// whether the machine runs on battery and the seconds left (-1 when unknown).
int32_t battery_info(bool* on_battery, int32_t* seconds_left);

// The language and country of the user's first preferred locale; the country
// is written only when the locale has one. Without a locale, a warning, and
// both strings stay as they were.
void preferred_locale(std::string* language, std::string* country);

// Both forms only warn: the reading form returns "".
std::string config_unavailable(const std::string& key);
void config_unavailable(const std::string& key, const std::string& value);

// Hands the URL, unchanged and as one argument, to the desktop's opener.
// Nothing is reported: the game is not told whether opening worked.
void open_url(const std::string& url);
