#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

CircleCollider2D::CircleCollider2D(MemLabelId label, int mode) : Super(label, mode) {}
CircleCollider2D::~CircleCollider2D() {}
void CircleCollider2D::Reset() { Super::Reset(); m_Radius = 0.5f; m_Center = Vector2f(); }
void CircleCollider2D::CheckConsistency() {}
void CircleCollider2D::ContextualReset() { Reset(); }
void CircleCollider2D::Create(Rigidbody2D*) {}
void CircleCollider2D::SetRadius(float radius) { m_Radius = radius; }
void CircleCollider2D::SetCenter(const Vector2f& center) { m_Center = center; }
IMPLEMENT_OBJECT_CLASS(CircleCollider2D)
