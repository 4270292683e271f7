#pragma once
// Sampling of an Animation component: binds the curves of its states'
// clips once (one bound curve per distinct curve key), then evaluates the
// contributing states at their wrapped times, blends them by weight per
// layer, adds the additive states on top and writes the targets. Up to 32
// active states blend through per-curve state masks; more go curve by
// curve. Main thread only.
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"

class Animation;
class AnimationClip;
class AnimationState;
class GameObject;

// Samples the component's states now (bindings validated, rebound or
// re-sorted as its dirty flags ask).
void SampleAnimationStates(Animation& animation);
// Rebuilds the bound curves and every state's curve table.
void RebindAnimationCurves(Animation& animation);
// Descending layer, then descending name by bytes.
void SortAnimationStates(std::vector<AnimationState*>& states);
bool AnimationStateSortsBefore(const AnimationState& a, const AnimationState& b);

// The blend weights of count states: inMask[i] false gives 0; the others
// form layer groups (a new group whenever layers[i] differs from
// layers[i - 1]), a higher group leaving its remainder to the next; the
// result is normalised (all 0 when the total is not above 0.0001).
void CalculateLayerBlendWeights(const int* layers, const float* weights, const bool* inMask, int count,
                                float* outWeights);

// The Animator's sampling of a clip on its game object (installed by the
// Animator module): true when it handled the clip, so the curves are not
// sampled directly. Takes the unwrapped time.
typedef bool (*AnimatorSampleClipFunction)(GameObject& gameObject, AnimationClip& clip, float time);
void SetAnimatorSampleClipFunction(AnimatorSampleClipFunction function);
AnimatorSampleClipFunction GetAnimatorSampleClipFunction();

// GameObject.SampleAnimation: the game object's Animator first (through the
// installed function); otherwise the clip's curves of two keys or more,
// bound to gameObject's hierarchy and sampled clamped at the clip's wrapped
// time (its wrap mode). False, with an error, without a transform.
bool SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time);
