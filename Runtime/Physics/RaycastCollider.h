#pragma once
// RaycastCollider (class 140): a segment of m_Length along local y below
// m_Center, built as a capsule of almost no radius placed at the segment's
// lower end and turned upside down. Its shape never counts for the body's mass.
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Physics/Collider.h"

class Transform;

// Radii of the segment's capsule.
constexpr float kRaycastColliderRadius = 0.00001f;
constexpr float kRaycastColliderTriggerRadius = 0.05f;

class RaycastCollider : public Collider
{
    DECLARE_OBJECT_CLASS(RaycastCollider, Collider, kRaycastColliderClassID)
public:
    RaycastCollider(MemLabelId label, int mode);
    ~RaycastCollider() override;

    // Pushes m_Length and m_Center to an existing shape, then the base.
    void PostLoad(int mode) override;
    // Length 1, center zero.
    void Reset() override;
    // Length = the renderer's or mesh's half height, center = its centre.
    void ContextualReset() override;

    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    bool GetRelativePose(const Transform& collider, const Transform& body, Matrix4x4f& out) const override;
    void TransformChanged(int flags) override;
    void SetStaticPose() override;

    float GetLength() const { return m_Length; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetLength(float length);
    void SetCenter(const Vector3f& center);
    // max(0.00001, |m_Length x lossy scale y|).
    float ComputeHeight() const;
    // World pose of the capsule: the segment's lower end, half a turn about x.
    void ComputeWorldPose(Vector3f& position, Quaternionf& rotation) const;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    float m_Length = 1.0f;
};

template<class TransferFunction>
void RaycastCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center", 2048);
    transfer.Transfer(m_Length, "m_Length", 2048);
}

void RegisterRaycastColliderClass();
