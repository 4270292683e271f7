/*
 * Creates, copies, searches and frees the records that controller binding works on: value layouts,
 * value arrays, masks and the animation set. A layout lists typed values; CountTypes reduces it to
 * one count per storage class, and value arrays and masks then get one array per class. When
 * memory fails, the creators release what they already hold and give null. CreateValueArray,
 * CreateValueArrayMask and CreateAnimationSet do this by running the matching destroy function on
 * the half-built record, which works because a count is stored only together with its array. A
 * record must be freed through the allocator that made it.
 */
#include "Runtime/Animation/AnimatorRecords.h"
#include <algorithm>
#include "Runtime/Animation/AnimatorAllocation.h"
#include "Runtime/Animation/AnimatorConstantServices.h"

namespace ctrl_anim = tavrin::animation;
namespace ctrl_mem = tavrin::memory;

// A count of 0 gives a valid record without an array, so a null result always means that memory
// failed.
ctrl_anim::ValueArrayConstant* CreateValueArrayConstant(UInt32 count, ctrl_mem::Allocator& allocator)
{
    ctrl_anim::ValueArrayConstant* constant = ctrlmem::NewObject<ctrl_anim::ValueArrayConstant>(allocator);
    if (constant == nullptr || count == 0)
        return constant;
    ctrl_anim::ValueConstant* values = ctrlmem::NewArray<ctrl_anim::ValueConstant>(allocator, count);
    if (values == nullptr)
    {
        ctrlmem::DeleteObject(allocator, constant);
        return nullptr;
    }
    // The count is written only once the array exists, so no record ever claims values it does not
    // have.
    constant->m_Count = count;
    constant->m_ValueArray = values;
    return constant;
}

void DestroyValueArrayConstant(ctrl_anim::ValueArrayConstant* constant, ctrl_mem::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The values go first, because both their pointer and the count that DeleteArray needs for the
    // destructors live in the record freed next.
    ctrlmem::DeleteArray(allocator, constant->m_ValueArray.Get(), constant->m_Count);
    ctrlmem::DeleteObject(allocator, constant);
}

