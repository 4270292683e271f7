#pragma once
// NavMeshObstacle (class 208): makes its game object an obstacle for agents. Without m_Carve it is a
// moving cylinder in the crowd (agents avoid it as a neighbour); with m_Carve it is a box that the
// carving service cuts out of the mesh, and it leaves the crowd. It follows its transform and, with
// a rigid body, the body's velocity ("OnDidVelocityChange"). Main thread.
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Scene/Behaviour.h"

class NavMeshObstacle : public Behaviour
{
    DECLARE_OBJECT_CLASS(NavMeshObstacle, Behaviour, kNavMeshObstacleClassID)
public:
    NavMeshObstacle(MemLabelId label, int mode);
    ~NavMeshObstacle() override;

    // Radius and height at least 0.00001, the move threshold at least 0.
    void CheckConsistency() override;
    // Threshold 0, radius 0.5, height 2, no carving.
    void Reset() override;
    // Radius and height from the renderer's or mesh's local bounds; 0.5 and 2 without.
    void ContextualReset() override;
    void PostLoad(int mode) override;
    // The physics step sends its velocity only where this bit is set.
    UInt32 GetSupportedMessages() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    void SetRadius(float radius);
    void SetHeight(float height);
    float GetMoveThreshold() const { return m_MoveThreshold; }
    void SetMoveThreshold(float threshold) { m_MoveThreshold = threshold > 0.0f ? threshold : 0.0f; }
    bool GetCarving() const { return m_Carve; }
    void SetCarving(bool carve);
    Vector3f GetVelocity() const { return m_Velocity; }
    void SetVelocity(const Vector3f& velocity);

    // The cylinder in the crowd: radius' = max(|scale.x|, |scale.z|) * radius, height' = |scale.y| * height.
    float GetScaledRadius() const;
    float GetScaledHeight() const;

    // The manager and the carving service keep these.
    int GetManagerHandle() const { return m_ManagerHandle; }
    void SetManagerHandle(int index) { m_ManagerHandle = index; }
    int GetCrowdHandle() const { return m_CrowdHandle; }
    int GetCarveHandle() const { return m_CarveHandle; }
    void SetCarveHandle(int index) { m_CarveHandle = index; }
    // Change flags, kept between carve updates.
    enum : UInt8
    {
        kCarveMoved = 1,
        kCarveRotated = 2,
        kCarveScaled = 4,
        kCarveUpdateRequested = 8,
    };
    UInt8 GetChangeFlags() const { return m_ChangeFlags; }

    // Called by the manager when a mesh is loaded / unloaded.
    void OnNavMeshLoaded();
    void OnNavMeshUnloaded();

    // Called by the carving service: the shape to carve (local-to-world matrix, local box half-size);
    // takes a new pose snapshot and clears the change flags.
    void CaptureCarveState(Matrix4x4f& matrix, Vector3f& extents);
    // A requested refresh, or a move, turn or scale change beyond the move threshold.
    bool NeedsCarveUpdate() const;

    // "OnTransformChanged" with the transform's change bits.
    void OnTransformChanged(int changes);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Serialized.
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    float m_MoveThreshold = 0.0f;
    bool m_Carve = false;

private:
    void JoinCrowd();
    void LeaveCrowd();
    void UpdateCarveState();
    // Position, radius' and height' into the crowd record.
    void WriteCrowdShape();
    Vector3f CarveExtents() const;

    int m_ManagerHandle = -1;
    int m_CrowdHandle = -1;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_SnapshotPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_SnapshotRotation;
    Vector3f m_SnapshotScale{0.0f, 0.0f, 0.0f};
    float m_SnapshotExtentsSqr = 0.0f;
    UInt8 m_ChangeFlags = kCarveUpdateRequested;
    int m_CarveHandle = -1;
};

template<class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
}
