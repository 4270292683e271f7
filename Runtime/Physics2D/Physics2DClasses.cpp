/*
 * Declares the 2D physics settings and material classes to the class registry, with a static flag
 * that turns repeated calls into no-ops.
 */
#include "Runtime/Physics2D/Physics2DClasses.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

void DeclarePhysics2DClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    DeclareClass<Physics2DSettings>();
    DeclareClass<PhysicsMaterial2D>();
}

void RegisterPhysics2DModuleClasses() { DeclarePhysics2DClasses(); }
