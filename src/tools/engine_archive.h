// The engine's own dat archive "zelto" (file "zelto.zlt"): the runtime
// executables and libraries that export puts into packages, and the manual.
// The runtime never opens it, so every template reads as "" there. The two
// developer tools here fill and locate it; nothing in the runtime calls them.
#pragma once

// Opens "../zelto.zlt" as "zelto", empties it, stores the manual ("man.dat")
// and the runtimes and libraries (files of the current folder) under their
// keys, and saves it.
void build_engine_archive();
// The absolute forms of the places the engine archive is looked for.
void log_archive_locations();
