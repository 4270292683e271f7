/*
 * Sorts random signed integers with SortInt32 and compares the result with std::sort over a range
 * of sizes. A separate test passes a null pointer.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <random>
#include <vector>
#include "Runtime/Core/Utilities/RadixSort.h"

namespace
{
// Sizes on both sides of the switch to counting passes.
class SortInt32Test : public ::testing::TestWithParam<size_t>
{
};

TEST_P(SortInt32Test, AgreesWithStdSortOnSignedValuesWithRepeats)
{
    // Seeding with the size makes each run use the same values.
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    std::uniform_int_distribution<SInt32> any(INT_MIN, INT_MAX);
    std::uniform_int_distribution<SInt32> narrow(-40, 40);
    std::vector<SInt32> values(GetParam());
    // Every third value comes from only 81 possible ones, which forces repeats in the larger
    // sizes.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = i % 3 == 0 ? narrow(random) : any(random);
    if (values.size() >= 4)
    {
        // The extremes and the step from -1 to 0 catch an order that treats the sign bit as an
        // ordinary high bit.
        values[0] = INT_MIN;
        values[1] = INT_MAX;
        values[2] = 0;
        values[3] = -1;
    }
    std::vector<SInt32> expected = values;
    std::sort(expected.begin(), expected.end());
    SortInt32(values.data(), values.size());
    EXPECT_EQ(values, expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SortInt32Test, ::testing::Values(0, 1, 2, 5, 511, 512, 513, 5000, 70000));

TEST(SortInt32, NullIsIgnored)
{
    // The count of 10 is not zero, so the null check itself has to stop the sort.
    SortInt32(nullptr, 10);
}
} // namespace
