#pragma once
// A tower without projectiles: an enemy in range starts a pulse, a disc that grows from 40 % to the full range
// over growTime, fading near its end, and damages every enemy inside its current radius each frame (the tower's
// damage is per second). A second part of the tower spins during the pulse.

#include "Game/Combat/Towers/BaseTower.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class PulseTower : public BaseTower
{
    VELMO_SCRIPT("Game", PulseTower, BaseTower)
    VELMO_FIELDS(managed::kFieldPublic, areaObject, spinObject, growTime, spinAmount, fadeStart)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, areaScale, areaRestPosition, growth, pulsing,
                 areaRestTaken, pulseTime, inside)
    VELMO_METHODS(Start, Build, UpdateTargeting, Shoot, Pause, Resume, Freeze, Unfreeze, Remove, StartPulse,
                  GrowPulse, SpinPulse, EndPulse)
    VELMO_GETTERS(IsPulsing, Growth, AreaScale)

public:
    // The disc's share of its full size when a pulse starts.
    static constexpr float kStartGrowth = 0.4f;
    // The spin outlasts the growth by this much.
    static constexpr float kSpinExtra = 0.4f;
    // Depth step between the discs of one kind's towers, per pool position.
    static constexpr float kDepthStep = 0.00001f;

    void Start() override;
    void Build(managed::Ref<TextureArray> bodies, managed::Ref<TextureArray> markers) override;
    void UpdateTargeting() override;
    // One frame of pulse damage.
    void Shoot() override;
    void Pause() override;
    void Resume() override;
    void Freeze() override;
    void Unfreeze() override;
    void Remove(bool returnProjectiles) override;

    void StartPulse();
    // The growth tween's step (by name): the disc's size, and its fade past fadeStart.
    void GrowPulse(float g);
    void SpinPulse();
    // The growth tween's end (by name); also ends a pulse cut short.
    void EndPulse();

    bool get_IsPulsing() const { return pulsing; }
    float get_Growth() const { return growth; }
    VelmoEngine::Vector3 get_AreaScale() const { return areaScale; }

    // ---- Scene data ----
    managed::Ref<VelmoEngine::GameObject> areaObject;
    managed::Ref<VelmoEngine::GameObject> spinObject;
    float growTime = 1.5f;
    float spinAmount = 0.0f;
    float fadeStart = 0.8f;

    // ---- State ----
    VelmoEngine::Vector3 areaScale;
    VelmoEngine::Vector3 areaRestPosition;
    float growth = 0.0f;
    bool pulsing = false;
    // The rest position is taken once, before the first build's depth offset.
    bool areaRestTaken = false;
    // Seconds of the running pulse already dealt.
    float pulseTime = 0.0f;
    // The enemies inside the disc this frame (kept to spare a list per frame).
    managed::Ref<EnemyList> inside;

private:
    void TakeAreaRest();
    // Damage for that many seconds to every enemy within the current radius.
    void DamageInside(float seconds);
    void HoldTweens(bool hold);
    void StopTweens();
    void SetAreaAlpha(float alpha);
};

} // namespace Game
