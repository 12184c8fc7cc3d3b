// Placeholder of the boot splash: it draws with the built-in fonts, which
// don't exist yet, so the first window opens without it.
#include "display/boot_splash.h"

void play_boot_splash() {}
