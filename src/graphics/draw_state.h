// The eight draw-state slots.
#pragma once

void new_state();
