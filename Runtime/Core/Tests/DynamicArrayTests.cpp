/*
 * Checks the growth, borrowed memory and element handling of dynamic_array.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Core/Containers/dynamic_array.h"

TEST(DynamicArray, GrowsByDoublingFromOne)
{
    dynamic_array<int> a;
    std::vector<size_t> caps;
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        caps.push_back(a.capacity());
    }
    // Capacity changes only when a push finds the array full: the third push gives 4, the fifth 8
    // and the ninth 16.
    EXPECT_EQ(caps, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], i);
}

TEST(DynamicArray, ExternalMemoryIsCopiedOutOnFirstGrowth)
{
    int external[3] = {1, 2, 3};
    dynamic_array<int> a;
    // The array only borrows this block, so growing must neither resize nor free it.
    a.assign_external(external, external + 3);
    EXPECT_FALSE(a.owns_data());
    EXPECT_EQ(a.data(), external);
    a.push_back(4);
    EXPECT_TRUE(a.owns_data());
    EXPECT_NE(a.data(), external);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[3], 4);
    EXPECT_EQ(external[2], 3);
}

TEST(DynamicArray, NonTrivialElementsInsertEraseAndCopy)
{
    dynamic_array<std::string> a;
    a.push_back("b");
    a.push_back("d");
    a.insert(a.begin(), "a");
    a.insert(a.begin() + 2, "c");
    // The argument refers into the old block, so its value must be taken before that block is
    // released.
    a.push_back(a[0]); // element of the array itself, across a growth
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0] + a[1] + a[2] + a[3] + a[4], "abcda");
    // Removes "b" and "c"; the end of the range is exclusive.
    a.erase(a.begin() + 1, a.begin() + 3);
    dynamic_array<std::string> b(a);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0] + b[1] + b[2], "ada");
    dynamic_array<std::string> c(std::move(b));
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(c.back(), "a");
}
