#pragma once
// Blend tree evaluation: a BlendTreeConstant and the controller's parameter
// values become a list of weighted leaves (clip, weight, direction, cycle
// offset, mirror) and the weighted clip duration. Inner nodes share their
// weight among their children from one parameter (1D) or two (2D simple
// directional, freeform directional, freeform cartesian).
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Constant/ValueArrayConstant.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Animator/Evaluation/ControllerConstant.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

enum BlendTreeType : UInt32
{
    kBlendTree1D = 0,
    kBlendTreeSimpleDirectional2D = 1,
    kBlendTreeFreeformDirectional2D = 2,
    kBlendTreeFreeformCartesian2D = 3,
};

inline constexpr UInt32 kBlendTreeNoClip = BlendTreeNodeConstant::kNoClip;

struct BlendTreeLeaf
{
    float weight = 0.0f;
    UInt32 clipID = kBlendTreeNoClip; // kBlendTreeNoClip marks an empty slot
    bool reverse = false;             // the leaf plays backwards
    bool mirror = false;
    float cycleOffset = 0.0f;
};

struct BlendTreeOutput
{
    BlendTreeLeaf* leaves = nullptr;
    UInt32 leafCount = 0; // capacity
    float duration = 0.0f;
};

// Scratch of one evaluation, sized by the tree's node count.
struct BlendTreeWorkspace
{
    UInt32 nodeCount = 0;
    float* nodeWeights = nullptr;
    float* childWeights = nullptr;
    Vector2f* offsets = nullptr; // polar or cartesian offsets of the children
};

// The parameter source of one evaluation; the state machine step fills both
// before every evaluation.
struct BlendTreeMemory
{
    const ValueArrayConstant* values = nullptr;
    const ValueArray* parameters = nullptr;
};

BlendTreeMemory* CreateBlendTreeMemory(memory::Allocator& allocator);
void DestroyBlendTreeMemory(BlendTreeMemory* memory, memory::Allocator& allocator); // null ignored
// leafCount zeroed leaves (clip ids kBlendTreeNoClip).
BlendTreeOutput* CreateBlendTreeOutput(UInt32 leafCount, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(UInt32 nodeCount, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);

// Resets output and fills it with the weighted leaves in node order; leaf k
// of the tree takes its clip length from clip entry firstLeaf + k of clips
// (0 without the entry or its clip). Duration 1 when no leaf has weight.
// Returns the number of leaves written. A workspace smaller than the tree, a
// child that does not follow its parent or blend data shorter than the
// children leaves the nodes concerned without weight.
UInt32 EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeMemory& parameters, BlendTreeOutput& output,
                         BlendTreeWorkspace& workspace, const AnimationSet* clips, UInt32 firstLeaf);

// The child weights of an inner node at parameters (x, y); childWeights holds
// one float per child. Blend data shorter than the children gives zeros.
void ComputeBlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                             float x, float y);

// The weight functions over plain arrays (count children).
// Thresholds ascending. Equal adjacent thresholds give the lower child all of it.
void GetWeights1d(const float* thresholds, UInt32 count, float* weights, float x);
void GetWeightsSimpleDirectional(const Vector2f* positions, UInt32 count, float* weights, float x, float y);
// pairVectors and pairAvgMagInv hold count * count entries (pair i, j at i + j * count);
// neighbors holds count lists of child indices (others are passed over);
// offsets is scratch of count entries. A zero sum gives every child 1 / count.
struct Blend2dArrays
{
    UInt32 count = 0;
    const Vector2f* positions = nullptr;
    const float* magnitudes = nullptr; // directional only
    const Vector2f* pairVectors = nullptr;
    const float* pairAvgMagInv = nullptr;
    const MotionNeighborList* neighbors = nullptr;
};
void GetWeightsFreeformCartesian(const Blend2dArrays& data, float* weights, Vector2f* offsets, float x, float y);
void GetWeightsFreeformDirectional(const Blend2dArrays& data, float* weights, Vector2f* offsets, float x, float y);
// For each child, the neighbour j whose pair term at (x, y) is the smallest
// positive one; -1 when some term is not positive.
void GetNeighborsFreeformDirectional(const Blend2dArrays& data, SInt32* outNeighbors, Vector2f* offsets, float x,
                                     float y);

// What a builder stores for a freeform node from its child positions, so the
// runtime's terms agree: magnitudes (count), and per ordered pair i + j * count
// the pair vector and the pair inverse average magnitude (count * count each).
// Cartesian: v = p_j - p_i, k = 1 / |v|^2. Directional: v = (signed angle
// from p_i to p_j, (|p_j| - |p_i|) * k), k = 2 / (|p_i| + |p_j|) (0 at the
// origin). Every other child is a neighbour: the weights are then exact.
void ComputeBlend2dPairData(UInt32 blendType, const Vector2f* positions, UInt32 count, float* magnitudes,
                            Vector2f* pairVectors, float* pairAvgMagInv);

// A tree of one leaf node playing clipID (duration 1, no children, no blend data).
BlendTreeConstant* CreateSingleClipBlendTree(UInt32 clipID, memory::Allocator& allocator);
// Frees what CreateSingleClipBlendTree made (null ignored).
void DestroySingleClipBlendTree(BlendTreeConstant* tree, memory::Allocator& allocator);

// Nodes with a clip.
UInt32 CountBlendTreeLeaves(const BlendTreeConstant& tree);
// Their m_ClipID values in node order into out (CountBlendTreeLeaves entries).
void CollectBlendTreeClipIDs(const BlendTreeConstant& tree, UInt32* out);
// The most leaves that can have weight at once (0 for an empty tree).
UInt32 MaxActiveBlendTreeLeaves(const BlendTreeConstant& tree);

} // namespace tavrin::animation
