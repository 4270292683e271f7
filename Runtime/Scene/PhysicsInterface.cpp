/*
 * Holds one unowned pointer to the physics module, null until set.
 */
#include "Runtime/Scene/PhysicsInterface.h"

namespace
{
IPhysics* g_Physics = nullptr;
}

IPhysics* GetIPhysics() { return g_Physics; }
void SetIPhysics(IPhysics* physics) { g_Physics = physics; }
