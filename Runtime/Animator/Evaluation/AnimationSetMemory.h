#pragma once
// The per-Animator sampling state of a controller's clip set: one clip
// memory per clip entry that has a muscle clip, and the sample buffer the
// clips share (sized for the clip that samples the most curves).
#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{
struct ClipMemory;
struct ClipOutput;

struct AnimationSetMemory
{
    UInt32 m_ClipCount = 0;
    ClipMemory** m_ClipMemory = nullptr; // null for an entry without a muscle clip
    ClipOutput* m_ClipOutput = nullptr;
};

// constantClips: each entry samples its own curve count to evaluate, else all
// of its clip's curves. Null when the memory cannot be had.
AnimationSetMemory* CreateAnimationSetMemory(const ::AnimationSet& set, bool constantClips,
                                             memory::Allocator& allocator);
// Null is ignored.
void DestroyAnimationSetMemory(AnimationSetMemory* memory, memory::Allocator& allocator);
} // namespace tavrin::animation
