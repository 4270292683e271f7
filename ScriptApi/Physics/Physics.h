#pragma once

// The physics component handles. For now they carry only what the hit records need: a collider's attached rigid
// body (rows: PhysicsCalls.h, bound by the physics module).

#include "ScriptApi/Core/MonoBehaviour.h"

namespace VelmoEngine {

class Rigidbody : public Component
{
};

class Rigidbody2D : public Component
{
};

class Collider : public Component
{
public:
    // The rigid body the collider moves with, or null.
    managed::Ref<Rigidbody> get_attachedRigidbody();
};

class Collider2D : public Behaviour
{
public:
    managed::Ref<Rigidbody2D> get_attachedRigidbody();
};

} // namespace VelmoEngine
