#include "Runtime/Animation/AnimatorRecords.h"
#include <algorithm>
#include "Runtime/Animation/AnimatorAllocation.h"
#include "Runtime/Animation/AnimatorConstantServices.h"

namespace ctrl_anim = tavrin::animation;
namespace ctrl_mem = tavrin::memory;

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
    constant->m_Count = count;
    constant->m_ValueArray = values;
    return constant;
}

void DestroyValueArrayConstant(ctrl_anim::ValueArrayConstant* constant, ctrl_mem::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    ctrlmem::DeleteArray(allocator, constant->m_ValueArray.Get(), constant->m_Count);
    ctrlmem::DeleteObject(allocator, constant);
}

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
    if (count > source.m_Count)
        count = source.m_Count;
    ctrl_anim::ValueArrayConstant* copy = CreateValueArrayConstant(count, allocator);
    if (copy == nullptr)
        return nullptr;
    for (UInt32 i = 0; i < count; ++i)
        copy->m_ValueArray[i] = source.m_ValueArray[i];
    return copy;
}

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
// Counts per type: position, rotation, scale, float, integer.
struct TypeCounts
{
    UInt32 position = 0, rotation = 0, scale = 0, floats = 0, ints = 0;
};

TypeCounts CountTypes(const ctrl_anim::ValueArrayConstant& layout)
{
    TypeCounts counts;
    for (UInt32 i = 0; i < layout.m_Count; ++i)
    {
        switch (layout.m_ValueArray[i].m_Type)
        {
        case kAnimatorValuePosition: ++counts.position; break;
        case kAnimatorValueRotation: ++counts.rotation; break;
        case kAnimatorValueScale: ++counts.scale; break;
        case kAnimatorValueFloat: ++counts.floats; break;
        case kAnimatorValueObjectReference: ++counts.ints; break;
        default: break;
        }
    }
    return counts;
}
} // namespace ctrlrecords

ValueArray* CreateValueArray(const ctrl_anim::ValueArrayConstant& layout, ctrl_mem::Allocator& allocator)
{
    const ctrlrecords::TypeCounts counts = ctrlrecords::CountTypes(layout);
    ValueArray* values = ctrlmem::NewObject<ValueArray>(allocator);
    if (values == nullptr)
        return nullptr;
    values->positionValues = ctrlmem::NewArray<tavrin::math::float4>(allocator, counts.position);
    values->rotationValues = ctrlmem::NewArray<tavrin::math::float4>(allocator, counts.rotation);
    values->scaleValues = ctrlmem::NewArray<tavrin::math::float4>(allocator, counts.scale);
    values->floatValues = ctrlmem::NewArray<float>(allocator, counts.floats);
    values->intValues = ctrlmem::NewArray<SInt32>(allocator, counts.ints);
    values->positionCount = values->positionValues != nullptr ? counts.position : 0;
    values->rotationCount = values->rotationValues != nullptr ? counts.rotation : 0;
    values->scaleCount = values->scaleValues != nullptr ? counts.scale : 0;
    values->floatCount = values->floatValues != nullptr ? counts.floats : 0;
    values->intCount = values->intValues != nullptr ? counts.ints : 0;
    if (values->positionCount != counts.position || values->rotationCount != counts.rotation ||
        values->scaleCount != counts.scale || values->floatCount != counts.floats || values->intCount != counts.ints)
    {
        DestroyValueArray(values, allocator);
        return nullptr;
    }
    for (UInt32 i = 0; i < values->rotationCount; ++i)
        values->rotationValues[i] = tavrin::math::float4(0.0f, 0.0f, 0.0f, 1.0f);
    for (UInt32 i = 0; i < values->scaleCount; ++i)
        values->scaleValues[i] = tavrin::math::float4(1.0f, 1.0f, 1.0f, 0.0f);
    return values;
}

