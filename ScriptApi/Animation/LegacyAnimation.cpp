#include "ScriptApi/Animation/LegacyAnimation.h"

#include "ScriptApi/Animation/AnimationCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::Ref;
using managed::String;
namespace ec = EngineCall;

float AnimationClip::get_length() { return ec::AnimationClip_get_length(this); }

Ref<AnimationClip> Animation::GetClip(Ref<String> name)
{
    return As<AnimationClip>(ec::Animation_GetClip(this, name.Get()));
}

void Animation::AddClip(Ref<AnimationClip> clip, Ref<String> newName)
{
    ec::Animation_AddClip(this, clip.Get(), newName.Get());
}

bool Animation::Play(Ref<String> animation) { return Play(std::move(animation), PlayMode::StopSameLayer); }

bool Animation::Play(Ref<String> animation, PlayMode mode)
{
    return ec::Animation_Play(this, animation.Get(), static_cast<int32_t>(mode));
}

// After DeclareBehaviours.
void DeclareLegacyAnimation(managed::Image& image)
{
    using A = Animation;
    managed::ClassBuilder<PlayMode>(image, kNs, "PlayMode")
        .EnumValue("StopSameLayer", PlayMode::StopSameLayer)
        .EnumValue("StopAll", PlayMode::StopAll);
    managed::ClassBuilder<AnimationClip>(image, kNs, "AnimationClip", managed::kClassSealed)
        .Parent<Object>()
        .Property<&AnimationClip::get_length>("length");
    managed::ClassBuilder<Animation>(image, kNs, "Animation", managed::kClassSealed)
        .Parent<Behaviour>()
        .Method<&A::GetClip>("GetClip")
        .Method<&A::AddClip>("AddClip")
        .Method<bool(Ref<String>), &A::Play>("Play")
        .Method<bool(Ref<String>, PlayMode), &A::Play>("Play");
}

} // namespace VelmoEngine
