#include "Runtime/Navigation/NavMeshObstacle.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(NavMeshObstacle)

NavMeshObstacle::NavMeshObstacle(MemLabelId label, int mode) : Behaviour(label, mode) {}
NavMeshObstacle::~NavMeshObstacle() {}
void NavMeshObstacle::CheckConsistency() { Behaviour::CheckConsistency(); }
void NavMeshObstacle::Reset() { Behaviour::Reset(); }
void NavMeshObstacle::ContextualReset() {}
void NavMeshObstacle::PostLoad(int mode) { Behaviour::PostLoad(mode); }
UInt32 NavMeshObstacle::GetSupportedMessages() { return kHasNavMeshObstacle; }
void NavMeshObstacle::AddToManager() {}
void NavMeshObstacle::RemoveFromManager() {}
void NavMeshObstacle::InitializeClass() {}
void NavMeshObstacle::SetRadius(float radius) { m_Radius = radius; }
void NavMeshObstacle::SetHeight(float height) { m_Height = height; }
void NavMeshObstacle::SetCarving(bool carve) { m_Carve = carve; }
void NavMeshObstacle::SetVelocity(const Vector3f& velocity) { m_Velocity = velocity; }
float NavMeshObstacle::GetScaledRadius() const { return m_Radius; }
float NavMeshObstacle::GetScaledHeight() const { return m_Height; }
void NavMeshObstacle::OnNavMeshLoaded() {}
void NavMeshObstacle::OnNavMeshUnloaded() {}
void NavMeshObstacle::CaptureCarveState(Matrix4x4f&, Vector3f&) {}
bool NavMeshObstacle::NeedsCarveUpdate() const { return false; }
void NavMeshObstacle::OnTransformChanged(int) {}
void NavMeshObstacle::JoinCrowd() {}
void NavMeshObstacle::LeaveCrowd() {}
void NavMeshObstacle::UpdateCarveState() {}
void NavMeshObstacle::WriteCrowdShape() {}
Vector3f NavMeshObstacle::CarveExtents() const { return Vector3f(m_Radius, m_Height, m_Radius); }
