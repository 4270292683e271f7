#pragma once
// The generator behind "VelmoEngine.Random::...": xorshift with 128 bits of
// state, one state for the program, seeded from the wall-clock seconds at
// start. Scripts cannot seed it; tests do, through this function. Main thread
// only (the state is not locked).
#include <cstdint>

// Sets the state as the start does from the time: x = seed, then y, z, w each
// the previous word · 1812433253 + 1 (modulo 2^32).
void SeedScriptRandom(uint32_t seed);
