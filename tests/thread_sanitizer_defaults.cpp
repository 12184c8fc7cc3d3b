// Defaults of the thread-sanitizer build, linked into its test program;
// TSAN_OPTIONS still overrides them. A report ends the program with exit
// status 86, as in the address-sanitizer build.
extern "C" const char* __tsan_default_options();

extern "C" const char* __tsan_default_options() { return "exitcode=86:halt_on_error=1:second_deadlock_stack=1"; }
