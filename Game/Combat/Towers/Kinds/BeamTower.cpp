/*
 * Drives a tower that hits enemies directly and uses its beam object just for show.
 * UpdateTargeting counts time, picks the nearest enemy, damages those on the line through it and
 * then calls Shoot, which turns and shows the beam without dealing damage. Two countdowns run
 * beside this: beamTimer hides the beam after a shot, and linkTimer joins neighbouring towers some
 * time after Build. Pause, Resume and Remove must keep both in step with the tower, and beamWidth
 * serves as hit width and drawn width alike.
 */
#include "Game/Combat/Towers/Kinds/BeamTower.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Towers/TowerLookUps.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Combat/Towers/Kinds/NeighbourLinks.h"
#include "Game/Level/PrefabSpawner.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/Cast.h"

#include <cmath>
#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::GameObject;
using VelmoEngine::IsNone;
using VelmoEngine::IsSome;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

using namespace tower_look_ups;

namespace beam_tower_detail {

// The direction in the playfield's x-y plane; zero when the two points lie one behind the other.
Vector3 FlatDirection(Vector3 from, Vector3 to)
{
    // From (1, 1) to (4, 5) the difference is (3, 4) with length 5, which gives (0.6, 0.8, 0).
    // Depth is dropped so that it cannot shorten the direction in the plane.
    Vector3 d(to.x - from.x, to.y - from.y, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length <= 0.0f)
        return Vector3();
    return Vector3(d.x / length, d.y / length, 0.0f);
}

} // namespace beam_tower_detail

using namespace beam_tower_detail;

BeamTower::BeamTower()
{
    // Made at construction, so links can be added or queried before Start has run.
    linkedTowers = managed::New<BeamTowerList>();
}

// A pooled tower is taken and built before its first Start: the timers and the spawner come with whichever runs
// first.
void BeamTower::Start()
{
    BaseTower::Start();
    EnsureLinkParts();
    if (IsNone(beamTimer))
        beamTimer = get_gameObject()->AddComponent<CountdownTimer>();
    ApplyBeamWidth();
    if (IsSome(beamObject))
        beamObject->SetActive(false);
}

void BeamTower::EnsureLinkParts()
{
    // The tests make repeated calls harmless: Start, Build and LinkNeighbours all come through
    // here, and a second timer component must not be added.
    if (IsNone(spawner))
        spawner = NeighbourLinks::FindSpawner();
    if (IsNone(linkTimer))
        linkTimer = get_gameObject()->AddComponent<CountdownTimer>();
}

void BeamTower::ApplyBeamWidth()
{
    const Ref<TowerManager> towers = Towers();
    // Without a tower manager the width is 0. Just the x scale changes below; the beam keeps its
    // length and depth.
    beamWidth = towers ? towers->GetScaledValue(kind, level) : 0.0f;
    if (IsSome(beamObject))
    {
        const Ref<VelmoEngine::Transform> beam = beamObject->get_transform();
        Vector3 scale = beam->get_localScale();
        scale.x = beamWidth;
        beam->set_localScale(scale);
    }
}

void BeamTower::Build(Ref<TextureArray> bodies, Ref<TextureArray> markers)
{
    // Both arrays are moved into the base call and must not be used after it.
    BaseTower::Build(std::move(bodies), std::move(markers));
    ApplyBeamTexture();
    EnsureLinkParts();
    // Linking is put off by kLinkDelay and not done during the build; Pause holds this countdown
    // and Remove cancels it.
    if (IsSome(linkTimer))
        linkTimer->StartCountdown(NeighbourLinks::kLinkDelay,
                                  CountdownTimer::Callback::Bind<&BeamTower::LinkNeighbours>(Ref<BeamTower>(this)));
}

void BeamTower::Upgrade(int32_t price)
{
    BaseTower::Upgrade(price);
    // The texture depends on the level, so it is chosen again after the base upgrade.
    ApplyBeamTexture();
}

void BeamTower::RefreshLevel()
{
    BaseTower::RefreshLevel();
    ApplyBeamWidth();
}

void BeamTower::ApplyBeamTexture()
{
    // The textures are shifted by one: level -1 uses entry 0 and level 0 uses entry 1. A level
    // outside the list keeps the current texture.
    if (IsNone(beamObject) || !beamTextures || level + 1 < 0 || level + 1 >= beamTextures->GetLength())
        return;
    const Ref<VelmoEngine::Renderer> renderer = managed::As<VelmoEngine::Renderer>(beamObject->get_renderer());
    if (IsNone(renderer))
        return;
    if (const Ref<VelmoEngine::Material> material = renderer->get_material(); IsSome(material))
        material->set_mainTexture((*beamTextures)[level + 1]);
}

void BeamTower::HideBeam()
{
    if (IsSome(beamObject))
        beamObject->SetActive(false);
}

// ---- Firing ----

