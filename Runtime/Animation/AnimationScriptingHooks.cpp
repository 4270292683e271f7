/*
 * Keeps the pointer to the hooks in use; it starts at the default object and null returns it
 * there, so the getter always has an object.
 */
#include "Runtime/Animation/AnimationScriptingHooks.h"

namespace animstate
{
AnimationScriptingHooks gDefaultAnimationScriptingHooks;
AnimationScriptingHooks* gAnimationScriptingHooks = &gDefaultAnimationScriptingHooks;
}

AnimationScriptingHooks& GetAnimationScriptingHooks()
{
    return *animstate::gAnimationScriptingHooks;
}

void SetAnimationScriptingHooks(AnimationScriptingHooks* hooks)
{
    animstate::gAnimationScriptingHooks = hooks != nullptr ? hooks : &animstate::gDefaultAnimationScriptingHooks;
}
