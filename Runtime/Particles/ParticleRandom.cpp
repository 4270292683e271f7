#include "Runtime/Particles/ParticleRandom.h"

void RandomGenerator::SetSeed(UInt32 seed)
{
    x = seed;
    y = 0;
    z = 0;
    w = 0;
}

UInt32 RandomGenerator::Get()
{
    return 0;
}

float RandomGenerator::GetFloat()
{
    return 0.0f;
}

float RangedRandom(RandomGenerator& generator, float min, float max)
{
    return 0.0f;
}

Vector3f RandomUnitVector(RandomGenerator& generator)
{
    return Vector3f();
}

Vector2f RandomPointInsideUnitCircle(RandomGenerator& generator)
{
    return Vector2f();
}

float ParticleRandom01(UInt32 randomSeed, UInt32 moduleOffset)
{
    (void)randomSeed;
    (void)moduleOffset;
    return 0.0f;
}
