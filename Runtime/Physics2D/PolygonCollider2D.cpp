#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

PolygonColliderBase2D::PolygonColliderBase2D(MemLabelId label, int mode) : Super(label, mode) {}
PolygonColliderBase2D::~PolygonColliderBase2D() {}
void PolygonColliderBase2D::Create(Rigidbody2D*) {}
IMPLEMENT_ABSTRACT_OBJECT_CLASS(PolygonColliderBase2D)

PolygonCollider2D::PolygonCollider2D(MemLabelId label, int mode) : Super(label, mode) {}
PolygonCollider2D::~PolygonCollider2D() {}
void PolygonCollider2D::Reset() { Super::Reset(); }
void PolygonCollider2D::ContextualReset() { Reset(); }
void PolygonCollider2D::SetPath(int index, const Vector2f* points, size_t count) { m_Poly.SetPath(index, points, count); }
void PolygonCollider2D::SetPathCount(int count) { m_Poly.SetPathCount(count); }
IMPLEMENT_OBJECT_CLASS(PolygonCollider2D)

void MakeRegularPolygon2D(int, float, float, float, float, Polygon2D& out) { out.Reset(); }
void SetCollider2DSpriteOutlineFunction(Collider2DSpriteOutlineFunction) {}
