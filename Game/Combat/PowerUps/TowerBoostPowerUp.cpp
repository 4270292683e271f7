/*
 * Lifts towers by one level for a limited time and marks both them and the free slots with
 * effects. Activate sorts the active slots of the current level into two groups held in parallel
 * lists: boostedSlots, boostedTowers and boostMarkers share one index, emptySlots and emptyMarkers
 * another. Entries are therefore added together and stay in place until the next Activate; a
 * marker that is finished with becomes -1 instead of being removed. Update ends markers whose slot
 * has changed, markerTimer ends those on free slots, and OnCountdownFinished uses the recorded
 * pairs of slot and tower to take the levels back.
 */
#include "Game/Combat/PowerUps/TowerBoostPowerUp.h"

#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/TileSlotController.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"

#include <string>

namespace Game {

using managed::Ref;
namespace TbStr = CombatStrings;

TowerBoostPowerUp::TowerBoostPowerUp()
{
    // The lists are made once and later only cleared, since the other methods use them without a
    // null check.
    boostedSlots = managed::New<SlotList>();
    emptySlots = managed::New<SlotList>();
    boostedTowers = managed::New<TowerList>();
    boostMarkers = managed::New<IndexList>();
    emptyMarkers = managed::New<IndexList>();
}

void TowerBoostPowerUp::Awake()
{
    BasePowerUp::Awake();
    // A timer of its own beside the duration's: the second one on the object, made when the scene has one only.
    const Ref<VelmoEngine::ComponentList> timers = managed::New<VelmoEngine::ComponentList>();
    get_gameObject()->GetComponents<CountdownTimer>(timers);
    // Index 0 is left to the duration, so the order of the timers on the object matters. With a
    // single timer, or none, a new one is added.
    markerTimer = timers->GetCount() > 1 ? managed::As<CountdownTimer>((*timers)[1])
                                         : get_gameObject()->AddComponent<CountdownTimer>();
}

// A looping marker at the slot, its parameter at 0; -1 without the effect pool.
static int32_t TowerBoostMarker(const Ref<BuildSlot>& slot)
{
    const Ref<SFXManager> effects = SFXManager::get_Instance();
    if (!effects)
        return -1;
    const Ref<managed::Hashtable> parameters =
        SFXManager::Hash({managed::String::FromUtf8(std::string(TbStr::kBoostMarkerParameter)), managed::Box(0.0f)});
    // The returned index is the only handle to the marker, so the caller has to store it to pause
    // or stop the effect later.
    return effects->Play(TowerBoostPowerUp::kMarkerEffectKind, slot->get_transform()->get_position(),
                         slot->get_transform(), parameters, true);
}

void TowerBoostPowerUp::Activate()
{
    if (active)
        return;
    // Runs before the rest so that the forced countdown at the end of this method comes after
    // whatever the base class sets up.
    BasePowerUp::Activate();
    // All the lists are emptied together; one left filled would shift its entries against its
    // partners.
    boostedSlots->Clear();
    emptySlots->Clear();
    boostedTowers->Clear();
    boostMarkers->Clear();
    emptyMarkers->Clear();
    const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    // If either manager is missing the layout is null and the loops do not run. Nothing is boosted
    // then, and the power-up falls through to the short countdown below.
    const Ref<TileLayout::TileArray> layout = tiles && levels ? tiles->GetLevelTiles(levels->get_LevelIndex()) : nullptr;
    for (int32_t i = 0; layout && i < layout->GetLength(); ++i)
    {
        const Ref<RotatingTile>& tile = (*layout)[i];
        const Ref<TileSlotController> controller = tile ? tile->buildSlot : nullptr;
        const Ref<TileSlotController::SlotArray> slots = controller ? controller->GetSlots() : nullptr;
        for (int32_t j = 0; slots && j < slots->GetLength(); ++j)
        {
            const Ref<BuildSlot>& slot = (*slots)[j];
            // A slot that is inactive in the hierarchy gets neither a marker nor a boost, even if
            // it holds a tower.
            if (!slot || !slot->get_gameObject()->get_activeInHierarchy())
                continue;
            const Ref<BaseTower>& tower = slot->GetTower();
            if (!tower)
            {
                // Slot and marker are added as a pair even when the marker is -1, which keeps the
                // indices aligned.
                emptySlots->Add(slot);
                emptyMarkers->Add(TowerBoostMarker(slot));
            }
            else if (tower->get_Level() < BaseTower::kMaxLevel)
            {
                // A tower one level below kMaxLevel ends up exactly on it. One already at
                // kMaxLevel goes into neither group and gets no marker.
                tower->SetLevel(tower->get_Level() + 1);
                tower->set_IsBoosted(true);
                boostedSlots->Add(slot);
                boostedTowers->Add(tower);
                boostMarkers->Add(TowerBoostMarker(slot));
            }
        }
    }
    const Ref<TowerBoostPowerUp> self(this);
    if (emptyMarkers->GetCount() > 0 && markerTimer)
        markerTimer->StartCountdown(markerTime, Handler::Bind<&TowerBoostPowerUp::HideEmptyMarkers>(self));
    // Nothing boosted: the power-up lasts as long as the markers.
    if (boostMarkers->GetCount() == 0 && durationTimer)
        durationTimer->StartCountdownForced(markerTime, Handler::Bind<&BasePowerUp::OnCountdownFinished>(Ref<BasePowerUp>(this)),
                                            true);
}

void TowerBoostPowerUp::Update()
{
    if (!active || paused)
        return;
    const Ref<SFXManager> effects = SFXManager::get_Instance();
    // A free slot's marker goes once the slot is gone or has a tower. Setting the entry to -1
    // makes this happen once per marker, and also keeps the later passes away from it.
    for (int32_t i = 0; i < emptySlots->GetCount(); ++i)
        if ((*emptyMarkers)[i] != -1 && (!(*emptySlots)[i] || (*emptySlots)[i]->GetTower()))
        {
            if (effects)
                effects->Stop(kMarkerEffectKind, (*emptyMarkers)[i], true);
            (*emptyMarkers)[i] = -1;
        }
    // The towers are compared by identity, so a slot that was emptied, or emptied and built on
    // again, counts as changed even if the new tower is of the same kind.
    for (int32_t i = 0; i < boostedSlots->GetCount(); ++i)
        if ((*boostMarkers)[i] != -1 && (!(*boostedSlots)[i] || (*boostedSlots)[i]->GetTower() != (*boostedTowers)[i]))
        {
            if (effects)
                effects->Stop(kMarkerEffectKind, (*boostMarkers)[i], true);
            (*boostMarkers)[i] = -1;
        }
}

void TowerBoostPowerUp::HideEmptyMarkers()
{
    // Called by markerTimer after markerTime. Markers that Update has already ended are at -1 and
    // are skipped.
    if (const Ref<SFXManager> effects = SFXManager::get_Instance())
        for (int32_t i = 0; i < emptyMarkers->GetCount(); ++i)
            if ((*emptyMarkers)[i] != -1)
                effects->Stop(kMarkerEffectKind, (*emptyMarkers)[i], false);
}

void TowerBoostPowerUp::Pause()
{
    if (!active || paused)
        return;
    paused = true;
    BasePowerUp::Pause();
    // The marker countdown may have ended long before the duration does, so only a running one is
    // paused, and Resume continues only one that is paused.
    if (markerTimer && markerTimer->get_IsRunning())
        markerTimer->Pause();
    if (const Ref<SFXManager> effects = SFXManager::get_Instance())
        for (const Ref<IndexList>& markers : {emptyMarkers, boostMarkers})
            for (int32_t i = 0; i < markers->GetCount(); ++i)
                if ((*markers)[i] != -1)
                    effects->PauseInstance(kMarkerEffectKind, (*markers)[i]);
}

void TowerBoostPowerUp::Resume()
{
    if (!active || !paused)
        return;
    paused = false;
    BasePowerUp::Resume();
    if (markerTimer && markerTimer->get_IsPaused())
        markerTimer->Resume();
    if (const Ref<SFXManager> effects = SFXManager::get_Instance())
        for (const Ref<IndexList>& markers : {emptyMarkers, boostMarkers})
            for (int32_t i = 0; i < markers->GetCount(); ++i)
                if ((*markers)[i] != -1)
                    effects->ResumeInstance(kMarkerEffectKind, (*markers)[i]);
}

void TowerBoostPowerUp::OnCountdownFinished()
{
    if (!active)
        return;
    // With false the markers run out by themselves, whereas Cancel passes true to have them freed
    // at once.
    StopMarkers(false);
    // Only the towers still standing where they were boosted go back down.
    for (int32_t i = 0; i < boostedSlots->GetCount(); ++i)
    {
        const Ref<BuildSlot>& slot = (*boostedSlots)[i];
        const Ref<BaseTower>& tower = (*boostedTowers)[i];
        if (slot && tower && slot->GetTower() == tower)
        {
            // Goes down from the present level, not back to a stored one: a tower boosted from 1
            // to 2 returns to 1, but if it was raised to 3 in between it ends at 2 and keeps that
            // gain.
            tower->SetLevel(tower->get_Level() - 1);
            tower->set_IsBoosted(false);
        }
    }
    BasePowerUp::OnCountdownFinished();
}

void TowerBoostPowerUp::Cancel()
{
    StopMarkers(true);
    // Otherwise HideEmptyMarkers could still be called after the power-up has been cancelled.
    if (markerTimer && markerTimer->get_IsRunning())
        markerTimer->Stop();
    paused = false;
    BasePowerUp::Cancel();
}

void TowerBoostPowerUp::StopMarkers(bool release)
{
    const Ref<SFXManager> effects = SFXManager::get_Instance();
    for (const Ref<IndexList>& markers : {emptyMarkers, boostMarkers})
        for (int32_t i = 0; i < markers->GetCount(); ++i)
            if ((*markers)[i] != -1)
            {
                if (effects)
                    effects->Stop(kMarkerEffectKind, (*markers)[i], release);
                // A freed index no longer belongs to this power-up, so it is forgotten and no
                // later pause or stop can reach it.
                if (release)
                    (*markers)[i] = -1;
            }
}

} // namespace Game
