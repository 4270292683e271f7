/*
 * Creates, copies and remaps skeleton poses and converts them between parent-relative and
 * skeleton-wide transforms. A pose is a record plus an xform array, both taken from the allocator
 * that must later free them. Conversions to global run from parent to child, because each result
 * builds on the parent's finished global transform; conversions to local read finished globals and
 * can climb from child to parent. The chain variants share two walkers, GlobalChain and
 * LocalChain, which take the work per node as a callable.
 */
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{

math::xform* CreateIdentityXformArray(memory::Allocator& allocator, UInt32 n, size_t alignment)
{
    if (n == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(math::xform) * n, alignment);
    if (block == nullptr)
        return nullptr;
    math::xform* first = static_cast<math::xform*>(block);
    for (UInt32 i = 0; i < n; ++i)
        new (first + i) math::xform();
    return first;
}

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(SkeletonPose), alignof(SkeletonPose));
    if (block == nullptr)
        return nullptr;
    SkeletonPose* pose = new (block) SkeletonPose();
    pose->m_X = CreateIdentityXformArray(allocator, skeleton.nodeCount, alignof(math::xform));
    // A failed xform allocation still yields a pose, but with count 0, so loops bounded by count
    // do not touch the null array.
    pose->count = pose->m_X.IsNull() ? 0 : skeleton.nodeCount;
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination)
{
    const UInt32 n = source.count < destination.count ? source.count : destination.count;
    // The test also keeps memcpy away from the null array of an empty pose.
    if (n != 0)
        std::memcpy(destination.m_X.Get(), source.m_X.Get(), sizeof(math::xform) * n);
}

void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, UInt32 n, const SInt32* indices)
{
    for (UInt32 i = 0; i < n; ++i)
        destination.m_X[indices[i]] = source.m_X[i];
}

void MapSkeletonNodes(SInt32* map, const Skeleton& source, const Skeleton& destination)
{
    for (UInt32 i = 0; i < source.nodeCount; ++i)
        map[i] = FindSkeletonNode(destination, source.m_ID[i]);
}

void InvertNodeMap(SInt32* inverse, const SInt32* map, const Skeleton& source, const Skeleton& destination)
{
    for (UInt32 j = 0; j < destination.nodeCount; ++j)
        inverse[j] = -1;
    // With map {2, -1, 2}, source nodes 0 and 2 both claim destination node 2; the later write
    // wins and inverse[2] becomes 2.
    for (UInt32 i = 0; i < source.nodeCount; ++i)
        if (map[i] != -1)
            inverse[map[i]] = SInt32(i);
}

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    // A pose that could not be had has no nodes; any node may be a root.
    const UInt32 n = std::min({skeleton.nodeCount, local.count, global.count});
    // A single forward pass needs every parent to have a lower index than its children, since
    // global.m_X[p] must already be written when a child reads it.
    for (UInt32 i = 0; i < n; ++i)
    {
        const SInt32 p = skeleton.m_Node[i].m_ParentId;
        global.m_X[i] = p < 0 ? local.m_X[i] : xmath::Compose(global.m_X[p], local.m_X[i]);
    }
}

namespace
{

// The parent-first walk of the global chains; Step writes node n from its parent p.
template<class Step>
void GlobalChain(const Skeleton& skeleton, SInt32 node, SInt32 stopNode, Step step)
{
    // Iterative: collect the path up to the stop node (or the root), then walk it down.
    SInt32 path[256];
    UInt32 depth = 0;
    SInt32 n = node;
    for (;;)
    {
        const SInt32 parent = skeleton.m_Node[n].m_ParentId;
        // For a path of 300 nodes, the array takes the lowest 256 and the recursive call finishes
        // the upper 44, so the parent of the topmost stored node is ready before the loop below
        // starts.
        if (depth == sizeof(path) / sizeof(path[0]))
        {
            // Deeper than any rig: finish the upper part first, recursively.
            GlobalChain(skeleton, n, stopNode, step);
            break;
        }
        path[depth++] = n;
        if (parent == -1 || n == stopNode)
            break;
        n = parent;
    }
    while (depth > 0)
    {
        const SInt32 i = path[--depth];
        step(i, skeleton.m_Node[i].m_ParentId);
    }
}

template<class Step>
void LocalChain(const Skeleton& skeleton, SInt32 node, SInt32 stopNode, Step step)
{
    // Going child first, a parent's global value is still intact when the child below it reads it,
    // even if both arguments are the same pose.
    for (SInt32 i = node;;)
    {
        const SInt32 parent = skeleton.m_Node[i].m_ParentId;
        step(i, parent);
        if (parent == -1 || i == stopNode)
            return;
        i = parent;
    }
}

} // namespace

// If the walk ends at a stopNode that has a parent, that parent's global transform is read but not
// computed here, so it must already be up to date.
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    SInt32 node, SInt32 stopNode)
{
    GlobalChain(skeleton, node, stopNode, [&](SInt32 i, SInt32 p) {
        global.m_X[i] = p == -1 ? local.m_X[i] : xmath::Compose(global.m_X[p], local.m_X[i]);
    });
}

void SkeletonPoseComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local,
                                            SkeletonPose& global, SInt32 node, SInt32 stopNode)
{
    // Positions and scales in global keep their old values. Normalizing at each link stops
    // rounding errors from building up along the chain.
    GlobalChain(skeleton, node, stopNode, [&](SInt32 i, SInt32 p) {
        global.m_X[i].q = p == -1 ? local.m_X[i].q : xmath::Normalize(xmath::QuatMul(global.m_X[p].q, local.m_X[i].q));
    });
}

void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                   SInt32 node, SInt32 stopNode)
{
    LocalChain(skeleton, node, stopNode, [&](SInt32 i, SInt32 p) {
        local.m_X[i] = p == -1 ? global.m_X[i] : xmath::Relative(global.m_X[p], global.m_X[i]);
    });
}

void SkeletonPoseComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                           SInt32 node, SInt32 stopNode)
{
    LocalChain(skeleton, node, stopNode, [&](SInt32 i, SInt32 p) {
        local.m_X[i].q = p == -1 ? global.m_X[i].q
                                 : xmath::Normalize(xmath::QuatMul(xmath::QuatConj(global.m_X[p].q), global.m_X[i].q));
    });
}

} // namespace tavrin::animation
