#pragma once
// Blinks its material's alpha between 1 and 0 for ever, halfPeriod each way, by chained value tweens.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class AlphaPulse : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", AlphaPulse, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, fadeOutTween, fadeInTween)
    VELMO_FIELDS(managed::kFieldPublic, halfPeriod)
    VELMO_METHODS(Start, FadeOut, FadeIn, OnPulseAlpha, StopPulse)

public:
    // Builds the two tables and starts fading out.
    void Start();
    void FadeOut();
    void FadeIn();
    void OnPulseAlpha(float value);
    void StopPulse();

    managed::Ref<managed::Hashtable> fadeOutTween;
    managed::Ref<managed::Hashtable> fadeInTween;
    float halfPeriod = 0.0f;
};

} // namespace Game
