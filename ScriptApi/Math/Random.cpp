/*
 * Forwards each random draw and the seeding to the engine; scalars return directly, vectors
 * through a local that the engine fills.
 */
#include "ScriptApi/Math/Random.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Math/RandomCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

namespace ec = EngineCall;

float Random::get_value()
{
    return ec::Random_get_value();
}

float Random::Range(float min, float max)
{
    return ec::Random_Range(min, max);
}

int32_t Random::Range(int32_t min, int32_t max)
{
    // Unlike the float overload, this one leaves max out when min is smaller: (0, 3) gives 0, 1 or
    // 2.
    return ec::Random_RandomRangeInt(min, max);
}

void Random::set_seed(int32_t seed)
{
    ec::Random_set_seed(seed);
}

Vector3 Random::get_insideUnitSphere()
{
    Vector3 value;
    ec::Random_get_insideUnitSphere(&value);
    return value;
}

Vector2 Random::get_insideUnitCircle()
{
    Vector2 value;
    // The engine function's name differs from the getter's here.
    ec::Random_GetRandomUnitCircle(&value);
    return value;
}

// The vector getters are C++ only: a reflective call cannot return a record.
void DeclareRandom(managed::Image& image)
{
    using R = Random;
    managed::ClassBuilder<R>(image, kNs, "Random", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