void BeamTower::UpdateTargeting()
{
    // A kind without a fire rate (bad data) never fires, rather than every frame.
    if (!(fireRate > 0.0f))
        return;
    fireTimer += VelmoEngine::Time::get_deltaTime();
    // The fire rate is in shots per second: 2 gives a period of 0.5 seconds.
    const float period = 1.0f / fireRate;
    if (fireTimer < period && !searchEveryFrame)
        return;
    const Ref<EnemyManager> enemies = Enemies();
    const Vector3 from = get_transform()->get_position();
    const Ref<BaseEnemy> nearest = enemies ? enemies->GetNearestEnemy(from, range) : nullptr;
    if (!nearest)
    {
        // With nobody in range the search repeats on the next frame without waiting for a full
        // period, so an arriving enemy is met at once.
        fireTimer = 0.0f;
        searchEveryFrame = true;
        return;
    }
    if (const Ref<TowerManager> towers = Towers())
        beamWidth = towers->GetScaledValue(kind, level);
    const Vector3 d = FlatDirection(from, nearest->GetPosition());
    // A copy: a death below may run code that asks the manager again.
    const Ref<EnemyList> onLine = managed::New<EnemyList>();
    // The range is not passed on: it limits the choice of the nearest enemy, while the line
    // decides who is hit. A null result leaves the copy empty.
    if (const Ref<EnemyList> found = enemies->GetEnemiesInBeam(Vector2(from.x, from.y), Vector2(d.x, d.y), beamWidth))
        for (int32_t i = 0; i < found->GetCount(); ++i)
            onLine->Add((*found)[i]);
    // Set before Shoot, which asks GetTarget where to turn the beam.
    target = nearest;
    const Ref<TowerManager> towers = Towers();
    for (int32_t i = 0; i < onLine->GetCount(); ++i)
    {
        const Ref<BaseEnemy>& enemy = (*onLine)[i];
        // An earlier hit in this loop can remove an enemy further down the copied list, so each
        // one is tested when its turn comes.
        if (IsNone(enemy))
            continue;
        const float damage = towers ? towers->GetDamage(kind, enemy->enemyType, level) : 0.0f;
        enemy->TakeDamage(damage, false, false, kind);
    }
    Shoot();
    // The rest carries over, so the shots keep their mean rate whatever the frame time.
    fireTimer -= period;
    searchEveryFrame = false;
}

void BeamTower::Shoot()
{
    if (IsNone(beamObject))
        return;
    beamObject->SetActive(true);
    if (const Ref<TowerBeam> beam = beamObject->GetComponent<TowerBeam>(); IsSome(beam))
        beam->owner = Ref<BaseTower>(this);
    const Vector3 from = get_transform()->get_position();
    const Ref<BaseEnemy> at = GetTarget();
    // Without a target the direction stays zero, and the beam is shown at the angle it already
    // had.
    const Vector3 d = at ? FlatDirection(from, at->GetTargetPosition()) : Vector3();
    // No limiter, unlike the base shot.
    PlayShotSound();
    PlayLevelEffect();
    const Ref<VelmoEngine::Transform> beam = beamObject->get_transform();
    const Vector3 up = beam->get_up();
    const Vector3 flatUp(up.x, up.y, 0.0f);
    if (Vector3::op_Inequality(d, Vector3()) && Vector3::op_Inequality(flatUp, Vector3()))
    {
        const Vector3 forward(0.0f, 0.0f, 1.0f);
        // Angle gives an unsigned value, so the cross product supplies the side. With the beam
        // pointing up (0, 1) and the enemy at (1, 0), the dot product is -1 and 90 becomes -90, a
        // clockwise turn.
        float angle = Vector3::Angle(flatUp, d);
        if (Vector3::Dot(d, Vector3::Cross(forward, flatUp)) < 0.0f)
            angle = -angle;
        // The turn is relative to the beam's present direction and pivots on the tower, so the
        // beam object's position swings round with it.
        beam->RotateAround(from, forward, angle);
    }
    if (IsSome(beamTimer))
        beamTimer->StartCountdown(beamTime, CountdownTimer::Callback::Bind<&BeamTower::HideBeam>(Ref<BeamTower>(this)));
}

// ---- Pause and removal ----

void BeamTower::Pause()
{
    BaseTower::Pause();
    HideBeam();
    // The beam is already hidden, so its countdown has nothing left to do.
    if (IsSome(beamTimer))
        beamTimer->Stop();
    // The link waits with the tower.
    NeighbourLinks::HoldCountdown(linkTimer, true);
}

void BeamTower::Resume()
{
    BaseTower::Resume();
    // The tower comes back with the beam hidden until its next shot; just the link countdown
    // continues.
    HideBeam();
    if (IsSome(beamTimer))
        beamTimer->Stop();
    NeighbourLinks::HoldCountdown(linkTimer, false);
}

void BeamTower::Remove(bool returnProjectiles)
{
    if (IsSome(beamObject) && beamObject->get_activeSelf())
        beamObject->SetActive(false);
    // A countdown left running would hide the beam or link the tower after its next build.
    if (IsSome(beamTimer))
        beamTimer->Stop();
    if (IsSome(linkTimer))
        linkTimer->Stop();
    // The base removal runs last, after the beam and both countdowns have been put to rest.
    BaseTower::Remove(returnProjectiles);
}

void BeamTower::RemoveNow()
{
    Remove(true);
}

// ---- Links ----

void BeamTower::LinkNeighbours()
{
    // Called again so that a spawner not found earlier is looked for once more before linking.
    EnsureLinkParts();
    NeighbourLinks::LinkNeighbours(Ref<BeamTower>(this), spawner, linkKind);
}

bool BeamTower::HasLink(Ref<BaseTower> tower) const
{
    return NeighbourLinks::Has(linkedTowers, tower);
}

void BeamTower::AddLink(Ref<BaseTower> tower)
{
    NeighbourLinks::Add(linkedTowers, tower);
}

void BeamTower::RemoveLink(Ref<BaseTower> tower)
{
    NeighbourLinks::Remove(linkedTowers, tower);
}

} // namespace Game
