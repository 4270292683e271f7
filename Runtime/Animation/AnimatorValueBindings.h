#pragma once
// Binding an Animator's evaluated values to the objects below its game
// object: the avatar's skeleton to transforms, a controller's set bindings
// to transforms and component fields, the defaults from the scene as it is,
// the per-frame writes and the change notices, and unhooking targets that
// get destroyed. Two modes: with a transform hierarchy (bones are
// transforms found by path) or optimized (only exposed transforms directly
// below the root, placed from the avatar's world pose). Main thread, except
// the skeleton and transform writes, which touch only the bound transforms'
// fields and may run on workers for different Animators at once.
#include <vector>
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Scene/AnimationBinding.h"

class Transform;
namespace tavrin::animation { struct AvatarConstant; }
struct AnimationSetBindings;

// The Animator's transform and its descendants, depth first, root first.
struct HierarchyPathEntry
{
    UInt32 pathHash = 0;
    Transform* transform = nullptr;
    SInt32 skeletonIndex = -1;
};

// optimized: skeleton indices from the avatar's name IDs, else from the skeleton's node IDs.
void CollectHierarchyPaths(Transform& root, const tavrin::animation::AvatarConstant* avatar, bool optimized,
                           std::vector<HierarchyPathEntry>& entries);

struct ExposedTransform
{
    Transform* transform = nullptr;
    SInt32 skeletonIndex = -1;
    SInt32 sourceIndex = -1;
};

struct AvatarTransformBindings
{
    UInt32 nodeCount = 0;
    Transform** nodeTransforms = nullptr;
    UInt32 transformChangeMask = 0;
    UInt32 exposedCount = 0;
    ExposedTransform* exposedTransforms = nullptr;
};

// Position, rotation and scale binding indices of one skeleton node (-1 none).
struct NodeBinding
{
    SInt32 positionIndex = -1;
    SInt32 rotationIndex = -1;
    SInt32 scaleIndex = -1;
};

struct EvaluationBindings
{
    tavrin::animation::ValueArrayConstant* values = nullptr;
    ValueArray* defaultValues = nullptr;
    UInt32 nodeCount = 0;
    NodeBinding* nodeBindings = nullptr;
    UInt32 layerCount = 0;
    UInt8* layerRootMotion = nullptr;
    const tavrin::animation::AvatarConstant* avatar = nullptr;
    const AnimatorControllerConstant* controller = nullptr;
    const AnimationSet* animationSet = nullptr;
};

// Kinds of the transform binding records.
enum
{
    kBoundTransformPosition = 1,
    kBoundTransformRotation = 2,
    kBoundTransformScale = 3,
};

struct AnimatorBindingConstant
{
    // BoundProperty records of kind 1, 2, 3 with the transform as targetObject (null when not found).
    UInt32 transformBindingCount = 0;
    BoundProperty* transformBindings = nullptr;
    UInt32 floatBindingCount = 0;
    BoundProperty* floatBindings = nullptr;
    UInt32 objectReferenceBindingCount = 0;
    BoundProperty* objectReferenceBindings = nullptr;
    // Bit 0 position, 1 rotation, 3 scale.
    UInt32 transformChangeMask = 0;
    EvaluationBindings evaluationBindings;
    bool constantsMatch = false;
    SInt32 rootPositionIndex = -1;
    SInt32 rootRotationIndex = -1;
    SInt32 rootScaleIndex = -1;
};

// ---- the avatar's skeleton ----
// Hierarchy mode: the human bones (and the chain above the first) to their transforms.
AvatarTransformBindings* BindAvatarTransforms(Transform& root, const tavrin::animation::AvatarConstant* avatar,
                                                         tavrin::memory::Allocator& allocator);
// Optimized mode: the exposed transforms directly below root.
AvatarTransformBindings* BindAvatarExposedTransforms(Transform& root, const tavrin::animation::AvatarConstant* avatar,
                                                                  tavrin::memory::Allocator& allocator);
// Unhooks the targets first; null is accepted.
void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings, tavrin::memory::Allocator& allocator);
void UnregisterSkeletonBindingListeners(AvatarTransformBindings& bindings);

// ---- the controller's set ----
AnimatorBindingConstant* BindAnimationSet(const AnimationSetBindings& set, Transform& root,
                                                     const tavrin::animation::AvatarConstant* avatar,
                                                     const AnimatorControllerConstant* controller,
                                                     bool allowConstantSkipping, tavrin::memory::Allocator& allocator);
AnimatorBindingConstant* BindAnimationSetOptimized(const AnimationSetBindings& set, Transform& root,
                                                              const tavrin::animation::AvatarConstant* avatar,
                                                              const AnimatorControllerConstant* controller,
                                                              bool allowConstantSkipping,
                                                              tavrin::memory::Allocator& allocator);
// Unhooks the targets first; null is accepted.
void DestroyAnimatorBindingConstant(AnimatorBindingConstant* constant, tavrin::memory::Allocator& allocator);
void UnregisterValueBindingListeners(AnimatorBindingConstant& constant);

// ---- per-frame writes ----
void WriteFloatValues(const AnimatorBindingConstant& constant, const ValueArray& values);
void WriteObjectReferenceValues(const AnimatorBindingConstant& constant, const ValueArray& values);
// Local pose of every skeleton node but the root; no notice.
void WriteSkeletonPoseToTransforms(const AvatarTransformBindings& bindings, const tavrin::math::xform* localPose, UInt32 poseCount);
// World position and rotation of each exposed transform from the global pose.
void WriteExposedTransforms(const AvatarTransformBindings& bindings, const tavrin::math::xform* globalPose, UInt32 poseCount);
bool HasRootTransformBindings(const AnimatorBindingConstant& constant);
// The root's own values, then one change notice on the root.
void WriteRootTransformValues(const AnimatorBindingConstant& constant, const ValueArray& values, Transform& root);
// Every bound transform but the root; no notice.
void WriteTransformValues(const AnimatorBindingConstant& constant, const ValueArray& values, Transform& root);
void SendBoundTransformChanged(Transform& root, const AnimatorBindingConstant& constant,
                               const AvatarTransformBindings* avatarBindings, bool hierarchyMode);
