#pragma once
// AnchoredJoint2D (class 229, abstract): a 2D joint with an anchor on its
// own body and one on the connected body (in world space without a
// connected body). Both are scaled by their transforms' world scale when
// the joint is created.
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Physics2D/Joint2D.h"

struct b2Vec2;

class AnchoredJoint2D : public Joint2D
{
    DECLARE_OBJECT_CLASS(AnchoredJoint2D, Joint2D, 229)
public:
    AnchoredJoint2D(MemLabelId label, int mode);
    ~AnchoredJoint2D() override;

    // Anchors (0, 0), after Joint2D's reset.
    void Reset() override;
    // The component's check, then ClampSettings.
    void CheckConsistency() override;
    // Brings every setting into its range (each class adds its own clamps
    // after its base's); a non-finite anchor becomes (0, 0). Also run before
    // every creation, so nothing out of range or non-finite reaches Box2D.
    virtual void ClampSettings();

    // Store the anchor; an existing joint is re-created.
    virtual void SetAnchor(Vector2f anchor);
    virtual void SetConnectedAnchor(Vector2f anchor);
    Vector2f GetAnchor() const { return m_Anchor; }
    Vector2f GetConnectedAnchor() const { return m_ConnectedAnchor; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

protected:
    // False when the game object is missing or inactive, or when a connected
    // rigid body is set and its game object is missing or inactive (no joint
    // then). Else true with the two anchors scaled by the joint's and the
    // connected body's world scale (1 without one).
    bool PrepareCreate(b2Vec2& localAnchorA, b2Vec2& localAnchorB);

    Vector2f m_Anchor;          // in the own body's space
    Vector2f m_ConnectedAnchor; // in the connected body's space, or world
};

template<class TransferFunction>
void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
}
