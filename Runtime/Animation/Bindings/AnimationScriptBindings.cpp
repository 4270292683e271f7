#include "Runtime/Animation/Bindings/AnimationScriptBindings.h"

void RegisterAnimationScriptBindings()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
}
