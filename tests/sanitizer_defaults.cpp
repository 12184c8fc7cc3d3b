// Defaults of the sanitizer build, linked into each of its programs; the
// ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS variables still override them.
//
// A report ends the program with exit status 86, which the game harness
// tells apart from the runtime's own statuses. The leak suppressions name
// libraries of the desktop stack that keep memory until exit on purpose.
#include <dlfcn.h>

#include <cstdlib>

// The sanitizer runtime calls these by name.
extern "C" const char* __asan_default_options();
extern "C" const char* __ubsan_default_options();
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __asan_default_options() { return "exitcode=86:detect_leaks=1"; }

extern "C" const char* __ubsan_default_options() { return "exitcode=86:print_stacktrace=1:halt_on_error=1"; }

// libvorbisfile leaks on some damaged Ogg streams: opening one whose headers
// fail part-way leaves the list of stream serial numbers (8 bytes a stream)
// of its static _fetch_headers, which has no symbol and so is named by its
// library only, and the info and codebooks of a link it gave up on, which
// libvorbis's vorbis_info_init, vorbis_synthesis_headerin and
// vorbis_staticbook_unpack allocated for it. The engine calls none of
// these itself.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n"
           "leak:libvorbisfile.so.3\n"
           "leak:vorbis_info_init\n"
           "leak:vorbis_synthesis_headerin\n"
           "leak:vorbis_staticbook_unpack\n";
}

namespace {

// Mesa unloads its software driver with the last GL context, and the
// memory the driver keeps for the process is then reported from a module
// that no longer has a name, past any suppression. Kept loaded, it is named.
[[gnu::constructor]] void keep_software_gl_driver() {
    if (std::getenv("LIBGL_ALWAYS_SOFTWARE"))
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
}

}  // namespace
