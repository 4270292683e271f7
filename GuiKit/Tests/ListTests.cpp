#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Math/Vector.h"

namespace list_tests {

using GuiKit::dfList;
using managed::Ref;
using IntList = dfList<int32_t>;
using BufferList = dfList<Ref<GuiKit::dfRenderData>>;

class ListTest : public testing::Test
{
protected:
    void SetUp() override { GuiKit::RegisterGuiKitImage(); }

    static Ref<IntList> Make(std::initializer_list<int32_t> values)
    {
        Ref<IntList> list = managed::New<IntList>();
        for (int32_t v : values)
            list->Add(v);
        return list;
    }
    static std::vector<int32_t> Elements(const IntList& list) { return {list.begin(), list.end()}; }
};

// The class name of the managed exception that call raises, "" when it raises none.
std::string Raised(const std::function<void()>& call)
{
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
        if (i == 127 || i == 128 || i == 255 || i == 256)
            capacities.push_back(added->get_Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{128, 256, 256, 384}));

    Ref<IntList> ranged = managed::New<IntList>();
    ranged->AddRange(std::vector<int32_t>(300, 7));
    EXPECT_EQ(ranged->get_Capacity(), 384);

    // Appended slots grow the list as adding one by one would, past a block's end too, and keep what was there.
    Ref<IntList> slotted = managed::New<IntList>();
    std::vector<int32_t> slottedCapacities;
    for (int32_t i = 0; i < 43; ++i)
    {
        int32_t* slots = slotted->AppendSlots(6);
        for (int32_t k = 0; k < 6; ++k)
            slots[k] = i * 6 + k;
        if (i == 20 || i == 21 || i == 42)
            slottedCapacities.push_back(slotted->get_Capacity());
    }
    EXPECT_EQ(slottedCapacities, (std::vector<int32_t>{128, 256, 384}));
    ASSERT_EQ(slotted->get_Count(), 258);
    for (int32_t k = 0; k < 258; ++k)
        ASSERT_EQ(slotted->get_Item(k), k);

    Ref<IntList> trimmed = managed::New<IntList>();
    trimmed->TrimExcess();
    EXPECT_EQ(trimmed->get_Capacity(), 0);
    trimmed->Add(1);
    EXPECT_EQ(trimmed->get_Capacity(), 128);
}

TEST_F(ListTest, ThePoolHandsListsBackOldestFirstClearedWithTheirCapacity)
{
    while (IntList::GetPooledCount() > 0)
        IntList::Obtain();  // drain what earlier tests released
    Ref<IntList> a = Make({1, 2, 3});
    a->EnsureCapacity(300);
    Ref<IntList> b = Make({4});
    a->Release();
    b->Release();
    EXPECT_EQ(IntList::GetPooledCount(), 2);

    Ref<IntList> first = IntList::Obtain();
    Ref<IntList> second = IntList::Obtain();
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
    EXPECT_EQ(IntList::Obtain().Get(), third.Get());
}

TEST_F(ListTest, ClearKeepsValuesOfValueListsAndNullsReferenceListsWhole)
{
    Ref<IntList> values = Make({5, 6});
    values->Clear();
    EXPECT_EQ(values->get_Count(), 0);
    EXPECT_EQ(values->get_Items()->begin()[0], 5);
    EXPECT_EQ(values->get_Items()->begin()[1], 6);

    Ref<BufferList> buffers = managed::New<BufferList>();
    buffers->Add(managed::New<GuiKit::dfRenderData>());
    buffers->Add(managed::New<GuiKit::dfRenderData>());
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
        EXPECT_EQ(Elements(*list), (std::vector<int32_t>{1, 2, 3, 4})) << c.what;
    }

    // An empty list: the backing array is longer than Count, the checks go by Count.
    struct EmptyCase
    {
        const char* what;
        std::function<void(IntList&)> call;
        const char* raised;
    };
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
    EXPECT_EQ(removed->get_Items()->begin()[0], 0);
    EXPECT_EQ(removed->get_Items()->begin()[3], 0);
    Ref<IntList> repeated = Make({1, 1, 2});
    repeated->RemoveAll([](int32_t v) { return v == 1; });
    EXPECT_EQ(Elements(*repeated), (std::vector<int32_t>{2}));

    Ref<IntList> list = Make({3, 1, 2, 1});
    EXPECT_EQ(list->IndexOf(1), 1);
    EXPECT_EQ(list->IndexOf(7), -1);
    EXPECT_TRUE(list->Contains(2));
    EXPECT_FALSE(list->Contains(7));
    EXPECT_EQ(list->First(), 3);
    EXPECT_EQ(list->Last(), 1);
    EXPECT_EQ(list->FirstOrDefault([](int32_t v) { return v < 3; }), 1);
    EXPECT_EQ(list->FirstOrDefault([](int32_t v) { return v > 3; }), 0);
    EXPECT_EQ(list->CountMatching([](int32_t v) { return v == 1; }), 2);

    // Any stops at the first accepted element; LastOrDefault asks about every one.
    int32_t asked = 0;
    EXPECT_TRUE(list->Any([&](int32_t) { return ++asked > 0; }));
    EXPECT_EQ(asked, 1);
    asked = 0;
    EXPECT_EQ(list->LastOrDefault([&](int32_t v) { return ++asked, v != 2; }), 1);
    EXPECT_EQ(asked, 4);

    std::vector<int32_t> seen;
    list->ForEach([&](int32_t v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 1, 2, 1}));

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
                          throw;
                      }
                  }),
                  c.raised)
            << c.sourceIndex << " " << c.destIndex;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        if (dest && *c.raised)
        {
            EXPECT_EQ(dest->begin()[0], 0);  // nothing copied
        }
    }
    EXPECT_EQ(Raised([&] { (void)list->GetRange(3, 2); }), "IndexOutOfRangeException");

    odd->Release();
    EXPECT_EQ(IntList::Obtain().Get(), odd.Get());

    // Queue access takes from the front.
    Ref<IntList> queue = managed::New<IntList>();
    queue->Enqueue(1);
    queue->Enqueue(2);
    EXPECT_EQ(queue->Dequeue(), 1);
    EXPECT_EQ(queue->Dequeue(), 2);
    EXPECT_EQ(Raised([&] { (void)queue->Dequeue(); }), "IndexOutOfRangeException");
}

TEST_F(ListTest, EqualityIsTheElementTypesOwn)
{
    using VelmoEngine::Vector3;
    Ref<dfList<Vector3>> points = managed::New<dfList<Vector3>>();
    points->Add(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(points->Contains(Vector3(1.0f, 2.0f, 3.0f)));
    EXPECT_FALSE(points->Contains(Vector3(1.0f, 2.0f, 3.00001f)));  // exact per component

    Ref<BufferList> buffers = managed::New<BufferList>();
    const Ref<GuiKit::dfRenderData> held = managed::New<GuiKit::dfRenderData>();
    buffers->Add(held);
    EXPECT_TRUE(buffers->Contains(held));
    EXPECT_FALSE(buffers->Contains(managed::New<GuiKit::dfRenderData>()));  // objects by identity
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
    EXPECT_NE(ints, points);
    EXPECT_EQ(ints->GetName(), "dfList`1[System.Int32]");
    EXPECT_EQ(managed::New<IntList>()->GetClass(), ints);
    EXPECT_NE(ints->FindMethod("EnsureCapacity", 1, 0), nullptr);
}

} // namespace list_tests
