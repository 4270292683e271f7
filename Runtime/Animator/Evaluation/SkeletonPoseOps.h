#pragma once
// Skeleton poses: allocation, copies, node maps between skeletons and the
// local/global conversions, whole or along one chain. FindSkeletonNode is the
// constant's (Constant/Skeleton.h).
#include "Runtime/Animation/Constant/Skeleton.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"

namespace tavrin::animation
{

// n identity xforms at alignment; null for n = 0 or when the memory cannot be had.
math::xform* CreateIdentityXformArray(memory::Allocator& allocator, UInt32 n, size_t alignment);

// count = the skeleton's node count, every xform the identity (empty for no
// nodes); null when the record cannot be had, count 0 when the xforms cannot.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
// Null is ignored.
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
// The first min(counts) xforms.
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination);
// destination[indices[i]] = source[i] for i < n; the caller guarantees the indices.
void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, UInt32 n, const SInt32* indices);
// map[i]: the destination node with source node i's id, -1 when none.
void MapSkeletonNodes(SInt32* map, const Skeleton& source, const Skeleton& destination);
// inverse[j]: the last source node mapping to destination node j, -1 when none.
void InvertNodeMap(SInt32* inverse, const SInt32* map, const Skeleton& source, const Skeleton& destination);
// global[i] = global[parent] ∘ local[i] (local[i] for a root), parents first, over
// the smallest of the three counts.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
// The nodes from stopNode down to node (to the root when stopNode is not an ancestor).
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    SInt32 node, SInt32 stopNode);
void SkeletonPoseComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local,
                                            SkeletonPose& global, SInt32 node, SInt32 stopNode);
// From node up to and including stopNode (or the root).
void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                   SInt32 node, SInt32 stopNode);
void SkeletonPoseComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                           SInt32 node, SInt32 stopNode);

} // namespace tavrin::animation
