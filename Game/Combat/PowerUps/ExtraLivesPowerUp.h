#pragma once
// Extra lives: up to three flyers leave one after another from above the defended target and each adds a life on
// arrival (no change popup); a floating label rises on the HUD plane meanwhile. The duration covers the later of
// the last arrival and the label's end.

#include "Game/Combat/PowerUps/BasePowerUp.h"
#include "Game/Core/CountdownTimer.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class ExtraLivesPowerUp : public BasePowerUp
{
    VELMO_SCRIPT("Game", ExtraLivesPowerUp, BasePowerUp)
    VELMO_FIELDS(managed::kFieldPublic, flyers, expectedFlyerCount, label, labelCameraObject, labelPlaneAnchor,
                 flightTime)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, labelPlaneNormal, labelPlaneDistance,
                 stageTimer, pathStarts, pathEnds, flying, flightElapsed, trailEffects, glowEffect, paused,
                 startHeight, startSide, fadeDelayFactor, launchDelay, launchSpacing, flyerFadeTime, labelAtFactor,
                 labelFadeInTime, labelFadeOutTime, labelHoldTime, labelRiseTime, labelRise)
    VELMO_METHODS(Awake, Activate, Launch, Update, ShowLabel, FadeOutLabel, Pause, Resume, OnCountdownFinished,
                  Cancel)

public:
    using ObjectArray = managed::Array<managed::Ref<VelmoEngine::GameObject>>;
    using PointArray = managed::Array<VelmoEngine::Vector3>;
    using FlagArray = managed::Array<bool>;
    using TimeArray = managed::Array<float>;
    using IndexArray = managed::Array<int32_t>;

    // The most flyers the kind flies.
    static constexpr int32_t kMaxFlyers = 3;

    ExtraLivesPowerUp();

    // The duration from the flights and the label; the flyer count checked; the label's plane.
    void Awake() override;
    void Activate() override;
    // Flyer i leaves (a delayed call).
    void Launch(int32_t flyer);
    // The flights, from the target's current position.
    void Update();
    // Countdown callbacks of the label.
    void ShowLabel();
    void FadeOutLabel();
    void Pause() override;
    void Resume() override;
    void OnCountdownFinished() override;
    // Pending launches, flights, effects and the label stop at once.
    void Cancel() override;

    managed::Ref<ObjectArray> flyers;
    int32_t expectedFlyerCount = 0;
    // One child: both fade together.
    managed::Ref<VelmoEngine::GameObject> label;
    managed::Ref<VelmoEngine::GameObject> labelCameraObject;
    managed::Ref<VelmoEngine::GameObject> labelPlaneAnchor;
    float flightTime = 1.0f;
    VelmoEngine::Vector3 labelPlaneNormal{0.0f, 0.0f, 1.0f};
    float labelPlaneDistance = 0.0f;
    managed::Ref<CountdownTimer> stageTimer;
    managed::Ref<PointArray> pathStarts;
    managed::Ref<PointArray> pathEnds;
    managed::Ref<FlagArray> flying;
    managed::Ref<TimeArray> flightElapsed;
    managed::Ref<IndexArray> trailEffects;
    int32_t glowEffect = -1;
    bool paused = false;
    float startHeight = 10.0f;
    float startSide = -3.0f;
    float fadeDelayFactor = 0.65f;
    float launchDelay = 0.66f;
    float launchSpacing = 0.33f;
    float flyerFadeTime = 0.33f;
    float labelAtFactor = 0.8f;
    float labelFadeInTime = 0.33f;
    float labelFadeOutTime = 0.33f;
    float labelHoldTime = 0.66f;
    float labelRiseTime = 2.0f;
    float labelRise = 0.2f;

private:
    void ParkFlyers();
    void StopEffects(bool release);
};

} // namespace Game
