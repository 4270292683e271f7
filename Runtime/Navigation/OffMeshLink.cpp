#include "Runtime/Navigation/OffMeshLink.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(OffMeshLink)

OffMeshLink::OffMeshLink(MemLabelId label, int mode) : Behaviour(label, mode) {}
OffMeshLink::~OffMeshLink() = default;
void OffMeshLink::PostLoad(int mode) { Behaviour::PostLoad(mode); }
void OffMeshLink::AddToManager() {}
void OffMeshLink::RemoveFromManager() {}
void OffMeshLink::UpdatePerFrame() {}
void OffMeshLink::SetActivated(bool activated) { m_Activated = activated; }
void OffMeshLink::SetCostOverride(float cost) { m_CostOverride = cost; }
void OffMeshLink::SetBiDirectional(bool value) { m_BiDirectional = value; }
void OffMeshLink::SetNavMeshLayer(uint32_t layer) { m_NavMeshLayer = layer; }
void OffMeshLink::SetAutoUpdatePositions(bool value) { m_AutoUpdatePositions = value; }
void OffMeshLink::SetStartTransform(Transform* start) { m_Start = start; }
void OffMeshLink::SetEndTransform(Transform* end) { m_End = end; }
bool OffMeshLink::GetOccupied() const { return false; }
