/*
 * Holds one unowned pointer to the 2D physics manager, null until set.
 */
#include "Runtime/Scene/Physics2DInterface.h"

namespace
{
IPhysics2D* g_Physics2D = nullptr;
}

IPhysics2D* GetIPhysics2D() { return g_Physics2D; }
void SetIPhysics2D(IPhysics2D* physics2D) { g_Physics2D = physics2D; }