// Searches linearly, so with duplicate IDs the lowest index wins. A null layout and an unknown ID
// both give -1, which callers must test before using the result as an unsigned index.
SInt32 FindValueIndex(const ctrl_anim::ValueArrayConstant* constant, UInt32 id)
{
    if (constant == nullptr)
        return -1;
    for (UInt32 i = 0; i < constant->m_Count; ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return static_cast<SInt32>(i);
    return -1;
}

ctrl_anim::ValueArrayConstant* CopyValueArrayConstant(const ctrl_anim::ValueArrayConstant& source, UInt32 count, ctrl_mem::Allocator& allocator)
{
    // Clamped so that a large request cannot read past the source. From a source of 6 values,
    // asking for 10 copies 6, and asking for 4 copies the first 4.
    if (count > source.m_Count)
        count = source.m_Count;
    ctrl_anim::ValueArrayConstant* copy = CreateValueArrayConstant(count, allocator);
    if (copy == nullptr)
        return nullptr;
    for (UInt32 i = 0; i < count; ++i)
        copy->m_ValueArray[i] = source.m_ValueArray[i];
    return copy;
}

// Compares the exact type, so bools and triggers are counted apart here, although CountTypes puts
// them into one storage class.
UInt32 CountValuesOfType(const ctrl_anim::ValueArrayConstant& constant, UInt32 type)
{
    UInt32 count = 0;
    for (UInt32 i = 0; i < constant.m_Count; ++i)
        if (constant.m_ValueArray[i].m_Type == type)
            ++count;
    return count;
}

namespace ctrlrecords
{
// Counts per storage class.
struct TypeCounts
{
    UInt32 bools = 0, ints = 0, floats = 0, position = 0, quaternion = 0, scale = 0;
};

TypeCounts CountTypes(const ctrl_anim::ValueArrayConstant& layout)
{
    TypeCounts counts;
    for (UInt32 i = 0; i < layout.m_Count; ++i)
    {
        // Bools and triggers share storage, so a layout of bool, trigger, float, float gives bools
        // 2 and floats 2. A type without a case here is counted nowhere and gets no storage.
        switch (layout.m_ValueArray[i].m_Type)
        {
        case kAnimatorValueBool:
        case kAnimatorValueTrigger: ++counts.bools; break;
        case kAnimatorValueInt: ++counts.ints; break;
        case kAnimatorValueFloat: ++counts.floats; break;
        case kAnimatorValuePosition: ++counts.position; break;
        case kAnimatorValueQuaternion: ++counts.quaternion; break;
        case kAnimatorValueScale: ++counts.scale; break;
        default: break;
        }
    }
    return counts;
}

// One storage class: count elements of T, or none; false when memory failed.
template<class T>
bool AllocateClass(ctrl_mem::Allocator& allocator, UInt32 count, UInt32& storedCount, T*& storage)
{
    // NewArray gives null both for count 0 and for failed memory, and comparing the counts tells
    // the two apart. Count 0 stores 0 and succeeds, while a failed request for 3 stores 0 and
    // returns false.
    storage = ctrlmem::NewArray<T>(allocator, count);
    storedCount = storage != nullptr ? count : 0;
    return storedCount == count;
}

template<class T>
void ReleaseClass(ctrl_mem::Allocator& allocator, UInt32& count, T*& storage)
{
    // The count must still be intact here, since DeleteArray runs that many destructors. Resetting
    // both fields afterwards makes a repeated release find a null array and do nothing.
    ctrlmem::DeleteArray(allocator, storage, count);
    storage = nullptr;
    count = 0;
}

// Both records share the six (count, storage) pairs; masks leave bools empty.
template<class Record>
bool AllocateClasses(ctrl_mem::Allocator& allocator, const TypeCounts& counts, bool withBools, Record& record)
{
    // In the lines below the call stands left of "&& ok", so every class is attempted even after
    // one has failed. That gives each count and pointer a consistent value, which ReleaseClasses
    // relies on when it cleans up.
    bool ok = AllocateClass(allocator, withBools ? counts.bools : 0, record.boolCount, record.boolValues);
    ok = AllocateClass(allocator, counts.ints, record.intCount, record.intValues) && ok;
    ok = AllocateClass(allocator, counts.floats, record.floatCount, record.floatValues) && ok;
    ok = AllocateClass(allocator, counts.position, record.positionCount, record.positionValues) && ok;
    ok = AllocateClass(allocator, counts.quaternion, record.rotationCount, record.rotationValues) && ok;
    ok = AllocateClass(allocator, counts.scale, record.scaleCount, record.scaleValues) && ok;
    return ok;
}

// Also accepts a record whose allocation failed partway: a class without storage has a null array
// and count 0, which DeleteArray skips.
template<class Record>
void ReleaseClasses(ctrl_mem::Allocator& allocator, Record& record)
{
    ReleaseClass(allocator, record.boolCount, record.boolValues);
    ReleaseClass(allocator, record.intCount, record.intValues);
    ReleaseClass(allocator, record.floatCount, record.floatValues);
    ReleaseClass(allocator, record.positionCount, record.positionValues);
    ReleaseClass(allocator, record.rotationCount, record.rotationValues);
    ReleaseClass(allocator, record.scaleCount, record.scaleValues);
}
} // namespace ctrlrecords

ValueArray* CreateValueArray(const ctrl_anim::ValueArrayConstant& layout, ctrl_mem::Allocator& allocator)
{
    ValueArray* values = ctrlmem::NewObject<ValueArray>(allocator);
    if (values == nullptr)
        return nullptr;
    if (!ctrlrecords::AllocateClasses(allocator, ctrlrecords::CountTypes(layout), true, *values))
    {
        DestroyValueArray(values, allocator);
        return nullptr;
    }
    // Bools, ints, floats and positions are zero from the allocation.
    for (UInt32 i = 0; i < values->rotationCount; ++i)
        values->rotationValues[i] = tavrin::math::float4(0.0f, 0.0f, 0.0f, 1.0f);
    // Scale is neutral at 1, just as the rotations above need the identity quaternion. The zeros
    // left by the allocation would be a valid start for neither.
    for (UInt32 i = 0; i < values->scaleCount; ++i)
        values->scaleValues[i] = tavrin::math::float4(1.0f, 1.0f, 1.0f, 1.0f);
    return values;
}

void DestroyValueArray(ValueArray* values, ctrl_mem::Allocator& allocator)
{
    if (values == nullptr)
        return;
    ctrlrecords::ReleaseClasses(allocator, *values);
    ctrlmem::DeleteObject(allocator, values);
}

// The mask has one bool for each value in a stored class, laid out like the value array of the
// same layout. The entries start as false, because NewArray value-initialises them.
ValueArrayMask* CreateValueArrayMask(const ctrl_anim::ValueArrayConstant& layout, ctrl_mem::Allocator& allocator)
{
    ValueArrayMask* mask = ctrlmem::NewObject<ValueArrayMask>(allocator);
    if (mask == nullptr)
        return nullptr;
    if (!ctrlrecords::AllocateClasses(allocator, ctrlrecords::CountTypes(layout), false, *mask))
    {
        DestroyValueArrayMask(mask, allocator);
        return nullptr;
    }
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, ctrl_mem::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    ctrlrecords::ReleaseClasses(allocator, *mask);
    ctrlmem::DeleteObject(allocator, mask);
}

// Looks up in two steps: index selects a layout entry, then that entry's type selects the array
// and its m_Index the place within it. In a layout of one position and two floats with m_Index 0,
// 0 and 1, index 2 gives floatValues + 1. Null means that there is no entry, as for an index past
// the layout or for a bool, which masks do not store.
bool* GetValueMaskEntry(ValueArrayMask& mask, const ctrl_anim::ValueArrayConstant& layout, UInt32 index)
{
    if (index >= layout.m_Count)
        return nullptr;
    const ctrl_anim::ValueConstant& value = layout.m_ValueArray[index];
    bool* entries = nullptr;
    UInt32 count = 0;
    switch (value.m_Type)
    {
    case kAnimatorValuePosition: entries = mask.positionValues; count = mask.positionCount; break;
    case kAnimatorValueRotation: entries = mask.rotationValues; count = mask.rotationCount; break;
    case kAnimatorValueScale: entries = mask.scaleValues; count = mask.scaleCount; break;
    case kAnimatorValueFloat: entries = mask.floatValues; count = mask.floatCount; break;
    case kAnimatorValueInt: entries = mask.intValues; count = mask.intCount; break;
    default: return nullptr;
    }
    // The layout and the mask arrive as separate arguments, so m_Index is checked against the
    // mask's own count before it is used.
    return value.m_Index < count ? entries + value.m_Index : nullptr;
}

AnimationSet* CreateAnimationSet(const AnimatorControllerConstant* controller, UInt32 clipCount, ctrl_mem::Allocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    const AnimatorConstantServices& services = GetAnimatorConstantServices();
    const UInt32 layerCount = services.GetLayerCount(*controller);
    const ctrl_anim::ValueArrayConstant* parameters = services.GetParameterLayout(*controller);
    const UInt32 parameterCount = parameters != nullptr ? parameters->m_Count : 0;

    AnimationSet* set = ctrlmem::NewObject<AnimationSet>(allocator);
    if (set == nullptr)
        return nullptr;
    // Only the pointer array is allocated for the layers. The masks themselves start as null, and
    // the clip records start value-initialised.
    set->layerMasks = ctrlmem::NewArray<ValueArrayMask*>(allocator, layerCount);
    set->clips = ctrlmem::NewArray<AnimationSetClip>(allocator, clipCount);
    set->parameterCurveIndices = ctrlmem::NewArray<SInt32>(allocator, parameterCount);
    // Each count follows its array, so DestroyAnimationSet never loops over an array that could
    // not be allocated.
    set->layerCount = set->layerMasks != nullptr ? layerCount : 0;
    set->clipCount = set->clips != nullptr ? clipCount : 0;
    set->parameterCount = set->parameterCurveIndices != nullptr ? parameterCount : 0;
    // A null array counts as failure only if elements were asked for. A controller without layers
    // has null layerMasks and layerCount 0, and passes.
    if (set->layerCount != layerCount || set->clipCount != clipCount || set->parameterCount != parameterCount)
    {
        DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    // The allocation left zeros, which would read as the first index. -1 is the same "none" value
    // that FindValueIndex returns.
    for (UInt32 i = 0; i < parameterCount; ++i)
        set->parameterCurveIndices[i] = -1;
    // A service that answers 0 still yields a capacity of 2, while an answer of 7 stays 7.
    set->leafCapacity = std::max<UInt32>(services.GetLeafCapacity(*controller), 2);
    return set;
}

namespace ctrlrecords
{
void ReleaseClipRecord(AnimationSetClip& clip, ctrl_mem::Allocator& allocator)
{
    // The index maps are freed without their sizes: plain integers need no destructor.
    allocator.Deallocate(clip.positionIndices);
    allocator.Deallocate(clip.rotationIndices);
    allocator.Deallocate(clip.scaleIndices);
    allocator.Deallocate(clip.floatIndices);
    allocator.Deallocate(clip.intIndices);
    allocator.Deallocate(clip.intTable);
    // Clears the pointers just freed, so the record holds no dangling addresses when DeleteArray
    // later destroys it.
    clip = AnimationSetClip();
}
} // namespace ctrlrecords

void DestroyAnimationSet(AnimationSet* set, ctrl_mem::Allocator& allocator)
{
    if (set == nullptr)
        return;
    // What the records and pointers refer to must go before the arrays that hold them. For a
    // half-built set, a missing array has count 0 and its loop does not run.
    for (UInt32 i = 0; i < set->clipCount; ++i)
        ctrlrecords::ReleaseClipRecord(set->clips[i], allocator);
    // A mask that was never filled in is null, and DestroyValueArrayMask returns at once for it.
    for (UInt32 i = 0; i < set->layerCount; ++i)
        DestroyValueArrayMask(set->layerMasks[i], allocator);
    ctrlmem::DeleteArray(allocator, set->clips, set->clipCount);
    ctrlmem::DeleteArray(allocator, set->layerMasks, set->layerCount);
    ctrlmem::DeleteArray(allocator, set->parameterCurveIndices, set->parameterCount);
    ctrlmem::DeleteObject(allocator, set);
}
