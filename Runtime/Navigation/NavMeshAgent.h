#pragma once
// NavMeshAgent (class 195): while enabled on an active game object it owns one
// crowd agent slot; the crowd steers the slot over the navigation mesh and
// once per frame the agent copies the slot's position and heading into its
// transform. Moves and scales made from outside go back into the crowd; a
// broken path is re-planned to the same destination. Main thread.
#include <cstdint>
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Scene/Behaviour.h"

struct NavCrowdAgent;
struct NavCrowdAgentParams;
class NavCrowd;
class Transform;

class NavMeshAgent : public Behaviour
{
    DECLARE_OBJECT_CLASS(NavMeshAgent, Behaviour, kNavMeshAgentClassID)
public:
    // State bits.
    static constexpr uint8_t kUpdatePosition = 1;
    static constexpr uint8_t kUpdateRotation = 2;
    static constexpr uint8_t kWithinStoppingDistance = 4;
    static constexpr uint8_t kDestinationSet = 32;

    // The Reset defaults; out of the crowd; bits 2 and 5 clear.
    NavMeshAgent(MemLabelId label, int mode);
    // Leaves the crowd and the manager when still in them.
    ~NavMeshAgent() override;

    // Registers the transform-change handler.
    static void InitializeClass();

    void Reset() override;
    // Sizes, speeds and priority into their ranges; avoidance type 0..4.
    void CheckConsistency() override;
    // Radius, height and base offset from the renderer's or mesh's bounds.
    void ContextualReset() override { FitToBounds(); }
    void PostLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Called by the navigation manager.
    void UpdateState();
    void UpdateTransform(float deltaTime);
    void Replace();
    void JoinCrowd();
    void LeaveCrowd();
    uint32_t GetCurrentOffMeshLink() const;
    void SetCurrentOffMeshLink(uint32_t linkRef);
    int GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int index) { m_ManagerIndex = index; }

    // Component operations; out of the crowd they log and answer false / +inf.
    bool SetDestination(const Vector3f& point);
    float GetRemainingDistance();
    void SetBaseOffset(float value);
    float GetBaseOffset() const { return m_BaseOffset; }
    float GetStoppingDistance() const { return m_StoppingDistance; }
    // Stores it, then the consistency rules and the crowd's parameters.
    void SetStoppingDistance(float value);
    void SetUpdatePosition(bool on);
    bool GetUpdatePosition() const { return (m_State & kUpdatePosition) != 0; }
    void SetUpdateRotation(bool on);
    bool GetUpdateRotation() const { return (m_State & kUpdateRotation) != 0; }

    bool IsOnOffMeshLink() const;
    bool IsPathValid() const;
    bool IsPathPartial() const;
    bool IsPathStale() const;
    bool IsMovingOnPath() const;
    bool IsInCrowd() const { return m_CrowdHandle >= 0; }
    int GetCrowdHandle() const { return m_CrowdHandle; }
    bool IsWithinStoppingDistance() const { return (m_State & kWithinStoppingDistance) != 0; }

    const Vector3f& GetDestination() const { return m_Destination; }
    const Vector3f& GetRequestedDestination() const { return m_RequestedDestination; }
    uint32_t GetTargetPolygon() const { return m_TargetPolygon; }

    // The foot point: the world position of local (0, -base offset, 0).
    Vector3f GetFootPoint() const;
    // Larger of |x| and |z| of the lossy scale, and |y|.
    void GetScaleFactors(float& horizontal, float& vertical) const;
    NavCrowdAgentParams BuildParams() const;
    void UpdateCrowdParameters();
    void FitToBounds();
    void OnTransformChanged(int changeFlags);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_Radius = 0.5f;
    float m_Speed = 3.5f;
    float m_Acceleration = 8.0f;
    int avoidancePriority = 50;
    float m_AngularSpeed = 120.0f;
    float m_StoppingDistance = 0.0f;
    bool m_AutoTraverseOffMeshLink = true;
    bool m_AutoBraking = true;
    bool m_AutoRepath = true;
    float m_Height = 2.0f;
    float m_BaseOffset = 0.0f;
    uint32_t m_WalkableMask = 0xFFFFFFFFu;
    int m_ObstacleAvoidanceType = 4;

private:
    NavCrowd* GetCrowd() const;
    // The crowd / this agent's slot while in the crowd, else null.
    NavCrowd* ActiveCrowd() const;
    const NavCrowdAgent* CrowdSlot() const;
    // Gives the transform the world position that puts its foot point on p.
    void PlaceTransformAt(const Vector3f& p, bool notify);
    void UpdateHeading(float deltaTime);

    Vector3f m_Destination;
    Vector3f m_RequestedDestination;
    float m_CachedHeading;
    int m_CrowdHandle = -1;
    int m_ManagerIndex = -1;
    uint32_t m_TargetPolygon = 0xFFFFFFFFu;
    uint8_t m_State = kUpdatePosition | kUpdateRotation;
};

template<class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(avoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}
