// Achievements and statistics, with the engine's log lines.
#include "online/steam_stats.h"

#include <cstdio>
#include <string>

#include "core/log.h"
#include "online/steam.h"

namespace {

// Forwards achievement and statistic calls to Steam only while the connection is up, and turns
// Steam's refusals into warnings. Achievement changes share one path and statistic reads another,
// each given the Steam function to call as a pointer; statistic writes share a store-and-log step.
// A refused achievement change ends before anything is stored, whereas a refused statistic still
// goes on to the store.
void change_achievement(const char* name, bool (*change)(const char*), const char* done, const char* refused) {
    if (!steam_is_initialized()) return;
    if (!change(name)) {
        log_warning(std::string(refused) + name + "'.");
        return;
    }
    steam_client().StoreStats();
    log_info(std::string(done) + name);
}

// Floats are written the way printf's "%f" writes them.
std::string float_text(float value) {
    // The longest finite float needs a sign, 39 digits, a point and 6 decimals, 47 characters plus
    // the zero, so 64 is enough.
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(value));
    return text;
}

// A refused set is still stored and logged: the warning comes first.
void store_stat(const char* name, const std::string& value_text, bool accepted, const char* kind) {
    if (!accepted) log_warning(std::string("Could not set stat '") + name + "' to " + kind + " " + value_text);
    steam_client().StoreStats();
    log_info(std::string("Setting Steam stat ") + name + " to " + value_text);
}

// Value is deduced from the Steam function passed in, so the integer and float reads share the
// same checks and the same 0 on failure.
template <typename Value>
Value get_stat(const char* name, bool (*get)(const char*, Value*)) {
    if (!steam_is_initialized()) return Value(0);
    Value value = 0;
    if (get(name, &value)) return value;
    log_warning(std::string("Could not get stat '") + name + "'.");
    return Value(0);
}

}  // namespace

void steam_set_achievement(const char* name) {
    // The function pointer is only picked here; change_achievement calls it after checking the
    // connection.
    change_achievement(name, steam_client().SetAchievement, "Setting Steam achievement: ",
                       "Could not set Steam achievement '");
}

void steam_clear_achievement(const char* name) {
    change_achievement(name, steam_client().ClearAchievement, "Clearing Steam achievement: ",
                       "Could not clear Steam achievement '");
}

bool steam_get_achievement(const char* name) {
    if (!steam_is_initialized()) return false;
    bool achieved = false;
    if (steam_client().GetAchievement(name, &achieved)) return achieved;
    log_warning(std::string("Could not get Steam achievement '") + name + "'.");
    return false;
}

void steam_set_stat_int(const char* name, int32_t value) {
    // The check must come first: the set below runs while store_stat's arguments are evaluated,
    // before its body begins.
    if (!steam_is_initialized()) return;
    store_stat(name, std::to_string(value), steam_client().SetStatInt32(name, value), "int");
}

void steam_set_stat_float(const char* name, float value) {
    if (!steam_is_initialized()) return;
    store_stat(name, float_text(value), steam_client().SetStatFloat(name, value), "double");
}

int32_t steam_get_stat_int(const char* name) { return get_stat(name, steam_client().GetStatInt32); }

float steam_get_stat_float(const char* name) { return get_stat(name, steam_client().GetStatFloat); }
