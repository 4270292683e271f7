/*
 * Runs a four-state cycle on top of the base walk. While Walking, each update measures the
 * distance to the listed towers; one within range starts Stopping, and from there the ends of the
 * clips drive the enemy through Halted and Resuming back to Walking. CheckTowers and AfterStopClip
 * pass control to each other through the effect controller's clip events, or by direct call when
 * there is no controller. The tower list is taken from the manager at spawn and then kept current
 * by its taken and returned events, so the subscription must be live while the enemy walks.
 */
#include "Game/Combat/Enemies/Kinds/HaltingEnemy.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Prelude.h"

namespace Game {

using managed::Ref;
using VelmoEngine::Vector3;

namespace HaltingLocal {

Ref<managed::String> HlText(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

// A null name matches nothing, so callers can pass the current clip's name unchecked.
bool HlIsNamed(const Ref<managed::String>& name, std::string_view text)
{
    return name && name->ToUtf8() == text;
}

bool HlNear(const Ref<VelmoEngine::GameObject>& part, Vector3 at, float range)
{
    return VelmoEngine::IsSome(part) && Vector3::Distance(part->get_transform()->get_position(), at) <= range;
}

} // namespace HaltingLocal

using namespace HaltingLocal;

// ---- Tower events ----

void HaltingEnemy::Subscribe()
{
    // The flag keeps a second spawn from adding the handlers twice. It stays false when there is
    // no manager, so a later spawn tries again.
    if (subscribed || !TowerManager::get_IsAvailable())
        return;
    const Ref<TowerManager> towers = TowerManager::get_Instance();
    if (!VelmoEngine::IsSome(towers))
        return;
    const Ref<HaltingEnemy> self(this);
    towers->add_TowerTaken(TowerManager::TowerHandler::Bind<&HaltingEnemy::OnTowerBuilt>(self));
    towers->add_TowerReturned(TowerManager::TowerHandler::Bind<&HaltingEnemy::OnTowerRemoved>(self));
    subscribed = true;
}

void HaltingEnemy::Unsubscribe()
{
    if (!subscribed)
        return;
    // Cleared before the manager is looked up, so that even with the manager gone the next spawn
    // can subscribe afresh.
    subscribed = false;
    // A manager already gone has taken its events with it.
    if (!TowerManager::get_IsAvailable())
        return;
    const Ref<TowerManager> towers = TowerManager::get_Instance();
    if (!VelmoEngine::IsSome(towers))
        return;
    const Ref<HaltingEnemy> self(this);
    // The handlers are bound anew here; removal relies on them matching the added ones by target
    // and method.
    towers->remove_TowerTaken(TowerManager::TowerHandler::Bind<&HaltingEnemy::OnTowerBuilt>(self));
    towers->remove_TowerReturned(TowerManager::TowerHandler::Bind<&HaltingEnemy::OnTowerRemoved>(self));
}

void HaltingEnemy::OnDisable()
{
    Unsubscribe();
}

void HaltingEnemy::OnDestroy()
{
    Unsubscribe();
}

void HaltingEnemy::OnTowerBuilt(Ref<BaseTower> tower)
{
    if (!VelmoEngine::IsSome(tower) || tower->get_Kind() != kHaltTowerKind)
        return;
    if (!haltTowers)
        haltTowers = managed::New<TowerList>();
    // The list taken at spawn may already hold this tower, and a duplicate would outlive the
    // single Remove in OnTowerRemoved.
    if (!haltTowers->Contains(tower))
        haltTowers->Add(tower);
}

void HaltingEnemy::OnTowerRemoved(Ref<BaseTower> tower)
{
    if (VelmoEngine::IsSome(tower) && tower->get_Kind() == kHaltTowerKind && haltTowers)
        haltTowers->Remove(tower);
}

bool HaltingEnemy::NearHaltTower()
{
    if (!haltTowers)
        return false;
    const Vector3 at = GetPosition();
    for (int32_t i = 0; i < haltTowers->GetCount(); ++i)
    {
        const Ref<BaseTower>& tower = (*haltTowers)[i];
        // Destroyed towers can still sit in the list, so they are passed over.
        if (!VelmoEngine::IsSome(tower))
            continue;
        // A tower's parts: its own object and its body.
        if (HlNear(tower->get_gameObject(), at, haltRange) || HlNear(tower->bodyObject, at, haltRange))
            return true;
    }
    return false;
}

// ---- Spawn and the walk ----

void HaltingEnemy::Spawn(Ref<Waypoints> route, Ref<managed::String> key, int32_t waveTag)
{
    // A spawn on a living enemy is ignored whole, which keeps its route, state and tower list.
    if (alive)
        return;
    BaseEnemy::Spawn(std::move(route), std::move(key), waveTag);
    Subscribe();
    state = static_cast<int32_t>(HaltState::Walking);
    // Towers built before this spawn raised no event here, so they are fetched from the manager.
    // An empty list stands in when there is nothing to fetch.
    haltTowers = TowerManager::get_IsAvailable() && TowerManager::get_Instance()
                     ? TowerManager::get_Instance()->GetBuiltTowers(kHaltTowerKind)
                     : nullptr;
    if (!haltTowers)
        haltTowers = managed::New<TowerList>();
}

void HaltingEnemy::Update()
{
    // Tested before the base update, so a halt found in this frame already holds back Move.
    if (alive && !waiting && !dead && !paused && get_State() == HaltState::Walking)
        CheckTowers();
    BaseEnemy::Update();
}

void HaltingEnemy::Move()
{
    if (get_State() == HaltState::Walking)
        BaseEnemy::Move();
}

// Entered from Update while Walking and from the end of the resume clip while Resuming. With
// haltRange 5, a tower 4 away moves Walking to Stopping; in Resuming the towers are not measured,
// and the next Update does that.
void HaltingEnemy::CheckTowers()
{
    const Ref<HaltingEnemy> self(this);
    // Taken off first, or the end of every later clip would call this again.
    if (VelmoEngine::IsSome(effectController))
        effectController->RemoveClipFinishedHandler(EffectController::Handler::Bind<&HaltingEnemy::CheckTowers>(self));
    if (get_State() == HaltState::Walking && NearHaltTower())
    {
        state = static_cast<int32_t>(HaltState::Stopping);
        if (VelmoEngine::IsSome(effectController))
        {
            // The resume clip is a passing one, so it is not stored as the clip to return to after
            // the halt.
            if (!HlIsNamed(effectController->CurrentName(), CombatStrings::kHaltResumeClip))
                savedClip = effectController->CurrentName();
            effectController->Play(HlText(CombatStrings::kHaltStopClip));
        }
        if (VelmoEngine::IsSome(haltSound) && SoundManager::get_IsAvailable())
            if (const Ref<SoundManager> sound = SoundManager::get_Instance())
                sound->PlayOneShotDefault(haltSound);
        if (VelmoEngine::IsSome(effectController))
            effectController->AddClipFinishedHandler(
                EffectController::Handler::Bind<&HaltingEnemy::AfterStopClip>(self));
        else
            AfterStopClip();
        return;
    }
    if (get_State() == HaltState::Resuming)
    {
        if (VelmoEngine::IsSome(effectController))
        {
            // Without a saved clip the plain walk clip is used; a clip already playing is not
            // restarted.
            const Ref<managed::String> clip = savedClip ? savedClip : HlText(CombatStrings::kEnemyClipWalk);
            if (!HlIsNamed(effectController->CurrentName(), clip->ToUtf8()))
                effectController->Play(clip);
        }
        state = static_cast<int32_t>(HaltState::Walking);
    }
}

// Decides between halting and resuming, at the end of the stop clip and again at every loop of the
// halt clip. It first removes itself from both events, so one call leaves at most one registration
// behind.
void HaltingEnemy::AfterStopClip()
{
    const Ref<HaltingEnemy> self(this);
    const Ref<EffectController::Handler> handler = EffectController::Handler::Bind<&HaltingEnemy::AfterStopClip>(self);
    if (VelmoEngine::IsSome(effectController))
    {
        effectController->RemoveClipFinishedHandler(handler);
        effectController->RemoveClipLoopedHandler(handler);
    }
    if (NearHaltTower())
    {
        state = static_cast<int32_t>(HaltState::Halted);
        if (VelmoEngine::IsSome(effectController))
        {
            effectController->Play(HlText(CombatStrings::kHaltClip));
            // Tested again at every loop of the clip.
            effectController->AddClipLoopedHandler(handler);
        }
        return;
    }
    // No tower is near any more: the walk starts again when the resume clip ends and CheckTowers
    // sets Walking.
    state = static_cast<int32_t>(HaltState::Resuming);
    if (VelmoEngine::IsSome(effectController))
    {
        effectController->Play(HlText(CombatStrings::kHaltResumeClip));
        effectController->AddClipFinishedHandler(EffectController::Handler::Bind<&HaltingEnemy::CheckTowers>(self));
    }
    else
        CheckTowers();
}

void HaltingEnemy::ResumeAfterFreeze()
{
    BaseEnemy::ResumeAfterFreeze();
    // A freeze that caught the enemy outside Walking goes back to the halt decision, so an
    // interrupted stop clip is not waited for.
    if (get_State() != HaltState::Walking)
        AfterStopClip();
}

// ---- The end ----

void HaltingEnemy::Deactivate()
{
    if (haltTowers)
        haltTowers->Clear();
    BaseEnemy::Deactivate();
}

void HaltingEnemy::Die(bool animate)
{
    // Tower events stop at death; the later call from OnDisable then returns on the cleared flag.
    Unsubscribe();
    BaseEnemy::Die(animate);
}

} // namespace Game
