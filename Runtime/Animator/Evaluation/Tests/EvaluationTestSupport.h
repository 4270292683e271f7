#pragma once
// Test support of the value array and controller evaluation tests: value
// arrays built from kind lists, alignment and near-equality checks.
#include <gtest/gtest.h>
#include <cstdint>
#include <initializer_list>
#include <vector>
#include "Runtime/Animator/Evaluation/Tests/StateMachineTestSupport.h"
#include "Runtime/Animator/Evaluation/ValueArrayOps.h"

namespace evaltest
{
using tavrin::animation::ValueArrayConstant;
using tavrin::math::float4;

// Counts what is live, so a destroy function can be shown to free all its
// create function made; failAt refuses one request.
using smtest::CountingAllocator;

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
