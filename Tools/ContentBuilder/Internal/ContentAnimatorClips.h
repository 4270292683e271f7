#pragma once
// Animator clips in content descriptions (README.md, "Animator"): an AnimationClip of animation type 2 or 3
// gets its muscle clip from its curves (the varying curves as a stream of cubic key blocks, the unchanging
// ones as constants), and dump shows such a clip by its curves again.
#include <vector>
#include <rapidjson/document.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Core/Containers/EngineString.h"

class ContentReferenceTable;
class Object;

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

// Before an Animator clip's fields are read: when they do not give the muscle clip whole (an "m_MuscleClip"
// with "m_Clip"), copy holds the fields with the built muscle clip, its size and its binding table (options
// the fields' "m_MuscleClip" names laid over the built ones) and fields points at the copy. Problems are
// appended to errors, named by where.
void PrepareContentAnimatorClipFields(int classID, const rapidjson::Value*& fields, rapidjson::Document& copy,
                                      ContentReferenceTable& references, const EngineString& where,
                                      std::vector<EngineString>& errors);

// Dump: an Animator clip whose muscle clip and binding table are what its curves build loses them from its
// fields, all but the options that differ from the built ones.
void FinishContentAnimatorClipDump(Object& object, rapidjson::Value& fields, ContentReferenceTable& references,
                                   rapidjson::Document::AllocatorType& allocator);

// The seed file's description (the controller fuzzer's seed, the builder's tests): an AnimatorController over
// Animator clips, and an Animator on a game object that plays it.
const char* ContentAnimatorSeedDescription();
