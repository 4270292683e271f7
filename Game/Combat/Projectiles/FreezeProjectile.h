#pragma once
// A straight projectile whose hit also freezes the enemy, which thaws over tweenTime.

#include "Game/Combat/Projectiles/Projectile.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class FreezeProjectile : public Projectile
{
    VELMO_SCRIPT("Game", FreezeProjectile, Projectile)
    VELMO_FIELDS(managed::kFieldPublic, tweenTime)

public:
    // The normal hit, then the tower's freeze duration on the target (not gradual).
    void HitTarget() override;
    // The tower's freeze duration at its level.
    static float FreezeDuration(const managed::Ref<BaseTower>& from);

    float tweenTime = 2.0f;
};

} // namespace Game
