// This program uses the engine without its entry point: connect the core and
// the Lua host to the layers above them before anything runs.
#include "app/hooks.h"

namespace {
const bool hooks_installed = (install_engine_hooks(), true);
}
