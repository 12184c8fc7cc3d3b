// The engine's own random generator.
#pragma once

void rng_reseed_from_clock();
