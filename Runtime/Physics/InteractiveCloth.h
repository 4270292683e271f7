#pragma once
// InteractiveCloth (class 160): a free piece of cloth made from a Mesh, in
// world space, in the physics scene: it collides with the scene, can be
// inflated by pressure, can tear, and can be pinned to colliders.
#include "Runtime/Physics/Cloth.h"

class Collider;

// Exported for the physics classes' registration.
void RegisterInteractiveClothClass();

struct ClothAttachment
{
    PPtr<Collider> m_Collider;
    bool m_TwoWayInteraction = false;
    bool m_Tearable = false;

    static const char* GetTypeString() { return "ClothAttachment"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Collider, "m_Collider");
        transfer.Transfer(m_TwoWayInteraction, "m_TwoWayInteraction");
        transfer.Transfer(m_Tearable, "m_Tearable");
    }
};

class InteractiveCloth : public Velmo::Cloth
{
    DECLARE_OBJECT_CLASS(InteractiveCloth, Velmo::Cloth, kInteractiveClothClassID)
public:
    InteractiveCloth(MemLabelId label, int mode);
    ~InteractiveCloth() override;

    void Reset() override;
    void PostLoad(int mode) override;
    void FixedUpdate() override;
    void UpdateTornMesh() override;
    void Suspend() override;
    void Resume() override;
    void Create() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    void SetMesh(Mesh* mesh);
    Mesh* GetMesh() const;
    void SetFriction(float value);
    void SetDensity(float value);
    void SetPressure(float value);
    void SetCollisionResponse(float value);
    void SetTearFactor(float value);
    void SetAttachmentTearFactor(float value);
    void SetAttachmentResponse(float value);
    float GetFriction() const { return m_Friction; }
    float GetDensity() const { return m_Density; }
    float GetPressure() const { return m_Pressure; }
    float GetCollisionResponse() const { return m_CollisionResponse; }
    float GetTearFactor() const { return m_TearFactor; }
    float GetAttachmentTearFactor() const { return m_AttachmentTearFactor; }
    float GetAttachmentResponse() const { return m_AttachmentResponse; }
    bool IsTorn() const { return m_Torn; }

    // No collider: false. The collider's shape is made when needed; no
    // shape: false. Else attached (flag 1 two-way, 2 tearable), true.
    bool AttachToCollider(Collider* collider, bool twoWay, bool tearable);
    // More vertices than known: torn, and the pressure flag off for good.
    void NoteTearing();

    // Serialized, in stream order (after m_Mesh).
    float m_Friction;
    float m_Density;
    float m_Pressure;
    float m_CollisionResponse;
    float m_AttachmentTearFactor;
    float m_AttachmentResponse;
    float m_TearFactor;
    std::vector<ClothAttachment> m_AttachedColliders;

private:
    void SetDefaults();
    bool m_Torn = false;
};

template<class TransferFunction>
void InteractiveCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceMesh, "m_Mesh");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Pressure, "m_Pressure");
    transfer.Transfer(m_CollisionResponse, "m_CollisionResponse");
    transfer.Transfer(m_AttachmentTearFactor, "m_AttachmentTearFactor");
    transfer.Transfer(m_AttachmentResponse, "m_AttachmentResponse");
    transfer.Transfer(m_TearFactor, "m_TearFactor");
    transfer.Transfer(m_AttachedColliders, "m_AttachedColliders");
}
