/*
 * Keeps one function pointer and forwards binding registrations to it; a registration made while
 * the pointer is null is dropped, not queued for a function installed later.
 */
#include "Runtime/Scene/AnimationBinding.h"

namespace
{
RegisterAnimationBindingFunction g_RegisterAnimationBinding = nullptr;
} // namespace

void SetRegisterAnimationBindingFunction(RegisterAnimationBindingFunction function)
{
    g_RegisterAnimationBinding = function;
}

RegisterAnimationBindingFunction GetRegisterAnimationBindingFunction()
{
    return g_RegisterAnimationBinding;
}

void RegisterAnimationBinding(int classID, int customBindingType, IAnimationBinding* binding)
{
    if (g_RegisterAnimationBinding != nullptr)
        g_RegisterAnimationBinding(classID, customBindingType, binding);
}
