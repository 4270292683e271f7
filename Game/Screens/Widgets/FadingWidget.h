#pragma once
// A highlight that pulses for ever: it grows from scale 0.4 to 0.6 while fading out and shrinks back while fading
// in, each half over halfPeriod, by chained value tweens (the grow and shrink tweens' ends start the other half).
// It can swap its own and its first child's textures between an off and an on pair. The level content loader
// sets its state and starts it.

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <string_view>

namespace Game {

// The pulsing widgets' shared pieces.
namespace PulseTables {
// A value tween's table from `from` to `to` over seconds, stepping `step` and finishing with `finish` (empty:
// no finish message), both sent to host.
managed::Ref<managed::Hashtable> Make(const managed::Ref<VelmoEngine::GameObject>& host, float from, float to,
                                      float seconds, std::string_view step, std::string_view finish);
// The alpha of the object's material colour, its rgb kept; nothing without a renderer.
void SetMaterialAlpha(const managed::Ref<VelmoEngine::GameObject>& object, float alpha);
} // namespace PulseTables

class FadingWidget : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", FadingWidget, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, offTexturePath, onTexturePath, offChildTexturePath, onChildTexturePath)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, offTexture, onTexture, offChildTexture,
                 onChildTexture, growTween, shrinkTween, fadeInTween, fadeOutTween)
    VELMO_FIELDS(managed::kFieldPublic, halfPeriod)
    VELMO_METHODS(Start, SetState, StartPulse, PulseUp, PulseDown, OnPulseScale, OnPulseAlpha, StopPulse,
                  StopPulsing)

public:
    // Builds the tween tables and loads the texture pairs whose both paths are given.
    void Start();
    // The on or off textures on the object and its first child, then a pulse starts.
    void SetState(bool on);
    void StartPulse();
    // Grow and fade out; shrink and fade in.
    void PulseUp();
    void PulseDown();
    // The tweens' steps.
    void OnPulseScale(float value);
    void OnPulseAlpha(float value);
    // Stops every tween on the object (two names, one effect).
    void StopPulse();
    void StopPulsing() { StopPulse(); }

    managed::Ref<managed::String> offTexturePath;
    managed::Ref<managed::String> onTexturePath;
    managed::Ref<managed::String> offChildTexturePath;
    managed::Ref<managed::String> onChildTexturePath;
    managed::Ref<VelmoEngine::Texture2D> offTexture;
    managed::Ref<VelmoEngine::Texture2D> onTexture;
    managed::Ref<VelmoEngine::Texture2D> offChildTexture;
    managed::Ref<VelmoEngine::Texture2D> onChildTexture;
    managed::Ref<managed::Hashtable> growTween;
    managed::Ref<managed::Hashtable> shrinkTween;
    managed::Ref<managed::Hashtable> fadeInTween;
    managed::Ref<managed::Hashtable> fadeOutTween;
    // Seconds of each half pulse.
    float halfPeriod = 0.0f;

private:
    void BuildTables();
};

} // namespace Game
