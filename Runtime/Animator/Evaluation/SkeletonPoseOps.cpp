#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"

namespace tavrin::animation
{

SkeletonPose* CreateSkeletonPose(const Skeleton&, memory::Allocator&) { return nullptr; }
void DestroySkeletonPose(SkeletonPose*, memory::Allocator&) {}
void CopySkeletonPose(const SkeletonPose&, SkeletonPose&) {}
void ScatterSkeletonPose(const SkeletonPose&, SkeletonPose&, UInt32, const SInt32*) {}
void MapSkeletonNodes(SInt32*, const Skeleton&, const Skeleton&) {}
void InvertNodeMap(SInt32*, const SInt32*, const Skeleton&, const Skeleton&) {}
void SkeletonPoseComputeGlobal(const Skeleton&, const SkeletonPose&, SkeletonPose&) {}
void SkeletonPoseComputeGlobalChain(const Skeleton&, const SkeletonPose&, SkeletonPose&, SInt32, SInt32) {}
void SkeletonPoseComputeGlobalRotationChain(const Skeleton&, const SkeletonPose&, SkeletonPose&, SInt32, SInt32) {}
void SkeletonPoseComputeLocalChain(const Skeleton&, const SkeletonPose&, SkeletonPose&, SInt32, SInt32) {}
void SkeletonPoseComputeLocalRotationChain(const Skeleton&, const SkeletonPose&, SkeletonPose&, SInt32, SInt32) {}

} // namespace tavrin::animation
