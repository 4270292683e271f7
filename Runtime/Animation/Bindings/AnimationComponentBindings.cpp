// "VelmoEngine.Animation::...", "VelmoEngine.AnimationState::..." and
// GameObject.SampleAnimation: the component resolved with the null check,
// state names as UTF-8, states handed out as their tracked-reference twins.
#include <cstring>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSampling.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Bindings/AnimationBindingsInternal.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "ScriptApi/Animation/AnimationCalls.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/GameObjectCalls.h"

namespace animscript
{
// A failed cast and a cleared m_Ptr both reach the check as null. The caller gets the engine's own
// state, not a copy, so a set_speed acts on the state the component plays.
AnimationState& StateOf(managed::Object* self)
{
    auto* twin = dynamic_cast<VelmoEngine::AnimationState*>(self);
    return GetNativeHandleChecked(twin != nullptr ? static_cast<AnimationState*>(twin->m_Ptr) : nullptr);
}

managed::Ref<managed::Object> StateTwin(AnimationState* state)
{
    // Lets callers wrap a lookup result directly: a state that was not found becomes a managed
    // null, with no test at the call site.
    if (state == nullptr)
        return nullptr;
    // The managed class goes along with the state, so that a twin of the right class can be made
    // when the state has none yet.
    return managed::Ref<managed::Object>(
        TrackedReferenceToScriptingObject(state, ToScriptingClass(managed::ClassOf<VelmoEngine::AnimationState>())));
}

namespace
{
using Obj = managed::Object;
using Str = managed::String;

// The Animation rows resolve their receiver here before they touch their other arguments, so a bad
// component is reported ahead of a bad clip or index.
Animation& AnimationOf(Obj* self)
{
    return ScriptingObjectToObjectChecked<Animation>(self);
}

// A clip argument with the null check: null, unbound or destroyed raises.
AnimationClip& ClipArgument(Obj* clip)
{
    // The unchecked conversion gives null for a bad clip, and the raise below carries no "GetRef"
    // text, unlike the one from StateOf.
    AnimationClip* resolved = ScriptingObjectToObject<AnimationClip>(clip);
    if (resolved == nullptr)
        RaiseNullReferenceException();
    return *resolved;
}

managed::Ref<Obj> Animation_get_clip(Obj* self)
{
    return TwinResult(AnimationOf(self).GetClip());
}

// The clip is optional here, so ClipArgument is not used: null is passed on as a null pointer and
// takes the default clip away.
void Animation_set_clip(Obj* self, Obj* value)
{
    Animation& animation = AnimationOf(self);
    animation.SetClip(ScriptingObjectToObject<AnimationClip>(value));
}

// This row and its setter use the component's field directly; wrapMode and the others go through
// accessors.
bool Animation_get_playAutomatically(Obj* self) { return AnimationOf(self).m_PlayAutomatically; }
void Animation_set_playAutomatically(Obj* self, bool value) { AnimationOf(self).m_PlayAutomatically = value; }
int32_t Animation_get_wrapMode(Obj* self) { return AnimationOf(self).GetWrapMode(); }
void Animation_set_wrapMode(Obj* self, int32_t value) { AnimationOf(self).SetWrapMode(value); }
void Animation_Stop(Obj* self) { AnimationOf(self).Stop(); }

void Animation_StopByName(Obj* self, const Str* name)
{
    Animation& animation = AnimationOf(self);
    // Keep the conversion and the call in one expression: the pointer from c_str() is good only as
    // long as the converted string lives. The same holds for the other rows that take a name.
    animation.Stop(BindingStringArgument(name).c_str());
}

void Animation_RewindByName(Obj* self, const Str* name)
{
    Animation& animation = AnimationOf(self);
    // The overload with a name addresses a single state; the row without one calls Rewind() on the
    // component as a whole.
    animation.Rewind(BindingStringArgument(name).c_str());
}

void Animation_Rewind(Obj* self) { AnimationOf(self).Rewind(); }
void Animation_Sample(Obj* self) { AnimationOf(self).Sample(); }
// Asks about the component as a whole, while the IsPlaying row below asks about one name.
bool Animation_get_isPlaying(Obj* self) { return AnimationOf(self).IsPlaying(); }

bool Animation_IsPlaying(Obj* self, const Str* name)
{
    Animation& animation = AnimationOf(self);
    return animation.IsPlaying(BindingStringArgument(name).c_str());
}

// True also when the state does not exist (the component reports that).
bool Animation_Play(Obj* self, const Str* name, int32_t mode)
{
    Animation& animation = AnimationOf(self);
    // The outcome of Play is not looked at, so a script cannot learn from the return value whether
    // the name was found.
    animation.Play(BindingStringArgument(name).c_str(), mode);
    return true;
}

// Returns nothing, so a script that needs the state has to fetch it with GetState or use the
// queued form.
void Animation_CrossFade(Obj* self, const Str* name, float fadeLength, int32_t mode)
{
    Animation& animation = AnimationOf(self);
    animation.CrossFade(BindingStringArgument(name).c_str(), fadeLength, mode);
}

void Animation_Blend(Obj* self, const Str* name, float targetWeight, float fadeLength)
{
    Animation& animation = AnimationOf(self);
    animation.Blend(BindingStringArgument(name).c_str(), targetWeight, fadeLength);
}

managed::Ref<Obj> Animation_CrossFadeQueued(Obj* self, const Str* name, float fadeLength, int32_t queue, int32_t mode)
{
    Animation& animation = AnimationOf(self);
    // The state returned by the component is handed out as its twin, or as null when there is
    // none.
    return StateTwin(animation.CrossFadeQueued(BindingStringArgument(name).c_str(), fadeLength, queue, mode));
}

managed::Ref<Obj> Animation_PlayQueued(Obj* self, const Str* name, int32_t queue, int32_t mode)
{
    Animation& animation = AnimationOf(self);
    // Playing queued is a queued cross-fade with a fade length of 0, so both rows share one path
    // in the component and differ only in that argument.
    return StateTwin(animation.CrossFadeQueued(BindingStringArgument(name).c_str(), 0.0f, queue, mode));
}

void Animation_AddClip(Obj* self, Obj* clip, const Str* newName, int32_t firstFrame, int32_t lastFrame,
                       bool addLoopFrame)
{
    Animation& animation = AnimationOf(self);
    // Resolved before the name is converted and before the component is changed, so a bad clip
    // raises with nothing added.
    AnimationClip& resolved = ClipArgument(clip);
    // The frame range and the loop flag are passed on as given; this row does no range check of
    // its own.
    animation.AddClip(resolved, BindingStringArgument(newName).c_str(), firstFrame, lastFrame, addLoopFrame);
}

void Animation_RemoveClip(Obj* self, Obj* clip)
{
    Animation& animation = AnimationOf(self);
    // A null clip raises here, whereas set_clip accepts it.
    animation.RemoveClip(ClipArgument(clip));
}

int32_t Animation_GetClipCount(Obj* self) { return AnimationOf(self).GetClipCount(); }

// Removal by name. The managed side needs a separate call name for it, while in C++ it is just
// another overload of RemoveClip.
void Animation_RemoveClip2(Obj* self, const Str* name)
{
    Animation& animation = AnimationOf(self);
    animation.RemoveClip(BindingStringArgument(name).c_str());
}

// Returns the component's own answer, unlike Play, which always reports true.
bool Animation_PlayDefaultAnimation(Obj* self, int32_t mode) { return AnimationOf(self).PlayDefaultAnimation(mode); }
void Animation_SyncLayer(Obj* self, int32_t layer) { AnimationOf(self).SyncLayer(layer); }

managed::Ref<Obj> Animation_GetState(Obj* self, const Str* name)
{
    Animation& animation = AnimationOf(self);
    // An unknown name is not an error at this level: a null state comes back as a managed null.
    // GetStateAtIndex raises for a bad index instead.
    return StateTwin(animation.GetState(BindingStringArgument(name).c_str()));
}

managed::Ref<Obj> Animation_GetStateAtIndex(Obj* self, int32_t index)
{
    Animation& animation = AnimationOf(self);
    const int count = animation.GetStateCount(); // builds the states when there are none
    // Valid indexes run from 0 to count - 1. With 3 states, 2 passes while 3 and -1 raise; with no
    // states each index raises.
    if (index < 0 || index >= count)
        RaiseEngineException("Animation State out of bounds!");
    return StateTwin(animation.GetStateAtIndex(index));
}

// Not a plain read: as in GetStateAtIndex, asking for the count can build the states.
int32_t Animation_GetStateCount(Obj* self) { return AnimationOf(self).GetStateCount(); }
bool Animation_get_animatePhysics(Obj* self) { return AnimationOf(self).GetAnimatePhysics(); }
void Animation_set_animatePhysics(Obj* self, bool value) { AnimationOf(self).SetAnimatePhysics(value); }

bool Animation_get_animateOnlyIfVisible(Obj* self)
{
    // A two-way view of the culling type: it is true for this one value and false for all others.
    return AnimationOf(self).GetCullingType() == Animation::kCullingBasedOnRenderers;
}

void Animation_set_animateOnlyIfVisible(Obj* self, bool value)
{
    // Writing false stores the always-animate type whatever was set before, so a different culling
    // type set through cullingType is not kept.
    AnimationOf(self).SetCullingType(value ? Animation::kCullingBasedOnRenderers : Animation::kCullingAlwaysAnimate);
}

// The full culling type as an integer, for scripts that need more than the two cases of
// animateOnlyIfVisible.
int32_t Animation_get_cullingType(Obj* self) { return AnimationOf(self).GetCullingType(); }
void Animation_set_cullingType(Obj* self, int32_t value) { AnimationOf(self).SetCullingType(value); }

// The component has no bounds of its own: always the empty box at the origin.
void Animation_get_localBounds(Obj* self, VelmoEngine::Bounds* value)
{
    // Called only for its check: a bad component still raises, although the result is not used.
    AnimationOf(self);
    *CheckNotNull(value) = VelmoEngine::Bounds();
}

void Animation_set_localBounds(Obj* self, const VelmoEngine::Bounds*)
{
    // The value is ignored, even a null one, and has no parameter name for that reason. Only the
    // receiver check remains.
    AnimationOf(self);
}

void AnimationState_set_speed(Obj* self, float value) { StateOf(self).SetSpeed(value); }
// Two conversions in a row: the twin is resolved to the native state, and the state's clip is then
// turned back into a managed object.
managed::Ref<Obj> AnimationState_get_clip(Obj* self) { return TwinResult(StateOf(self).GetClip()); }
managed::Ref<Str> AnimationState_get_name(Obj* self) { return ScriptingStringNew(StateOf(self).GetName()); }

void GameObject_SampleAnimation(Obj* self, Obj* animation, float time)
{
    // The game object is checked before the clip, so with both missing the error is about the game
    // object.
    GameObject& gameObject = ScriptingObjectToObjectChecked<GameObject>(self);
    // Calls the free sampling function; this row itself does not look for an Animation component
    // on the object.
    SampleAnimation(gameObject, ClipArgument(animation), time);
}
} // namespace

// Ties the managed call names to the functions above. Overloads need distinct names here:
// RemoveClip takes a clip and RemoveClip2 a name, and INTERNAL_CALL_Stop stops all while
// Internal_StopByName takes one name.
void RegisterAnimationComponentBindings()
{
    VELMO_BIND(Animation, get_clip, &Animation_get_clip);
    VELMO_BIND(Animation, set_clip, &Animation_set_clip);
    VELMO_BIND(Animation, get_playAutomatically, &Animation_get_playAutomatically);
    VELMO_BIND(Animation, set_playAutomatically, &Animation_set_playAutomatically);
    VELMO_BIND(Animation, get_wrapMode, &Animation_get_wrapMode);
    VELMO_BIND(Animation, set_wrapMode, &Animation_set_wrapMode);
    VELMO_BIND(Animation, INTERNAL_CALL_Stop, &Animation_Stop);
    VELMO_BIND(Animation, Internal_StopByName, &Animation_StopByName);
    VELMO_BIND(Animation, Internal_RewindByName, &Animation_RewindByName);
    VELMO_BIND(Animation, INTERNAL_CALL_Rewind, &Animation_Rewind);
    VELMO_BIND(Animation, INTERNAL_CALL_Sample, &Animation_Sample);
    VELMO_BIND(Animation, get_isPlaying, &Animation_get_isPlaying);
    VELMO_BIND(Animation, IsPlaying, &Animation_IsPlaying);
    VELMO_BIND(Animation, Play, &Animation_Play);
    VELMO_BIND(Animation, CrossFade, &Animation_CrossFade);
    VELMO_BIND(Animation, Blend, &Animation_Blend);
    VELMO_BIND(Animation, CrossFadeQueued, &Animation_CrossFadeQueued);
    VELMO_BIND(Animation, PlayQueued, &Animation_PlayQueued);
    VELMO_BIND(Animation, AddClip, &Animation_AddClip);
    VELMO_BIND(Animation, RemoveClip, &Animation_RemoveClip);
    VELMO_BIND(Animation, GetClipCount, &Animation_GetClipCount);
    VELMO_BIND(Animation, RemoveClip2, &Animation_RemoveClip2);
    VELMO_BIND(Animation, PlayDefaultAnimation, &Animation_PlayDefaultAnimation);
    VELMO_BIND(Animation, INTERNAL_CALL_SyncLayer, &Animation_SyncLayer);
    VELMO_BIND(Animation, GetState, &Animation_GetState);
    VELMO_BIND(Animation, GetStateAtIndex, &Animation_GetStateAtIndex);
    VELMO_BIND(Animation, GetStateCount, &Animation_GetStateCount);
    VELMO_BIND(Animation, get_animatePhysics, &Animation_get_animatePhysics);
    VELMO_BIND(Animation, set_animatePhysics, &Animation_set_animatePhysics);
    VELMO_BIND(Animation, get_animateOnlyIfVisible, &Animation_get_animateOnlyIfVisible);
    VELMO_BIND(Animation, set_animateOnlyIfVisible, &Animation_set_animateOnlyIfVisible);
    VELMO_BIND(Animation, get_cullingType, &Animation_get_cullingType);
    VELMO_BIND(Animation, set_cullingType, &Animation_set_cullingType);
    VELMO_BIND(Animation, INTERNAL_get_localBounds, &Animation_get_localBounds);
    VELMO_BIND(Animation, INTERNAL_set_localBounds, &Animation_set_localBounds);
    VELMO_BIND(AnimationState, set_speed, &AnimationState_set_speed);
    VELMO_BIND(AnimationState, get_clip, &AnimationState_get_clip);
    VELMO_BIND(AnimationState, get_name, &AnimationState_get_name);
    VELMO_BIND(GameObject, SampleAnimation, &GameObject_SampleAnimation);
}
} // namespace animscript
