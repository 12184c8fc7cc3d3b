// Presenting every window's screen.
#pragma once

void present_all_windows();
