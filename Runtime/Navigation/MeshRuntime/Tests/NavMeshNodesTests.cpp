/*
 * Tests the two stores a path search works with: a fixed pool that maps polygon references to
 * nodes through hash chains, and a bounded heap that hands nodes out by lowest total. The pool
 * tests fill, clear and overload small pools, so that chains and limits come into play after a few
 * calls. The heap tests hold pointers to nodes in local arrays, and the totals in those nodes
 * alone decide the order. A node's total may therefore change while it is listed only if update
 * follows.
 */
#include <gtest/gtest.h>

#include "Runtime/Navigation/MeshRuntime/NavMeshNodes.h"

#include <vector>

TEST(NavSearchNodePool, AcquireReturnsTheSameNodeWithoutResettingIt)
{
    NavSearchNodePool pool(8, 4);
    ASSERT_TRUE(pool.ok());
    NavSearchNode* a = pool.acquire(0x1234);
    ASSERT_NE(nullptr, a);
    a->cost = 3.0f;
    a->total = 7.0f;
    // The open flag and a small number share one field, so a reset of either would show in the
    // check below.
    a->parentAndState = NavNodeOpen | 2;
    EXPECT_EQ(a, pool.acquire(0x1234));
    EXPECT_EQ(3.0f, a->cost);
    EXPECT_EQ(7.0f, a->total);
    EXPECT_EQ(NavNodeOpen | 2u, a->parentAndState);
    EXPECT_EQ(1, pool.nodeCount());
    EXPECT_EQ(a, pool.find(0x1234));
    // Indices count from 1, so the first node is nodeAt(1).
    EXPECT_EQ(1u, pool.indexOf(a));
    EXPECT_EQ(a, pool.nodeAt(1));
}

TEST(NavSearchNodePool, AFullPoolRefusesNewReferencesAndStaysAsItWas)
{
    NavSearchNodePool pool(2, 1); // one bucket: every reference shares a chain
    NavSearchNode* a = pool.acquire(10);
    NavSearchNode* b = pool.acquire(20);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(nullptr, pool.acquire(30));
    EXPECT_EQ(2, pool.nodeCount());
    EXPECT_EQ(nullptr, pool.find(30));
    EXPECT_EQ(a, pool.find(10));
    EXPECT_EQ(b, pool.find(20));
    EXPECT_EQ(b, pool.acquire(20)); // known references still resolve when full
}

TEST(NavSearchNodePool, ClearForgetsEveryReferenceAndReusesTheNodes)
{
    NavSearchNodePool pool(4, 2);
    NavSearchNode* a = pool.acquire(5);
    a->cost = 9.0f;
    pool.acquire(6);
    pool.clear();
    EXPECT_EQ(0, pool.nodeCount());
    EXPECT_EQ(nullptr, pool.find(5));
    EXPECT_EQ(nullptr, pool.find(6));
    EXPECT_EQ(9.0f, a->cost); // the array keeps its data, only the chains are gone
    // The first reference after a clear takes the first slot again. It lands on the node that held
    // 5, and being new it starts with its cost zeroed.
    NavSearchNode* again = pool.acquire(6);
    EXPECT_EQ(a, again);
    EXPECT_EQ(0.0f, again->cost);
    // Slot 2 was in use before the clear but lies past the count now.
    EXPECT_EQ(nullptr, pool.nodeAt(2));
}

TEST(NavSearchNodePool, RefusesSizesItsChainsCannotHold)
{
    struct Case { int maxNodes, buckets; bool ok; };
    // 65535 nodes are accepted and one more is not; 24 buckets fail because the count has to be a
    // power of two.
    const Case cases[] = {
        {64, 32, true}, {65535, 16384, true}, {65536, 16384, false}, {0, 32, false},
        {-1, 32, false}, {64, 0, false}, {64, 24, false},
    };
    for (const Case& c : cases)
    {
        NavSearchNodePool pool(c.maxNodes, c.buckets);
        EXPECT_EQ(c.ok, pool.ok()) << c.maxNodes << " " << c.buckets;
        if (!pool.ok())
        {
            // A pool that refused its sizes still answers acquire, with null.
            EXPECT_EQ(nullptr, pool.acquire(1));
        }
    }
}

