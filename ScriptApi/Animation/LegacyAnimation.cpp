/*
 * Forwards the legacy animation component, its clips and states, and the animator's parameters to
 * engine calls, and declares those classes in a managed image. References are unwrapped to raw
 * pointers for a call, enums cross as integers, and structs travel through the address of a local.
 * Short overloads fill in one default at a time or several at once and pass the rest on, until the
 * longest overload makes the engine call. State lookup by name and by index also serves GetClip
 * and the enumerator, which add their own logic on top.
 */
#include "ScriptApi/Animation/LegacyAnimation.h"

#include "ScriptApi/Animation/AnimationCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

#include <limits>
#include <utility>

namespace VelmoEngine {

using managed::Ref;
using managed::String;
namespace ec = EngineCall;

namespace {
// Both play mode enums end up in the same integer parameter of the engine's play calls. Stop and
// StopSameLayer are both 0 there, while Queue (1), Mix (2) and StopAll (4) stay distinct.
constexpr int32_t AsInt(PlayMode mode) { return static_cast<int32_t>(mode); }
constexpr int32_t AsInt(AnimationPlayMode mode) { return static_cast<int32_t>(mode); }
constexpr int32_t AsInt(QueueMode mode) { return static_cast<int32_t>(mode); }
} // namespace

// ---- AnimationClip ----

void AnimationClip::Ctor() { ec::AnimationClip_Internal_CreateAnimationClip(this); }
float AnimationClip::get_length() { return ec::AnimationClip_get_length(this); }
float AnimationClip::get_startTime() { return ec::AnimationClip_get_startTime(this); }
float AnimationClip::get_stopTime() { return ec::AnimationClip_get_stopTime(this); }
float AnimationClip::get_frameRate() { return ec::AnimationClip_get_frameRate(this); }
void AnimationClip::set_frameRate(float value) { ec::AnimationClip_set_frameRate(this, value); }

// Nothing is checked here: an empty Ref reaches the engine as a null pointer, which is how a null
// curve gets through to remove one. The Ref parameters live until the call returns, so the raw
// pointers taken from them stay valid during it.
void AnimationClip::SetCurve(Ref<String> relativePath, Ref<managed::Type> type, Ref<String> propertyName,
                             Ref<AnimationCurve> curve)
{
    ec::AnimationClip_SetCurve(this, relativePath.Get(), type.Get(), propertyName.Get(), curve.Get());
}

void AnimationClip::EnsureQuaternionContinuity() { ec::AnimationClip_INTERNAL_CALL_EnsureQuaternionContinuity(this); }
void AnimationClip::ClearCurves() { ec::AnimationClip_INTERNAL_CALL_ClearCurves(this); }
WrapMode AnimationClip::get_wrapMode() { return static_cast<WrapMode>(ec::AnimationClip_get_wrapMode(this)); }
void AnimationClip::set_wrapMode(WrapMode value) { ec::AnimationClip_set_wrapMode(this, static_cast<int32_t>(value)); }
void AnimationClip::AddEvent(Ref<AnimationEvent> evt) { ec::AnimationClip_AddEvent(this, evt.Get()); }

Bounds AnimationClip::get_localBounds()
{
    Bounds value;
    // The engine writes its result through the pointer, so the local has to exist before the call;
    // the caller then gets its own copy.
    ec::AnimationClip_INTERNAL_get_localBounds(this, &value);
    return value;
}

// The address is that of the by-value parameter, so the caller's bounds are not exposed to the
// engine.
void AnimationClip::set_localBounds(Bounds value) { ec::AnimationClip_INTERNAL_set_localBounds(this, &value); }

// ---- AnimationState ----

void AnimationState::set_speed(float value) { ec::AnimationState_set_speed(this, value); }
Ref<AnimationClip> AnimationState::get_clip() { return As<AnimationClip>(ec::AnimationState_get_clip(this)); }
Ref<String> AnimationState::get_name() { return ec::AnimationState_get_name(this); }

// ---- Animation ----

Ref<AnimationClip> Animation::get_clip() { return As<AnimationClip>(ec::Animation_get_clip(this)); }
void Animation::set_clip(Ref<AnimationClip> value) { ec::Animation_set_clip(this, value.Get()); }
bool Animation::get_playAutomatically() { return ec::Animation_get_playAutomatically(this); }
void Animation::set_playAutomatically(bool value) { ec::Animation_set_playAutomatically(this, value); }
WrapMode Animation::get_wrapMode() { return static_cast<WrapMode>(ec::Animation_get_wrapMode(this)); }
void Animation::set_wrapMode(WrapMode value) { ec::Animation_set_wrapMode(this, static_cast<int32_t>(value)); }
bool Animation::get_isPlaying() { return ec::Animation_get_isPlaying(this); }
bool Animation::IsPlaying(Ref<String> name) { return ec::Animation_IsPlaying(this, name.Get()); }
bool Animation::get_animatePhysics() { return ec::Animation_get_animatePhysics(this); }
void Animation::set_animatePhysics(bool value) { ec::Animation_set_animatePhysics(this, value); }
bool Animation::get_animateOnlyIfVisible() { return ec::Animation_get_animateOnlyIfVisible(this); }
void Animation::set_animateOnlyIfVisible(bool value) { ec::Animation_set_animateOnlyIfVisible(this, value); }

AnimationCullingType Animation::get_cullingType()
{
    // The cast does not check the range: a number without an enumerator would come through
    // unchanged.
    return static_cast<AnimationCullingType>(ec::Animation_get_cullingType(this));
}

void Animation::set_cullingType(AnimationCullingType value)
{
    ec::Animation_set_cullingType(this, static_cast<int32_t>(value));
}

Bounds Animation::get_localBounds()
{
    Bounds value;
    ec::Animation_INTERNAL_get_localBounds(this, &value);
    return value;
}

void Animation::set_localBounds(Bounds value) { ec::Animation_INTERNAL_set_localBounds(this, &value); }

void Animation::Stop() { ec::Animation_INTERNAL_CALL_Stop(this); }
// A null name still goes to the by-name call; it does not turn into the Stop that takes no name.
void Animation::Stop(Ref<String> name) { ec::Animation_Internal_StopByName(this, name.Get()); }
void Animation::Rewind() { ec::Animation_INTERNAL_CALL_Rewind(this); }
void Animation::Rewind(Ref<String> name) { ec::Animation_Internal_RewindByName(this, name.Get()); }
void Animation::Sample() { ec::Animation_INTERNAL_CALL_Sample(this); }
Ref<AnimationState> Animation::get_Item(Ref<String> name) { return As<AnimationState>(ec::Animation_GetState(this, name.Get())); }

// The enum's type picks the overload, so this goes through PlayMode and not AnimationPlayMode. The
// engine is asked for the default animation with mode 0.
bool Animation::Play() { return Play(PlayMode::StopSameLayer); }
bool Animation::Play(PlayMode mode) { return ec::Animation_PlayDefaultAnimation(this, AsInt(mode)); }
bool Animation::Play(AnimationPlayMode mode) { return ec::Animation_PlayDefaultAnimation(this, AsInt(mode)); }
// Moving hands the reference on to the next overload, so the parameter must not be used after this
// call.
bool Animation::Play(Ref<String> animation) { return Play(std::move(animation), PlayMode::StopSameLayer); }

bool Animation::Play(Ref<String> animation, PlayMode mode)
{
    return ec::Animation_Play(this, animation.Get(), AsInt(mode));
}

bool Animation::Play(Ref<String> animation, AnimationPlayMode mode)
{
    return ec::Animation_Play(this, animation.Get(), AsInt(mode));
}

// Starts a chain that adds one default per step: CrossFade("run") becomes ("run", 0.3), then
// ("run", 0.3, StopSameLayer), and the engine gets 0.3 and 0.
void Animation::CrossFade(Ref<String> animation) { CrossFade(std::move(animation), kDefaultFadeLength); }

void Animation::CrossFade(Ref<String> animation, float fadeLength)
{
    CrossFade(std::move(animation), fadeLength, PlayMode::StopSameLayer);
}

void Animation::CrossFade(Ref<String> animation, float fadeLength, PlayMode mode)
{
    ec::Animation_CrossFade(this, animation.Get(), fadeLength, AsInt(mode));
}

// Without a weight the target is 1.0, the full weight, reached over 0.3. Blend passes no play
// mode, unlike CrossFade.
void Animation::Blend(Ref<String> animation) { Blend(std::move(animation), 1.0f, kDefaultFadeLength); }
void Animation::Blend(Ref<String> animation, float targetWeight) { Blend(std::move(animation), targetWeight, kDefaultFadeLength); }

void Animation::Blend(Ref<String> animation, float targetWeight, float fadeLength)
{
    ec::Animation_Blend(this, animation.Get(), targetWeight, fadeLength);
}

Ref<AnimationState> Animation::CrossFadeQueued(Ref<String> animation)
{
    // Skips the overload that takes only a fade length, so both defaults are chosen here. With the
    // play mode added further on, the engine gets 0.3, queue 0 and mode 0.
    return CrossFadeQueued(std::move(animation), kDefaultFadeLength, QueueMode::CompleteOthers);
}

Ref<AnimationState> Animation::CrossFadeQueued(Ref<String> animation, float fadeLength)
{
    return CrossFadeQueued(std::move(animation), fadeLength, QueueMode::CompleteOthers);
}

Ref<AnimationState> Animation::CrossFadeQueued(Ref<String> animation, float fadeLength, QueueMode queue)
{
    return CrossFadeQueued(std::move(animation), fadeLength, queue, PlayMode::StopSameLayer);
}

Ref<AnimationState> Animation::CrossFadeQueued(Ref<String> animation, float fadeLength, QueueMode queue,
                                               PlayMode mode)
{
    // The queue mode goes before the play mode. Both are plain integers by now, so the compiler
    // would not notice a swap: PlayNow with StopAll must arrive as 2, 4.
    return As<AnimationState>(ec::Animation_CrossFadeQueued(this, animation.Get(), fadeLength, AsInt(queue), AsInt(mode)));
}

Ref<AnimationState> Animation::PlayQueued(Ref<String> animation)
{
    // Same chain as CrossFadeQueued but without a fade length: PlayQueued("run") reaches the
    // engine with queue 0 and mode 0.
    return PlayQueued(std::move(animation), QueueMode::CompleteOthers);
}

Ref<AnimationState> Animation::PlayQueued(Ref<String> animation, QueueMode queue)
{
    return PlayQueued(std::move(animation), queue, PlayMode::StopSameLayer);
}

Ref<AnimationState> Animation::PlayQueued(Ref<String> animation, QueueMode queue, PlayMode mode)
{
    return As<AnimationState>(ec::Animation_PlayQueued(this, animation.Get(), AsInt(queue), AsInt(mode)));
}

void Animation::AddClip(Ref<AnimationClip> clip, Ref<String> newName)
{
    // The full int32_t range, -2147483648 to 2147483647, stands for every frame, so the clip's
    // length need not be known here. The next overload adds addLoopFrame = false.
    AddClip(std::move(clip), std::move(newName), std::numeric_limits<int32_t>::min(),
            std::numeric_limits<int32_t>::max());
}

void Animation::AddClip(Ref<AnimationClip> clip, Ref<String> newName, int32_t firstFrame, int32_t lastFrame)
{
    AddClip(std::move(clip), std::move(newName), firstFrame, lastFrame, false);
}

void Animation::AddClip(Ref<AnimationClip> clip, Ref<String> newName, int32_t firstFrame, int32_t lastFrame,
                        bool addLoopFrame)
{
    ec::Animation_AddClip(this, clip.Get(), newName.Get(), firstFrame, lastFrame, addLoopFrame);
}

void Animation::RemoveClip(Ref<AnimationClip> clip) { ec::Animation_RemoveClip(this, clip.Get()); }
// Removal by name has an engine call of its own, apart from the one that takes a clip.
void Animation::RemoveClip(Ref<String> clipName) { ec::Animation_RemoveClip2(this, clipName.Get()); }
int32_t Animation::GetClipCount() { return ec::Animation_GetClipCount(this); }
void Animation::SyncLayer(int32_t layer) { ec::Animation_INTERNAL_CALL_SyncLayer(this, layer); }

Ref<AnimationClip> Animation::GetClip(Ref<String> name)
{
    Ref<AnimationState> state = get_Item(std::move(name));
    // A state is a tracked reference, which can count as null while its managed object still
    // exists, so a plain pointer test is not enough. This check keeps get_clip from being called
    // on a state that is gone.
    if (!TrackedReference::op_Implicit(state.Get()))
        return nullptr;
    return state->get_clip();
}

int32_t Animation::GetStateCount() { return ec::Animation_GetStateCount(this); }

Ref<AnimationState> Animation::GetStateAtIndex(int32_t index)
{
    return As<AnimationState>(ec::Animation_GetStateAtIndex(this, index));
}

// The enumerator keeps a Ref to this component, so the managed object stays referenced for as long
// as the enumerator holds it.
Ref<managed::IEnumerator> Animation::GetEnumerator() { return managed::New<Enumerator>(Ref<Animation>(this)); }

bool Animation::Enumerator::MoveNext()
{
    const int32_t count = m_Outer->GetStateCount();
    // The index moves even on the step that returns false. With two states it goes from -1 to 0
    // (true), 1 (true) and 2 (false). As the count is fresh at each step, adding or removing
    // states during a loop moves its end.
    return ++m_CurrentIndex < count;
}

// Looks the state up anew on each read. The index names a state only after MoveNext has returned
// true; before that it is -1, and it goes to the engine unchecked.
Ref<managed::Object> Animation::Enumerator::Current() const { return m_Outer->GetStateAtIndex(m_CurrentIndex); }

// ---- Animator, AnimationInfo ----

int32_t Animator::StringToHash(Ref<String> name) { return ec::Animator_StringToHash(name.Get()); }
// Hashes the name on each call and then takes the path of the identifier overload. Code that sets
// the same parameter often can call StringToHash once and pass the number. A null name becomes
// identifier 0.
void Animator::SetFloat(Ref<String> name, float value) { SetFloat(StringToHash(std::move(name)), value); }
void Animator::SetFloat(int32_t id, float value) { ec::Animator_SetFloatID(this, id, value); }
float Animator::GetFloat(Ref<String> name) { return GetFloat(StringToHash(std::move(name))); }
float Animator::GetFloat(int32_t id) { return ec::Animator_GetFloatID(this, id); }

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex)
{
    AnimatorStateInfo info;
    // The engine fills the local record through its address, as with the bounds above.
    ec::Animator_GetCurrentAnimatorStateInfo(this, layerIndex, &info);
    return info;
}

