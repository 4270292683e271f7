/*
 * Pins down how BetterList, a growable list, and its enumerator behave, mostly with Vector3
 * elements whose x carries the value under test. Many checks look past the public calls at the raw
 * fields: items is the storage, null in a new list, and count is how many of its slots are in use.
 * Capacity, stale slots and the identity of the storage are therefore part of what is expected.
 * Calls that should fail run inside RaisedClass, whose answer is compared with the class of the
 * expected exception, or with null where none is expected. The last two tests turn to string
 * references and to calls made by member name.
 */
#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/Kit/BetterList.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using Game::BetterList;
using Game::BetterListEnumerator;
using Game::Tests::RaisedClass;
using Game::Tests::SpritesTest;
using managed::Ref;
using managed::Value;
using VelmoEngine::Color;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

namespace {

using Vector3List = BetterList<Vector3>;
using StringList = BetterList<Ref<managed::String>>;

// Exact equality (every component, NaN equal to NaN), printed on failure.
::testing::AssertionResult Same(const Vector3& a, const Vector3& b)
{
    if (a.Equals(b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}
::testing::AssertionResult Same(const std::optional<Vector3>& a, const Vector3& b)
{
    // The absent case has to be answered first, since dereferencing an empty optional is
    // undefined.
    if (!a)
        return ::testing::AssertionFailure() << "no vector";
    return Same(*a, b);
}

// With y and z fixed at 0, two such vectors are equal exactly when their x values are, so a test
// can speak of elements as plain numbers.
Vector3 V(float x)
{
    return Vector3(x, 0.0f, 0.0f);
}

// [a, b, c...] as vectors (x, 0, 0).
Ref<Vector3List> ListOf(std::initializer_list<float> xs)
{
    Ref<Vector3List> list = managed::New<Vector3List>();
    for (float x : xs)
        list->Add(V(x));
    return list;
}

// The x of each element in use.
std::vector<float> Xs(Vector3List& list)
{
    std::vector<float> xs;
    // Reads the storage directly and not through the indexer. With count 0 the loop never touches
    // items, so a null storage is fine; a count above the capacity would read past the array, so
    // call this only while the two fields agree.
    for (int32_t i = 0; i < list.count; ++i)
        xs.push_back(list.items->begin()[i].x);
    return xs;
}

class BetterListTest : public SpritesTest
{
};

} // namespace

TEST_F(BetterListTest, AddGrowsByDoublingFromThirtyTwo)
{
    struct Case
    {
        int adds;
        int32_t capacity;
    };
    // The pairs sit on both sides of each growth step: 32 adds just fill the first storage, the
    // 33rd doubles it to 64, the 65th to 128 and the 129th to 256.
    const Case cases[] = {{0, 0}, {1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}, {129, 256}};
    for (const Case& c : cases)
    {
        Ref<Vector3List> list = managed::New<Vector3List>();
        for (int i = 0; i < c.adds; ++i)
            list->Add(V(static_cast<float>(i)));
        EXPECT_EQ(list->GetCapacity(), c.capacity) << c.adds << " adds";
        // Stops the test on a wrong count, because the loop below reads that many slots without
        // any bounds check of its own.
        ASSERT_EQ(list->count, c.adds);
        for (int i = 0; i < c.adds; ++i)
            ASSERT_EQ(list->items->begin()[i].x, static_cast<float>(i)) << c.adds << " adds, slot " << i;
    }
    // A list that was never added to has no storage at all, which is why the case of 0 adds
    // reports a capacity of 0.
    EXPECT_EQ(managed::New<Vector3List>()->items.Get(), nullptr);
}

TEST_F(BetterListTest, ClearKeepsTheStorageAndItsStaleSlots)
{
    Ref<Vector3List> list = ListOf({1, 2, 3});
    // Kept only to compare identity after the next Add; the list goes on owning the array.
    managed::Array<Vector3>* storage = list->items.Get();
    list->Clear();
    EXPECT_EQ(list->count, 0);
    // Overwrites slot 0 alone, so slot 1 still holds the 2 from before Clear, which the indexer
    // check below reads back.
    list->Add(V(9));
    EXPECT_EQ(list->items.Get(), storage);
    EXPECT_EQ(list->GetCapacity(), 32);
    EXPECT_EQ(Xs(*list), (std::vector<float>{9}));
    // The indexer reads past count (below the capacity) without failure: the old second element.
    EXPECT_TRUE(Same(list->get_Item(1), V(2)));
    // Writing to slot 5 stores the value but does not bring it into use: count stays 1, and a
    // later Add would go to slot 1.
    list->set_Item(5, V(7));
    EXPECT_EQ(list->count, 1);
    EXPECT_TRUE(Same(list->get_Item(5), V(7)));
}

TEST_F(BetterListTest, ReleaseDropsTheStorage)
{
    Ref<Vector3List> list = ListOf({1, 2});
    list->Release();
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->items.Get(), nullptr);
    // After Release the list behaves like a new one, so the first Add allocates 32 slots again.
    list->Add(V(4));
    EXPECT_EQ(list->GetCapacity(), 32);
}

TEST_F(BetterListTest, ToArrayHandsOutTheTrimmedStorage)
{
    Ref<Vector3List> list = ListOf({1, 2, 3});
    Ref<managed::Array<Vector3>> array = list->ToArray();
    ASSERT_TRUE(array);
    EXPECT_EQ(array->GetLength(), 3);
    // The trimmed storage and the returned array are one object, so list and caller share elements
    // until the list next allocates.
    EXPECT_EQ(array.Get(), list->items.Get());
    // Writes through the indexer reach the returned array.
    list->set_Item(0, V(5));
    EXPECT_TRUE(Same((*array)[0], V(5)));
    // The next Add grows into new storage of max(2 * 3, 32) slots and leaves the array alone.
    list->Add(V(4));
    EXPECT_NE(list->items.Get(), array.Get());
    EXPECT_EQ(list->GetCapacity(), 32);
    EXPECT_EQ(array->GetLength(), 3);
    EXPECT_EQ(Xs(*list), (std::vector<float>{5, 2, 3, 4}));

    // Exactly full: the storage itself, nothing copied.
    Ref<Vector3List> full = managed::New<Vector3List>();
    // Exactly 32 adds leave no spare slot, so trimming has nothing to cut.
    for (int i = 0; i < 32; ++i)
        full->Add(V(static_cast<float>(i)));
    managed::Array<Vector3>* storage = full->items.Get();
    EXPECT_EQ(full->ToArray().Get(), storage);
}

TEST_F(BetterListTest, ToArrayOfAnEmptyListIsAbsentAndDropsTheStorage)
{
    Ref<Vector3List> list = ListOf({1});
    list->Clear();
    // An empty list yields null and not an array of length 0, so callers must check the result
    // before using it.
    EXPECT_EQ(list->ToArray().Get(), nullptr);
    EXPECT_EQ(list->items.Get(), nullptr);
    EXPECT_EQ(managed::New<Vector3List>()->ToArray().Get(), nullptr);
}

TEST_F(BetterListTest, InsertPlacesBeforeTheIndexOrAppends)
{
    struct Case
    {
        std::vector<float> before;
        int32_t index;
        std::vector<float> after;
    };
    // Inserting 9 at index 1 of {1, 2} moves 2 to slot 2 and puts 9 in slot 1. An index equal to
    // or above count appends, leaving no gap between the old elements and the new one.
    const Case cases[] = {
        {{1, 2}, 0, {9, 1, 2}},
        {{1, 2}, 1, {1, 9, 2}},
        {{1, 2}, 2, {1, 2, 9}},
        {{1, 2}, 7, {1, 2, 9}},  // count + 5: appended at count
        {{}, 0, {9}},
        {{}, 3, {9}},
    };
    for (const Case& c : cases)
    {
        Ref<Vector3List> list = managed::New<Vector3List>();
        for (float x : c.before)
            list->Add(V(x));
        list->Insert(c.index, V(9));
        EXPECT_EQ(Xs(*list), c.after) << "index " << c.index;
    }
    // A full list grows before the index is looked at.
    Ref<Vector3List> full = managed::New<Vector3List>();
    for (int i = 0; i < 32; ++i)
        full->Add(V(static_cast<float>(i)));
    // Index 40 would fit in the grown storage of 64, yet the item has to land at count, slot 32.
    // Reading slot 32 below tells the two outcomes apart.
    full->Insert(40, V(99));
    EXPECT_EQ(full->GetCapacity(), 64);
    EXPECT_TRUE(Same(full->get_Item(32), V(99)));
}

TEST_F(BetterListTest, NegativeIndicesAreRefusedBeforeAnythingChanges)
{
    // Insert and RemoveAt refuse a negative index with the argument exception, while the indexer
    // raises IndexOutOfRangeException for one.
    const managed::Class* outOfRange = managed::ClassOf<managed::ArgumentOutOfRangeException>();
    Ref<Vector3List> list = ListOf({1, 2, 3});
    managed::Array<Vector3>* storage = list->items.Get();
    EXPECT_EQ(RaisedClass([&] { list->Insert(-1, V(9)); }), outOfRange);
    EXPECT_EQ(RaisedClass([&] { list->RemoveAt(-1); }), outOfRange);
    // The lowest int32 is tried as well as -1, since subtracting from it would overflow.
    EXPECT_EQ(RaisedClass([&] { list->RemoveAt(std::numeric_limits<int32_t>::min()); }), outOfRange);
    EXPECT_EQ(Xs(*list), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(list->items.Get(), storage);

    // A new list is not grown by a refused insert.
    Ref<Vector3List> empty = managed::New<Vector3List>();
    // The index check must come before the growth step, or the refused call would leave a storage
    // of 32 slots behind.
    EXPECT_EQ(RaisedClass([&] { empty->Insert(-5, V(9)); }), outOfRange);
    EXPECT_EQ(empty->items.Get(), nullptr);
}

TEST_F(BetterListTest, RemoveAndRemoveAtCloseTheGapAndResetTheFreedSlot)
{
    struct Case
    {
        const char* what;
        std::function<bool(Vector3List&)> act;  // the answer of Remove (true for RemoveAt)
        bool answer;
        std::vector<float> after;
    };
    // Indices 3 and 5 lie at or past count but inside the capacity of 32; RemoveAt ignores them
    // and raises nothing. A Remove that finds no match likewise leaves the list as it was and
    // answers false.
    const Case cases[] = {
        {"Remove b", [](Vector3List& l) { return l.Remove(V(2)); }, true, {1, 3}},
        {"Remove a", [](Vector3List& l) { return l.Remove(V(1)); }, true, {2, 3}},
        {"Remove missing", [](Vector3List& l) { return l.Remove(V(7)); }, false, {1, 2, 3}},
        {"RemoveAt 1", [](Vector3List& l) { l.RemoveAt(1); return true; }, true, {1, 3}},
        {"RemoveAt 2", [](Vector3List& l) { l.RemoveAt(2); return true; }, true, {1, 2}},
        {"RemoveAt 3", [](Vector3List& l) { l.RemoveAt(3); return true; }, true, {1, 2, 3}},
        {"RemoveAt 5", [](Vector3List& l) { l.RemoveAt(5); return true; }, true, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        Ref<Vector3List> list = ListOf({1, 2, 3});
        EXPECT_EQ(c.act(*list), c.answer) << c.what;
        EXPECT_EQ(Xs(*list), c.after) << c.what;
        // Slots from count on that held elements are back to the default value.
        for (int32_t i = list->count; i < 3; ++i)
            EXPECT_TRUE(Same(list->get_Item(i), Vector3())) << c.what << ", slot " << i;
    }
    // Only the first equal element goes.
    Ref<Vector3List> twice = ListOf({4, 5, 4});
    // Leaving {5, 4} shows that the search runs from the front: removing the last match would give
    // {4, 5}, and removing both would give {5}.
    EXPECT_TRUE(twice->Remove(V(4)));
    EXPECT_EQ(Xs(*twice), (std::vector<float>{5, 4}));
}

TEST_F(BetterListTest, ListsWithoutStorageAnswerNeutrally)
{
    Ref<Vector3List> list = managed::New<Vector3List>();
    EXPECT_TRUE(Same(list->Pop(), Vector3()));
    EXPECT_FALSE(list->Remove(V(1)));
    EXPECT_FALSE(list->Contains(V(0)));
    list->RemoveAt(0);
    // A null comparison is acceptable here because a list with fewer than two elements never gets
    // as far as calling it.
    list->Sort(nullptr);
    list->Trim();
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->items.Get(), nullptr);
}

TEST_F(BetterListTest, PopTakesTheLastElement)
{
    Ref<Vector3List> list = ListOf({1, 2});
    EXPECT_TRUE(Same(list->Pop(), V(2)));
    EXPECT_EQ(Xs(*list), (std::vector<float>{1}));
    // Pop resets the slot it empties, unlike Clear, which leaves old values in place.
    EXPECT_TRUE(Same(list->get_Item(1), Vector3()));
    EXPECT_TRUE(Same(list->Pop(), V(1)));
    // Popping an empty list answers the default value and must leave count at 0, not push it to
    // -1.
    EXPECT_TRUE(Same(list->Pop(), Vector3()));
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->GetCapacity(), 32);
}

TEST_F(BetterListTest, SortOrdersStablyAndCallsNothingForShortLists)
{
    // The difference is cut to a whole number, so keys less than 1 apart would count as equal. The
    // keys used here are all whole numbers, which keeps the order exact.
    const auto byX = Vector3List::CompareFunc::FromCallable([](Vector3 l, Vector3 r) {
        return static_cast<int32_t>(l.x - r.x);
    });
    struct Case
    {
        std::vector<float> before;
        std::vector<float> after;
    };
    const Case cases[] = {
        {{3, 1, 2}, {1, 2, 3}},
        {{1, 2, 3}, {1, 2, 3}},
        {{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}},
        {{2, 1, 2, 1, 0}, {0, 1, 1, 2, 2}},
        {{7, 7}, {7, 7}},
        {{9, 1}, {1, 9}},
    };
    for (const Case& c : cases)
    {
        Ref<Vector3List> list = managed::New<Vector3List>();
        for (float x : c.before)
            list->Add(V(x));
        list->Sort(byX);
        EXPECT_EQ(Xs(*list), c.after);
    }

    // Equal keys keep their order: y tags the original position.
    Ref<Vector3List> tagged = managed::New<Vector3List>();
    // Sorted by x, the tags come out as 4 for key 0, then 1 and 3 for key 1, then 0 and 2 for key
    // 2. An unstable sort could swap the tags within a key.
    for (Vector3 v : {Vector3(2, 0, 0), Vector3(1, 1, 0), Vector3(2, 2, 0), Vector3(1, 3, 0), Vector3(0, 4, 0)})
        tagged->Add(v);
    tagged->Sort(byX);
    std::vector<float> tags;
    for (int32_t i = 0; i < tagged->count; ++i)
        tags.push_back(tagged->get_Item(i).y);
    EXPECT_EQ(tags, (std::vector<float>{4, 1, 3, 0, 2}));

    // Fewer than two elements: the comparison is never called, not even a null one.
    int calls = 0;
    const auto counting = Vector3List::CompareFunc::FromCallable([&calls](Vector3, Vector3) { return ++calls; });
    // Covers both short forms: a list without storage and a list holding one element.
    for (Ref<Vector3List> shortList : {managed::New<Vector3List>(), ListOf({1})})
    {
        shortList->Sort(counting);
        shortList->Sort(nullptr);
    }
    EXPECT_EQ(calls, 0);
    Ref<Vector3List> two = ListOf({1, 2});
    // Two elements need a comparison, so the null one is now noticed, and the order of the
    // elements must survive the failure.
    EXPECT_EQ(RaisedClass([&] { two->Sort(nullptr); }), managed::ClassOf<managed::NullReferenceException>());
    EXPECT_EQ(Xs(*two), (std::vector<float>{1, 2}));
}

TEST_F(BetterListTest, SortSurvivesAComparisonThatEmptiesTheList)
{
    Ref<Vector3List> list = ListOf({3, 2, 1});
    // A plain pointer is enough for the callback, because the local reference keeps the list alive
    // for the whole sort.
    Vector3List* raw = list.Get();
    const auto releasing = Vector3List::CompareFunc::FromCallable([raw](Vector3, Vector3) {
        // Drops the storage in the middle of the sort, and the 1 returned next reports the pair as
        // out of order. The sort must look at items afresh after a comparison and raise on null,
        // not go on using an array it fetched earlier.
        raw->Release();
        return 1;
    });
    EXPECT_EQ(RaisedClass([&] { list->Sort(releasing); }), managed::ClassOf<managed::NullReferenceException>());
}

TEST_F(BetterListTest, IndexerChecksTheCapacityAndTheStorage)
{
    const managed::Class* outOfRange = managed::ClassOf<managed::IndexOutOfRangeException>();
    const managed::Class* nullReference = managed::ClassOf<managed::NullReferenceException>();
    struct Case
    {
        int elements;  // -1: no storage
        int32_t index;
        const managed::Class* raised;
    };
    // Three elements give a capacity of 32, so 31 is the last index accepted and 32 the first
    // refused; 33 elements move that edge to 64. The limit is the capacity and not count, which is
    // why index 3 passes with three elements.
    const Case cases[] = {
        {3, 0, nullptr}, {3, 3, nullptr}, {3, 31, nullptr}, {3, 32, outOfRange}, {3, -1, outOfRange},
        {33, 63, nullptr}, {33, 64, outOfRange}, {-1, 0, nullReference},
    };
    for (const Case& c : cases)
    {
        // With elements at -1 the loop below does not run either, so the list keeps its null
        // storage and the indexer raises the null reference exception.
        Ref<Vector3List> list = managed::New<Vector3List>();
        for (int i = 0; i < c.elements; ++i)
            list->Add(V(static_cast<float>(i + 1)));
        // Taken before the accesses to show that neither a refused index nor a write past count
        // makes the storage grow.
        const int32_t capacity = list->GetCapacity();
        EXPECT_EQ(RaisedClass([&] { (void)list->get_Item(c.index); }), c.raised) << "get " << c.index;
        EXPECT_EQ(RaisedClass([&] { list->set_Item(c.index, V(5)); }), c.raised) << "set " << c.index;
        EXPECT_EQ(list->count, std::max(c.elements, 0));
        EXPECT_EQ(list->GetCapacity(), capacity);
    }
}

TEST_F(BetterListTest, ACountWrittenOutOfRangeRaisesInsteadOfReachingPastTheStorage)
{
    const managed::Class* outOfRange = managed::ClassOf<managed::IndexOutOfRangeException>();
    Ref<Vector3List> list = ListOf({1, 2});
    list->count = 40;  // past the capacity of 32
    // Doubling 32 to 64 would have made room for slot 40, so the expected exception also shows
    // that Add does not grow when count is already beyond the capacity.
    EXPECT_EQ(RaisedClass([&] { list->Add(V(3)); }), outOfRange);
    // The item has to be one that is not in the list: a match in an early slot would end the
    // search before it runs off the storage at index 32.
    EXPECT_EQ(RaisedClass([&] { (void)list->Contains(V(9)); }), outOfRange);
    list->count = -3;
    EXPECT_EQ(RaisedClass([&] { (void)list->Pop(); }), outOfRange);
    // The failed Pop must not have lowered count before raising.
    EXPECT_EQ(list->count, -3);
    // At the lowest int32, taking 1 from count cannot be represented, so Pop has to cope with that
    // without overflow.
    list->count = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(RaisedClass([&] { (void)list->Pop(); }), outOfRange);
    // A negative count is below two, so Sort returns without touching the comparison or the
    // storage.
    list->Sort(nullptr);
    list->Release();
    list->count = 5;
    // A real comparison is passed so that the null reference exception can come only from the
    // missing storage, with count claiming 5 elements.
    const auto keep = Vector3List::CompareFunc::FromCallable([](Vector3, Vector3) { return 0; });
    EXPECT_EQ(RaisedClass([&] { list->Sort(keep); }), managed::ClassOf<managed::NullReferenceException>());
}

TEST_F(BetterListTest, ContainsAndRemoveCompareEveryComponentExactly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Vector3 item;
        bool found;
    };
    // 3.0000002f is the float just above 3, so the second case fails any comparison that allows a
    // tolerance.
    const Case cases[] = {
        {Vector3(1, 2, 3), true},
        {Vector3(1, 2, 3.0000002f), false},
        {Vector3(1, 2, 0), false},
        {Vector3(nan, 5, 6), true},  // not-a-number equals not-a-number
        {Vector3(nan, 5, 7), false},
    };
    for (const Case& c : cases)
    {
        Ref<Vector3List> list = managed::New<Vector3List>();
        list->Add(Vector3(1, 2, 3));
        list->Add(Vector3(nan, 5, 6));
        EXPECT_EQ(list->Contains(c.item), c.found) << c.item.x << " " << c.item.y << " " << c.item.z;
        // Remove must agree with Contains on what is equal, and it changes the list, hence the
        // fresh list for each case.
        EXPECT_EQ(list->Remove(c.item), c.found);
        EXPECT_EQ(list->count, c.found ? 1 : 2);
    }
    // Only the elements in use are searched: a stale slot is not found.
    Ref<Vector3List> list = ListOf({1, 2});
    list->Clear();
    // Slot 0 still holds 1 after Clear; the search stops at count, which is 0, and never sees it.
    EXPECT_FALSE(list->Contains(V(1)));
    EXPECT_FALSE(list->Remove(V(1)));

