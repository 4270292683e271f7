/*
 * Turns readable curve data into the clips and clip memories that the sampling tests run on.
 * Stream packs StreamBlocks into words, a test puts those into MuscleContents, and Make builds the
 * constant in m_Blocks. Memory then creates the matching ClipMemory on m_Heap and records it for
 * TearDown to destroy.
 */
#pragma once
// Records for the evaluation tests: key blocks as stream words, muscle
// constants from blobtest's builder. Every record is an allocation of its own,
// freed with the fixture, so the address sanitizer sees a read past any array.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Animation/Tests/AnimationBlobTestSupport.h"
#include "Runtime/Animator/Evaluation/ClipSampling.h"

namespace cliptest
{
using namespace tavrin::animation;

class SeparateAllocator final : public tavrin::memory::Allocator
{
public:
    SeparateAllocator() = default;
    SeparateAllocator(const SeparateAllocator&) = delete;
    SeparateAllocator& operator=(const SeparateAllocator&) = delete;
    ~SeparateAllocator()
    {
        for (void* pointer : m_Allocations)
            std::free(pointer);
    }

    void* Allocate(size_t size, size_t alignment) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes at alignment
        // 16 become 32.
        void* pointer = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        m_Allocations.push_back(pointer);
        return pointer;
    }
    void Deallocate(void*) override {}

private:
    std::vector<void*> m_Allocations;
};

// With x the time since the block's start, b, c and d are the factors of x squared, x and 1: {0,
// 3, 0, 7} is 3x^2 + 7.
struct StreamKey
{
    UInt32 curve;
    float a, b, c, d;
};

struct StreamBlock
{
    float time;
    std::vector<StreamKey> keys;
};

// Copies the bits; a cast to UInt32 would convert the value and turn 0.5 into 0.
inline UInt32 FloatWord(float value)
{
    UInt32 word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// Writes each block as time, key count and then five words per key, so two keys make 2 + 2 * 5 =
// 12 words, or 48 bytes.
inline std::vector<UInt32> Stream(const std::vector<StreamBlock>& blocks)
{
    std::vector<UInt32> words;
    for (const StreamBlock& block : blocks)
    {
        words.push_back(FloatWord(block.time));
        words.push_back(UInt32(block.keys.size()));
        for (const StreamKey& key : block.keys)
            words.insert(words.end(), {key.curve, FloatWord(key.a), FloatWord(key.b), FloatWord(key.c), FloatWord(key.d)});
    }
    return words;
}

// A constant key block: value v from time t on.
inline StreamKey Hold(UInt32 curve, float v)
{
    return {curve, 0.0f, 0.0f, 0.0f, v};
}

class ClipFixture : public ::testing::Test
{
protected:
    ClipMuscleConstant& Make(const blobtest::MuscleContents& contents)
    {
        return *blobtest::MakeMuscleConstant(m_Blocks, contents);
    }

    // A reference must be returned, so a failed creation records a test failure and hands out an
    // empty memory that TearDown never sees.
    ClipMemory& Memory(const Clip& clip, UInt32 total)
    {
        ClipMemory* memory = CreateClipMemory(clip, total, m_Heap);
        if (memory == nullptr)
        {
            ADD_FAILURE() << "no clip memory";
            static ClipMemory none;
            return none;
        }
        m_Memories.push_back(memory);
        return *memory;
    }

    void TearDown() override
    {
        for (ClipMemory* memory : m_Memories)
            DestroyClipMemory(memory, m_Heap);
    }

    SeparateAllocator m_Blocks;
    tavrin::memory::TavrinAllocator m_Heap{kMemAnimation};
    std::vector<ClipMemory*> m_Memories;
};
} // namespace cliptest
