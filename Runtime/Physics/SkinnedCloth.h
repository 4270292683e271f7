#pragma once
// SkinnedCloth (class 163): turns the mesh of the skinned-mesh renderer on
// the same game object into cloth. The skinned positions are targets the
// particles are held to (within a per-vertex distance, with a per-vertex
// collision sphere); the cloth lives in one of the manager's cloth scenes
// and the simulated positions and normals go back into the renderer's
// buffers before it draws. Root motion becomes an external acceleration.
#include "Runtime/Core/Math/Matrix3x3f.h"
#include "Runtime/Physics/Cloth.h"

class Transform;
class Unit;

// Exported for the physics classes' registration.
void RegisterSkinnedClothClass();

struct ClothConstrainCoefficients
{
    float maxDistance = 0.05f;
    float maxDistanceBias = 0;
    float collisionSphereRadius = 0.5f;
    float collisionSphereDistance = 0;

    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(maxDistanceBias, "maxDistanceBias");
        transfer.Transfer(collisionSphereRadius, "collisionSphereRadius");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};

namespace physics3d
{
class Scene;
}

// The cloth hook's post-simulation pass over one cloth scene: every cloth
// owned by a SkinnedCloth writes its vertices back. Worker thread.
void ClothSceneWriteBack(physics3d::Scene& scene);

class SkinnedCloth : public Velmo::Cloth
{
    DECLARE_OBJECT_CLASS(SkinnedCloth, Velmo::Cloth, kSkinnedClothClassID)
public:
    static constexpr float kFadeInTime = 0.1f;

    SkinnedCloth(MemLabelId label, int mode);
    ~SkinnedCloth() override;

    void Reset() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Create() override;
    void Cleanup() override;
    // Enabling: the fade-in restarts, initial positions, the renderer's
    // cloth link, the root motion reset; disabling: the link cleared.
    void EnabledChanged(bool enabled) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // The skinned-mesh renderer hands over its freshly skinned buffers.
    void SetSkinnedVertices(const void* vertices, const void* normals, const void* tangents, int stride);
    // After the simulation (worker thread); nothing before the first hand-over.
    void WriteBackSkinnedVertices();
    // m_Coefficients sized to the particles; handed to the cloth scaled by
    // m_ConstraintScale.
    void ApplyCoefficients();

    float GetConstraintScale() const { return m_ConstraintScale; }
    bool NeedsInitialPositions() const { return m_NeedsInitialPositions; }

    float m_WorldVelocityScale = 0.5f;
    float m_WorldAccelerationScale = 1.0f;
    dynamic_array<ClothConstrainCoefficients> m_Coefficients;

private:
    // The renderer's root bone, else its own transform; null without one.
    Transform* GetRootTransform() const;

    float m_ConstraintScale = 0;
    bool m_NeedsInitialPositions = true;
    void* m_SkinnedVertices = nullptr;
    void* m_SkinnedNormals = nullptr;
    void* m_SkinnedTangents = nullptr;
    Matrix3x3f m_InverseRootRotation;
    int m_SkinnedStride = 0;
    Vector3f m_LastRootPosition = Vector3f(0, 0, 0);
    Vector3f m_LastRootMotion = Vector3f(0, 0, 0);
    BehaviourListNode m_LateUpdateNode;
};

template<class TransferFunction>
void SkinnedCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Coefficients, "m_Coefficients", 1);
}
