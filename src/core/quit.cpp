/*
 * Keeps one process-wide flag that starts false; setting it stops nothing by itself.
 */
#include "core/quit.h"

#include "core/log.h"

namespace {
bool quit_flag = false;
}

void request_quit() {
    quit_flag = true;
    log_info("Quitting required.");
}

bool quit_requested() { return quit_flag; }

void cancel_quit() { quit_flag = false; }
