#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

EdgeCollider2D::EdgeCollider2D(MemLabelId label, int mode) : Super(label, mode) {}
EdgeCollider2D::~EdgeCollider2D() {}
void EdgeCollider2D::Reset()
{
    Super::Reset();
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}
void EdgeCollider2D::ContextualReset() {}
void EdgeCollider2D::Create(Rigidbody2D*) {}
bool EdgeCollider2D::SetPoints(const Vector2f* points, int n)
{
    if (n < 2)
        return false;
    m_Points.assign(points, points + n);
    return true;
}
IMPLEMENT_OBJECT_CLASS(EdgeCollider2D)