    Ref<BetterList<Color>> colors = managed::New<BetterList<Color>>();
    colors->Add(Color(1, 0.5f, 0, 1));
    EXPECT_TRUE(colors->Contains(Color(1, 0.5f, 0, 1)));
    EXPECT_FALSE(colors->Contains(Color(1, 0.5f, 0, 0.99f)));
}

TEST_F(BetterListTest, EnumeratorWalksLiveAndCannotReset)
{
    Ref<Vector3List> list = ListOf({1, 2});
    Ref<BetterListEnumerator<Vector3>> walk = list->GetEnumerator();
    // The state is 0 before the first step, 1 while the walk rests on an element and -1 once it
    // has finished.
    EXPECT_EQ(walk->GetState(), 0);
    EXPECT_TRUE(Same(walk->GetCurrent(), Vector3()));
    ASSERT_TRUE(walk->MoveNext());
    EXPECT_TRUE(Same(walk->GetCurrent(), V(1)));
    EXPECT_EQ(walk->GetState(), 1);
    // The untyped Current is a boxed copy.
    Ref<managed::Object> boxed = walk->Current();
    EXPECT_TRUE(Same(managed::Unbox<Vector3>(boxed), V(1)));
    list->Add(V(3));  // added during the walk: visited
    std::vector<float> rest;
    while (walk->MoveNext())
        rest.push_back(walk->GetCurrent().x);
    EXPECT_EQ(rest, (std::vector<float>{2, 3}));
    EXPECT_EQ(walk->GetState(), -1);
    // A finished walk stays finished: further calls keep answering false.
    EXPECT_FALSE(walk->MoveNext());
    EXPECT_EQ(RaisedClass([&] { walk->Reset(); }), managed::ClassOf<managed::NotSupportedException>());

    // A removal shifts the rest under the position.
    Ref<Vector3List> shifting = ListOf({1, 2, 3});
    Ref<BetterListEnumerator<Vector3>> second = shifting->GetEnumerator();
    ASSERT_TRUE(second->MoveNext());
    // The walk rests on index 0 when 1 is removed and the list becomes {2, 3}. The next step goes
    // to index 1 and yields 3, so 2 is never visited.
    shifting->RemoveAt(0);
    ASSERT_TRUE(second->MoveNext());
    EXPECT_TRUE(Same(second->GetCurrent(), V(3)));
    EXPECT_FALSE(second->MoveNext());

    // Dispose finishes; a list without storage finishes at once.
    Ref<BetterListEnumerator<Vector3>> disposed = ListOf({1})->GetEnumerator();
    disposed->Dispose();
    EXPECT_FALSE(disposed->MoveNext());
    Ref<BetterListEnumerator<Vector3>> none = managed::New<Vector3List>()->GetEnumerator();
    EXPECT_FALSE(none->MoveNext());
    EXPECT_EQ(none->GetState(), -1);
    // A storage emptied during the walk ends it.
    Ref<Vector3List> released = ListOf({1, 2});
    Ref<BetterListEnumerator<Vector3>> third = released->GetEnumerator();
    ASSERT_TRUE(third->MoveNext());
    // Release leaves count at 0 and items null; the next step must answer false and not raise on
    // the null storage.
    released->Release();
    EXPECT_FALSE(third->MoveNext());
}