bool Animator::IsInTransition(int32_t layerIndex) { return ec::Animator_IsInTransition(this, layerIndex); }

Ref<AnimationClip> AnimationInfo::get_clip() const
{
    // Identifier 0 means no clip and is answered without an engine call. The record holds a
    // number, not a reference, so any other identifier is looked up each time.
    if (m_ClipInstanceID == 0)
        return nullptr;
    return As<AnimationClip>(ec::AnimationInfo_ClipInstanceToScriptingObject(m_ClipInstanceID));
}

// After DeclareBehaviours and DeclareAnimation.
void DeclareLegacyAnimation(managed::Image& image)
{
    using A = Animation;
    // The enums are declared before the classes whose members take them. Names and values are
    // paired by hand, so an enumerator added in the header needs a row here too.
    managed::ClassBuilder<PlayMode>(image, kNs, "PlayMode")
        .EnumValue("StopSameLayer", PlayMode::StopSameLayer)
        .EnumValue("StopAll", PlayMode::StopAll);
    managed::ClassBuilder<AnimationPlayMode>(image, kNs, "AnimationPlayMode")
        .EnumValue("Stop", AnimationPlayMode::Stop)
        .EnumValue("Queue", AnimationPlayMode::Queue)
        .EnumValue("Mix", AnimationPlayMode::Mix);
    // Values are given explicitly, so the gap between CompleteOthers (0) and PlayNow (2) is kept.
    managed::ClassBuilder<QueueMode>(image, kNs, "QueueMode")
        .EnumValue("CompleteOthers", QueueMode::CompleteOthers)
        .EnumValue("PlayNow", QueueMode::PlayNow);
    managed::ClassBuilder<AnimationCullingType>(image, kNs, "AnimationCullingType")
        .EnumValue("AlwaysAnimate", AnimationCullingType::AlwaysAnimate)
        .EnumValue("BasedOnRenderers", AnimationCullingType::BasedOnRenderers)
        .EnumValue("BasedOnClipBounds", AnimationCullingType::BasedOnClipBounds)
        .EnumValue("BasedOnUserBounds", AnimationCullingType::BasedOnUserBounds);
    using AC = AnimationClip;
    // Members() takes no list here; the members come from the VELMO_ lists in the header, so a new
    // method has to be entered there as well. AnimationClip, AnimationState and Animation follow
    // in that order, each before the class whose members return it.
    managed::ClassBuilder<AC>(image, kNs, "AnimationClip", managed::kClassSealed)
        .Parent<Object>().Members();
    managed::ClassBuilder<AnimationState>(image, kNs, "AnimationState", managed::kClassSealed)
        .Parent<TrackedReference>().Members();
    managed::ClassBuilder<A>(image, kNs, "Animation", managed::kClassSealed)
        .Parent<Behaviour>().Members();
    using E = Animation::Enumerator;
    // The plus sign is the runtime's notation for a nested type, here Enumerator inside Animation.
    managed::ClassBuilder<E>(image, kNs, "Animation+Enumerator", managed::kClassSealed).Members();
    managed::ClassBuilder<Animator>(image, kNs, "Animator", managed::kClassSealed)
        .Parent<Behaviour>().Members();
    managed::ClassBuilder<AnimationInfo>(image, kNs, "AnimationInfo").Members();
}

} // namespace VelmoEngine
