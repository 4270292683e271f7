/*
 * Makes an enemy that moves by DirectMovement along a route ending at the lives object. Awake
 * swaps the movement component, Spawn builds the longer route before the base sees it, and
 * SetRoute ignores later changes. On death or at the goal, two static helpers make a rotating tile
 * its parent.
 */
#include "Game/Combat/Enemies/Kinds/DirectRouteEnemy.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Enemies/Movement/DirectMovement.h"
#include "Game/Combat/Lives/LivesController.h"

#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Prelude.h"

#include <limits>

namespace Game {

using managed::Ref;
using VelmoEngine::Vector3;

void DirectRouteEnemy::Awake()
{
    BaseEnemy::Awake();
    if (!VelmoEngine::IsSome(body))
        return;
    if (movement)
        VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(movement));
    // The old component lives until the frame ends: keep the new one directly, not through a look-up.
    movement = body->AddComponent<DirectMovement>();
    if (movement)
    {
        movement->enemy = Ref<BaseEnemy>(this);
        movement->SetHasVerticalClips(hasVerticalClips);
    }
    TakeTransforms();
}

void DirectRouteEnemy::Spawn(Ref<Waypoints> route, Ref<managed::String> key, int32_t waveTag)
{
    if (alive)
        return;
    const int32_t count = route ? route->GetLength() : 0;
    // Copying into a new, longer route leaves the caller's unchanged. Three waypoints give four
    // entries, with the lives object at index 3; a null route counts as empty.
    const Ref<Waypoints> extended = Waypoints::Create(count + 1);
    for (int32_t i = 0; i < count; ++i)
        (*extended)[i] = (*route)[i];
    if (LivesController::get_IsAvailable())
        if (const Ref<LivesController> lives = LivesController::get_Instance(); VelmoEngine::IsSome(lives))
            (*extended)[count] = lives->get_gameObject();
    BaseEnemy::Spawn(extended, std::move(key), waveTag);
}

// The route from Spawn stays in use; a replacement would lack the goal entry added there.
void DirectRouteEnemy::SetRoute(Ref<Waypoints> route, Ref<PathMarker> from)
{
    (void)route;
    (void)from;
}

void DirectRouteEnemy::Die(bool animate)
{
    // Done first, so the base death handling already runs under the tile.
    AttachToTileBelow(*this);
    BaseEnemy::Die(animate);
}

void DirectRouteEnemy::ReachGoal()
{
    BaseEnemy::ReachGoal();
    if (reachedGoal)
        AttachToFirstTile(*this);
}

void DirectRouteEnemy::AttachToTileBelow(BaseEnemy& enemy)
{
    const Ref<VelmoEngine::Transform> self = enemy.get_transform();
    Vector3 from = self->get_position();
    // The ray starts 0.1 lower in z and runs against the enemy's forward axis.
    from.z -= 0.1f;
    const Vector3 forward = self->get_forward();
    const Vector3 down(-forward.x, -forward.y, -forward.z);
    const auto hits =
        VelmoEngine::Physics::RaycastAll(from, down, std::numeric_limits<float>::infinity(), kTileLayerMask);
    Ref<RotatingTile> nearest;
    float nearestZ = 0.0f;
    for (int32_t i = 0; hits && i < hits->GetLength(); ++i)
    {
        const Ref<VelmoEngine::Collider> collider = (*hits)[i].get_collider();
        if (!VelmoEngine::IsSome(collider))
            continue;
        const Ref<RotatingTile> tile = collider->get_gameObject()->GetComponent<RotatingTile>();
        if (!VelmoEngine::IsSome(tile))
            continue;
        const float z = tile->get_transform()->get_position().z;
        // The lowest z wins whatever the order of the hits: of tiles at 2 and 1, the one at 1 is
        // taken. On a tie the earlier hit stays.
        if (!nearest || z < nearestZ)
        {
            nearest = tile;
            nearestZ = z;
        }
    }
    // If no tile was hit, the parent stays as it was.
    if (nearest)
        self->set_parent(nearest->get_transform());
}

void DirectRouteEnemy::AttachToFirstTile(BaseEnemy& enemy)
{
    if (!RotatingTileManager::get_IsAvailable())
        return;
    // Tile 0 is used wherever the enemy stands, so no ray is needed.
    if (const Ref<RotatingTile> first = RotatingTileManager::get_Instance()->GetTile(0); VelmoEngine::IsSome(first))
        enemy.get_transform()->set_parent(first->get_transform());
}

} // namespace Game
