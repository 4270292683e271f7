#pragma once
// BoxCollider (class 65): a box of m_Size around m_Center; the transform's
// lossy scale is baked into the kit shape's half extents, never into a pose.
#include "Runtime/Physics/Collider.h"

class BoxCollider : public Collider
{
    DECLARE_OBJECT_CLASS(BoxCollider, Collider, kBoxColliderClassID)
public:
    BoxCollider(MemLabelId label, int mode);
    ~BoxCollider() override;

    // With a shape: SetSize and SetCenter push the loaded values; then the base.
    void PostLoad(int mode) override;
    // Size (1, 1, 1), center (0, 0, 0).
    void Reset() override;
    // Fits the renderer's or mesh's local bounds; else the Reset values.
    void ContextualReset() override;

    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    bool GetRelativePose(const Transform& colliderTransform, const Transform& bodyTransform,
                         Matrix4x4f& out) const override;
    void TransformChanged(int flags) override;
    void SetStaticPose() override;
    physics3d::CCDSkeleton* CreateCCDSkeleton(float sizeFactor) override;

    // Per component |lossyScale x m_Size x 0.5|.
    Vector3f GetGlobalExtents() const;
    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetSize(const Vector3f& size);
    void SetCenter(const Vector3f& center);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Size = Vector3f(1.0f, 1.0f, 1.0f);
};

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Size, "m_Size", 2048);
    transfer.Transfer(m_Center, "m_Center");
}

// Also installs the unused-asset walk's shortcut for class 65.
void RegisterBoxColliderClass();
