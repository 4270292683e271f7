#pragma once
// Two-dimensional gradient noise (improved noise in the plane z = 0), roughly
// in -1..1, 0 at integer points, mirrored about both axes and repeating every
// 256 units. Any thread.

float PerlinNoise2D(float x, float y);
