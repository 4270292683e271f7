#pragma once
// The records the Animator and the controller binding code share: the
// animation set of a controller (one record per clip slot), value arrays
// (one storage per value type), their masks, and the human pose. The layout
// of values (ValueArrayConstant, ValueConstant) is the clip constant's.
// Every allocation goes through a tavrin allocator; null results are
// tolerated (the create functions then answer null).
#include "Runtime/Animation/Constant/Xform.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin { namespace memory { class Allocator; } }
struct ClipMuscleConstant;
struct ValueConstant;
struct ValueArrayConstant;
struct AnimatorControllerConstant;

// Value types of a ValueConstant's m_Type.
enum AnimatorValueType : UInt32
{
    kAnimatorValueFloat = 1,
    kAnimatorValueObjectReference = 3,
    kAnimatorValuePosition = 6,
    kAnimatorValueRotation = 7,
    kAnimatorValueScale = 8,
    kAnimatorValueNone = 10,
};

// ---- value layouts ----
// count entries, each (0, 0, 10, 0); null for 0 or when the memory cannot be had.
ValueArrayConstant* CreateValueArrayConstant(UInt32 count, tavrin::memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, tavrin::memory::Allocator& allocator);
// Index of the first entry whose m_ID is id; -1 when absent.
SInt32 FindValueIndex(const ValueArrayConstant* constant, UInt32 id);
// The first count entries (fewer when the layout is shorter).
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, UInt32 count, tavrin::memory::Allocator& allocator);
UInt32 GetValueCount(const ValueArrayConstant* constant);
const ValueConstant* GetValue(const ValueArrayConstant& constant, UInt32 index);

// ---- value arrays ----
// Storage per value type; positions and scales keep w at 0.
struct ValueArray
{
    UInt32 positionCount = 0;
    float4* positionValues = nullptr;
    UInt32 rotationCount = 0;
    float4* rotationValues = nullptr;
    UInt32 scaleCount = 0;
    float4* scaleValues = nullptr;
    UInt32 floatCount = 0;
    float* floatValues = nullptr;
    UInt32 intCount = 0;
    SInt32* intValues = nullptr;
};

// Sized by the layout's counts per type (object references count as integers),
// zero-filled, rotations identity.
ValueArray* CreateValueArray(const ValueArrayConstant* layout, tavrin::memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, tavrin::memory::Allocator& allocator);

// One bool per value, grouped as the array groups them.
struct ValueArrayMask
{
    UInt32 positionCount = 0;
    bool* positionValues = nullptr;
    UInt32 rotationCount = 0;
    bool* rotationValues = nullptr;
    UInt32 scaleCount = 0;
    bool* scaleValues = nullptr;
    UInt32 floatCount = 0;
    bool* floatValues = nullptr;
    UInt32 intCount = 0;
    bool* intValues = nullptr;
};

// All false.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* layout, tavrin::memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, tavrin::memory::Allocator& allocator);
// The mask entry of the value at index in layout (its type and m_Index); null when out of range.
bool* GetValueMaskEntry(ValueArrayMask& mask, const ValueArrayConstant& layout, UInt32 index);

// ---- the animation set ----
struct AnimationSetClip
{
    const ClipMuscleConstant* muscleConstant = nullptr;
    SInt32 clipIndex = 0;
    UInt32 curveCountToEvaluate = 0;
    // One entry per slot of the type: the clip's curve number, -1 without one.
    SInt16* positionIndices = nullptr;
    SInt16* rotationIndices = nullptr;
    SInt16* scaleIndices = nullptr;
    SInt16* floatIndices = nullptr;
    SInt16* intIndices = nullptr;
    // The clip's object-reference curve mapping (instance IDs).
    UInt32 intTableCount = 0;
    SInt32* intTable = nullptr;
};

struct AnimationSet
{
    UInt32 layerCount = 0;
    // One mask per controller layer (null until filled).
    ValueArrayMask** layerMasks = nullptr;
    UInt32 clipCount = 0;
    AnimationSetClip* clips = nullptr;
    // One entry per controller parameter: the float binding fed by a curve, -1 none.
    UInt32 parameterCount = 0;
    SInt32* parameterCurveIndices = nullptr;
    SInt32 gravityWeightIndex = -1;
    // Entries of the integer table a clip record takes per value.
    SInt32 intTableStride = 0;
};

// For a controller constant (its layer and parameter counts through
// AnimatorConstantServices) and clipCount clip records; null for a null constant.
AnimationSet* CreateAnimationSet(const AnimatorControllerConstant* controller, UInt32 clipCount, tavrin::memory::Allocator& allocator);
// Frees the clip records' maps and tables, the masks and the set; null is accepted.
void DestroyAnimationSet(AnimationSet* set, tavrin::memory::Allocator& allocator);

// ---- the human pose ----
struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
};

struct HandPose
{
    static constexpr int kDoFCount = 20;
    xform m_GrabX;
    float m_DoFArray[kDoFCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;
};

// Defaults: identity transforms, zero weights and values.
struct HumanPose
{
    static constexpr int kGoalCount = 4;
    static constexpr int kDoFCount = 52;
    xform m_RootX;
    float4 m_LookAtPosition;
    float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kDoFCount] = {};
};
