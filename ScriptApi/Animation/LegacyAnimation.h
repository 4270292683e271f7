#pragma once

// The legacy animation component and its clips: a clip by name, adding a clip under a name, playing by name, a
// clip's length. Every member is the engine's (AnimationCalls.h).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"

namespace VelmoEngine {

// What Play stops: the animations of the same layer, or every animation.
enum class PlayMode : int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};

class AnimationClip : public Object
{
public:
    // Seconds.
    float get_length();
};

class Animation : public Behaviour
{
public:
    // The clip of that name, or none.
    managed::Ref<AnimationClip> GetClip(managed::Ref<managed::String> name);
    void AddClip(managed::Ref<AnimationClip> clip, managed::Ref<managed::String> newName);
    // False when there is no animation of that name.
    bool Play(managed::Ref<managed::String> animation);
    bool Play(managed::Ref<managed::String> animation, PlayMode mode);
};

} // namespace VelmoEngine
