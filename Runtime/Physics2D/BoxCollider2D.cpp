#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

BoxCollider2D::BoxCollider2D(MemLabelId label, int mode) : Super(label, mode) {}
BoxCollider2D::~BoxCollider2D() {}
void BoxCollider2D::Reset() { Super::Reset(); m_Size = Vector2f(1.0f, 1.0f); m_Center = Vector2f(); }
void BoxCollider2D::CheckConsistency() {}
void BoxCollider2D::ContextualReset() { Reset(); }
void BoxCollider2D::Create(Rigidbody2D*) {}
void BoxCollider2D::SetSize(const Vector2f& size) { m_Size = size; }
void BoxCollider2D::SetCenter(const Vector2f& center) { m_Center = center; }
IMPLEMENT_OBJECT_CLASS(BoxCollider2D)
