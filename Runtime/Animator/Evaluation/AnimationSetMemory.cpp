/*
 * Builds and frees the buffers used to sample a clip set. Creation makes the clip memories first,
 * tracking the largest curve count on the way, because the shared output is sized by it
 * afterwards. A failed allocation does not stop the loop; it sets a flag, and the half-built
 * object then goes through the destroy function and null is returned. Both functions must be given
 * the same allocator.
 */
#include "Runtime/Animator/Evaluation/AnimationSetMemory.h"

#include "Runtime/Animation/AnimatorAllocation.h"
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"

namespace tavrin::animation
{
AnimationSetMemory* CreateAnimationSetMemory(const ::AnimationSet& set, bool constantClips, memory::Allocator& allocator)
{
    AnimationSetMemory* result = ctrlmem::NewObject<AnimationSetMemory>(allocator);
    if (result == nullptr)
        return nullptr;
    result->m_ClipMemory = ctrlmem::NewArray<ClipMemory*>(allocator, set.clipCount);
    bool failed = set.clipCount > 0 && result->m_ClipMemory == nullptr;
    // A failed array leaves the count at 0, so neither the loop below nor the destroy function
    // indexes a null array.
    result->m_ClipCount = failed ? 0 : set.clipCount;
    UInt32 largest = 0;
    for (UInt32 i = 0; i < result->m_ClipCount; ++i)
    {
        const ClipMuscleConstant* constant = set.clips[i].muscleConstant;
        if (constant == nullptr || constant->m_Clip.IsNull())
            continue;
        const UInt32 count = constantClips ? set.clips[i].curveCountToEvaluate : CountClipCurves(*constant);
        result->m_ClipMemory[i] = CreateClipMemory(*constant->m_Clip, count, allocator);
        failed = failed || result->m_ClipMemory[i] == nullptr;
        // Counts of 12, 40 and 7 give one output for 40 curves.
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
    ctrlmem::DeleteArray(allocator, memory->m_ClipMemory, memory->m_ClipCount);
    DestroyClipOutput(memory->m_ClipOutput, allocator);
    ctrlmem::DeleteObject(allocator, memory);
}
} // namespace tavrin::animation
