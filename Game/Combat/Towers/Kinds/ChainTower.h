#pragma once
// A tower whose shot is a chain of strikes: the enemy in range nearest to the goal, then further enemies each
// nearest to the last one, all damaged at once; the chain is drawn as stretched link objects from the muzzle
// through the struck enemies while its timer runs.

#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Core/CountdownTimer.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class EffectController;

class ChainTower : public BaseTower
{
    VELMO_SCRIPT("Game", ChainTower, BaseTower)
    VELMO_FIELDS(managed::kFieldPublic, segments, muzzles, chainDisplayTime)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, segmentEffects, chainTimer, struck,
                 maxChainLinks)
    VELMO_METHODS(Start, Update, Build, UpdateTargeting, Shoot, Pause, Resume, Freeze, Remove, RemoveNow,
                  UpdateChainVisuals, ClearChain)
    VELMO_GETTERS(Struck, MaxChainLinks)

public:
    using ObjectArray = managed::Array<managed::Ref<VelmoEngine::GameObject>>;
    using EffectArray = managed::Array<managed::Ref<EffectController>>;

    // The effect played at each struck enemy.
    static constexpr int32_t kStrikeEffectKind = 25;

    void Start() override;
    void Update() override;
    void Build(managed::Ref<TextureArray> bodies, managed::Ref<TextureArray> markers) override;
    void UpdateTargeting() override;
    void Shoot() override;
    void Pause() override;
    void Resume() override;
    void Freeze() override;
    void Remove(bool returnProjectiles) override;
    void RemoveNow() override;

    // Lays the links out from the muzzle through the struck enemies (the dead ones leave first).
    void UpdateChainVisuals();
    // The chain timer's end: no chain, links parked and hidden.
    void ClearChain();

    const managed::Ref<EnemyList>& get_Struck() const { return struck; }
    int32_t get_MaxChainLinks() const { return maxChainLinks; }
    // Enemy kinds whose damage takes the special-kind factor.
    static bool TakesSpecialFactor(int32_t enemyKind);

    // ---- Scene data ----
    managed::Ref<ObjectArray> segments;
    managed::Ref<ObjectArray> muzzles;
    float chainDisplayTime = 0.0f;

    // ---- State ----
    managed::Ref<EffectArray> segmentEffects;
    managed::Ref<CountdownTimer> chainTimer;
    managed::Ref<EnemyList> struck;
    int32_t maxChainLinks = 3;

private:
    int32_t SegmentCount() const;
    // A pooled tower is built before its first Start.
    void EnsureStruck();
    void HoldLinkClips(bool hold);
    void ParkSegments(bool hide);
};

} // namespace Game
