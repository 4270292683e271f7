#pragma once
// SphereCollider (class 135): a sphere of m_Radius at m_Center; the largest
// axis of the lossy scale scales the radius (never an ellipsoid).
#include "Runtime/Physics/Collider.h"

class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider, Collider, kSphereColliderClassID)
public:
    SphereCollider(MemLabelId label, int mode);
    ~SphereCollider() override;

    void PostLoad(int mode) override;
    // Radius 0.5, center (0, 0, 0), no shape touched.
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

    // |m_Radius| x the largest |lossy scale| component, at least 1e-5.
    float GetScaledRadius() const;
    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    // Refreshes an existing shape and the body's mass even when equal.
    void SetRadius(float radius);
    void SetCenter(const Vector3f& center);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_Radius = 0.5f;
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
};

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", 2048);
    transfer.Transfer(m_Center, "m_Center", 0x200000);
}

void RegisterSphereColliderClass();
