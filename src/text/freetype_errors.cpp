// The table of FreeType's error texts, expanded from its error list.
#include "text/freetype_errors.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

struct FreetypeError {
    int code;
    const char* text;
};

// FreeType's documented way of turning its error list into a table.
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST }
const FreetypeError freetype_errors[] =
#include FT_ERRORS_H
    ;

}  // namespace

std::string freetype_error_text(int error) {
    for (const FreetypeError& entry : freetype_errors)
        if (entry.code == error) return entry.text;
    return "FreeType error " + std::to_string(error);
}
