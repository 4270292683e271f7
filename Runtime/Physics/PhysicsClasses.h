#pragma once
// The 3D physics module's classes, registered in one fixed order: the
// manager, the colliders and their shapes, the bodies, joints and cloths,
// and the material last. Once per process; later calls do nothing.
void RegisterPhysicsClasses();
// The module's entry for the engine start's class lists (DeclarePhysicsClasses).
#include "Runtime/Physics/PhysicsRegistration.h"

// The manager's and the material's own registration.
void RegisterPhysicsManagerClass();
void RegisterPhysicMaterialClass();
