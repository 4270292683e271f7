#pragma once
// The records the Animator and the controller binding code share: the
// animation set of a controller (one record per clip slot), value arrays
// (one storage per value type), their masks. The layout of values
// (ValueArrayConstant, ValueConstant) and the human pose are the clip
// constant's (Constant/). Every allocation goes through a tavrin allocator;
// a null result is tolerated (the create functions then answer null).
#include "Runtime/Animation/Constant/BlobMath.h"
#include "Runtime/Animation/Constant/HumanPose.h"
#include "Runtime/Animation/Constant/ValueArrayConstant.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation { struct ClipMuscleConstant; }
// The Animator's controller constant: opaque here, read through AnimatorConstantServices.
struct AnimatorControllerConstant;

// Value kinds of a ValueConstant's m_Type. Kinds 4 and 9 share the bool
// storage (and its index counter); any other kind has no storage.
enum AnimatorValueType : UInt32
{
    kAnimatorValueFloat = 1,
    kAnimatorValueInt = 3,
    kAnimatorValueObjectReference = 3,
    kAnimatorValueBool = 4,
    kAnimatorValuePosition = 6,
    kAnimatorValueRotation = 7,
    kAnimatorValueQuaternion = 7,
    kAnimatorValueScale = 8,
    kAnimatorValueTrigger = 9,
    kAnimatorValueNone = 10,
};

// ---- value layouts ----
// count entries, each (0, 0, 10, 0); an empty layout for 0; null when the memory cannot be had.
tavrin::animation::ValueArrayConstant* CreateValueArrayConstant(UInt32 count, tavrin::memory::Allocator& allocator);
// Null is accepted.
void DestroyValueArrayConstant(tavrin::animation::ValueArrayConstant* constant, tavrin::memory::Allocator& allocator);
// Index of the first entry whose m_ID is id; -1 when absent (or no layout).
SInt32 FindValueIndex(const tavrin::animation::ValueArrayConstant* constant, UInt32 id);
// The first count entries (all of them when the layout is shorter).
tavrin::animation::ValueArrayConstant* CopyValueArrayConstant(const tavrin::animation::ValueArrayConstant& source,
                                                              UInt32 count, tavrin::memory::Allocator& allocator);
// Entries of type in the layout.
UInt32 CountValuesOfType(const tavrin::animation::ValueArrayConstant& constant, UInt32 type);

// ---- value arrays ----
// Storage per storage class, in the stored order (bool, int, float,
// position, rotation, scale). Object references are the ints; kinds 4 and 9
// the bools.
struct ValueArray
{
    UInt32 boolCount = 0;
    bool* boolValues = nullptr;
    UInt32 intCount = 0;
    SInt32* intValues = nullptr;
    UInt32 floatCount = 0;
    float* floatValues = nullptr;
    UInt32 positionCount = 0;
    tavrin::math::float4* positionValues = nullptr;
    UInt32 rotationCount = 0;
    tavrin::math::float4* rotationValues = nullptr;
    UInt32 scaleCount = 0;
    tavrin::math::float4* scaleValues = nullptr;

    static const char* GetTypeString() { return "ValueArray"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferStorage(transfer, boolCount, boolValues, "m_BoolValues");
        transfer.Align();
        TransferStorage(transfer, intCount, intValues, "m_IntValues");
        TransferStorage(transfer, floatCount, floatValues, "m_FloatValues");
        TransferStorage(transfer, positionCount, positionValues, "m_PositionValues");
        TransferStorage(transfer, rotationCount, rotationValues, "m_QuaternionValues");
        TransferStorage(transfer, scaleCount, scaleValues, "m_ScaleValues");
    }

private:
    // Reading takes fresh storage from the transfer's allocator (as every blob array does).
    template<class T, class TransferFunction>
    static void TransferStorage(TransferFunction& transfer, UInt32& count, T*& values, const char* name)
    {
        tavrin::OffsetPtr<T> storage(values);
        tavrin::TransferBlobArray(transfer, count, storage, name);
        values = storage.Get();
    }
};

// Sized by the layout's counts per storage class; neutral values: bools
// false, ints and floats 0, positions (0, 0, 0, 0), quaternions (0, 0, 0, 1),
// scales (1, 1, 1, 1). Null when the memory cannot be had.
ValueArray* CreateValueArray(const tavrin::animation::ValueArrayConstant& layout, tavrin::memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, tavrin::memory::Allocator& allocator);

// One flag per value, laid out as the array is. The bool pair stays empty:
// masks cover ints, floats, positions, quaternions and scales.
struct ValueArrayMask
{
    UInt32 boolCount = 0;
    bool* boolValues = nullptr;
    UInt32 intCount = 0;
    bool* intValues = nullptr;
    UInt32 floatCount = 0;
    bool* floatValues = nullptr;
    UInt32 positionCount = 0;
    bool* positionValues = nullptr;
    UInt32 rotationCount = 0;
    bool* rotationValues = nullptr;
    UInt32 scaleCount = 0;
    bool* scaleValues = nullptr;
};

// All false.
ValueArrayMask* CreateValueArrayMask(const tavrin::animation::ValueArrayConstant& layout,
                                     tavrin::memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, tavrin::memory::Allocator& allocator);
// The mask entry of the layout's value at index (by its type and m_Index); null when outside the mask.
bool* GetValueMaskEntry(ValueArrayMask& mask, const tavrin::animation::ValueArrayConstant& layout, UInt32 index);

// ---- the animation set ----
struct AnimationSetClip
{
    const tavrin::animation::ClipMuscleConstant* muscleConstant = nullptr;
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
    // Leaves one blend output can hold: twice the most any blend tree of the
    // controller can weight at once, at least 2.
    UInt32 leafCapacity = 2;
    UInt32 layerCount = 0;
    // One mask per controller layer (null until filled).
    ValueArrayMask** layerMasks = nullptr;
    UInt32 clipCount = 0;
    AnimationSetClip* clips = nullptr;
    // One entry per controller parameter: the float binding a curve feeds, -1 none.
    UInt32 parameterCount = 0;
    SInt32* parameterCurveIndices = nullptr;
    SInt32 gravityWeightIndex = -1;
    // Entries of a clip record's integer table per value.
    SInt32 intTableStride = 0;
};

// For a controller constant (its layer and parameter counts and leaf capacity come through
// AnimatorConstantServices) and clipCount zeroed clip records; null for a
// null constant or when the memory cannot be had.
AnimationSet* CreateAnimationSet(const AnimatorControllerConstant* controller, UInt32 clipCount,
                                 tavrin::memory::Allocator& allocator);
// Frees the clip records' maps and tables, the masks and the set; null is accepted.
void DestroyAnimationSet(AnimationSet* set, tavrin::memory::Allocator& allocator);
