#pragma once
// One bonus flyer: it crosses the playfield sideways at a drawn height, stands still while pressed, flees five
// times faster once released and goes back to its loader's pool when it leaves the screen.

#include "Game/Combat/Effects/EffectController.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class BonusFlyer : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", BonusFlyer, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, kindIndex)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, effects, flying, caught, paused, direction, speed,
                 homePosition, position)
    VELMO_METHODS(Init, Launch, Catch, Flee, Pause, Resume, Despawn)
    VELMO_GETTERS(IsCaught, IsFlying)

public:
    // Where the screen edges are for a flyer: past these it has left.
    static constexpr float kExitX = 4.3f;

    void Update();

    // Right after it was made and parented: takes its effects, remembers where it sits, then sits at its parent.
    void Init();
    // Sets off from a random side at a height drawn between the two screen fractions (from the top).
    void Launch(float launchSpeed, float bandStart, float bandEnd);
    void Catch();
    void Flee();
    void Pause();
    void Resume();
    // Back to the pool: under its loader, at home, inactive.
    void Despawn();
    bool get_IsCaught() const { return caught; }
    bool get_IsFlying() const { return flying; }

    int32_t kindIndex = 0;

    managed::Ref<EffectController> effects;
    bool flying = false;
    bool caught = false;
    bool paused = false;
    int32_t direction = 1;
    float speed = 0.0f;
    VelmoEngine::Vector3 homePosition;
    VelmoEngine::Vector3 position;

private:
    float ScreenFractionToWorldY(float fraction) const;
    void OnDespawned();
};

} // namespace Game
