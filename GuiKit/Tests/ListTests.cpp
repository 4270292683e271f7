/*
 * Exercises a growable list of the managed object system that is pooled per element type and sorts
 * and enumerates through pooled helper objects. The tables of edits build a fresh list for each
 * row, apply a lambda and compare the elements, while Raised turns a managed exception into its
 * class name so that results and errors fit one table. The pools are static and outlive a test,
 * and they hand out their oldest entry first, so checks on object identity depend on what is still
 * queued. Slots past Count are read through the backing array, because the indexed getter refuses
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Math/Vector.h"

namespace list_tests {

using GuiKit::dfList;
using managed::Ref;
using IntList = dfList<int32_t>;
using BufferList = dfList<Ref<GuiKit::dfRenderData>>;

// Keeps the helpers that build and read int lists, and registers the kit's image before a test
// creates its first list.
class ListTest : public testing::Test
{
protected:
    // Runs before each test, so the registration is repeated within one process and has to
    // tolerate that.
    void SetUp() override { GuiKit::RegisterGuiKitImage(); }

    // Uses New and not Obtain, so the list starts with the default capacity and takes nothing from
    // the pool that a test may be counting.
    static Ref<IntList> Make(std::initializer_list<int32_t> values)
    {
        Ref<IntList> list = managed::New<IntList>();
        for (int32_t v : values)
            list->Add(v);
        return list;
    }
    // The iterators span Count elements and not the capacity, so a cleared list compares equal to
    // an empty vector.
    static std::vector<int32_t> Elements(const IntList& list) { return {list.begin(), list.end()}; }
};

// The class name of the managed exception that call raises, "" when it raises none.
std::string Raised(const std::function<void()>& call)
{
    // Only managed exceptions are caught; a plain C++ exception passes through and fails the test.
    // The empty result lets a table keep "raises nothing" in the same column as the class names.
    try
    {
        call();
    }
    catch (const managed::ThrownException& thrown)
    {
        return thrown.GetException()->GetClass()->GetName();
    }
    return "";
}

TEST_F(ListTest, CapacityGrowsInBlocksOf128)
{
    struct Case
    {
        int32_t asked;
        int32_t capacity;
    };
    // A request beyond the 128 slots at hand becomes (asked / 128 + 1) * 128, with integer
    // division: 129 and 255 give 256, but 256 gives 2 + 1 = 3 blocks, 384. Requests up to 128,
    // negative ones included, are met by the first block.
    for (const Case& c : {Case{0, 128}, Case{-5, 128}, Case{128, 128}, Case{129, 256}, Case{255, 256},
                          Case{256, 384}})
    {
        EXPECT_EQ(managed::New<IntList>(c.asked)->get_Capacity(), c.capacity) << "asked " << c.asked;
        Ref<IntList> list = managed::New<IntList>();
        list->EnsureCapacity(c.asked);
        EXPECT_EQ(list->get_Capacity(), c.capacity) << "EnsureCapacity " << c.asked;
    }

    Ref<IntList> added = managed::New<IntList>();
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 257; ++i)
    {
        added->Add(i);
        // Samples the last element that fits a block and the first that does not. With 256
        // elements the list is exactly full and stays at 256, unlike an explicit request for 256
        // on a new list; the 257th element brings 384.
        if (i == 127 || i == 128 || i == 255 || i == 256)
            capacities.push_back(added->get_Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{128, 256, 256, 384}));

    Ref<IntList> ranged = managed::New<IntList>();
    ranged->AddRange(std::vector<int32_t>(300, 7));
    // The range is reserved as a whole: 300 / 128 + 1 = 3 blocks.
    EXPECT_EQ(ranged->get_Capacity(), 384);

    // Appended slots grow the list as adding one by one would, past a block's end too, and keep what was there.
    Ref<IntList> slotted = managed::New<IntList>();
    std::vector<int32_t> slottedCapacities;
    for (int32_t i = 0; i < 43; ++i)
    {
        // The slots are filled before the next append, because growing moves the elements to a new
        // array and leaves this pointer behind. At i = 21 the six slots start at 126 and would
        // cross the old end at 128, so the growth has to come before the pointer is returned.
        int32_t* slots = slotted->AppendSlots(6);
        for (int32_t k = 0; k < 6; ++k)
            slots[k] = i * 6 + k;
        if (i == 20 || i == 21 || i == 42)
            slottedCapacities.push_back(slotted->get_Capacity());
    }
    // After 21 rounds the list holds 126 elements, after 22 it holds 132 and after 43 it holds
    // 258, hence one, two and three blocks.
    EXPECT_EQ(slottedCapacities, (std::vector<int32_t>{128, 256, 384}));
    ASSERT_EQ(slotted->get_Count(), 258);
    for (int32_t k = 0; k < 258; ++k)
        ASSERT_EQ(slotted->get_Item(k), k);

    Ref<IntList> trimmed = managed::New<IntList>();
    // Trimming an empty list leaves no slots at all, so the Add that follows must be able to grow
    // from a capacity of 0.
    trimmed->TrimExcess();
    EXPECT_EQ(trimmed->get_Capacity(), 0);
    trimmed->Add(1);
    EXPECT_EQ(trimmed->get_Capacity(), 128);
}

TEST_F(ListTest, ThePoolHandsListsBackOldestFirstClearedWithTheirCapacity)
{
    // The lists obtained here are simply dropped. Dropping a reference does not return a list to
    // the pool, or this loop would not end.
    while (IntList::GetPooledCount() > 0)
        IntList::Obtain();  // drain what earlier tests released
    Ref<IntList> a = Make({1, 2, 3});
    // Grows this list to 384, so that the capacity checked after the pool round trip can be told
    // from the default 128.
    a->EnsureCapacity(300);
    Ref<IntList> b = Make({4});
    a->Release();
    b->Release();
    EXPECT_EQ(IntList::GetPooledCount(), 2);

    Ref<IntList> first = IntList::Obtain();
    Ref<IntList> second = IntList::Obtain();
    // The pool is empty by now, so this one has to be new: neither of the two released lists, and
    // with the default capacity.
    Ref<IntList> third = IntList::Obtain();
    EXPECT_EQ(first.Get(), a.Get());
    EXPECT_EQ(second.Get(), b.Get());
    EXPECT_NE(third.Get(), a.Get());
    EXPECT_NE(third.Get(), b.Get());
    EXPECT_EQ(first->get_Count(), 0);
    EXPECT_EQ(first->get_Capacity(), 384);
    EXPECT_EQ(second->get_Count(), 0);
    EXPECT_EQ(third->get_Capacity(), 128);

    // Dispose is Release.
    third->Dispose();
    // The pool was drained above, so the disposed list is the only one that can come out.
    EXPECT_EQ(IntList::Obtain().Get(), third.Get());
}

TEST_F(ListTest, ClearKeepsValuesOfValueListsAndNullsReferenceListsWhole)
{
    Ref<IntList> values = Make({5, 6});
    values->Clear();
    EXPECT_EQ(values->get_Count(), 0);
    // Read through the backing array, since get_Item would raise at a Count of 0. Clearing a value
    // list only resets Count and leaves the old numbers in place.
    EXPECT_EQ(values->get_Items()->begin()[0], 5);
    EXPECT_EQ(values->get_Items()->begin()[1], 6);

    Ref<BufferList> buffers = managed::New<BufferList>();
    buffers->Add(managed::New<GuiKit::dfRenderData>());
    buffers->Add(managed::New<GuiKit::dfRenderData>());
    // Written behind the list's back, far beyond its Count of 2. If Clear nulled only the counted
    // slots, this reference would survive and keep its object alive.
    buffers->get_Items()->begin()[100] = managed::New<GuiKit::dfRenderData>();  // a slot past Count
    buffers->Clear();
    int32_t held = 0;
    for (int32_t i = 0; i < buffers->get_Capacity(); ++i)
        held += buffers->get_Items()->begin()[i] ? 1 : 0;
    EXPECT_EQ(held, 0);
}

TEST_F(ListTest, BadIndicesRaiseAndLeaveTheListAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<void(IntList&)> call;
        const char* raised;
    };
    // Element access raises IndexOutOfRangeException, while removal and insertion raise
    // ArgumentOutOfRangeException. A range is checked by its end as well: RemoveRange(2, 3) would
    // reach 5 in a list of 4. The enumerator row is no bad index: GetEnumerator itself refuses
    // with a plain Exception.
    const std::vector<Case> cases = {
        {"get at Count", [](IntList& l) { (void)l.get_Item(l.get_Count()); }, "IndexOutOfRangeException"},
        {"get at -1", [](IntList& l) { (void)l.get_Item(-1); }, "IndexOutOfRangeException"},
        {"set at Count", [](IntList& l) { l.set_Item(l.get_Count(), 9); }, "IndexOutOfRangeException"},
        {"set at -1", [](IntList& l) { l.set_Item(-1, 9); }, "IndexOutOfRangeException"},
        {"RemoveAt Count", [](IntList& l) { l.RemoveAt(l.get_Count()); }, "ArgumentOutOfRangeException"},
        {"RemoveAt -1", [](IntList& l) { l.RemoveAt(-1); }, "ArgumentOutOfRangeException"},
        {"RemoveRange(2, 3)", [](IntList& l) { l.RemoveRange(2, 3); }, "ArgumentOutOfRangeException"},
        {"RemoveRange(-1, 1)", [](IntList& l) { l.RemoveRange(-1, 1); }, "ArgumentOutOfRangeException"},
        {"RemoveRange(0, -1)", [](IntList& l) { l.RemoveRange(0, -1); }, "ArgumentOutOfRangeException"},
        {"InsertRange at Count + 1",
         [](IntList& l) { l.InsertRange(l.get_Count() + 1, managed::New<IntList>()); }, "ArgumentOutOfRangeException"},
        {"InsertRange of none", [](IntList& l) { l.InsertRange(0, nullptr); }, "ArgumentNullException"},
        {"Insert at Count + 1", [](IntList& l) { l.Insert(l.get_Count() + 1, 9); }, "ArgumentOutOfRangeException"},
        {"enumerator", [](IntList& l) { l.GetEnumerator(); }, "Exception"},
        {"AddRange of no list", [](IntList& l) { l.AddRange(Ref<IntList>()); }, "NullReferenceException"},
        {"AddRange of no array", [](IntList& l) { l.AddRange(Ref<managed::Array<int32_t>>()); },
         "NullReferenceException"},
    };
    for (const Case& c : cases)
    {
        Ref<IntList> list = Make({1, 2, 3, 4});
        EXPECT_EQ(Raised([&] { c.call(*list); }), c.raised) << c.what;
        // The checks must come before the first change, so a failed call leaves neither a moved
        // element nor a new Count.
        EXPECT_EQ(Elements(*list), (std::vector<int32_t>{1, 2, 3, 4})) << c.what;
    }

    // An empty list: the backing array is longer than Count, the checks go by Count.
    struct EmptyCase
    {
        const char* what;
        std::function<void(IntList&)> call;
        const char* raised;
    };
    // Index 0 exists in the array but not in the list, so reading it raises. Removing nothing from
    // position 0 is allowed, and the OrDefault forms answer 0.
    const std::vector<EmptyCase> empty = {
        {"get 0", [](IntList& l) { (void)l.get_Item(0); }, "IndexOutOfRangeException"},
        {"First", [](IntList& l) { (void)l.First(); }, "IndexOutOfRangeException"},
        {"Last", [](IntList& l) { (void)l.Last(); }, "IndexOutOfRangeException"},
        {"RemoveAt 0", [](IntList& l) { l.RemoveAt(0); }, "ArgumentOutOfRangeException"},
        {"RemoveRange(0, 0)", [](IntList& l) { l.RemoveRange(0, 0); }, ""},
        {"FirstOrDefault", [](IntList& l) { EXPECT_EQ(l.FirstOrDefault(), 0); }, ""},
        {"LastOrDefault", [](IntList& l) { EXPECT_EQ(l.LastOrDefault(), 0); }, ""},
    };
    for (const EmptyCase& c : empty)
    {
        Ref<IntList> list = managed::New<IntList>();
        EXPECT_EQ(Raised([&] { c.call(*list); }), c.raised) << c.what;
        EXPECT_EQ(list->get_Count(), 0) << c.what;
    }
}

TEST_F(ListTest, EditsAndQueries)
{
    struct Case
    {
        const char* what;
        std::function<void(IntList&)> edit;
        std::vector<int32_t> after;
    };
    // In the rows that pass the list to itself the source has to be read as it was before the
    // edit: inserting at 2 puts 1, 2, 3, 4 between 1, 2 and 3, 4. Reading it while elements move
    // would repeat or lose some.
    const std::vector<Case> cases = {
        {"Add", [](IntList& l) { l.Add(5); }, {1, 2, 3, 4, 5}},
        {"AddRange of itself", [](IntList& l) { l.AddRange(Ref<IntList>(&l)); }, {1, 2, 3, 4, 1, 2, 3, 4}},
        {"Insert at 1", [](IntList& l) { l.Insert(1, 9); }, {1, 9, 2, 3, 4}},
        {"Insert at Count", [](IntList& l) { l.Insert(4, 9); }, {1, 2, 3, 4, 9}},
        {"InsertRange at Count appends", [](IntList& l) { l.InsertRange(4, Make({7, 8})); }, {1, 2, 3, 4, 7, 8}},
        {"InsertRange at 1", [](IntList& l) { l.InsertRange(1, Make({7, 8})); }, {1, 7, 8, 2, 3, 4}},
        {"InsertRange of itself at 2", [](IntList& l) { l.InsertRange(2, Ref<IntList>(&l)); },
         {1, 2, 1, 2, 3, 4, 3, 4}},
        {"RemoveAt 1", [](IntList& l) { l.RemoveAt(1); }, {1, 3, 4}},
        {"RemoveRange(1, 2)", [](IntList& l) { l.RemoveRange(1, 2); }, {1, 4}},
        {"RemoveRange(0, Count)", [](IntList& l) { l.RemoveRange(0, 4); }, {}},
        {"Remove 3", [](IntList& l) { EXPECT_TRUE(l.Remove(3)); }, {1, 2, 4}},
        {"Remove absent", [](IntList& l) { EXPECT_FALSE(l.Remove(7)); }, {1, 2, 3, 4}},
        {"RemoveAll even", [](IntList& l) { l.RemoveAll([](int32_t v) { return v % 2 == 0; }); }, {1, 3}},
        {"Reverse", [](IntList& l) { l.Reverse(); }, {4, 3, 2, 1}},
        {"Sort descending", [](IntList& l) { l.Sort([](int32_t a, int32_t b) { return b - a; }); }, {4, 3, 2, 1}},
        {"Clear", [](IntList& l) { l.Clear(); }, {}},
    };
    for (const Case& c : cases)
    {
        Ref<IntList> list = Make({1, 2, 3, 4});
        c.edit(*list);
        EXPECT_EQ(Elements(*list), c.after) << c.what;
    }

    // Removal resets the vacated slots to the default value.
    Ref<IntList> removed = Make({1, 2, 3, 4});
    removed->RemoveRange(0, 4);
    // Unlike Clear on a value list, removal does overwrite the freed slots, here the first and the
    // last of the four.
    EXPECT_EQ(removed->get_Items()->begin()[0], 0);
    EXPECT_EQ(removed->get_Items()->begin()[3], 0);
    // Two matches side by side: once the first is removed the second slides into its index, and a
    // loop that simply moved on would skip it.
    Ref<IntList> repeated = Make({1, 1, 2});
    repeated->RemoveAll([](int32_t v) { return v == 1; });
    EXPECT_EQ(Elements(*repeated), (std::vector<int32_t>{2}));

    Ref<IntList> list = Make({3, 1, 2, 1});
    // The value 1 is at 1 and at 3; the lower index is reported.
    EXPECT_EQ(list->IndexOf(1), 1);
    EXPECT_EQ(list->IndexOf(7), -1);
    EXPECT_TRUE(list->Contains(2));
    EXPECT_FALSE(list->Contains(7));
    EXPECT_EQ(list->First(), 3);
    EXPECT_EQ(list->Last(), 1);
    EXPECT_EQ(list->FirstOrDefault([](int32_t v) { return v < 3; }), 1);
    // No match gives the type's default, so for ints the result cannot be told from a stored 0.
    EXPECT_EQ(list->FirstOrDefault([](int32_t v) { return v > 3; }), 0);
    EXPECT_EQ(list->CountMatching([](int32_t v) { return v == 1; }), 2);

    // Any stops at the first accepted element; LastOrDefault asks about every one.
    int32_t asked = 0;
    EXPECT_TRUE(list->Any([&](int32_t) { return ++asked > 0; }));
    EXPECT_EQ(asked, 1);
    asked = 0;
    // The last element already matches, so a search from the back would ask once. The count of 4
    // shows that the whole list is asked.
    EXPECT_EQ(list->LastOrDefault([&](int32_t v) { return ++asked, v != 2; }), 1);
    EXPECT_EQ(asked, 4);

    std::vector<int32_t> seen;
    list->ForEach([&](int32_t v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 1, 2, 1}));

    // An action that grows a full list past its block (a new array) still reads the element it was given.
    Ref<IntList> full = managed::New<IntList>();
    // Filled to exactly one block, so the single Add inside the action has no free slot and must
    // replace the array while the loop is running.
    for (int32_t i = 0; i < IntList::kBlock; ++i)
        full->Add(i);
    std::vector<int32_t> read;
    full->ForEach([&](const int32_t& v) {
        if (full->get_Count() == IntList::kBlock)
            full->Add(-1);
        // Read after the growth on purpose: v is a reference, and what it refers to must outlive
        // the switch to the new array.
        read.push_back(v);
    });
    // The loop checks Count anew at each step, so the element added during the first visit is
    // visited too, 129 visits in all.
    ASSERT_EQ(read.size(), static_cast<size_t>(IntList::kBlock + 1));
    EXPECT_EQ(read.front(), 0);
    EXPECT_EQ(read.back(), -1);

    list->Sort();
    EXPECT_EQ(Elements(*list), (std::vector<int32_t>{1, 1, 2, 3}));

    // A sort with a comparison on an empty list never calls it.
    Ref<IntList> empty = managed::New<IntList>();
    bool called = false;
    empty->Sort([&](int32_t, int32_t) { return called = true, 0; });
    EXPECT_FALSE(called);
}

TEST_F(ListTest, DerivedListsComeFromThePoolAndBelongToTheCaller)
{
    Ref<IntList> list = Make({1, 2, 3, 4});
    Ref<IntList> odd = list->Where([](int32_t v) { return v % 2 == 1; });
    EXPECT_EQ(Elements(*odd), (std::vector<int32_t>{1, 3}));
    Ref<IntList> copy = list->Clone();
    EXPECT_EQ(Elements(*copy), Elements(*list));
    EXPECT_NE(copy.Get(), list.Get());
    const Ref<managed::Array<int32_t>> array = list->ToArray();
    EXPECT_EQ(array->GetLength(), 4);
    EXPECT_EQ(array->begin()[3], 4);

    EXPECT_EQ(Elements(*list->GetRange(1, 2)), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Elements(*list->Concat(Make({9}))), (std::vector<int32_t>{1, 2, 3, 4, 9}));
    const Ref<managed::Array<int32_t>> part = list->ToArray(1, 2);
    // The result is as long as the list, not as long as the range: {2, 3, 0, 0} for a start of 1
    // and a length of 2.
    EXPECT_EQ(part->GetLength(), 4);  // Count entries, the first length copied
    EXPECT_EQ(part->begin()[0], 2);
    EXPECT_EQ(part->begin()[2], 0);

    // Copies check the source range, the destination and its room, in that order, before copying anything.
    struct Case
    {
        int32_t sourceIndex, destLength, destIndex, length;
        const char* raised;
        const char* message;
    };
    // A length of -1 stands for a null destination. The first row fails on the source, since 2 + 3
    // is more than 4, although the destination has room; the third fails on the destination for
    // the same sum. The last row fits exactly, 1 + 3 = 4.
    for (const Case& c : {Case{2, 8, 0, 3, "IndexOutOfRangeException", "sourceIndex"},
                          Case{0, -1, 0, 3, "ArgumentNullException", "dest"},
                          Case{0, 4, 2, 3, "IndexOutOfRangeException", "destIndex"}, Case{0, 4, 1, 3, "", ""}})
    {
        const Ref<managed::Array<int32_t>> dest =
            c.destLength < 0 ? nullptr : managed::Array<int32_t>::Create(c.destLength);
        std::string message;
        EXPECT_EQ(Raised([&] {
                      try
                      {
                          list->CopyTo(c.sourceIndex, dest, c.destIndex, c.length);
                      }
                      catch (const managed::ThrownException& thrown)
                      {
                          message = thrown.GetException()->GetMessageUtf8();
                          // Thrown on after the message is noted, so Raised can still report the
                          // class.
                          throw;
                      }
                  }),
                  c.raised)
            << c.sourceIndex << " " << c.destIndex;
        // For the row that raises nothing the expected text is empty, which find locates at 0, so
        // the check passes there as well.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        if (dest && *c.raised)
        {
            EXPECT_EQ(dest->begin()[0], 0);  // nothing copied
        }
    }
    EXPECT_EQ(Raised([&] { (void)list->GetRange(3, 2); }), "IndexOutOfRangeException");

    odd->Release();
    // The oldest list comes out first, so getting this one back also means that no other int list
    // was waiting: the lists derived above were dropped, not released.
    EXPECT_EQ(IntList::Obtain().Get(), odd.Get());

    // Queue access takes from the front.
    Ref<IntList> queue = managed::New<IntList>();
    queue->Enqueue(1);
    queue->Enqueue(2);
    EXPECT_EQ(queue->Dequeue(), 1);
    EXPECT_EQ(queue->Dequeue(), 2);
    // An empty queue raises like a bad index; there is no default value to mistake for an element.
    EXPECT_EQ(Raised([&] { (void)queue->Dequeue(); }), "IndexOutOfRangeException");
}

TEST_F(ListTest, EqualityIsTheElementTypesOwn)
{
    using VelmoEngine::Vector3;
    Ref<dfList<Vector3>> points = managed::New<dfList<Vector3>>();
    points->Add(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(points->Contains(Vector3(1.0f, 2.0f, 3.0f)));
    // The two floats are distinct, being many steps apart at this magnitude, so any tolerance in
    // the comparison would show here.
    EXPECT_FALSE(points->Contains(Vector3(1.0f, 2.0f, 3.00001f)));  // exact per component

    Ref<BufferList> buffers = managed::New<BufferList>();
    const Ref<GuiKit::dfRenderData> held = managed::New<GuiKit::dfRenderData>();
    buffers->Add(held);
    EXPECT_TRUE(buffers->Contains(held));
    EXPECT_FALSE(buffers->Contains(managed::New<GuiKit::dfRenderData>()));  // objects by identity
    // The unused slots of the backing array are null as well, so the search must end at Count.
    // Once a null has been added it is found like any other element, at index 1.
    EXPECT_FALSE(buffers->Contains(nullptr));
    buffers->Add(nullptr);
    EXPECT_TRUE(buffers->Contains(nullptr));
    EXPECT_EQ(buffers->IndexOf(nullptr), 1);
}

TEST_F(ListTest, EachElementTypeHasItsOwnClass)
{
    const managed::Class* ints = managed::ClassOf<IntList>();
    const managed::Class* points = managed::ClassOf<dfList<VelmoEngine::Vector3>>();
    ASSERT_NE(ints, nullptr);
    ASSERT_NE(points, nullptr);
    // The class depends on the element type, and its name carries that type in brackets. Lists of
    // one element type share a class object, as the check on a new instance confirms.
    EXPECT_NE(ints, points);
    EXPECT_EQ(ints->GetName(), "dfList`1[System.Int32]");
    EXPECT_EQ(managed::New<IntList>()->GetClass(), ints);
    EXPECT_NE(ints->FindMethod("EnsureCapacity", 1, 0), nullptr);
}

// A comparer object for Sort(comparer).
class Descending final : public managed::Object, public managed::generic::IComparer<int32_t>
{
public:
    // Puts the larger value first. It compares and does not subtract, so extreme values cannot
    // overflow into the wrong sign.
    int32_t Compare(const int32_t& x, const int32_t& y) override { return y < x ? -1 : (y > x ? 1 : 0); }
};

TEST_F(ListTest, ArraysInterfacesAndSelectorsGoInAndOut)
{
    auto array = [](std::initializer_list<int32_t> values) {
        return managed::Array<int32_t>::Create(std::span<const int32_t>(values.begin(), values.size()));
    };
    const Ref<managed::List<int32_t>> source = managed::New<managed::List<int32_t>>();
    for (int32_t v : {5, 6, 7})
        source->Add(v);
    // The same list object seen through its interface, so the overload that reads element by
    // element is chosen and not one for a concrete list.
    const Ref<managed::generic::IList<int32_t>> asInterface(source.Get());

    struct Case
    {
        const char* name;
        std::function<void(IntList&)> edit;
        std::vector<int32_t> elements;  // empty with raised set: the list as it was
        const char* raised;
    };
    // Inserting at Count appends, one past it raises. The row with the null comparer reverses the
    // list first; already in order, {1, 2} would pass even if the sort did nothing.
    const std::vector<Case> cases = {
        {"AddRange of a list interface", [&](IntList& l) { l.AddRange(asInterface); }, {1, 2, 5, 6, 7}, ""},
        {"AddRange of an array", [&](IntList& l) { l.AddRange(array({8, 9})); }, {1, 2, 8, 9}, ""},
        {"InsertRange of an array at 1", [&](IntList& l) { l.InsertRange(1, array({8, 9})); }, {1, 8, 9, 2}, ""},
        {"InsertRange of an array at Count", [&](IntList& l) { l.InsertRange(2, array({8})); }, {1, 2, 8}, ""},
        {"InsertRange of an array past Count", [&](IntList& l) { l.InsertRange(3, array({8})); }, {1, 2},
         "ArgumentOutOfRangeException"},
        {"InsertRange of an array at -1", [&](IntList& l) { l.InsertRange(-1, array({8})); }, {1, 2},
         "ArgumentOutOfRangeException"},
        {"InsertRange of a null array",
         [&](IntList& l) { l.InsertRange(0, Ref<managed::Array<int32_t>>()); }, {1, 2}, "ArgumentNullException"},
        {"Sort by a comparer", [&](IntList& l) { l.Sort(Ref<managed::generic::IComparer<int32_t>>(
                                                    managed::New<Descending>().Get())); }, {2, 1}, ""},
        {"Sort by a null comparer: natural order",
         [&](IntList& l) { l.Reverse(), l.Sort(Ref<managed::generic::IComparer<int32_t>>()); }, {1, 2}, ""},
    };
    for (const Case& c : cases)
    {
        Ref<IntList> list = Make({1, 2});
        EXPECT_EQ(Raised([&] { c.edit(*list); }), c.raised) << c.name;
        EXPECT_EQ(Elements(*list), c.elements) << c.name;
    }

    // A null source raises where the list would read it, never dereferences it.
    EXPECT_EQ(Raised([&] { (void)Make({1})->Concat(nullptr); }), "NullReferenceException");
    // The typed null selects the overload for the list interface, so its own check is what raises.
    EXPECT_EQ(Raised([&] { Make({1})->AddRange(Ref<managed::generic::IList<int32_t>>()); }), "NullReferenceException");

    EXPECT_EQ(Elements(*managed::New<IntList>(asInterface)), (std::vector<int32_t>{5, 6, 7}));
    // A list built from three elements still gets a full block, not a capacity of 3.
    EXPECT_EQ(managed::New<IntList>(asInterface)->get_Capacity(), 128);

    // CopyTo(array[, index]): the block copy's own argument errors, nothing copied on one.
    struct CopyCase
    {
        int32_t destLength, index;
        const char* raised;
    };
    const Ref<IntList> list = Make({1, 2, 3});
    // A length of -1 again stands for a null destination. Three elements at index 2 need five
    // slots: 5 fits exactly and 4 raises.
    for (const CopyCase& c : {CopyCase{3, 0, ""}, CopyCase{5, 2, ""}, CopyCase{4, 2, "ArgumentException"},
                              CopyCase{3, -1, "ArgumentOutOfRangeException"}, CopyCase{-1, 0, "ArgumentNullException"}})
    {
        const Ref<managed::Array<int32_t>> dest =
            c.destLength < 0 ? nullptr : managed::Array<int32_t>::Create(c.destLength);
        EXPECT_EQ(Raised([&] { list->CopyTo(dest, c.index); }), c.raised) << c.destLength << " at " << c.index;
        if (dest)
        {
            const bool copied = !*c.raised;
            for (int32_t i = 0; i < dest->GetLength(); ++i)
            {
                // Maps a destination slot back to the list, whose element k is k + 1. With five
                // slots and index 2 the expected contents are 0, 0, 1, 2, 3; after a failed copy
                // each slot must still be 0.
                const int32_t k = i - c.index;
                EXPECT_EQ(dest->begin()[i], copied && k >= 0 && k < 3 ? k + 1 : 0) << c.destLength << " slot " << i;
            }
        }
    }
    const Ref<managed::Array<int32_t>> whole = managed::Array<int32_t>::Create(3);
    list->CopyTo(whole);
    EXPECT_EQ(std::vector<int32_t>(whole->begin(), whole->begin() + 3), (std::vector<int32_t>{1, 2, 3}));

    // Select: a pooled list of the result type, in order.
    using VelmoEngine::Vector2;
    const Ref<dfList<Vector2>> selected =
        list->Select([](int32_t v) { return Vector2(static_cast<float>(v), static_cast<float>(-v)); });
    ASSERT_EQ(selected->get_Count(), 3);
    EXPECT_EQ(selected->get_Item(2).y, -3.0f);
    selected->Release();
    // The released list comes back from the pool of its own element type, which the int lists do
    // not share.
    EXPECT_EQ(dfList<Vector2>::Obtain().Get(), selected.Get());
}

TEST_F(ListTest, ComparisonSortsStayInsideTheListAndReturnTheirComparer)
{
    using Comparer = IntList::PooledComparer;
    // A null comparison fails before anything else, also on an empty list.
    for (int32_t n : {0, 3})
    {
        Ref<IntList> list = managed::New<IntList>();
        for (int32_t i = 0; i < n; ++i)
            list->Add(i);
        // An empty function object and a null function pointer are different types that both have
        // to be recognised as no comparison. The size 0 matters because a sort with nothing to
        // compare would otherwise return without noticing.
        EXPECT_EQ(Raised([&] { list->Sort(std::function<int32_t(int32_t, int32_t)>()); }), "ArgumentNullException");
        EXPECT_EQ(Raised([&] { list->Sort(static_cast<int32_t (*)(int32_t, int32_t)>(nullptr)); }),
                  "ArgumentNullException");
    }

    // Comparisons that are no order, or that raise: every element is still there once, nothing read past the ends.
    const auto always = [](int32_t answer) { return [answer](int32_t, int32_t) { return answer; }; };
    int32_t calls = 0;
    // The constant answers contradict themselves as soon as the arguments are swapped, and the
    // third even ranks 0 below 0. A partition loop that relies on a consistent order to stop could
    // run off the end with any of these.
    const std::function<int32_t(int32_t, int32_t)> comparisons[] = {
        always(-1), always(1), [](int32_t a, int32_t b) { return (a * 7 + b) % 3 - 1; },
        [&](int32_t, int32_t) -> int32_t {
            // Raises in the middle of the sort, with elements already on the move, so one held
            // only in a local variable at that moment would be lost.
            if (++calls == 40)
                managed::Raise(managed::New<managed::InvalidOperationException>());
            return -1;
        }};
    for (const auto& comparison : comparisons)
    {
        Ref<IntList> list = managed::New<IntList>();
        for (int32_t i = 0; i < 200; ++i)
            list->Add(i);
        list->Add(-5);  // a value a run past the end would not meet
        (void)Raised([&] { list->Sort(comparison); });
        std::vector<int32_t> sorted = Elements(*list);
        // The order the list ended up in means nothing here. Sorting a copy checks only the
        // contents: -5 and then 0 to 199, each once.
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted.size(), 201u);
        EXPECT_EQ(sorted.front(), -5);
        for (int32_t i = 0; i < 200; ++i)
            ASSERT_EQ(sorted[static_cast<size_t>(i) + 1], i);
    }
    EXPECT_EQ(calls, 40);  // the raising one stopped the sort

    // The comparer goes back to its pool after a sort, also one that raised; releasing twice queues it once.
    const Ref<Comparer> comparer = Comparer::Obtain([](const int32_t& a, const int32_t& b) { return a - b; });
    EXPECT_EQ(comparer->Compare(2, 5), -3);
    // Release and Dispose both return the comparer, and the second call must not queue it again,
    // or two later sorts could share one object.
    comparer->Release();
    comparer->Dispose();
    EXPECT_EQ(Comparer::CountPooled(comparer.Get()), 1);
    // The comparison is dropped on release, so the pooled object does not keep alive what the
    // function captured. Using it afterwards raises a managed exception.
    EXPECT_TRUE(!comparer->comparison);
    EXPECT_EQ(Raised([&] { (void)comparer->Compare(1, 2); }), "NullReferenceException");
    Ref<IntList> list = Make({3, 1, 2});
    list->Sort([](int32_t a, int32_t b) { return a - b; });
    EXPECT_EQ(Elements(*list), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Comparer::CountPooled(comparer.Get()), 1);  // taken for the sort and given back
}

TEST_F(ListTest, PooledEnumeratorFiltersAndIsSpentAtItsEnd)
{
    using Enumerator = IntList::PooledEnumerator;
    const Ref<IntList> list = Make({1, 2, 3, 4, 5});
    const Ref<Enumerator> odd = Enumerator::Obtain(list, [](const int32_t& v) { return v % 2 == 1; });
    // GetEnumerator returns the object itself, so two loops over it would share one position.
    EXPECT_EQ(Ref<managed::IEnumerator>(odd.Get()).Get(), odd->GetEnumerator().Get());  // its own enumerable
    std::vector<int32_t> seen;
    // The call that returns false also hands the enumerator back to its pool, so a loop that runs
    // to the end needs no Dispose.
    while (odd->MoveNext())
        seen.push_back(odd->GetCurrent());
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 3, 5}));

    // Spent: back in its pool once, Current and MoveNext raise with the message, Dispose does nothing.
    EXPECT_EQ(Enumerator::CountPooled(odd.Get()), 1);
    std::string message;
    EXPECT_EQ(Raised([&] {
                  try
                  {
                      (void)odd->GetCurrent();
                  }
                  catch (const managed::ThrownException& thrown)
                  {
                      message = thrown.GetException()->GetMessageUtf8();
                      // Thrown on once the message is kept, so the class name can be checked as
                      // well as the text.
                      throw;
                  }
              }),
              "InvalidOperationException");
    EXPECT_EQ(message, GuiKit::KitTexts::kListSpentEnumeratorMessage);
    EXPECT_EQ(Raised([&] { (void)odd->MoveNext(); }), "InvalidOperationException");
    EXPECT_EQ(Raised([&] { (void)odd->Current(); }), "InvalidOperationException");
    // Disposing a spent enumerator must not queue it a second time, or it could be handed to two
    // users at once.
    odd->Dispose();
    EXPECT_EQ(Enumerator::CountPooled(odd.Get()), 1);
    EXPECT_EQ(Raised([&] { odd->Reset(); }), "NotImplementedException");

    // Handed out again, oldest first, it starts over with no filter.
    while (Enumerator::CountPooled(odd.Get()) > 0)
        (void)Enumerator::Obtain(list);
    const Ref<Enumerator> all = Enumerator::Obtain(list);
    // Disposed before its end, so an enumeration that is abandoned halfway returns to the pool
    // too. Getting the same object next requires that no older one is queued.
    all->Dispose();
    const Ref<Enumerator> again = Enumerator::Obtain(list);
    EXPECT_EQ(again.Get(), all.Get());
    // Before the first MoveNext the current element reads as the default and does not raise,
    // unlike on a spent enumerator.
    EXPECT_EQ(again->GetCurrent(), 0);
    int32_t n = 0;
    while (again->MoveNext())
        ++n;
    // Five visits for five elements: an odd filter left over from earlier use would give three.
    EXPECT_EQ(n, 5);
}

} // namespace list_tests