TEST(NavSearchNodePool, BucketCountIsTheNextPowerOfTwoOfAQuarter)
{
    // 100 / 4 = 25 goes up to 32, while 7 / 4 truncates to 1, which is a power of two already.
    const int cases[][2] = {{4, 1}, {7, 1}, {8, 2}, {512, 128}, {2048, 512}, {4096, 1024}, {100, 32}, {65535, 16384}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], NavSearchNodePool::bucketCountFor(c[0])) << c[0];
}

TEST(NavSearchNodePool, ManyReferencesInFewBucketsAreAllFound)
{
    // More than 37 references share a bucket on average, so a lookup has to walk long chains and
    // compare whole references.
    NavSearchNodePool pool(300, 8);
    for (NavPolyRef r = 1; r <= 300; ++r)
        ASSERT_NE(nullptr, pool.acquire(r * 0x10001u));
    for (NavPolyRef r = 1; r <= 300; ++r)
    {
        NavSearchNode* n = pool.find(r * 0x10001u);
        ASSERT_NE(nullptr, n);
        EXPECT_EQ(r * 0x10001u, n->reference);
    }
    EXPECT_EQ(nullptr, pool.find(0));
}

namespace navquery_nodes_tests
{
// Empties the list, so it can be used once for each filling.
std::vector<float> PopAll(NavOpenList& list)
{
    std::vector<float> totals;
    while (!list.empty())
        totals.push_back(list.pop()->total);
    return totals;
}
} // namespace navquery_nodes_tests

TEST(NavOpenList, PopsInOrderOfTotalWithEqualsTogether)
{
    NavSearchNode nodes[4] = {};
    const float totals[] = {5, 3, 3, 1};
    NavOpenList list(4);
    for (int i = 0; i < 4; ++i)
    {
        nodes[i].total = totals[i];
        ASSERT_TRUE(list.push(&nodes[i]));
    }
    EXPECT_FALSE(list.push(&nodes[0])); // full
    NavSearchNode* first = list.pop();
    EXPECT_EQ(&nodes[3], first);
    NavSearchNode* second = list.pop();
    NavSearchNode* third = list.pop();
    EXPECT_EQ(3.0f, second->total);
    EXPECT_EQ(3.0f, third->total);
    // Which of the equal nodes comes first is left open; each must come out once.
    EXPECT_NE(second, third);
    EXPECT_EQ(&nodes[0], list.pop());
    EXPECT_EQ(nullptr, list.pop());
}

TEST(NavOpenList, UpdateMovesALoweredNodeAndIgnoresStrangers)
{
    NavSearchNode nodes[6] = {};
    NavOpenList list(8);
    for (int i = 0; i < 6; ++i)
    {
        nodes[i].total = float(10 + i);
        list.push(&nodes[i]);
    }
    // The total is lowered first and update then moves the node, here from last (15) to first (1).
    nodes[5].total = 1.0f;
    list.update(&nodes[5]);
    NavSearchNode stranger = {};
    stranger.total = 0.0f;
    list.update(&stranger);
    EXPECT_EQ(6, list.size());
    EXPECT_EQ((std::vector<float>{1, 10, 11, 12, 13, 14}), navquery_nodes_tests::PopAll(list));
}

TEST(NavOpenList, KeepsHeapOrderThroughMixedPushesAndPops)
{
    const float totals[] = {8, 2, 9, 4, 4, 7, 1, 6, 3, 5, 0, 2};
    NavSearchNode nodes[12] = {};
    NavOpenList list(12);
    std::vector<float> popped;
    for (int i = 0; i < 12; ++i)
    {
        nodes[i].total = totals[i];
        list.push(&nodes[i]);
        if (i % 3 == 2)
            popped.push_back(list.pop()->total);
    }
    // Not sorted as a whole: {8, 2, 9} gives 2 and {8, 9, 4, 4, 7} gives 4, before the lower 1 and
    // 0 are pushed.
    EXPECT_EQ((std::vector<float>{2, 4, 1, 0}), popped);
    EXPECT_EQ((std::vector<float>{2, 3, 4, 5, 6, 7, 8, 9}), navquery_nodes_tests::PopAll(list));
    list.push(&nodes[0]);
    list.clear();
    EXPECT_TRUE(list.empty());
}