void DestroyValueArray(ValueArray* values, ctrl_mem::Allocator& allocator)
{
    if (values == nullptr)
        return;
    ctrlmem::DeleteArray(allocator, values->positionValues, values->positionCount);
    ctrlmem::DeleteArray(allocator, values->rotationValues, values->rotationCount);
    ctrlmem::DeleteArray(allocator, values->scaleValues, values->scaleCount);
    ctrlmem::DeleteArray(allocator, values->floatValues, values->floatCount);
    ctrlmem::DeleteArray(allocator, values->intValues, values->intCount);
    ctrlmem::DeleteObject(allocator, values);
}

ValueArrayMask* CreateValueArrayMask(const ctrl_anim::ValueArrayConstant& layout, ctrl_mem::Allocator& allocator)
{
    const ctrlrecords::TypeCounts counts = ctrlrecords::CountTypes(layout);
    ValueArrayMask* mask = ctrlmem::NewObject<ValueArrayMask>(allocator);
    if (mask == nullptr)
        return nullptr;
    mask->positionValues = ctrlmem::NewArray<bool>(allocator, counts.position);
    mask->rotationValues = ctrlmem::NewArray<bool>(allocator, counts.rotation);
    mask->scaleValues = ctrlmem::NewArray<bool>(allocator, counts.scale);
    mask->floatValues = ctrlmem::NewArray<bool>(allocator, counts.floats);
    mask->intValues = ctrlmem::NewArray<bool>(allocator, counts.ints);
    mask->positionCount = mask->positionValues != nullptr ? counts.position : 0;
    mask->rotationCount = mask->rotationValues != nullptr ? counts.rotation : 0;
    mask->scaleCount = mask->scaleValues != nullptr ? counts.scale : 0;
    mask->floatCount = mask->floatValues != nullptr ? counts.floats : 0;
    mask->intCount = mask->intValues != nullptr ? counts.ints : 0;
    if (mask->positionCount != counts.position || mask->rotationCount != counts.rotation ||
        mask->scaleCount != counts.scale || mask->floatCount != counts.floats || mask->intCount != counts.ints)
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
    ctrlmem::DeleteArray(allocator, mask->positionValues, mask->positionCount);
    ctrlmem::DeleteArray(allocator, mask->rotationValues, mask->rotationCount);
    ctrlmem::DeleteArray(allocator, mask->scaleValues, mask->scaleCount);
    ctrlmem::DeleteArray(allocator, mask->floatValues, mask->floatCount);
    ctrlmem::DeleteArray(allocator, mask->intValues, mask->intCount);
    ctrlmem::DeleteObject(allocator, mask);
}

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
    case kAnimatorValueObjectReference: entries = mask.intValues; count = mask.intCount; break;
    default: return nullptr;
    }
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
    set->layerMasks = ctrlmem::NewArray<ValueArrayMask*>(allocator, layerCount);
    set->clips = ctrlmem::NewArray<AnimationSetClip>(allocator, clipCount);
    set->parameterCurveIndices = ctrlmem::NewArray<SInt32>(allocator, parameterCount);
    set->layerCount = set->layerMasks != nullptr ? layerCount : 0;
    set->clipCount = set->clips != nullptr ? clipCount : 0;
    set->parameterCount = set->parameterCurveIndices != nullptr ? parameterCount : 0;
    if (set->layerCount != layerCount || set->clipCount != clipCount || set->parameterCount != parameterCount)
    {
        DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    for (UInt32 i = 0; i < parameterCount; ++i)
        set->parameterCurveIndices[i] = -1;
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
    clip = AnimationSetClip();
}
} // namespace ctrlrecords

void DestroyAnimationSet(AnimationSet* set, ctrl_mem::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (UInt32 i = 0; i < set->clipCount; ++i)
        ctrlrecords::ReleaseClipRecord(set->clips[i], allocator);
    for (UInt32 i = 0; i < set->layerCount; ++i)
        DestroyValueArrayMask(set->layerMasks[i], allocator);
    ctrlmem::DeleteArray(allocator, set->clips, set->clipCount);
    ctrlmem::DeleteArray(allocator, set->layerMasks, set->layerCount);
    ctrlmem::DeleteArray(allocator, set->parameterCurveIndices, set->parameterCount);
    ctrlmem::DeleteObject(allocator, set);
}
