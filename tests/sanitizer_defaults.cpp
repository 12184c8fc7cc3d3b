// Defaults of the sanitizer build, linked into each of its programs; the
// ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS variables still override them.
//
// A report ends the program with exit status 86, which the game harness
// tells apart from the runtime's own statuses. The leak suppressions name
// libraries of the desktop stack that keep memory until exit on purpose.

// The sanitizer runtime calls these by name.
extern "C" const char* __asan_default_options();
extern "C" const char* __ubsan_default_options();
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __asan_default_options() { return "exitcode=86:abort_on_error=0:detect_leaks=1"; }

extern "C" const char* __ubsan_default_options() { return "exitcode=86:print_stacktrace=1:halt_on_error=1"; }

extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
