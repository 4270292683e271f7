#include "Runtime/Animator/Evaluation/AnimationSetMemory.h"

#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"

namespace tavrin::animation
{
AnimationSetMemory* CreateAnimationSetMemory(const ::AnimationSet& set, bool constantClips, memory::Allocator& allocator)
{
    void* record = allocator.Allocate(sizeof(AnimationSetMemory), alignof(AnimationSetMemory));
    if (record == nullptr)
        return nullptr;
    AnimationSetMemory* result = new (record) AnimationSetMemory();
    result->m_ClipCount = set.clipCount;
    bool failed = false;
    if (set.clipCount > 0)
    {
        void* pointers = allocator.Allocate(sizeof(ClipMemory*) * set.clipCount, alignof(ClipMemory*));
        if (pointers == nullptr)
        {
            result->m_ClipCount = 0;
            failed = true;
        }
        else
        {
            result->m_ClipMemory = static_cast<ClipMemory**>(pointers);
            for (UInt32 i = 0; i < set.clipCount; ++i)
                result->m_ClipMemory[i] = nullptr;
        }
    }
    UInt32 largest = 0;
    for (UInt32 i = 0; i < result->m_ClipCount; ++i)
    {
        const ClipMuscleConstant* constant = set.clips[i].muscleConstant;
        if (constant == nullptr || constant->m_Clip.IsNull())
            continue;
        const UInt32 count = constantClips ? set.clips[i].curveCountToEvaluate : CountClipCurves(*constant);
        result->m_ClipMemory[i] = CreateClipMemory(*constant->m_Clip, count, allocator);
        failed = failed || result->m_ClipMemory[i] == nullptr;
        if (count > largest)
            largest = count;
    }
    result->m_ClipOutput = CreateClipOutput(largest, allocator);
    if (failed || result->m_ClipOutput == nullptr)
    {
        DestroyAnimationSetMemory(result, allocator);
        return nullptr;
    }
    return result;
}

void DestroyAnimationSetMemory(AnimationSetMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    for (UInt32 i = 0; i < memory->m_ClipCount; ++i)
        DestroyClipMemory(memory->m_ClipMemory[i], allocator);
    if (memory->m_ClipMemory != nullptr)
        allocator.Deallocate(memory->m_ClipMemory);
    DestroyClipOutput(memory->m_ClipOutput, allocator);
    memory->~AnimationSetMemory();
    allocator.Deallocate(memory);
}
} // namespace tavrin::animation
