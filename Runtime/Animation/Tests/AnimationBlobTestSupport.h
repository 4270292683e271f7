/*
 * Builds animation records straight in an Allocator and turns muscle constants into bytes that a
 * test can compare or edit. The Make functions copy vectors into the allocator through CopyRecords
 * and NewRecords and set each count beside its pointer, so what they return lives only as long as
 * that allocator's memory. MuscleHolder joins a constant to the transfer code, and WriteMuscle
 * uses it to get a stream. Words encodes a count with its first elements as a pattern, and Splice
 * swaps that pattern in a stream before it is read again.
 */
#pragma once
// Builders of small animation constants for tests (skeletons, poses, avatar
// constants, clip muscle constants with their value layout), and byte-stream
// helpers: a constant's stream through a holder, splicing a stream.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>
#include "Runtime/Animation/Constant/AvatarConstant.h"
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animation/Memory/ChainedAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"

namespace blobtest
{
// Declarations, not a directive: they hide any global record of the same name.
using tavrin::animation::Axes;
using tavrin::animation::AvatarConstant;
using tavrin::animation::Clip;
using tavrin::animation::ClipMuscleConstant;
using tavrin::animation::CreateAvatarConstant;
using tavrin::animation::CreateClipMuscleConstant;
using tavrin::animation::FindSkeletonNode;
using tavrin::animation::Hand;
using tavrin::animation::Handle;
using tavrin::animation::Human;
using tavrin::animation::IsAvatarConstantValid;
using tavrin::animation::Node;
using tavrin::animation::Skeleton;
using tavrin::animation::SkeletonPose;
using tavrin::animation::TransferClipMuscleConstant;
using tavrin::animation::ValueArrayConstant;
using tavrin::animation::ValueConstant;
using tavrin::animation::ValueDelta;
using tavrin::memory::Allocator;
using tavrin::memory::ChainedAllocator;

// Takes one aligned piece of memory for count records and constructs each in place with its
// defaults. Nothing here runs their destructors, so T should not own anything that needs one.
template<class T>
T* NewRecords(Allocator& allocator, size_t count)
{
    T* first = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    for (size_t i = 0; i < count; ++i)
        new (first + i) T();
    return first;
}

// Copies values into the allocator, so the vector may go away afterwards. An empty vector gives
// null without a request, matching a stored count of zero.
template<class T>
T* CopyRecords(Allocator& allocator, const std::vector<T>& values)
{
    if (values.empty())
        return nullptr;
    T* first = NewRecords<T>(allocator, values.size());
    std::copy(values.begin(), values.end(), first);
    return first;
}

// Nodes with these parents and IDs (one axes record per node when withAxes).
inline Skeleton* MakeSkeleton(Allocator& allocator, const std::vector<SInt32>& parents, const std::vector<UInt32>& ids,
                              bool withAxes = false)
{
    Skeleton* skeleton = NewRecords<Skeleton>(allocator, 1);
    std::vector<Node> nodes;
    // With axes, node i refers to axes record i, so three nodes get 0, 1 and 2; without them each
    // gets -1.
    for (size_t i = 0; i < parents.size(); ++i)
        nodes.push_back(Node{parents[i], withAxes ? SInt32(i) : -1});
    skeleton->nodeCount = (UInt32)nodes.size();
    skeleton->m_Node = CopyRecords(allocator, nodes);
    // Only the node count is stored, so ids must have as many entries as parents.
    skeleton->m_ID = CopyRecords(allocator, ids);
    if (withAxes)
    {
        skeleton->axesCount = (UInt32)nodes.size();
        skeleton->m_AxesArray = NewRecords<Axes>(allocator, nodes.size());
    }
    return skeleton;
}

// count transforms, node i translated by (i, 0, 0).
inline SkeletonPose* MakePose(Allocator& allocator, size_t count)
{
    SkeletonPose* pose = NewRecords<SkeletonPose>(allocator, 1);
    pose->count = (UInt32)count;
    // No array is requested for an empty pose; its pointer is null beside a count of zero.
    pose->m_X = count > 0 ? NewRecords<tavrin::math::xform>(allocator, count) : nullptr;
    for (size_t i = 0; i < count; ++i)
        pose->m_X[i].t = tavrin::math::float4(float(i), 0.0f, 0.0f, 0.0f);
    return pose;
}

// An avatar constant over a skeleton (parents, IDs) with its two poses and
// name IDs; with humanIDs a human whose skeleton is a chain of those IDs and
// the human skeleton index array filled by ID.
inline AvatarConstant* MakeAvatarConstant(Allocator& allocator, const std::vector<SInt32>& parents,
                                          const std::vector<UInt32>& ids, const std::vector<UInt32>& humanIDs = {})
{
    AvatarConstant* constant = CreateAvatarConstant(allocator);
    constant->m_AvatarSkeleton = MakeSkeleton(allocator, parents, ids, true);
    // The poses are sized by ids while the nodes come from parents, so the two vectors must have
    // equal lengths.
    constant->m_AvatarSkeletonPose = MakePose(allocator, ids.size());
    constant->m_DefaultPose = MakePose(allocator, ids.size());
    constant->m_SkeletonNameIDCount = (UInt32)ids.size();
    constant->m_SkeletonNameIDArray = CopyRecords(allocator, ids);
    // The human exists even without humanIDs; its skeleton and pose then have zero counts and null
    // arrays.
    Human* human = NewRecords<Human>(allocator, 1);
    constant->m_Human = human;
    std::vector<SInt32> chain;
    // Each node's parent is the one before it: three IDs give the parents -1, 0 and 1, the first
    // being the root.
    for (size_t i = 0; i < humanIDs.size(); ++i)
        chain.push_back(SInt32(i) - 1);
    human->m_Skeleton = MakeSkeleton(allocator, chain, humanIDs);
    human->m_SkeletonPose = MakePose(allocator, humanIDs.size());
    std::vector<SInt32> indices;
    // The lookup goes through the avatar skeleton, which must therefore be set before this loop.
    // Entry i is the result for humanIDs[i], in that order.
    for (UInt32 id : humanIDs)
        indices.push_back(FindSkeletonNode(*constant->m_AvatarSkeleton, id));
    constant->m_HumanSkeletonIndexCount = (UInt32)indices.size();
    constant->m_HumanSkeletonIndexArray = CopyRecords(allocator, indices);
    return constant;
}

// A muscle constant whose clip holds these parts, with one value per constant.
struct MuscleContents
{
    std::vector<UInt32> streamed;
    UInt32 streamedCurves = 0;
    std::vector<float> dense;
    // Divides the number of dense samples into frames, so dense should hold a multiple of it.
    UInt32 denseCurves = 0;
    std::vector<float> constants;
    std::vector<ValueConstant> values;
    std::vector<ValueDelta> deltas;
    float start = 0.0f, stop = 1.0f;
};

inline ClipMuscleConstant* MakeMuscleConstant(Allocator& allocator, const MuscleContents& contents)
{
    ClipMuscleConstant* constant = CreateClipMuscleConstant(allocator);
    // Always sets a clip of its own, replacing whatever the new constant pointed to.
    Clip* clip = NewRecords<Clip>(allocator, 1);
    constant->m_Clip = clip;
    clip->m_StreamedClip.dataSize = (UInt32)contents.streamed.size();
    clip->m_StreamedClip.data = CopyRecords(allocator, contents.streamed);
    clip->m_StreamedClip.curveCount = contents.streamedCurves;
    clip->m_DenseClip.m_CurveCount = contents.denseCurves;
    // Six samples over two curves are 3 frames. Zero curves are handled apart to avoid dividing by
    // zero.
    clip->m_DenseClip.m_FrameCount = contents.denseCurves > 0 ? SInt32(contents.dense.size() / contents.denseCurves) : 0;
    clip->m_DenseClip.m_SampleRate = 30.0f;
    clip->m_DenseClip.m_SampleArraySize = (UInt32)contents.dense.size();
    clip->m_DenseClip.m_SampleArray = CopyRecords(allocator, contents.dense);
    clip->m_ConstantClip.dataSize = (UInt32)contents.constants.size();
    clip->m_ConstantClip.data = CopyRecords(allocator, contents.constants);
    // The binding is made even without values, so the clip's pointer to it is set and only the
    // value array is null.
    ValueArrayConstant* binding = NewRecords<ValueArrayConstant>(allocator, 1);
    clip->m_Binding = binding;
    binding->m_Count = (UInt32)contents.values.size();
    binding->m_ValueArray = CopyRecords(allocator, contents.values);
    constant->m_ValueArrayDeltaCount = (UInt32)contents.deltas.size();
    constant->m_ValueArrayDelta = CopyRecords(allocator, contents.deltas);
    constant->m_StartTime = contents.start;
    constant->m_StopTime = contents.stop;
    return constant;
}

// A stand-in owner of a muscle constant: its field list is the clip's
// "m_MuscleClip" only. ok answers the last transfer.
struct MuscleHolder
{
    explicit MuscleHolder(Allocator& a, ClipMuscleConstant* c = nullptr) : allocator(a), constant(c) {}
    Allocator& allocator;
    ClipMuscleConstant* constant;
    bool ok = true;
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The constant is made on the first transfer and kept, so a later transfer through the
        // same holder uses it again.
        if (constant == nullptr)
            constant = CreateClipMuscleConstant(allocator);
        ok = TransferClipMuscleConstant(transfer, *constant, allocator);
    }
};

