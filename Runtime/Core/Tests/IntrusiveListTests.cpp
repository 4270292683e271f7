/*
 * Checks a list whose links live inside the items, so that inserting, moving and removing allocate
 * nothing in the tests' own code and need no separate step to leave the old list. The tests link
 * the nodes of a few local items and compare what Values reads back from a forward walk with the
 * expected order. They cover moves, splicing, destruction of items and lists, and a walk whose
 * body unlinks the current node.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/Containers/IntrusiveList.h"

namespace
{
struct Item
{
    // The node gets the address of its item, which Values later reads back through GetOwner.
    explicit Item(int value) : value(value), node(this) {}
    int value;
    IntrusiveListNode<Item> node;
};

std::vector<int> Values(const IntrusiveList<Item>& list)
{
    std::vector<int> values;
    for (const IntrusiveListNode<Item>& node : list)
        values.push_back(node.GetOwner()->value);
    return values;
}

TEST(IntrusiveListTest, InsertionMovesANodeFromAnyListAndRemovalNullsTheLinks)
{
    IntrusiveList<Item> a;
    IntrusiveList<Item> b;
    Item one(1), two(2), three(3);
    a.PushBack(one.node);
    a.PushBack(two.node);
    a.PushFront(three.node);
    EXPECT_EQ(Values(a), (std::vector<int>{3, 1, 2}));
    a.PushBack(three.node);  // relinking within the list, also the last place again
    a.PushBack(three.node);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
    // Nothing removes two from a first: linking it into b must also close the gap in a, leaving 1,
    // 3.
    b.PushBack(two.node);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 3}));
    EXPECT_EQ(Values(b), (std::vector<int>{2}));
    EXPECT_EQ(a.Next(one.node), &three.node);
    EXPECT_EQ(a.Next(three.node), nullptr);
    EXPECT_EQ(a.Prev(one.node), nullptr);
    one.node.RemoveFromList();
    EXPECT_FALSE(one.node.IsInList());
    one.node.RemoveFromList();  // nothing the second time
    EXPECT_EQ(a.Front(), &three.node);
    EXPECT_EQ(a.Back(), &three.node);
    EXPECT_EQ(a.Count(), 1u);
}

TEST(IntrusiveListTest, SpliceKeepsOrderAndEmptiesTheSource)
{
    IntrusiveList<Item> target;
    IntrusiveList<Item> source;
    Item one(1), two(2), three(3);
    target.PushBack(one.node);
    source.PushBack(two.node);
    source.PushBack(three.node);
    target.SpliceBack(source);
    target.SpliceBack(source);  // empty source: nothing
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(Values(target), (std::vector<int>{1, 2, 3}));
}

TEST(IntrusiveListTest, NodesAndListsUnlinkWhenTheyGo)
{
    IntrusiveList<Item> list;
    Item kept(1);
    {
        Item gone(2);
        list.PushBack(kept.node);
        list.PushBack(gone.node);
    }
    EXPECT_EQ(Values(list), (std::vector<int>{1}));
    {
        IntrusiveList<Item> shortLived;
        shortLived.PushBack(kept.node);
    }
    // shortLived took kept from list and unlinked it when destroyed, so neither list holds it now.
    EXPECT_FALSE(kept.node.IsInList());
    EXPECT_TRUE(list.IsEmpty());
}

TEST(IntrusiveListTest, TheWalkSurvivesRemovingTheCurrentNode)
{
    IntrusiveList<Item> list;
    IntrusiveList<Item> other;
    Item one(1), two(2), three(3);
    list.PushBack(one.node);
    list.PushBack(two.node);
    list.PushBack(three.node);
    std::vector<int> seen;
    // The walk must know its next node before the body runs. Removal nulls the links of node 1,
    // and after the move the links of node 2 belong to other, so stepping from them afterwards
    // would miss 3.
    for (IntrusiveListNode<Item>& node : list)
    {
        seen.push_back(node.GetOwner()->value);
        if (node.GetOwner()->value == 1)
            node.RemoveFromList();
        else if (node.GetOwner()->value == 2)
            other.PushBack(node);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Values(list), (std::vector<int>{3}));
    EXPECT_EQ(Values(other), (std::vector<int>{2}));
}
} // namespace
