#pragma once
// The union of the bindings of every clip a controller plays: one slot per
// distinct binding, a value layout shared by all clips, per-clip maps from
// curve numbers to slots (in the animation set), per-layer masks, the
// parameter curves and the values of transform curves constant in every
// clip that has them. Built once per controller and shared by the Animators
// that play it. Main thread.
#include <vector>
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Scene/AnimationBinding.h"

class AnimationClip;

struct TransformBindingPair
{
    UInt32 path = 0;
    UInt32 attribute = 0;
};

struct AnimationSetBindings
{
    UInt32 floatBindingCount = 0;
    GenericBinding* floatBindings = nullptr;
    UInt32 objectReferenceBindingCount = 0;
    GenericBinding* objectReferenceBindings = nullptr;
    // The transform bindings that vary in some clip; they come first.
    UInt32 animatedTransformCount = 0;
    UInt32 transformBindingCount = 0;
    TransformBindingPair* transformBindings = nullptr;
    // The constant transform bindings' values in transformBindings order: 3 per position or scale, 4 per rotation.
    UInt32 constantValueCount = 0;
    float* constantValues = nullptr;
    // Float, object-reference and transform values, in that order.
    tavrin::animation::ValueArrayConstant* valueLayout = nullptr;
    AnimationSet* animationSet = nullptr;
    // False when every clip slot is empty or a resolved clip without events: the
    // Animators skip their event step. Clip changes drop the bindings, so it stays true to the clips.
    bool mayHaveEvents = true;
};

// The Animator-internal curve mark: class 95 with this custom type takes a
// curve number but no slot.
constexpr UInt8 kAnimatorInternalCustomType = 8;
// The CRC-32 of "GravityWeight".
UInt32 GetGravityWeightID();

// Curves a binding occupies: 4 for a rotation, 3 for a position or scale, else 1.
int GetBindingCurveCount(const GenericBinding& binding);
// The binding set's key order: Transform bindings first (by attribute, then
// path), then by class, object-reference flag, custom type, path, script, attribute.
bool GenericBindingLess(const GenericBinding& a, const GenericBinding& b);

// One clip slot as the builder reads it: the clip's bindings in curve order,
// its muscle constant (null: the slot contributes nothing) and its object
// reference curve mapping (instance IDs).
struct AnimationSetClipSource
{
    const GenericBinding* bindings = nullptr;
    size_t bindingCount = 0;
    const tavrin::animation::ClipMuscleConstant* constant = nullptr;
    const SInt32* objectReferenceMapping = nullptr;
    size_t objectReferenceMappingCount = 0;
};

// The source of a clip (all empty for null or a clip without muscle constant);
// the mapping points into scratch, which must outlive the source.
AnimationSetClipSource GetAnimationSetClipSource(const AnimationClip* clip, std::vector<SInt32>& scratch);

// clips: one entry per clip slot of the controller (null entries allowed).
// Null when controller is null.
AnimationSetBindings* BuildAnimationSetBindings(const AnimatorControllerConstant* controller,
                                                 const std::vector<PPtr<AnimationClip>>& clips,
                                                 tavrin::memory::Allocator& allocator);
// The same from resolved clip slots.
AnimationSetBindings* BuildAnimationSetBindingsFromSources(const AnimatorControllerConstant* controller,
                                                            const std::vector<AnimationSetClipSource>& clips,
                                                            tavrin::memory::Allocator& allocator);
// Null is accepted.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, tavrin::memory::Allocator& allocator);
