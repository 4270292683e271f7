#pragma once
// The link weapon that holds the enemies on its line (a speed factor by the lower tower level) and ends the hold
// of each one it holds on the first frame it is off the line; a looping effect plays along the beam.

#include "Game/Combat/Weapons/TowerWeaponBase.h"

#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class HoldLinkWeapon : public TowerWeaponBase
{
    VELMO_SCRIPT("Game", HoldLinkWeapon, TowerWeaponBase)
    VELMO_FIELDS(managed::kFieldPublic, holdFactorByLevel)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, heldEnemies, halfWidth, effectIndex,
                 leftLine)
    VELMO_METHODS(Awake, OnMounted, Pause, Resume, Dismount, UpdateLink)

public:
    using FactorArray = managed::Array<float>;

    // The beam's looping effect.
    static constexpr int32_t kBeamEffectKind = 60;

    HoldLinkWeapon();

    // The base rest record, then the half width (vertices 0 to 2).
    void Awake() override;
    void OnMounted() override;
    void Pause() override;
    void Resume() override;
    // Stops the effect and unlinks; the held enemies stay listed (the next mount's first pass ends their holds).
    void Dismount() override;
    void UpdateLink() override;

    const managed::Ref<EnemyList>& GetHeldEnemies() const { return heldEnemies; }
    float GetHalfWidth() const { return halfWidth; }
    int32_t GetEffectIndex() const { return effectIndex; }

    // Indexed by the lower tower level + 1.
    managed::Ref<FactorArray> holdFactorByLevel;

    managed::Ref<EnemyList> heldEnemies;
    float halfWidth = 0.0f;
    int32_t effectIndex = -1;
    // The held enemies gone off the line this frame (kept, so the pass allocates nothing).
    managed::Ref<EnemyList> leftLine;
};

} // namespace Game