TEST_F(BetterListTest, ReferenceElementsCompareAsTheDefaultComparerDoes)
{
    // Declares the list of strings in the image before one is made; the check on GetClass below
    // confirms that the instance has its class.
    Game::DeclareBetterList<Ref<managed::String>>(*managed::Image::Find(Game::kSpritesImageName));
    Ref<StringList> list = managed::New<StringList>();
    ASSERT_NE(list->GetClass(), nullptr);
    list->Add(managed::String::FromUtf8("a"));
    list->Add(nullptr);
    list->Add(managed::String::FromUtf8("b"));
    // Strings by their characters; an absent element equals an absent item and raises nothing.
    EXPECT_TRUE(list->Contains(managed::String::FromUtf8("b")));
    EXPECT_TRUE(list->Contains(nullptr));
    EXPECT_FALSE(list->Contains(managed::String::FromUtf8("c")));
    EXPECT_TRUE(list->Remove(nullptr));
    EXPECT_EQ(list->count, 2);
    // Removing the absent element from slot 1 moves "b" down from slot 2, and slot 2 goes back to
    // null.
    EXPECT_EQ(list->get_Item(1)->ToUtf8(), "b");
    EXPECT_EQ(list->get_Item(2).Get(), nullptr);
    EXPECT_EQ(list->Pop()->ToUtf8(), "b");
    EXPECT_EQ(list->get_Item(1).Get(), nullptr);
    Ref<BetterListEnumerator<Ref<managed::String>>> walk = list->GetEnumerator();
    ASSERT_TRUE(walk->MoveNext());
    // For reference elements the untyped Current is the very object in the list, where a Vector3
    // element comes back as a boxed copy.
    EXPECT_EQ(walk->Current().Get(), list->get_Item(0).Get());
}

