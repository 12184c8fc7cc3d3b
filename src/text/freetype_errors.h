// FreeType's error texts. Debian's FreeType is built without them
// (FT_Error_String returns null), so the table comes from FreeType's own
// error list.
#pragma once

#include <string>

// The text of a FreeType error code; "FreeType error <code>" for a code the
// list does not hold.
std::string freetype_error_text(int error);
