/*
 * Keeps the one process-wide function pointer through which animation events reach scripts, null
 * until some module installs a function.
 */
#include "Runtime/Animation/AnimationEvent.h"

namespace animationevent
{
static FireAnimationEventFunction s_FireFunction = nullptr;
} // namespace animationevent

void SetFireAnimationEventFunction(FireAnimationEventFunction function)
{
    animationevent::s_FireFunction = function;
}

FireAnimationEventFunction GetFireAnimationEventFunction()
{
    return animationevent::s_FireFunction;
}
