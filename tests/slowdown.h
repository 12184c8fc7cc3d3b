// How many times longer the code under test may take than in a plain build:
// timing checks widen their tolerances by it, so that the sanitizer build's
// slower code does not make them fail.
#pragma once

#ifdef ZELTO_SANITIZED
inline constexpr double build_slowdown = 4.0;
#else
inline constexpr double build_slowdown = 1.0;
#endif
