#pragma once
// The xorshift128 generator behind every particle random value, and the draws
// built on it. A module's per-particle choice is recomputed from the
// particle's seed plus the module's offset, never stored.
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class RandomGenerator
{
public:
    // The state of seed 0.
    RandomGenerator() : x(0), y(1), z(1812433254u), w(1900727103u) {}
    explicit RandomGenerator(UInt32 seed) { SetSeed(seed); }

    void SetSeed(UInt32 seed);
    UInt32 Get();
    // [0, 1], both ends included.
    float GetFloat();

    UInt32 x, y, z, w;
};

// One draw: t = GetFloat, min * t + (1 - t) * max.
float RangedRandom(RandomGenerator& generator, float min, float max);
Vector3f RandomUnitVector(RandomGenerator& generator);
Vector2f RandomPointInsideUnitCircle(RandomGenerator& generator);
// The first GetFloat of a fresh generator seeded with randomSeed + moduleOffset.
float ParticleRandom01(UInt32 randomSeed, UInt32 moduleOffset);

// Per-module offsets added to a particle's seed.
constexpr UInt32 kParticleRandomOffsetStartSpeed = 0x96AA4DE3u;
constexpr UInt32 kParticleRandomOffsetSize = 0x8D2C8431u;
constexpr UInt32 kParticleRandomOffsetSizeBySpeed = 0xF3857F6Fu;
constexpr UInt32 kParticleRandomOffsetVelocity = 0xE0FBD834u;
constexpr UInt32 kParticleRandomOffsetSheetFrame = 0x13740583u;
constexpr UInt32 kParticleRandomOffsetSheetRow = 0xAF502044u;
