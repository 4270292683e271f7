#pragma once
// One pooled coin: it jumps out of a dying enemy while growing, waits to be tapped, blinks when its time runs
// out and goes back to the pool. A tap pays its value to the in-level wallet.

#include "Game/Core/CountdownTimer.h"
#include "Game/Screens/Hud/CoinsCounter.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class CoinPickup : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", CoinPickup, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, timer, coinCounter, growTween, moveTween)
    VELMO_FIELDS(managed::kFieldPublic, blinkCount)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, value, restRotation, startPosition,
                 endPosition, restScale, blinkHalfPeriod, blinkCounter)
    VELMO_METHODS(Awake, Spawn, Collect, Hide, Despawn, PauseTimer, ResumeTimer, ResetRotation, OnLifetimeOver,
                  BlinkOff, BlinkOn)
    // The tween kit's callbacks, by name.
    VELMO_METHODS(OnMoveStep, OnGrowStep)

public:
    using Callback = managed::Func<void()>;

    // A coin waits this long before it starts blinking.
    static constexpr float kLifetime = 7.0f;
    // The jump and the growth take this long.
    static constexpr float kSpawnTime = 0.25f;
    // The jump's sideways length is drawn between these.
    static constexpr float kMinJump = 0.066f;
    static constexpr float kMaxJump = 0.166f;

    void Awake();
    // Out at origin with value coins: grows from nothing while jumping diagonally off the origin.
    void Spawn(managed::Ref<VelmoEngine::Transform> origin, int32_t coins);
    void OnMoveStep(float t);
    // The value is a world scale: set while detached, then the parent comes back.
    void OnGrowStep(VelmoEngine::Vector3 scale);
    // Pays value to the wallet and goes back to the pool.
    void Collect();
    // Back to the pool without paying.
    void Hide();
    void Despawn();
    void PauseTimer();
    void ResumeTimer();
    void ResetRotation();
    void OnLifetimeOver();
    void BlinkOff();
    void BlinkOn();

    managed::Ref<CountdownTimer> timer;
    managed::Ref<CoinsCounter> coinCounter;
    managed::Ref<managed::Hashtable> growTween;
    managed::Ref<managed::Hashtable> moveTween;
    // The blinks that end the coin's life; also sets the blink speed.
    float blinkCount = 3.0f;
    int32_t value = 0;
    VelmoEngine::Quaternion restRotation;
    VelmoEngine::Vector3 startPosition;
    VelmoEngine::Vector3 endPosition;
    VelmoEngine::Vector3 restScale;
    float blinkHalfPeriod = 0.0f;
    int32_t blinkCounter = 0;

private:
    void After(float seconds, managed::Ref<Callback> callback);
    void SetVisible(bool visible);
};

} // namespace Game
