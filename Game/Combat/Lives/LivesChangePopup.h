#pragma once
// The floating number over the defended target: fades in and rises, holds, fades out. Changes of one sign that
// arrive while it shows add up on it.

#include "Game/Core/CountdownTimer.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class LivesChangePopup : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", LivesChangePopup, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, background, textObject, pulsePeak, pulseTime, holdTime, fadeInTime,
                 fadeOutTime, fadeOutDelay, riseTime, riseHeight)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, text, timer, savedLocalPosition, savedParent,
                 savedRotation, showing)
    VELMO_METHODS(Awake, Init, Show, PulseUp, PulseDown, SetPulseScale, SetAlpha, StartHideTimer, FadeOut, Hide)
    VELMO_GETTERS(IsShowing, Text)

public:
    void Awake();
    // Saves the resting pose and parent, then hides.
    void Init();
    // Shows delta (signed, "+" for a gain); while showing, a change of the same sign adds to the number shown
    // and restarts the hold, one of the other sign is dropped.
    void Show(int32_t delta);
    bool get_IsShowing() const { return showing; }
    // The number shown ("" before the first Show).
    managed::Ref<managed::String> get_Text() const;

    // Tween and timer handlers (reached by name).
    void PulseUp();
    void PulseDown();
    void SetPulseScale(float value);
    void SetAlpha(float alpha);
    void StartHideTimer();
    void FadeOut();
    void Hide();

    managed::Ref<VelmoEngine::GameObject> background;
    managed::Ref<VelmoEngine::GameObject> textObject;
    float pulsePeak = 1.3f;
    float pulseTime = 0.1f;
    float holdTime = 1.0f;
    float fadeInTime = 0.5f;
    float fadeOutTime = 0.6f;
    float fadeOutDelay = 1.0f;
    float riseTime = 2.1f;
    float riseHeight = 0.4f;
    managed::Ref<MeshTextSprite> text;
    managed::Ref<CountdownTimer> timer;
    VelmoEngine::Vector3 savedLocalPosition;
    managed::Ref<VelmoEngine::Transform> savedParent;
    VelmoEngine::Quaternion savedRotation;
    bool showing = false;
};

} // namespace Game
