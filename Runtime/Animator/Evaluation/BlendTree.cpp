/*
 * Turns a blend tree and its float parameters into a list of weighted clip leaves and a blended
 * duration. EvaluateBlendTree walks the nodes once from the root, reads each blend node's
 * parameters, has ComputeBlendNodeWeights pick the weight function for its blend type, and
 * multiplies the results down to the children. This relies on children having higher indices than
 * their parent. The freeform functions read pair tables indexed i + j · count, the layout
 * ComputeBlend2dPairData writes. Scratch arrays come from a workspace sized by node count, and
 * each object goes back to the allocator it came from.
 */
#include "Runtime/Animator/Evaluation/BlendTree.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/Animation/AnimatorAllocation.h"
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace tavrin::animation
{
namespace
{
using xmath::kPi;

// An exact test without tolerance: a tiny vector still counts as having a direction.
bool IsOrigin(const Vector2f& v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

// The index is not checked here; callers stay below m_NodeCount. Null means the array or that node
// is absent.
const BlendTreeNodeConstant* NodeAt(const BlendTreeConstant& tree, UInt32 index)
{
    return tree.m_NodeArray.IsNull() ? nullptr : tree.m_NodeArray[index].Get();
}

bool IsLeaf(const BlendTreeNodeConstant& node)
{
    return node.m_ClipID != kBlendTreeNoClip;
}

// An absent parameter, or one that is not a float, reads 0.
float ReadFloatParameter(const BlendTreeMemory& memory, UInt32 id)
{
    if (memory.values == nullptr || memory.parameters == nullptr)
        return 0.0f;
    // Two lookups: the id finds an entry in the value table, and that entry's m_Index names the
    // slot in the float array.
    const SInt32 index = FindValueIndex(memory.values, id);
    if (index < 0)
        return 0.0f;
    const ValueConstant& value = memory.values->m_ValueArray[index];
    if (value.m_Type != kAnimatorValueFloat || value.m_Index >= memory.parameters->floatCount ||
        memory.parameters->floatValues == nullptr)
        return 0.0f;
    return memory.parameters->floatValues[value.m_Index];
}

// Stop minus start time of a clip entry; 0 without the entry or its clip.
float ClipLength(const AnimationSet* clips, UInt64 entry)
{
    // The entry is 64-bit so that adding a first leaf and a leaf number cannot wrap round to a
    // valid index.
    if (clips == nullptr || clips->clips == nullptr || entry >= clips->clipCount)
        return 0.0f;
    const ClipMuscleConstant* constant = clips->clips[entry].muscleConstant;
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

bool HoldsPairs(UInt32 arrayCount, UInt32 childCount)
{
    // Multiplied in 64 bits: 70000 children need 4.9 billion pairs, which would wrap in 32 bits
    // and pass the test.
    return UInt64(arrayCount) >= UInt64(childCount) * childCount;
}

// The node's 2D arrays when they cover its children (directional needs the magnitudes too).
bool GetBlend2dArrays(const BlendTreeNodeConstant& node, bool freeform, bool directional, Blend2dArrays& out)
{
    const Blend2dDataConstant* data = node.m_Blend2dData.Get();
    const UInt32 n = node.m_ChildCount;
    if (data == nullptr || data->m_ChildPositionCount < n || (n > 0 && data->m_ChildPositionArray.IsNull()))
        return false;
    out.count = n;
    out.positions = data->m_ChildPositionArray.Get();
    if (!freeform)
        return true;
    if (!HoldsPairs(data->m_ChildPairVectorCount, n) || !HoldsPairs(data->m_ChildPairAvgMagInvCount, n) ||
        data->m_ChildNeighborListCount < n)
        return false;
    if (directional && data->m_ChildMagnitudeCount < n)
        return false;
    out.pairVectors = data->m_ChildPairVectorArray.Get();
    out.pairAvgMagInv = data->m_ChildPairAvgMagInvArray.Get();
    out.neighbors = data->m_ChildNeighborListArray.Get();
    out.magnitudes = directional ? data->m_ChildMagnitudeArray.Get() : nullptr;
    // A count can be large enough while its array is null, so the pointers are checked too. A node
    // without children needs none of them.
    return n == 0 || (out.pairVectors != nullptr && out.pairAvgMagInv != nullptr && out.neighbors != nullptr &&
                      (!directional || out.magnitudes != nullptr));
}

// The neighbour indices of child i that name another child.
template<class Visit>
void ForEachNeighbor(const Blend2dArrays& data, UInt32 i, Visit&& visit)
{
    const MotionNeighborList& list = data.neighbors[i];
    if (list.m_NeighborArray.IsNull())
        return;
    for (UInt32 k = 0; k < list.m_NeighborCount; ++k)
    {
        // Skipping indices past the child count keeps the pair lookups of the callers in range.
        // The visitor returns false to end the walk early.
        const UInt32 j = list.m_NeighborArray[k];
        if (j < data.count && j != i && !visit(j))
            return;
    }
}

void NormaliseOrShare(float* weights, UInt32 count)
{
    float sum = 0.0f;
    for (UInt32 i = 0; i < count; ++i)
        sum += weights[i];
    // The negated test also catches a NaN sum. Weights 0.6, 0.2 and 0 become 0.75, 0.25 and 0;
    // four zero weights become 0.25 each. With no children neither loop runs, so there is no
    // division by zero.
    const bool share = !(sum > 0.0f);
    for (UInt32 i = 0; i < count; ++i)
        weights[i] = share ? 1.0f / float(count) : weights[i] / sum;
}

// Gives each child the sample's position relative to it, as a signed angle and a difference in
// length. The angle is positive when the sample lies counterclockwise from the child. A child at
// (1, 0) and a sample at (0, 2) give an angle of 1.571 and a length difference of 1.
void ComputeDirectionalOffsets(const Blend2dArrays& data, Vector2f* offsets, const Vector2f& s)
{
    const float r = Magnitude(s);
    for (UInt32 i = 0; i < data.count; ++i)
    {
        const Vector2f& p = data.positions[i];
        const float radial = r - data.magnitudes[i];
        if (IsOrigin(s) || IsOrigin(p))
        {
            // The origin has no direction, so only the difference in length is kept.
            offsets[i] = Vector2f(0.0f, radial);
            continue;
        }
        // Rounding can take the cosine of parallel vectors just past 1, where acos returns NaN.
        float angle = std::acos(std::clamp(Dot(p, s) / (Magnitude(p) * r), -1.0f, 1.0f));
        if (p.x * s.y - p.y * s.x < 0.0f)
            angle = -angle;
        offsets[i] = Vector2f(angle, radial);
    }
}

// The band term of child i against j; false when the pair has no extent (two
// children at one place limit neither).
bool DirectionalPairTerm(const Blend2dArrays& data, const Vector2f* offsets, const Vector2f& s, UInt32 i, UInt32 j,
                         float& term)
{
    // The table vector runs from child i to child j, as angle and scaled length difference. The
    // term falls from 1 at child i to 0 at child j. For children at (1, 0) and (0, 1) and a unit
    // sample halfway between them, g is 1.571, h is 0 and the angle 0.785, so the term is 1 -
    // 1.234 / 2.467 = 0.5.
    const size_t pair = size_t(i) + size_t(j) * data.count;
    float g = data.pairVectors[pair].x;
    const float h = data.pairVectors[pair].y;
    const float k = data.pairAvgMagInv[pair];
    float angle = offsets[i].x;
    // A child at the origin has angle 0 in the table, so the angle measured from the sample
    // replaces it. In the last case the sample's angle is made equal to g, which drops out when g
    // is 0.
    if (IsOrigin(data.positions[i]))
        g = offsets[j].x;
    else if (IsOrigin(data.positions[j]))
        g = offsets[i].x;
    else if (g == 0.0f || IsOrigin(s))
        angle = g;
    const float denominator = g * g + h * h;
    if (!(denominator > 0.0f))
        return false;
    term = 1.0f - (offsets[i].y * k * h + angle * g) / denominator;
    return true;
}
} // namespace

BlendTreeMemory* CreateBlendTreeMemory(memory::Allocator& allocator)
{
    return ctrlmem::NewObject<BlendTreeMemory>(allocator);
}

void DestroyBlendTreeMemory(BlendTreeMemory* memory, memory::Allocator& allocator)
{
    ctrlmem::DeleteObject(allocator, memory);
}

BlendTreeOutput* CreateBlendTreeOutput(UInt32 leafCount, memory::Allocator& allocator)
{
    BlendTreeOutput* output = ctrlmem::NewObject<BlendTreeOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    output->leaves = ctrlmem::NewArray<BlendTreeLeaf>(allocator, leafCount);
    if (leafCount > 0 && output->leaves == nullptr)
    {
        ctrlmem::DeleteObject(allocator, output);
        return nullptr;
    }
    // Serves both as the limit on the leaves EvaluateBlendTree writes and as the array length
    // given back on destruction.
    output->leafCount = leafCount;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    ctrlmem::DeleteArray(allocator, output->leaves, output->leafCount);
    ctrlmem::DeleteObject(allocator, output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(UInt32 nodeCount, memory::Allocator& allocator)
{
    BlendTreeWorkspace* workspace = ctrlmem::NewObject<BlendTreeWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    workspace->nodeWeights = ctrlmem::NewArray<float>(allocator, nodeCount);
    workspace->childWeights = ctrlmem::NewArray<float>(allocator, nodeCount);
    workspace->offsets = ctrlmem::NewArray<Vector2f>(allocator, nodeCount);
    // Stored before the check, because the destroy function reads it as the length of the three
    // arrays.
    workspace->nodeCount = nodeCount;
    if (nodeCount > 0 &&
        (workspace->nodeWeights == nullptr || workspace->childWeights == nullptr || workspace->offsets == nullptr))
    {
        DestroyBlendTreeWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    const UInt32 n = workspace->nodeCount;
    ctrlmem::DeleteArray(allocator, workspace->nodeWeights, n);
    ctrlmem::DeleteArray(allocator, workspace->childWeights, n);
    ctrlmem::DeleteArray(allocator, workspace->offsets, n);
    ctrlmem::DeleteObject(allocator, workspace);
}

// Thresholds must be in ascending order. For 0, 1, 3 and x = 1.5 the second segment is the first
// to reach x, giving weights 0, 0.75 and 0.25.
void GetWeights1d(const float* thresholds, UInt32 count, float* weights, float x)
{
    std::fill(weights, weights + count, 0.0f);
    if (count == 0)
        return;
    // Written so that a NaN x also lands on the first threshold.
    if (!(x >= thresholds[0]))
        x = thresholds[0];
    if (x > thresholds[count - 1])
        x = thresholds[count - 1];
    // The first segment reaching x; equal ends give its lower child everything.
    for (UInt32 i = 0; i + 1 < count; ++i)
    {
        const float low = thresholds[i];
        const float high = thresholds[i + 1];
        if (!(high >= x))
            continue;
        if (!(high > low))
        {
            weights[i] = 1.0f;
            return;
        }
        weights[i] = (high - x) / (high - low);
        weights[i + 1] = 1.0f - weights[i];
        return;
    }
    // A single child has no segment and gets its full weight here.
    weights[count - 1] = 1.0f;
}

// Writes the sample as a mix of the nearest child on either side of its direction; what is left
// over goes to the child at the origin, or is shared by all children when there is none.
void GetWeightsSimpleDirectional(const Vector2f* positions, UInt32 count, float* weights, float x, float y)
{
    std::fill(weights, weights + count, 0.0f);
    if (count == 0)
        return;
    if (count == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    const Vector2f s(x, y);
    // A sample at the origin has no direction to compare, so it takes the child placed there or,
    // failing that, equal shares.
    if (IsOrigin(s))
    {
        for (UInt32 i = 0; i < count; ++i)
            if (IsOrigin(positions[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        std::fill(weights, weights + count, 1.0f / float(count));
        return;
    }

    SInt32 left = -1, right = -1, centre = -1;
    float bestLeft = 0.0f, bestRight = 0.0f;
    for (UInt32 i = 0; i < count; ++i)
    {
        const Vector2f& p = positions[i];
        if (IsOrigin(p))
        {
            if (centre >= 0)
                return; // two children at the origin: nothing to blend
            centre = SInt32(i);
            continue;
        }
        // Directions are unit length, so the largest dot product on a side marks the smallest
        // angle to the sample, however far out the child is.
        const Vector2f d = p / Magnitude(p);
        const float t = Dot(s, d);
        // Left takes children that lie clockwise from the sample. One exactly in line with it
        // counts as right.
        if (s.y * d.x - s.x * d.y > 0.0f)
        {
            if (left < 0 || t > bestLeft)
            {
                left = SInt32(i);
                bestLeft = t;
            }
        }
        else if (right < 0 || t > bestRight)
        {
            right = SInt32(i);
            bestRight = t;
        }
    }

    // Stays 1 when one side has no child or the two chosen children are collinear with the origin.
    float centreWeight = 1.0f;
    if (left >= 0 && right >= 0)
    {
        const Vector2f& l = positions[left];
        const Vector2f& r = positions[right];
        // Solves s = a · l + b · r by Cramer's rule. With l = (1, 0), r = (0, 1) and s = (0.25,
        // 0.5), a is 0.25, b is 0.5 and 0.25 remains for the centre.
        const float determinant = l.x * r.y - l.y * r.x;
        if (determinant != 0.0f)
        {
            float a = (s.x * r.y - s.y * r.x) / determinant;
            float b = (l.x * s.y - l.y * s.x) / determinant;
            centreWeight = 1.0f - a - b;
            if (centreWeight < 0.0f)
            {
                // The sample lies beyond the line through both children: s = (1, 1) in that
                // example gives a = b = 1, scaled back to 0.5 each.
                centreWeight = 0.0f;
                const float sum = a + b;
                a /= sum;
                b /= sum;
            }
            else if (centreWeight > 1.0f)
            {
                // A negative a + b puts the sample on the far side of the origin from the pair, so
                // neither child gets weight.
                a = b = 0.0f;
                centreWeight = 1.0f;
            }
            weights[left] = a;
            weights[right] = b;
        }
    }
    // Without a centre child, the 0.25 left over in that example adds 0.125 to each of two
    // children, for 0.375 and 0.625.
    if (centre >= 0)
        weights[centre] = centreWeight;
    else
        for (UInt32 i = 0; i < count; ++i)
            weights[i] += centreWeight / float(count);
}

void GetWeightsFreeformCartesian(const Blend2dArrays& data, float* weights, Vector2f* offsets, float x, float y)
{
    const Vector2f s(x, y);
    for (UInt32 i = 0; i < data.count; ++i)
        offsets[i] = s - data.positions[i];
    for (UInt32 i = 0; i < data.count; ++i)
    {
        float weight = 1.0f;
        ForEachNeighbor(data, i, [&](UInt32 j) {
            const size_t pair = size_t(i) + size_t(j) * data.count;
            // The table holds the inverse squared distance, so h is 1 at child i and 0 at child j.
            // For children at 0 and 2 on the x axis and a sample at 0.5, the terms are 0.75 and
            // 0.25. Children at the same place have an inverse of 0, so h stays 1 and they do not
            // limit each other.
            const float h = 1.0f - data.pairAvgMagInv[pair] * Dot(offsets[i], data.pairVectors[pair]);
            if (h < 0.0f)
            {
                weight = 0.0f;
                return false;
            }
            weight = std::min(weight, h);
            return true;
        });
        weights[i] = weight;
    }
    NormaliseOrShare(weights, data.count);
}

// Works like the Cartesian form, but compares angle and length instead of position, and a term of
// exactly 0 also ends the walk.
void GetWeightsFreeformDirectional(const Blend2dArrays& data, float* weights, Vector2f* offsets, float x, float y)
{
    const Vector2f s(x, y);
    ComputeDirectionalOffsets(data, offsets, s);
    for (UInt32 i = 0; i < data.count; ++i)
    {
        // Only whole radians lower the starting weight: an angle of 0.8 starts at 1, while 2.5
        // starts at 1 - 2 / 3.1416 = 0.363.
        float weight = 1.0f - std::trunc(std::fabs(offsets[i].x)) / kPi;
        ForEachNeighbor(data, i, [&](UInt32 j) {
            float h;
            if (!DirectionalPairTerm(data, offsets, s, i, j, h))
                return true;
            if (h <= 0.0f)
            {
                weight = 0.0f;
                return false;
            }
            weight = std::min(weight, h);
            return true;
        });
        weights[i] = weight;
    }
    NormaliseOrShare(weights, data.count);
}

// Reports, for each child, the neighbour with the smallest term, the one that limits it in
// GetWeightsFreeformDirectional. The entry is -1 when a term of 0 or less rules the child out, or
// when no neighbour gives a term. On a tie the first neighbour listed stays.
void GetNeighborsFreeformDirectional(const Blend2dArrays& data, SInt32* outNeighbors, Vector2f* offsets, float x,
                                     float y)
{
    const Vector2f s(x, y);
    ComputeDirectionalOffsets(data, offsets, s);
    for (UInt32 i = 0; i < data.count; ++i)
    {
        SInt32 best = -1;
        float bestTerm = 0.0f;
        ForEachNeighbor(data, i, [&](UInt32 j) {
            float h;
            if (!DirectionalPairTerm(data, offsets, s, i, j, h))
                return true;
            if (h <= 0.0f)
            {
                best = -1;
                return false;
            }
            if (best < 0 || h < bestTerm)
            {
                best = SInt32(j);
                bestTerm = h;
            }
            return true;
        });
        outNeighbors[i] = best;
    }
}

void ComputeBlend2dPairData(UInt32 blendType, const Vector2f* positions, UInt32 count, float* magnitudes,
                            Vector2f* pairVectors, float* pairAvgMagInv)
{
    // Filled completely first, as the pair loop reads the magnitudes of both children.
    for (UInt32 i = 0; i < count; ++i)
        magnitudes[i] = Magnitude(positions[i]);
    for (UInt32 j = 0; j < count; ++j)
        for (UInt32 i = 0; i < count; ++i)
        {
            const size_t pair = size_t(i) + size_t(j) * count;
            const Vector2f& a = positions[i];
            const Vector2f& b = positions[j];
            // Every type but the directional one gets the Cartesian table: the plain vector from i
            // to j and its inverse squared length.
            if (blendType != kBlendTreeFreeformDirectional2D)
            {
                const Vector2f v = b - a;
                const float lengthSquared = SqrMagnitude(v);
                pairVectors[pair] = v;
                pairAvgMagInv[pair] = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
                continue;
            }
            float angle = 0.0f;
            if (!IsOrigin(a) && !IsOrigin(b))
            {
                angle = std::acos(std::clamp(Dot(a, b) / (magnitudes[i] * magnitudes[j]), -1.0f, 1.0f));
                if (a.x * b.y - a.y * b.x < 0.0f)
                    angle = -angle;
            }
            // k is the inverse of the average length, which makes the length difference relative.
            // Children at (1, 0) and (0, 3) give k = 0.5 and the vector (1.571, 1). Two children
            // at the origin give all zeros, which DirectionalPairTerm reports as a pair without
            // extent.
            const float magnitudeSum = magnitudes[i] + magnitudes[j];
            const float k = magnitudeSum > 0.0f ? 2.0f / magnitudeSum : 0.0f;
            pairVectors[pair] = Vector2f(angle, (magnitudes[j] - magnitudes[i]) * k);
            pairAvgMagInv[pair] = k;
        }
}

void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                             float x, float y)
{
    const UInt32 n = node.m_ChildCount;
    // These zeros stand when the node's data is missing or too short or its type is unknown; its
    // children then get no weight.
    std::fill(childWeights, childWeights + n, 0.0f);
    // A sample that is not finite has no direction: the 2D forms take the origin.
    if (node.m_BlendType != kBlendTree1D && !(std::isfinite(x) && std::isfinite(y)))
        x = y = 0.0f;
    Blend2dArrays arrays;
    switch (node.m_BlendType)
    {
    case kBlendTree1D:
    {
        const Blend1dDataConstant* data = node.m_Blend1dData.Get();
        if (data != nullptr && data->m_ChildThresholdCount >= n && (n == 0 || !data->m_ChildThresholdArray.IsNull()))
            GetWeights1d(data->m_ChildThresholdArray.Get(), n, childWeights, x);
        break;
    }
    case kBlendTreeSimpleDirectional2D:
        if (GetBlend2dArrays(node, false, false, arrays))
            GetWeightsSimpleDirectional(arrays.positions, n, childWeights, x, y);
        break;
    case kBlendTreeFreeformDirectional2D:
        // The offsets array has nodeCount entries, so a node with more children than that is left
        // at zero weight. The same limit applies to the Cartesian case.
        if (n <= workspace.nodeCount && GetBlend2dArrays(node, true, true, arrays))
            GetWeightsFreeformDirectional(arrays, childWeights, workspace.offsets, x, y);
        break;
    case kBlendTreeFreeformCartesian2D:
        if (n <= workspace.nodeCount && GetBlend2dArrays(node, true, false, arrays))
            GetWeightsFreeformCartesian(arrays, childWeights, workspace.offsets, x, y);
        break;
    default:
        break;
    }
}

UInt32 EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeMemory& parameters, BlendTreeOutput& output,
                         BlendTreeWorkspace& workspace, const AnimationSet* clips, UInt32 firstLeaf)
{
    // Leaves past the returned count are thus left at their defaults instead of showing an earlier
    // evaluation.
    for (UInt32 i = 0; i < output.leafCount; ++i)
        output.leaves[i] = BlendTreeLeaf();
    output.duration = 0.0f;

    const UInt32 n = tree.m_NodeCount;
    UInt32 written = 0;
    if (n > 0 && !tree.m_NodeArray.IsNull() && n <= workspace.nodeCount)
    {
        std::fill(workspace.nodeWeights, workspace.nodeWeights + n, 0.0f);
        workspace.nodeWeights[0] = 1.0f;
        // Counts leaves in node order, including those without weight, so that firstLeaf + leaf
        // keeps pointing at the matching entry of the clip set.
        UInt64 leaf = 0;
        for (UInt32 i = 0; i < n; ++i)
        {
            const BlendTreeNodeConstant* node = NodeAt(tree, i);
            if (node == nullptr)
                continue;
            const float weight = workspace.nodeWeights[i];
            if (IsLeaf(*node))
            {
                if (weight > 0.0f && written < output.leafCount)
                {
                    // A negative product marks the leaf as reversed, while its absolute value
                    // counts towards the duration. Weights 0.25 and 0.75 with lengths 2 and -4
                    // give 0.5 + 3 = 3.5, the second leaf reversed.
                    const float length = ClipLength(clips, UInt64(firstLeaf) + leaf) * node->m_Duration;
                    BlendTreeLeaf& out = output.leaves[written++];
                    out.weight = weight;
                    out.clipID = node->m_ClipID;
                    out.reverse = length < 0.0f;
                    out.mirror = node->m_Mirror;
                    out.cycleOffset = node->m_CycleOffset;
                    output.duration += std::fabs(length) * weight;
                }
                ++leaf;
                continue;
            }
            // Children must follow their parent; a node without weight gives none.
            if (!(weight > 0.0f) || node->m_ChildCount == 0 || node->m_ChildIndices.IsNull() ||
                node->m_ChildCount > n)
                continue;
            const float x = ReadFloatParameter(parameters, node->m_BlendEventID);
            const float y = node->m_BlendType == kBlendTree1D ? 0.0f : ReadFloatParameter(parameters, node->m_BlendEventYID);
            // The childWeights scratch is reused by each blend node, so its values must be spread
            // to the children before the next node is handled.
            ComputeBlendNodeWeights(*node, workspace, workspace.childWeights, x, y);
            for (UInt32 c = 0; c < node->m_ChildCount; ++c)
            {
                // A child index not above i would receive its weight after the loop had passed it,
                // so it is ignored. A parent weight of 0.5 and a child share of 0.4 give 0.2.
                const UInt32 child = node->m_ChildIndices[c];
                if (child > i && child < n)
                    workspace.nodeWeights[child] = workspace.childWeights[c] * weight;
            }
        }
    }
    // Applies only when no leaf was written. Leaves with weight but no clip count as written and
    // can leave the duration at 0.
    if (written == 0)
        output.duration = 1.0f;
    return written;
}

BlendTreeConstant* CreateSingleClipBlendTree(UInt32 clipID, memory::Allocator& allocator)
{
    BlendTreeConstant* tree = ctrlmem::NewObject<BlendTreeConstant>(allocator);
    OffsetPtr<BlendTreeNodeConstant>* nodes = ctrlmem::NewArray<OffsetPtr<BlendTreeNodeConstant>>(allocator, 1);
    BlendTreeNodeConstant* node = ctrlmem::NewObject<BlendTreeNodeConstant>(allocator);
    // The three allocations are checked together, so a failure of one also releases the others.
    if (tree == nullptr || nodes == nullptr || node == nullptr)
    {
        ctrlmem::DeleteObject(allocator, node);
        ctrlmem::DeleteArray(allocator, nodes, 1);
        ctrlmem::DeleteObject(allocator, tree);
        return nullptr;
    }
    node->m_BlendType = kBlendTree1D;
    node->m_BlendEventID = kBlendTreeNoClip;
    node->m_BlendEventYID = kBlendTreeNoClip;
    // The clip ID makes this node a leaf. As the root it always has weight 1, so evaluation yields
    // this one clip at full weight.
    node->m_ClipID = clipID;
    node->m_ClipIndex = kBlendTreeNoClip;
    node->m_Duration = 1.0f;
    node->m_CycleOffset = 0.0f;
    node->m_Mirror = false;
    nodes[0] = node;
    tree->m_NodeCount = 1;
    tree->m_NodeArray = nodes;
    return tree;
}

// Frees the nodes but not child index arrays or blend data, so it suits only trees from
// CreateSingleClipBlendTree, whose node is given neither.
void DestroySingleClipBlendTree(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (tree == nullptr)
        return;
    if (!tree->m_NodeArray.IsNull())
    {
        for (UInt32 i = 0; i < tree->m_NodeCount; ++i)
            ctrlmem::DeleteObject(allocator, tree->m_NodeArray[i].Get());
        ctrlmem::DeleteArray(allocator, tree->m_NodeArray.Get(), tree->m_NodeCount);
    }
    ctrlmem::DeleteObject(allocator, tree);
}

// Counts leaf nodes, not distinct clips: an ID used by two leaves counts twice.
UInt32 CountBlendTreeLeaves(const BlendTreeConstant& tree)
{
    UInt32 count = 0;
    for (UInt32 i = 0; i < tree.m_NodeCount; ++i)
        if (const BlendTreeNodeConstant* node = NodeAt(tree, i))
            count += IsLeaf(*node) ? 1 : 0;
    return count;
}

// The caller provides room for CountBlendTreeLeaves entries. IDs come in node order, the order in
// which EvaluateBlendTree numbers its leaves, and repeats are kept.
void CollectBlendTreeClipIDs(const BlendTreeConstant& tree, UInt32* out)
{
    for (UInt32 i = 0; i < tree.m_NodeCount; ++i)
        if (const BlendTreeNodeConstant* node = NodeAt(tree, i))
            if (IsLeaf(*node))
                *out++ = node->m_ClipID;
}

// Gives an upper bound on the leaves that can carry weight at the same time, worked out from the
// structure alone without reading parameters.
UInt32 MaxActiveBlendTreeLeaves(const BlendTreeConstant& tree)
{
    const UInt32 n = tree.m_NodeCount;
    if (n == 0 || tree.m_NodeArray.IsNull())
        return 0;
    // Children follow their parents, so one pass from the last node up.
    std::vector<UInt64> active(n, 0);
    for (UInt32 i = n; i-- > 0;)
    {
        const BlendTreeNodeConstant* node = NodeAt(tree, i);
        if (node == nullptr)
            continue;
        UInt64 value = IsLeaf(*node) ? 1 : 0;
        UInt64 children = 0;
        UInt64 previous = 0;
        for (UInt32 c = 0; c < node->m_ChildCount && node->m_ChildCount <= n && !node->m_ChildIndices.IsNull(); ++c)
        {
            const UInt32 child = node->m_ChildIndices[c];
            // A child that EvaluateBlendTree would ignore adds nothing here either.
            const UInt64 childValue = child > i && child < n ? active[child] : 0;
            // A 1D node gives weight to at most two adjacent children, so the best neighbouring
            // pair counts; other types may use all children at once. Child values 1, 3 and 2 give
            // 5 for a 1D node and 6 otherwise.
            if (node->m_BlendType == kBlendTree1D)
                children = std::max(children, previous + childValue);
            else
                children += childValue;
            previous = childValue;
        }
        active[i] = value + children;
    }
    // Sums are kept in 64 bits and capped here, so a large total does not wrap to a small one.
    return UInt32(std::min<UInt64>(active[0], 0xFFFFFFFFu));
}

} // namespace tavrin::animation
