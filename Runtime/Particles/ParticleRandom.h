#pragma once
// The xorshift128 generator behind every particle random value, and the draws
// built on it. A module's per-particle choice is recomputed from the
// particle's seed plus the module's offset, never stored.
#include <bit>
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class RandomGenerator
{
public:
    // The state of seed 0.
    RandomGenerator() : x(0), y(1), z(1812433254u), w(1900727103u) {}
    explicit RandomGenerator(UInt32 seed) { SetSeed(seed); }

    void SetSeed(UInt32 seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    UInt32 Get()
    {
        UInt32 t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // [0, 1], both ends included: the scale is one part in 8388607, not 2^-23.
    float GetFloat()
    {
        return static_cast<float>(Get() & 0x7FFFFFu) * std::bit_cast<float>(0x34000001u);
    }

    UInt32 x, y, z, w;
};

// One draw: t = GetFloat, min * t + (1 - t) * max (a zero draw gives max).
inline float RangedRandom(RandomGenerator& generator, float min, float max)
{
    float t = generator.GetFloat();
    return min * t + (1.0f - t) * max;
}

// Two draws: z, then the angle.
Vector3f RandomUnitVector(RandomGenerator& generator);
// Two draws: the angle, then the squared radius.
Vector2f RandomPointInsideUnitCircle(RandomGenerator& generator);

// The first GetFloat of a fresh generator seeded with randomSeed + moduleOffset.
inline float ParticleRandom01(UInt32 randomSeed, UInt32 moduleOffset)
{
    RandomGenerator generator(randomSeed + moduleOffset);
    return generator.GetFloat();
}

// Per-module offsets added to a particle's seed, so that the modules' choices
// for one particle are uncorrelated.
constexpr UInt32 kParticleRandomOffsetStartSpeed = 0x96AA4DE3u;
constexpr UInt32 kParticleRandomOffsetSize = 0x8D2C8431u;
constexpr UInt32 kParticleRandomOffsetSizeBySpeed = 0xF3857F6Fu;
constexpr UInt32 kParticleRandomOffsetVelocity = 0xE0FBD834u;
constexpr UInt32 kParticleRandomOffsetSheetFrame = 0x13740583u;
constexpr UInt32 kParticleRandomOffsetSheetRow = 0xAF502044u;
constexpr UInt32 kParticleRandomOffsetColor = 0x591BC05Cu;
constexpr UInt32 kParticleRandomOffsetColorBySpeed = 0x40EB95E4u;
constexpr UInt32 kParticleRandomOffsetForce = 0x12460F3Bu;
constexpr UInt32 kParticleRandomOffsetClampVelocity = 0x13371337u;
constexpr UInt32 kParticleRandomOffsetRotation = 0x6AED452Eu;
constexpr UInt32 kParticleRandomOffsetRotationBySpeed = 0xDEC4AEA1u;
constexpr UInt32 kParticleRandomOffsetRendererMesh = 0xBC524E5Fu;
