/*
 * Keeps the one global pointer through which callers reach the controller services, with a static
 * default object standing in while none is installed.
 */
#include "Runtime/Animation/AnimatorConstantServices.h"

namespace
{
AnimatorConstantServices gCtrlDefaultServices;
AnimatorConstantServices* gCtrlServices = nullptr;
}

AnimatorConstantServices& GetAnimatorConstantServices()
{
    return gCtrlServices != nullptr ? *gCtrlServices : gCtrlDefaultServices;
}

void SetAnimatorConstantServices(AnimatorConstantServices* services)
{
    gCtrlServices = services;
}
