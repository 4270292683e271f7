#pragma once
// What the Animator's content classes (Runtime/Animator/Content) share with the builder: the allocator that
// counts a constant's bytes, Animator clips' muscle clips made from their curves (README.md, "Animator") and
// the animator seed.
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// Forwards to another allocator and counts the bytes a constant takes (each request at its alignment, as one
// block would hold them): the stored size a reader reserves before it reads the constant.
class ContentCountingAllocator final : public tavrin::memory::Allocator
{
public:
    explicit ContentCountingAllocator(tavrin::memory::Allocator& inner) : m_Inner(inner) {}
    void* Allocate(size_t size, size_t alignment) override
    {
        void* memory = m_Inner.Allocate(size, alignment);
        if (memory != nullptr && tavrin::memory::IsPowerOfTwoAlignment(alignment))
            m_Bytes = ((m_Bytes + alignment - 1) & ~(alignment - 1)) + size;
        return memory;
    }
    void Deallocate(void* pointer) override { m_Inner.Deallocate(pointer); }
    size_t GetBytes() const { return m_Bytes; }

private:
    tavrin::memory::Allocator& m_Inner;
    size_t m_Bytes = 0;
};

// The muscle clip of clip's curves in allocator and, in bindings, what each of its curves animates (in curve
// order: the streamed curves, then the constant ones). size receives the bytes the constant took. Null when
// the allocator fails. The options (m_LoopTime and the rest) are the defaults, m_LoopTime the loop wrap mode.
tavrin::animation::ClipMuscleConstant* BuildContentClipMuscleConstant(AnimationClip& clip,
                                                                      tavrin::memory::Allocator& allocator,
                                                                      AnimationClipBindingConstant& bindings,
                                                                      UInt32& size);

// The seed file's description (the controller fuzzer's seed, the builder's tests): an AnimatorController over
// Animator clips, and an Animator on a game object that plays it.
const char* ContentAnimatorSeedDescription();
