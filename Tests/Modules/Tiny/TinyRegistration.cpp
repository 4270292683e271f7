/*
 * Declares the class and installs a frame hook that counts its calls; a static flag lets repeated
 * registration return before doing either again.
 */
#include "Tests/Modules/Tiny/TinyRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Tests/Modules/Tiny/TinyThing.h"

namespace
{
int s_Frames = 0;
void TinyFrame() { ++s_Frames; }
}

void DeclareTinyClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    DeclareClass<TinyThing>();
    GetModuleHookTable().TestModuleFrame = &TinyFrame;
}

int GetTinyFrameCount() { return s_Frames; }
