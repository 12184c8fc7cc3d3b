/*
 * Fills a dat archive with the manual and with the binaries named in four key-to-file tables, and
 * logs the paths where that archive may lie. The build opens and empties the archive, adds each
 * block under its key and saves once at the end. Its paths are relative, so the current folder
 * decides what is read and where the result goes.
 */
#include "tools/engine_archive.h"

#include <string>

#include "core/log.h"
#include "files/dat_archive.h"
#include "files/file_io.h"
#include "files/paths.h"

namespace {

const std::string engine_archive = "zelto";

struct Block {
    const char* key;
    const char* source;  // file name in the builder's folder
};

// The key names the block in the archive; a file renamed on disk needs only its source changed
// here.
constexpr Block runtimes[] = {
    {"export_exe", "ZELTO_EXPORT.exe"},     {"export_exe_sl", "ZELTO_EXPORT_SL.exe"},
    {"export_mac", "ZELTO_EXPORT_MAC"},     {"export_mac_sl", "ZELTO_EXPORT_MAC_SL"},
    {"export_linux", "ZELTO_EXPORT_LINUX"}, {"export_linux_sl", "ZELTO_EXPORT_LINUX_SL"},
};
constexpr Block windows_libraries[] = {
    {"sdl3_dll", "SDL3.dll"}, {"steam_api_dll", "steam_api.dll"}, {"discord_game_sdk_dll", "discord_game_sdk.dll"}};
constexpr Block mac_libraries[] = {
    {"sdl3_dylib", "libSDL3.0.dylib"}, {"freetype_dylib", "libfreetype.6.dylib"}, {"steam_api_dylib", "libsteam_api.dylib"}};
constexpr Block linux_libraries[] = {{"sdl3_so", "libSDL3.so.0"}, {"steam_api_so", "libsteam_api.so"}};

// The array's length is deduced, so a table can grow without a count to keep in step.
template <size_t n>
void add_blocks(const Block (&blocks)[n]) {
    for (const Block& block : blocks) add_file_block(engine_archive, block.key, block.source);
}

}  // namespace

void build_engine_archive() {
    log_info("Making zelto.zlt file.");
    std::string path = "../zelto.zlt";
    open_dat(path, engine_archive);
    clear_dat(engine_archive);
    log_info("Adding manual.");
    // The false leaves the saving to save_dat below.
    setdat(engine_archive, "manual", read_text_file("man.dat"), false);
    log_info("Adding Zelto exports.");
    add_blocks(runtimes);
    log_info("Adding DLL files.");
    add_blocks(windows_libraries);
    log_info("Adding dylib files.");
    add_blocks(mac_libraries);
    log_info("Adding so files.");
    add_blocks(linux_libraries);
    save_dat(engine_archive);
    log_info("All done!");
}

void log_archive_locations() {
    for (const char* candidate : {"./../zelto.zlt", "export_res/../zelto.zlt", "/opt/zelto/dev/zelto.zlt"})
        log_info(make_absolute_path(candidate));
    log_info("done!");
}
