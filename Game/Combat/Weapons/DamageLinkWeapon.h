#pragma once
// The link weapon that deals damage per second to every enemy on its line, by the lower tower level.

#include "Game/Combat/Weapons/TowerWeaponBase.h"

#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class DamageLinkWeapon : public TowerWeaponBase
{
    VELMO_SCRIPT("Game", DamageLinkWeapon, TowerWeaponBase)
    VELMO_FIELDS(managed::kFieldPublic, damageFactorByLevel)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, halfWidth)
    VELMO_METHODS(UpdateLink, Dismount)

public:
    using FactorArray = managed::Array<float>;

    // The damage per second is the statistic of this tower kind, whatever the source's kind.
    static constexpr int32_t kDamageTowerKind = 7;
    static constexpr float kLineHalfWidth = 0.05f;

    void UpdateLink() override;
    // Unlinks, then the base.
    void Dismount() override;

    // Indexed by the lower tower level + 1.
    managed::Ref<FactorArray> damageFactorByLevel;
    float halfWidth = kLineHalfWidth;
};

} // namespace Game
