/*
 * Keeps a joint's two anchors and turns them into the local anchors Box2D needs. PrepareCreate
 * checks that both ends are usable, cleans the settings and applies each side's world scale. Scale
 * enters only at that moment, so changing an anchor means building the joint again.
 */
#include "Runtime/Physics2D/AnchoredJoint2D.h"
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(AnchoredJoint2D)

AnchoredJoint2D::AnchoredJoint2D(MemLabelId label, int mode) : Joint2D(label, mode) {}

AnchoredJoint2D::~AnchoredJoint2D() {}

void AnchoredJoint2D::Reset()
{
    Joint2D::Reset();
    m_Anchor = Vector2f();
    m_ConnectedAnchor = Vector2f();
}

namespace
{
// One bad component discards both: (NaN, 3) becomes (0, 0), not (0, 3).
Vector2f FiniteOrZero(Vector2f v) { return std::isfinite(v.x) && std::isfinite(v.y) ? v : Vector2f(); }

// World scale of the game object's transform; (1, 1) without one.
Vector2f WorldScale2D(GameObject& gameObject)
{
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return Vector2f(1.0f, 1.0f);
    Vector3f scale = transform->GetLossyScale();
    return Vector2f(scale.x, scale.y);
}
} // namespace

void AnchoredJoint2D::CheckConsistency()
{
    Joint2D::CheckConsistency();
    ClampSettings();
}

void AnchoredJoint2D::ClampSettings()
{
    m_Anchor = FiniteOrZero(m_Anchor);
    m_ConnectedAnchor = FiniteOrZero(m_ConnectedAnchor);
}

void AnchoredJoint2D::SetAnchor(Vector2f anchor)
{
    m_Anchor = anchor;
    // Without a joint the stored value is enough, since PrepareCreate reads it later.
    if (m_Joint != nullptr)
        Recreate();
}

void AnchoredJoint2D::SetConnectedAnchor(Vector2f anchor)
{
    m_ConnectedAnchor = anchor;
    if (m_Joint != nullptr)
        Recreate();
}

bool AnchoredJoint2D::PrepareCreate(b2Vec2& localAnchorA, b2Vec2& localAnchorB)
{
    GameObject* gameObject = GetActiveGameObject();
    if (gameObject == nullptr)
        return false;
    // Stays at 1 without a connected body, as that anchor is then in world space.
    Vector2f scaleB(1.0f, 1.0f);
    if (!m_ConnectedRigidBody.IsNull())
    {
        // A reference to a body that is gone counts as a missing game object.
        Rigidbody2D* connected = GetConnectedRigidBody();
        GameObject* connectedObject = connected != nullptr ? connected->GetGameObjectOrNull() : nullptr;
        if (connectedObject == nullptr || !connectedObject->IsActive())
            return false;
        scaleB = WorldScale2D(*connectedObject);
    }
    // Runs before the scaling, so the products start from finite anchors.
    ClampSettings();
    Vector2f scaleA = WorldScale2D(*gameObject);
    // Anchor (0.5, 1) at scale (2, 3) gives (1, 3).
    localAnchorA.Set(m_Anchor.x * scaleA.x, m_Anchor.y * scaleA.y);
    localAnchorB.Set(m_ConnectedAnchor.x * scaleB.x, m_ConnectedAnchor.y * scaleB.y);
    // Finite factors can still overflow to infinity, so the product is checked again.
    if (!localAnchorA.IsValid())
        localAnchorA.SetZero();
    if (!localAnchorB.IsValid())
        localAnchorB.SetZero();
    return true;
}
