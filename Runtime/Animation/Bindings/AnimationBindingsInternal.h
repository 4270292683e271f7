#pragma once
// The parts of RegisterAnimationScriptBindings, one per file, and what they
// share: the record behind a managed native-handle object, checked.
#include "Runtime/Mono/Bindings/BindingConventions.h"

class AnimationState;
struct AnimationEvent;

namespace animscript
{
void RegisterAnimationComponentBindings(); // Animation, AnimationState, GameObject.SampleAnimation
void RegisterAnimationClipBindings();      // AnimationClip, AnimationEvent, AnimationInfo, Animator
void RegisterAnimationCurveBindings();     // AnimationCurve but Init and Cleanup (the bridge's)

// The native state of a managed AnimationState; a null object, another
// class or a cleared pointer raises NullReferenceException "GetRef".
AnimationState& StateOf(managed::Object* self);
// The managed twin of a state (made once, kept by the state's first word);
// null for null.
managed::Ref<managed::Object> StateTwin(AnimationState* state);
// The record of a managed AnimationEvent, "GetRef" as above.
AnimationEvent& EventOf(managed::Object* self);
} // namespace animscript
