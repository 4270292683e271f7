#pragma once
// CapsuleCollider (class 136): a capsule of m_Radius and full height m_Height
// along m_Direction (0 X, 1 Y, 2 Z) around m_Center. The kit height is the
// cylinder between the cap centres; the Y scale scales the height and the
// larger of the X and Z scales the radius, whatever the direction.
#include "Runtime/Physics/Collider.h"

class CapsuleCollider : public Collider
{
    DECLARE_OBJECT_CLASS(CapsuleCollider, Collider, kCapsuleColliderClassID)
public:
    CapsuleCollider(MemLabelId label, int mode);
    ~CapsuleCollider() override;

    void PostLoad(int mode) override;
    // Radius 0.5, height 1, direction Y, center (0, 0, 0).
    void Reset() override;
    void ContextualReset() override;

    void GetBounds(Vector3f& center, Vector3f& extents) const override;
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    bool GetRelativePose(const Transform& colliderTransform, const Transform& bodyTransform,
                         Matrix4x4f& out) const override;
    void TransformChanged(int flags) override;
    void SetStaticPose() override;
    physics3d::CCDSkeleton* CreateCCDSkeleton(float sizeFactor) override;

    // (radius, height) for the kit, each at least 1e-5.
    void GetGlobalRadiusAndHeight(float& radius, float& height) const;
    // World image of m_Center with world rotation x the axis turn, no scale.
    Matrix4x4f GetWorldMatrix() const;
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    int GetDirection() const { return m_Direction; }
    const Vector3f& GetCenter() const { return m_Center; }
    // The kit height is left as it was (refreshed on scale change or re-creation).
    void SetRadius(float radius);
    // The kit radius is left as it was.
    void SetHeight(float height);
    void SetDirection(int direction);
    void SetCenter(const Vector3f& center);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int m_Direction = 1;
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
};

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", 2048);
    transfer.Transfer(m_Height, "m_Height", 2048);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

void RegisterCapsuleColliderClass();
