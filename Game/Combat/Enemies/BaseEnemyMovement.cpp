#include "Game/Combat/Enemies/BaseEnemyMovement.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Level/PathMarker.h"

namespace Game {

using managed::Ref;
using VelmoEngine::Vector3;

void BaseEnemyMovement::Recalculate() {}
void BaseEnemyMovement::OnRouteEnd() {}
bool BaseEnemyMovement::ReachedWaypoint(float t) { return t >= 1.0f; }
void BaseEnemyMovement::Awake() {}
void BaseEnemyMovement::Start() {}
void BaseEnemyMovement::Init(Ref<Waypoints> route, float walkSpeed) { waypoints = std::move(route), speed = walkSpeed; }
void BaseEnemyMovement::Step() {}
void BaseEnemyMovement::SetRoute(Ref<Waypoints> route, Ref<PathMarker> from) { (void)route, (void)from; }
void BaseEnemyMovement::PlaceAt(Vector3 position, Ref<VelmoEngine::Transform> parent, int32_t index,
                                Ref<PathMarker> from)
{
    (void)position, (void)parent, (void)index, (void)from;
}
Ref<MovementState> BaseEnemyMovement::GetPathState() const { return managed::New<MovementState>(); }
float BaseEnemyMovement::DistanceToGoal(bool penalize, int32_t towerKind) const
{
    (void)penalize, (void)towerKind;
    return 0.0f;
}
Ref<RotatingTile> BaseEnemyMovement::FindTile(Ref<VelmoEngine::GameObject> object) { (void)object; return nullptr; }
void BaseEnemyMovement::ResetWaypointRotations() {}
void BaseEnemyMovement::Advance() {}
void BaseEnemyMovement::UpdateFacing() {}
Vector3 BaseEnemyMovement::LanePoint(int32_t index) { (void)index; return {}; }
Vector3 BaseEnemyMovement::BodyPosition() const { return {}; }
void BaseEnemyMovement::PutBodyAt(Vector3 point) { (void)point; }
void BaseEnemyMovement::BeginSegment(Vector3 from) { (void)from; }

} // namespace Game
