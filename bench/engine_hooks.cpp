// This program uses the engine without its entry point: connect every floor
// to the floors above it before anything runs.
#include "app/hooks.h"

namespace {
const bool hooks_installed = (install_engine_hooks(), true);
}
