// Text and compressed files, and background writes.
#pragma once

// Background writes within the time budget (seconds), then a finished file
// dialog's answer to the game.
void update_files(double budget_seconds);
// Finishes every pending background write.
void flush_writes();