inline dynamic_array<UInt8> WriteMuscle(ClipMuscleConstant& constant)
{
    // The transfer needs an allocator even for writing. Since the constant is given, the holder
    // makes none, and scratch can go when the bytes are returned.
    ChainedAllocator scratch(ChainedAllocator::kClipBlockSize);
    MuscleHolder holder(scratch, &constant);
    return WriteToBytes(holder);
}

// Lays the words out in the machine's own byte order, four bytes each: on a little-endian machine
// {2, 0x5151A0A0} becomes 02 00 00 00 A0 A0 51 51.
inline dynamic_array<UInt8> Words(const std::vector<UInt32>& words)
{
    dynamic_array<UInt8> bytes;
    for (UInt32 word : words)
    {
        const size_t at = bytes.size();
        bytes.resize_uninitialized(at + 4);
        // data() is asked after the resize, which may have moved the buffer.
        std::memcpy(bytes.data() + at, &word, 4);
    }
    return bytes;
}

inline std::vector<UInt8> Bytes(const dynamic_array<UInt8>& bytes) { return std::vector<UInt8>(bytes.begin(), bytes.end()); }

// Replaces the first occurrence of pattern by replacement; false when absent.
inline bool Splice(dynamic_array<UInt8>& bytes, const dynamic_array<UInt8>& pattern, const dynamic_array<UInt8>& replacement)
{
    // Searches byte by byte, not by words, so a pattern must be distinctive enough not to match
    // earlier at an odd offset.
    auto found = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    if (found == bytes.end())
        return false;
    const size_t at = size_t(found - bytes.begin());
    // The result is put together apart from bytes because the lengths may differ. An 8-byte
    // pattern at offset 20 keeps bytes 0 to 19, adds the replacement and goes on from byte 28.
    // When the pattern is absent, bytes stays unchanged.
    std::vector<UInt8> out(bytes.begin(), bytes.begin() + at);
    out.insert(out.end(), replacement.begin(), replacement.end());
    out.insert(out.end(), bytes.begin() + at + pattern.size(), bytes.end());
    bytes.assign(out.data(), out.data() + out.size());
    return true;
}

// The alignment must not be zero. A null pointer counts as aligned, so test for null separately
// where it matters.
inline bool Aligned(const void* pointer, size_t alignment) { return reinterpret_cast<uintptr_t>(pointer) % alignment == 0; }

} // namespace blobtest