TEST_F(BetterListTest, DeclaredMembersReachTheList)
{
    const managed::Class* klass = managed::ClassOf<Vector3List>();
    ASSERT_NE(klass, nullptr);
    // The suffix `1 is the .NET way of marking a generic type with one type parameter.
    EXPECT_EQ(klass->GetFullName(), std::string(Game::kSpritesNamespace) + ".BetterList`1");
    EXPECT_TRUE(klass->IsGenericInstance());
    // Each element type has a class of its own, so lists of Vector3 and Vector2 must not share
    // one.
    EXPECT_NE(klass, managed::ClassOf<BetterList<Vector2>>());
    for (const char* field : {"items", "count"})
    {
        const managed::Field* f = klass->FindField(field);
        ASSERT_NE(f, nullptr) << field;
        EXPECT_TRUE(f->GetFlags() & managed::kFieldPublic) << field;
    }
    EXPECT_NE(managed::ClassOf<Vector3List::CompareFunc>(), nullptr);
    EXPECT_NE(managed::ClassOf<BetterListEnumerator<Vector3>>(), nullptr);

    // Made by its class, then driven by name as scripts do.
    Ref<managed::Object> made = klass->CreateInstance();
    ASSERT_TRUE(made);
    Vector3 item(1, 2, 3);
    managed::testing::CallValue(made.Get(), "Add", {managed::testing::RecordArg(item)});
    // The cast holds because the object was created by the class of this very list type; it lets
    // the fields be checked directly after each call by name.
    Vector3List* list = static_cast<Vector3List*>(made.Get());
    EXPECT_EQ(list->count, 1);
    EXPECT_TRUE(Same(managed::testing::CallRecord<Vector3>(made.Get(), "get_Item", {Value::Int32(0)}), item));
    EXPECT_TRUE(managed::testing::CallValue(made.Get(), "Contains", {managed::testing::RecordArg(item)}).boolean);
    EXPECT_TRUE(Same(managed::testing::CallRecord<Vector3>(made.Get(), "Pop"), item));
    EXPECT_EQ(list->count, 0);
    const Value walk = managed::testing::CallValue(made.Get(), "GetEnumerator");
    // The kind is asserted first because the object member is read on the next line.
    ASSERT_EQ(walk.kind, managed::ValueKind::Object);
    EXPECT_EQ(walk.object->GetClass(), managed::ClassOf<BetterListEnumerator<Vector3>>());
}
