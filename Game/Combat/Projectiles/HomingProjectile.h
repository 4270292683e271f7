#pragma once
// A shell that homes in on its target: every frame it rebuilds an arc from its tower to the target's aim point and
// steps along the curve through it; at the end it hits, shows its impact and goes home when the impact is over.
// A tile turned during a freeze can cut its flight off: it vanishes at the freeze's end.

#include "Game/Combat/Projectiles/HomingFlight.h"
#include "Game/Combat/Projectiles/Projectile.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class RotatingTile;

class HomingProjectile : public Projectile
{
    VELMO_SCRIPT("Game", HomingProjectile, Projectile)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, path, rememberedTile, progress, effectIndex,
                 lastPosition, inFlight)
    VELMO_METHODS(BuildPath, FaceMotion)
    VELMO_GETTERS(Progress, EffectIndex)

public:
    using PathArray = homing_flight::PathArray;

    // The impact's effect kind, also the vanishing's.
    static constexpr int32_t kImpactEffect = 2;
    // From this share of the curve on the shell faces its motion.
    static constexpr float kFacingFrom = 0.3f;

    HomingProjectile();
    ~HomingProjectile() override;

    void Launch(managed::Ref<BaseTower> fromTower, managed::Ref<BaseEnemy> at, VelmoEngine::Vector3 start,
                float flightSpeed) override;
    // Unless paused, a step along the curve; a dead target is still followed (it ignores the hit).
    void Update() override;
    void Advance() override;
    void HitTarget() override;
    void ReturnToTower() override;
    void OnFreezeStarted() override;
    void OnFreezeEnded() override;

    void BuildPath();
    void FaceMotion();

    float get_Progress() const { return progress; }
    int32_t get_EffectIndex() const { return effectIndex; }

    managed::Ref<PathArray> path;
    managed::Ref<RotatingTile> rememberedTile;
    float progress = 0.0f;
    int32_t effectIndex = -1;
    VelmoEngine::Vector3 lastPosition;
    // Between launch and the hit or the vanishing; the renderer shows it.
    bool inFlight = false;

private:
    // FaceMotion at a position already known (the step's own point: no read back from the transform).
    void FaceFrom(VelmoEngine::Transform& self, VelmoEngine::Vector3 now);
};

} // namespace Game
