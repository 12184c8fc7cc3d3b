// The least of text the sequences need: the font engine's start and stop,
// and the default replace symbol.
#include "text/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "core/log.h"
#include "lua/host.h"

namespace {
// Null means the engine is not running: a failed start and each shutdown put it back to null, and
// shutdown_fonts releases only a non-null handle.
FT_Library ft_library = nullptr;
}

void init_fonts() {
    delete_all_fonts(true);
    // FreeType returns zero for success, so this branch runs only on failure.
    if (FT_Error error = FT_Init_FreeType(&ft_library)) {
        const char* text = FT_Error_String(error);
        // FT_Error_String gives null when FreeType is built without its error texts, hence the
        // fixed fallback.
        log_error(text ? text : "FreeType error");
        ft_library = nullptr;
        return;
    }
    log_info("FreeType library was initialized.");
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(ft_library, &major, &minor, &patch);
    log_info("Using FreeType " + std::to_string(major) + "." + std::to_string(minor) + "." +
             std::to_string(patch));
}

void delete_all_fonts(bool) {}

void shutdown_fonts() {
    delete_all_fonts(true);
    // Ends here after a failed start or an earlier shutdown.
    if (!ft_library) return;
    if (FT_Error error = FT_Done_FreeType(ft_library)) {
        const char* text = FT_Error_String(error);
        log_error(text ? text : "FreeType error");
    }
    ft_library = nullptr;
}

void set_default_psyms() { update_print_pattern(u'&'); }
