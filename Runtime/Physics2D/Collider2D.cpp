#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"

// First commit: declarations for the other module parts; bodies follow.
Collider2D::Collider2D(MemLabelId label, int mode) : Super(label, mode) {}
Collider2D::~Collider2D() {}
void Collider2D::Reset() { m_Material = NamedPPtr<"PPtr<PhysicsMaterial2D>">(); m_IsTrigger = false; }
void Collider2D::PostLoad(int mode) { Super::PostLoad(mode); }
void Collider2D::Deactivate(int deactivationMode) { Super::Deactivate(deactivationMode); }
void Collider2D::AddToManager() {}
void Collider2D::RemoveFromManager() {}
void Collider2D::InitializeClass() {}
void Collider2D::Recreate(bool, Rigidbody2D*) {}
void Collider2D::DestroyFixtures(bool) {}
b2Body* Collider2D::FindAttachedBody(Rigidbody2D*, Matrix4x4f&) const { return nullptr; }
void Collider2D::CreateFixtures(b2FixtureDef&, b2Body*, const b2PolygonShape*, int) {}
Rigidbody2D* Collider2D::GetAttachedRigidbody() const { return nullptr; }
bool Collider2D::OverlapPoint(const Vector2f&) const { return false; }
void Collider2D::TransformChanged(int) {}
void Collider2D::LayersChanged() {}
void Collider2D::SetIsTrigger(bool value) { m_IsTrigger = value; }
PhysicsMaterial2D* Collider2D::GetMaterial() const { return nullptr; }
void Collider2D::SetMaterial(PhysicsMaterial2D*) {}
IMPLEMENT_ABSTRACT_OBJECT_CLASS(Collider2D)

bool IsValidConvexPolygon2D(const Vector2f*, int, Vector2f*, int*) { return false; }
bool SetValidPolygonShape(b2PolygonShape&, const Vector2f*, int) { return false; }

void DeclareCollider2DClasses()
{
    DeclareClass<BoxCollider2D>();
    DeclareClass<CircleCollider2D>();
    DeclareClass<EdgeCollider2D>();
    DeclareClass<PolygonCollider2D>();
}
