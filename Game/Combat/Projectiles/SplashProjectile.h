#pragma once
// A lobbed shell that rides a tween along an arc to where its target stood at launch, facing its motion, and
// splashes there: every enemy within the tower's area radius takes the hit, scaled by the falloff of its distance.

#include "Game/Combat/Projectiles/Projectile.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class SplashProjectile : public Projectile
{
    VELMO_SCRIPT("Game", SplashProjectile, Projectile)
    VELMO_FIELDS(managed::kFieldPublic, falloff, impactClip)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, path, effectParent, lastPosition, effectIndex,
                 inSplash)
    VELMO_METHODS(FaceMotion)
    VELMO_GETTERS(EffectIndex)

public:
    using PathArray = managed::Array<VelmoEngine::Vector3>;
    using EnemyList = managed::List<managed::Ref<BaseEnemy>>;

    // The shells' fixed tilt towards the viewer, in degrees.
    static constexpr float kTilt = 15.7604103f;

    SplashProjectile();
    ~SplashProjectile() override;

    void Launch(managed::Ref<BaseTower> fromTower, managed::Ref<BaseEnemy> at, VelmoEngine::Vector3 start,
                float flightSpeed) override;
    // Nothing: the tween moves the shell.
    void Advance() override;
    void Update() override;
    // The splash at the tween's end; the shell parks at once, its effect plays on.
    void HitTarget() override;
    void ReturnToTower() override;
    void Pause() override;
    void Resume() override;
    void OnFreezeStarted() override;
    void OnFreezeEnded() override;

    // The tween's step: turns the shell to the direction it moved since the last step.
    void FaceMotion();

    // The arc of a lobbed shell: p0 at from, the three inner points on the straight line lifted by the heights and
    // brought nearer by the depths, p4 at to.
    static void FillArc(PathArray& arc, VelmoEngine::Vector3 from, VelmoEngine::Vector3 to, const float (&at)[3],
                        const float (&lift)[3], const float (&nearer)[3]);
    // The tilted rotation facing the motion from last to now (none when it did not move).
    static bool FacingFor(VelmoEngine::Vector3 last, VelmoEngine::Vector3 now, VelmoEngine::Quaternion& facing);

    int32_t get_EffectIndex() const { return effectIndex; }

    managed::Ref<VelmoEngine::AnimationCurve> falloff;
    managed::Ref<VelmoEngine::AudioClip> impactClip;
    managed::Ref<PathArray> path;
    managed::Ref<VelmoEngine::Transform> effectParent;
    VelmoEngine::Vector3 lastPosition;
    int32_t effectIndex = -1;
    // The range query's list, reused by every splash.
    managed::Ref<EnemyList> inSplash;

private:
    void SetPausedTweenAndEffect(bool pause);
};

} // namespace Game
