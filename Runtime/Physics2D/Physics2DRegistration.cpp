/*
 * Declares the module's classes to the engine's class registry, with a static flag that lets the
 * list run once.
 */
#include "Runtime/Physics2D/Physics2DRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

void DeclarePhysics2DClasses()
{
    static bool declared = false;
    if (declared)
        return;
    // Set before the declarations, so a call made during them would return at once.
    declared = true;
    DeclareClass<Physics2DSettings>();
    DeclareRigidbody2DClass();
    DeclareCollider2DClasses();
    DeclareJoint2DClasses();
    DeclareClass<PhysicsMaterial2D>();
}
