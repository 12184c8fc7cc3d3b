// This program uses the engine without its entry point: connect every floor
// to the floors above it before anything runs. Its windows
// are only drawn into: none plays the boot splash (the game tests show it).
#include "app/hooks.h"
#include "display/windows.h"

namespace {
const bool hooks_installed = (install_engine_hooks(), skip_boot_splash(), true);
}
