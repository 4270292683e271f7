/*
 * Declares the particle classes twice in a row and passes if both calls return.
 */
#include <gtest/gtest.h>
#include "Runtime/Particles/ParticlesRegistration.h"

TEST(ParticlesRegistration, DeclaringTwiceIsHarmless)
{
    DeclareParticlesClasses();
    DeclareParticlesClasses();
    SUCCEED();
}
