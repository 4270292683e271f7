#include "Runtime/Animation/AnimatorValueBindings.h"

void CollectHierarchyPaths(Transform&, const AvatarConstant*, bool, std::vector<HierarchyPathEntry>& entries) { entries.clear(); }
AvatarTransformBindings* CreateSkeletonTransformBindings(Transform&, const AvatarConstant*, tavrin::memory::Allocator&) { return nullptr; }
AvatarTransformBindings* CreateSkeletonTransformBindingsOptimized(Transform&, const AvatarConstant*, tavrin::memory::Allocator&) { return nullptr; }
void DestroySkeletonTransformBindings(AvatarTransformBindings*, tavrin::memory::Allocator&) {}
void UnregisterSkeletonBindingListeners(AvatarTransformBindings&) {}
AnimatorBindingConstant* CreateAnimatorValueBindings(const AnimationSetBindings&, Transform&, const AvatarConstant*,
                                                     const AnimatorControllerConstant*, bool, tavrin::memory::Allocator&)
{
    return nullptr;
}
AnimatorBindingConstant* CreateAnimatorValueBindingsOptimized(const AnimationSetBindings&, Transform&, const AvatarConstant*,
                                                              const AnimatorControllerConstant*, bool, tavrin::memory::Allocator&)
{
    return nullptr;
}
void DestroyAnimatorValueBindings(AnimatorBindingConstant*, tavrin::memory::Allocator&) {}
void UnregisterValueBindingListeners(AnimatorBindingConstant&) {}
void WriteFloatValues(const AnimatorBindingConstant&, const ValueArray&) {}
void WriteObjectReferenceValues(const AnimatorBindingConstant&, const ValueArray&) {}
void WriteSkeletonPoseToTransforms(const AvatarTransformBindings&, const xform*, UInt32) {}
void WriteExposedTransforms(const AvatarTransformBindings&, const xform*, UInt32) {}
bool HasRootTransformBindings(const AnimatorBindingConstant& constant)
{
    return constant.rootPositionIndex >= 0 || constant.rootRotationIndex >= 0 || constant.rootScaleIndex >= 0;
}
void WriteRootTransformValues(const AnimatorBindingConstant&, const ValueArray&, Transform&) {}
void WriteTransformValues(const AnimatorBindingConstant&, const ValueArray&, Transform&) {}
void SendBoundTransformChanged(Transform&, const AnimatorBindingConstant&, const AvatarTransformBindings*, bool) {}
