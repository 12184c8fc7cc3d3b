// Placeholder until the generator lands.
#include "core/random.h"

void rng_reseed_from_clock() {}
