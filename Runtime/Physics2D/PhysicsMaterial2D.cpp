/*
 * Keeps a material's friction and bounciness within their limits through one clamp, shared by the
 * setters and CheckConsistency.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include <algorithm>
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(PhysicsMaterial2D)

namespace
{
// NaN fails the lower test and becomes the lower bound.
float ClampMaterialValue(float value, float maxValue) { return value >= 0.0f ? std::min(value, maxValue) : 0.0f; }
} // namespace

PhysicsMaterial2D::PhysicsMaterial2D(MemLabelId label, int mode) : NamedObject(label, mode) { Reset(); }

PhysicsMaterial2D::~PhysicsMaterial2D() {}

void PhysicsMaterial2D::Reset()
{
    m_Friction = 0.4f;
    m_Bounciness = 0.0f;
}

// Transfer writes the fields directly and bypasses the setters, so loaded values are brought into
// range here.
void PhysicsMaterial2D::CheckConsistency()
{
    m_Friction = ClampMaterialValue(m_Friction, kMaxFriction);
    m_Bounciness = ClampMaterialValue(m_Bounciness, 1.0f);
}

// For example, 250000 is stored as 100000, and -1 or NaN as 0.
void PhysicsMaterial2D::SetFriction(float friction) { m_Friction = ClampMaterialValue(friction, kMaxFriction); }

void PhysicsMaterial2D::SetBounciness(float bounciness) { m_Bounciness = ClampMaterialValue(bounciness, 1.0f); }
