#include "Runtime/Navigation/NavMeshAgent.h"

#include <limits>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(NavMeshAgent)

namespace navmeshagent
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
} // namespace navmeshagent

NavMeshAgent::NavMeshAgent(MemLabelId label, int mode)
    : Behaviour(label, mode),
      m_Destination(navmeshagent::kInfinity, navmeshagent::kInfinity, navmeshagent::kInfinity),
      m_RequestedDestination(navmeshagent::kInfinity, navmeshagent::kInfinity, navmeshagent::kInfinity),
      m_CachedHeading(navmeshagent::kInfinity)
{
}

NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::InitializeClass() {}
void NavMeshAgent::Reset() { Behaviour::Reset(); }
void NavMeshAgent::CheckConsistency() { Behaviour::CheckConsistency(); }
void NavMeshAgent::PostLoad(int mode) { Behaviour::PostLoad(mode); }
void NavMeshAgent::AddToManager() {}
void NavMeshAgent::RemoveFromManager() {}
void NavMeshAgent::UpdateState() {}
void NavMeshAgent::UpdateTransform(float) {}
void NavMeshAgent::Replace() {}
void NavMeshAgent::JoinCrowd() {}
void NavMeshAgent::LeaveCrowd() {}
uint32_t NavMeshAgent::GetCurrentOffMeshLink() const { return 0; }
void NavMeshAgent::SetCurrentOffMeshLink(uint32_t) {}
bool NavMeshAgent::SetDestination(const Vector3f&) { return false; }
float NavMeshAgent::GetRemainingDistance() { return navmeshagent::kInfinity; }
void NavMeshAgent::SetBaseOffset(float value) { m_BaseOffset = value; }
void NavMeshAgent::SetUpdatePosition(bool) {}
void NavMeshAgent::SetUpdateRotation(bool) {}
bool NavMeshAgent::IsOnOffMeshLink() const { return false; }
bool NavMeshAgent::IsPathValid() const { return false; }
bool NavMeshAgent::IsPathPartial() const { return false; }
bool NavMeshAgent::IsPathStale() const { return false; }
bool NavMeshAgent::IsMovingOnPath() const { return false; }
Vector3f NavMeshAgent::GetFootPoint() const { return Vector3f(0, 0, 0); }
void NavMeshAgent::GetScaleFactors(float& horizontal, float& vertical) const { horizontal = vertical = 1.0f; }
void NavMeshAgent::UpdateCrowdParameters() {}
void NavMeshAgent::FitToBounds() {}
void NavMeshAgent::OnTransformChanged(int) {}
