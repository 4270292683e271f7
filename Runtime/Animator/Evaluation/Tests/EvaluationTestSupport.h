#pragma once
// Test support of the animation runtime: an allocator that counts what is
// live (so a destroy function can be shown to free all its create function
// made) and checks alignments, and value arrays built from kind lists.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <vector>
#include "Runtime/Animator/Evaluation/ValueArrayOps.h"

namespace evaltest
{
using tavrin::animation::ValueArrayConstant;
using tavrin::math::float4;

class CountingAllocator final : public tavrin::memory::Allocator
{
public:
    ~CountingAllocator()
    {
        for (void* pointer : m_Live)
            std::free(pointer);
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        ++m_Allocations;
        if (m_FailAfter >= 0 && m_Allocations > m_FailAfter)
            return nullptr;
        void* pointer = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        if (pointer != nullptr)
            m_Live.insert(pointer);
        return pointer;
    }
    void Deallocate(void* pointer) override
    {
        if (pointer == nullptr)
            return;
        EXPECT_EQ(1u, m_Live.erase(pointer)) << "freed twice or not ours";
        std::free(pointer);
    }
    size_t Live() const { return m_Live.size(); }
    // Requests after the first n fail (-1: none fails).
    void FailAfter(int n)
    {
        m_FailAfter = n;
        m_Allocations = 0;
    }

private:
    std::set<void*> m_Live;
    int m_Allocations = 0;
    int m_FailAfter = -1;
};

inline bool Aligned(const void* pointer, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}

// A layout of these kinds, its values and a mask with every flag set; freed with the fixture.
struct Values
{
    Values(tavrin::memory::Allocator& a, std::initializer_list<UInt32> kinds) : allocator(a)
    {
        const std::vector<UInt32> list(kinds);
        layout = tavrin::animation::CreateValueArrayConstant(list.data(), UInt32(list.size()), allocator);
        values = CreateValueArray(*layout, allocator);
        mask = CreateValueArrayMask(*layout, allocator);
        tavrin::animation::SetValueArrayMask(*mask, true);
    }
    ~Values()
    {
        DestroyValueArrayMask(mask, allocator);
        DestroyValueArray(values, allocator);
        DestroyValueArrayConstant(layout, allocator);
    }
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;

    // A second array of the same layout.
    ValueArray* Another() const { return CreateValueArray(*layout, allocator); }

    tavrin::memory::Allocator& allocator;
    ValueArrayConstant* layout = nullptr;
    ValueArray* values = nullptr;
    ValueArrayMask* mask = nullptr;
};

inline void ExpectNear(const float4& expected, const float4& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

} // namespace evaltest
