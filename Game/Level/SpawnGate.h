#pragma once
// One of the ten places where enemies enter the level. Before enemies come out, the level controller has it warn:
// a looping effect (tinted for bosses), an optional arrow and the wave sound, ended by itself when the warning
// time has run out.

#include "Game/Core/CountdownTimer.h"
#include "Game/Screens/Hud/GateArrow.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class SpawnGate : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", SpawnGate, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, route, arrowObject, gateIndex, effectKind)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, arrow, clipNames, warningTimer, repeatTimer,
                 effectObject, warning, clipIndex, repeatInterval, effectPlaying, effectTint)
    VELMO_METHODS(Warn, ResetGate, Pause, Resume, PauseTimer, ResumeTimer, IsWarning, Route, OnWarningElapsed,
                  PlayEffectTinted, PlayEffectPlain)

public:
    using Waypoints = managed::List<managed::Ref<VelmoEngine::GameObject>>;
    using NameArray = managed::Array<managed::Ref<managed::String>>;

    SpawnGate();

    void Start();
    // A warning lasting delay seconds; a running one is neither extended nor restarted (unless resetFirst).
    void Warn(float delay, bool resetFirst, bool specialWave, bool bossTint);
    void ResetGate();
    void Pause();
    void Resume();
    void PauseTimer();
    void ResumeTimer();
    bool IsWarning() const { return warning; }
    const managed::Ref<Waypoints>& Route() const { return route; }

    void OnWarningElapsed();
    // The repeat timer's two callbacks, one per tint.
    void PlayEffectTinted();
    void PlayEffectPlain();

    managed::Ref<Waypoints> route;
    managed::Ref<VelmoEngine::GameObject> arrowObject;
    int32_t gateIndex = 0;
    int32_t effectKind = 0;

    managed::Ref<GateArrow> arrow;
    managed::Ref<NameArray> clipNames;
    managed::Ref<CountdownTimer> warningTimer;
    managed::Ref<CountdownTimer> repeatTimer;
    managed::Ref<VelmoEngine::GameObject> effectObject;
    bool warning = false;
    int32_t clipIndex = 0;
    float repeatInterval = 0.5f;
    bool effectPlaying = false;
    // The colour of the last effect played (its tint children take it).
    VelmoEngine::Color effectTint;

    // The warning tints (red, green, blue, alpha).
    static VelmoEngine::Color BossTint() { return {117.0f / 255.0f, 2.0f / 255.0f, 167.0f / 255.0f, 126.0f / 255.0f}; }
    static VelmoEngine::Color PlainTint() { return {1.0f, 248.0f / 255.0f, 0.0f, 126.0f / 255.0f}; }

private:
    void PlayEffect(bool bossTint);
    void EndWarning(bool releaseEffect);
    void ReleaseEffect(bool release);
    void PauseEffect(bool flag);
    void ResumeEffect(bool flag);
    void SetClipSpeeds(float speed);
    void SetArrowActive(bool active);
};

} // namespace Game
