#pragma once
// A homing shell that sets its target burning and chills it for the tower's status duration. Against the large and
// tile-bound kinds it changes its shader half-way. Like the homing shell it vanishes when a turn cut its flight off.

#include "Game/Combat/Projectiles/HomingFlight.h"
#include "Game/Combat/Projectiles/Projectile.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class RotatingTile;

class DamageOverTimeProjectile : public Projectile
{
    VELMO_SCRIPT("Game", DamageOverTimeProjectile, Projectile)
    VELMO_FIELDS(managed::kFieldPublic, targetShader, normalShader)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, path, rememberedTile, progress, effectIndex,
                 inFlight)
    VELMO_METHODS(BuildPath)
    VELMO_GETTERS(Progress, EffectIndex)

public:
    using PathArray = homing_flight::PathArray;

    // The vanishing's effect kind.
    static constexpr int32_t kVanishEffect = 1;
    // From this share of the curve on, a shell at a large or tile-bound kind shows targetShader.
    static constexpr float kShaderFrom = 0.5f;

    DamageOverTimeProjectile();
    ~DamageOverTimeProjectile() override;

    void Launch(managed::Ref<BaseTower> fromTower, managed::Ref<BaseEnemy> at, VelmoEngine::Vector3 start,
                float flightSpeed) override;
    void Update() override;
    void Advance() override;
    // Burning and a chill for the status duration, no hit; home at once.
    void HitTarget() override;
    void ReturnToTower() override;
    void Pause() override;
    void Resume() override;
    void OnFreezeStarted() override;
    void OnFreezeEnded() override;

    void BuildPath();

    // The enemy types against which the shell changes its shader.
    static bool TakesTargetShader(int32_t enemyType);

    float get_Progress() const { return progress; }
    int32_t get_EffectIndex() const { return effectIndex; }

    managed::Ref<VelmoEngine::Shader> targetShader;
    managed::Ref<VelmoEngine::Shader> normalShader;
    managed::Ref<PathArray> path;
    managed::Ref<RotatingTile> rememberedTile;
    float progress = 0.0f;
    int32_t effectIndex = -1;
    // Between launch and the hit or the vanishing; the renderer shows it.
    bool inFlight = false;

private:
    void SetPausedEffect(bool pause);
};

} // namespace Game
