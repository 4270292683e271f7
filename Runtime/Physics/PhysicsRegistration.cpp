/*
 * Forwards the module's class declaration to RegisterPhysicsClasses.
 */
#include "Runtime/Physics/PhysicsRegistration.h"
#include "Runtime/Physics/PhysicsClasses.h"

void DeclarePhysicsClasses() { RegisterPhysicsClasses(); }
