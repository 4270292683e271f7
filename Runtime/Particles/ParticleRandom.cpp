/*
 * Turns two uniform draws into a direction or a disc point without a rejection loop, so each call
 * advances the generator by exactly two steps.
 */
#include "Runtime/Particles/ParticleRandom.h"
#include <cmath>
#include "Runtime/Core/Math/FloatConversion.h"

Vector3f RandomUnitVector(RandomGenerator& generator)
{
    float z = RangedRandom(generator, -1.0f, 1.0f);
    float phi = RangedRandom(generator, 0.0f, kTwoPI);
    float r = std::sqrt(1.0f - z * z);
    return Vector3f(r * std::cos(phi), r * std::sin(phi), z);
}

Vector2f RandomPointInsideUnitCircle(RandomGenerator& generator)
{
    float theta = RangedRandom(generator, 0.0f, kTwoPI);
    // The root spreads points evenly by area: a value of 0.25 gives radius 0.5, the circle that
    // holds a quarter of the disc.
    float rho = std::sqrt(RangedRandom(generator, 0.0f, 1.0f));
    return Vector2f(rho * std::cos(theta), rho * std::sin(theta));
}
