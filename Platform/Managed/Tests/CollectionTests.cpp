/*
 * Pins down how the managed collections behave when driven from C++ and when driven through
 * reflection. The tests build a collection with New, change it through its own methods, then
 * compare counts, order, reference counts and the class names of raised exceptions. Several then
 * repeat an operation by finding a Method or Field on the collection's Class and calling it with
 * Value arguments, so both routes must agree on the same object. Steps within a test build on the
 * contents left by earlier steps, so inserting or reordering lines shifts the expected indices and
 * counts. Strings come from one small helper, and enumerators are drained by another.
 */
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Runtime.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Tests/ExceptionTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace managed;

namespace {
using testsupport::RaisedName;

// Called separately for the stored string and for the string looked up, so a successful lookup
// shows comparison by text and not by sharing one Ref.
Ref<String> S(const char* text)
{
    return String::FromUtf8(text);
}
} // namespace

TEST(ManagedList, AddsRemovesAndIndexesInOrder)
{
    Ref<List<int32_t>> list = New<List<int32_t>>();
    EXPECT_EQ(list->GetCount(), 0);
    for (int32_t i = 0; i < 10; ++i)
        list->Add(i * 10);
    EXPECT_EQ(list->GetCount(), 10);
    EXPECT_GE(list->GetCapacity(), 10);
    EXPECT_EQ((*list)[9], 90);
    EXPECT_TRUE(list->Contains(30));
    EXPECT_TRUE(list->Remove(30));
    // 31 was never added, so nothing is removed and the list stays at nine elements.
    EXPECT_FALSE(list->Remove(31));
    // Removing 30 by value and then index 0 leaves 10, 20, 40 and so on up to 90: eight elements,
    // with 40 moved from index 4 to index 2.
    list->RemoveAt(0);
    std::vector<int32_t> seen(list->begin(), list->end());
    EXPECT_EQ(seen, (std::vector<int32_t>{10, 20, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(list->IndexOf(40), 2);
    (*list)[0] = 5;
    // The array is taken after the write through the indexer, so it must show 5 in place of 10.
    // Its length follows the count of 8, not the capacity, which had reached at least 10.
    EXPECT_EQ(list->ToArray()->AsSpan()[0], 5);
    EXPECT_EQ(list->ToArray()->GetLength(), 8);

    // 8 equals the current count and is the first index past the end; -1 covers the lower bound.
    // Reading and removing must both reject them.
    for (int32_t bad : {8, -1})
    {
        EXPECT_EQ(RaisedName([&] { (void)(*list)[bad]; }), "System.ArgumentOutOfRangeException") << bad;
        EXPECT_EQ(RaisedName([&] { list->RemoveAt(bad); }), "System.ArgumentOutOfRangeException") << bad;
    }
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->begin(), list->end());
}

TEST(ManagedList, ReferencesAreReleasedWhenRemovedAndStringsCompareByText)
{
    Ref<Object> item = New<Object>();
    Ref<List<Ref<Object>>> list = New<List<Ref<Object>>>();
    list->Add(item);
    list->Add(item);
    // One reference belongs to the local variable and one to each of the two list entries. A
    // removed or cleared slot has to drop its reference, or the count would not fall to 2 and then
    // 1 and the object would outlive its place in the list.
    EXPECT_EQ(item->GetRefCount(), 3);
    list->RemoveAt(1);
    EXPECT_EQ(item->GetRefCount(), 2);
    list->Clear();
    EXPECT_EQ(item->GetRefCount(), 1);

    Ref<List<Ref<String>>> names = New<List<Ref<String>>>();
    names->Add(S("tower"));
    EXPECT_TRUE(names->Contains(S("tower")));
    EXPECT_FALSE(names->Contains(S("towers")));
    // Searching for null must cope with non-null entries, and further down with a null entry too,
    // so the comparison cannot simply dereference either side.
    EXPECT_FALSE(names->Contains(nullptr));
    names->Add(nullptr);
    EXPECT_EQ(names->IndexOf(nullptr), 1);
}

TEST(ManagedList, ClassIsAnInstanceOfListWithItsBackingFields)
{
    Class* floats = ClassOf<List<float>>();
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(floats->GetName(), "List`1");
    EXPECT_EQ(floats->GetNamespace(), "System.Collections.Generic");
    EXPECT_EQ(floats->GetImage(), GetCorlibImage());
    EXPECT_TRUE(IsGenericListClass(floats));
    // Instantiations have separate classes although they share the name "List`1"; the element type
    // tells them apart.
    EXPECT_NE(ClassOf<List<int32_t>>(), floats);
    EXPECT_EQ(New<List<float>>()->GetClass(), floats);
    // A lookup by name yields the generic definition, which is distinct from the float
    // instantiation even though IsGenericListClass accepts both.
    Class* definition = GetCorlibImage()->FindClass("System.Collections.Generic", "List`1");
    ASSERT_NE(definition, nullptr);
    EXPECT_NE(definition, floats);
    EXPECT_TRUE(IsGenericListClass(definition));
    EXPECT_FALSE(IsGenericListClass(ClassOf<ArrayList>()));
    EXPECT_FALSE(IsGenericListClass(nullptr));

    const std::vector<Field>& fields = floats->GetFields();
    // Guards the indexing below: a field table too short to hold the size field ends the test
    // here.
    ASSERT_GT(fields.size(), static_cast<size_t>(kListSizeFieldIndex));
    const Field& items = fields[kListItemsFieldIndex];
    const Field& size = fields[kListSizeFieldIndex];
    EXPECT_EQ(items.GetName(), kListItemsFieldName);
    EXPECT_EQ(size.GetName(), kListSizeFieldName);
    EXPECT_EQ(items.GetTypeClass(), GetArrayClass(ClassOf<float>()));
    EXPECT_EQ(GetArrayElementClass(items.GetTypeClass()), ClassOf<float>());

    // The engine's access: create the list by its class, replace its array and size through the fields.
    Ref<Object> object = floats->CreateInstance();
    ASSERT_TRUE(object);
    EXPECT_EQ(items.GetValue(object.Get()).kind, ValueKind::None); // no backing array yet
    // Three elements with a size of 2 leave one spare, so the list must take its count from the
    // size field and not from the array's length.
    Ref<Array<float>> data = Array<float>::Create({1.5f, 2.5f, 3.5f});
    ASSERT_TRUE(items.SetValue(object.Get(), Value::FromObject(data)));
    ASSERT_TRUE(size.SetValue(object.Get(), Value::Int32(2)));
    auto* list = static_cast<List<float>*>(object.Get());
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ((*list)[1], 2.5f);
    list->Add(7.0f); // fits the spare element
    // Add wrote at index 2, the old count, and the change is visible through data. The list
    // therefore uses the very array that was set through the field and did not copy it.
    EXPECT_EQ((*data)[2], 7.0f);
    // Add counts in the same field that reflection reads, so it moves from 2 to 3.
    EXPECT_EQ(size.GetValue(object.Get()).int32, 3);

    // A size that does not fit the array is clamped rather than read past it.
    ASSERT_TRUE(size.SetValue(object.Get(), Value::Int32(50)));
    // The array holds three elements, so a stored size of 50 reads as 3. A negative size reads as
    // 0, and so does a size of 5 once the array is gone.
    EXPECT_EQ(list->GetCount(), 3);
    ASSERT_TRUE(size.SetValue(object.Get(), Value::Int32(-4)));
    EXPECT_EQ(list->GetCount(), 0);
    ASSERT_TRUE(items.SetValue(object.Get(), Value()));
    ASSERT_TRUE(size.SetValue(object.Get(), Value::Int32(5)));
    EXPECT_EQ(list->GetCount(), 0);
    list->Add(1.0f);
    // Add starts from the clamped count of 0, not from the stored 5, so the result is 1 and not 6.
    EXPECT_EQ(list->GetCount(), 1);
}

TEST(ManagedList, ManagedMethodsAreDeclared)
{
    Ref<List<int32_t>> list = New<List<int32_t>>();
    const Method* add = list->GetClass()->FindMethod("Add", 1);
    const Method* count = list->GetClass()->FindMethod("get_Count", 0);
    ASSERT_NE(add, nullptr);
    ASSERT_NE(count, nullptr);
    const Value arg = Value::Int32(4);
    EXPECT_TRUE(add->Invoke(list.Get(), std::span<const Value>(&arg, 1)));
    Value result;
    // A method without parameters takes an empty argument span; its return value arrives through
    // the last argument.
    EXPECT_TRUE(count->Invoke(list.Get(), {}, &result));
    EXPECT_EQ(result.int32, 1);

    const Method* getItem = list->GetClass()->FindMethod("get_Item", 1);
    ASSERT_NE(getItem, nullptr);
    const Value bad = Value::Int32(3);
    Ref<Exception> exception;
    // The list holds one element, so index 3 is out of range. Invoke reports this by returning
    // false and filling in the exception, where the C++ indexer raises it.
    EXPECT_FALSE(getItem->Invoke(list.Get(), std::span<const Value>(&bad, 1), &result, &exception));
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->GetClass()->GetFullName(), "System.ArgumentOutOfRangeException");
}

TEST(ManagedArrayList, HoldsObjects)
{
    Ref<ArrayList> list = New<ArrayList>();
    EXPECT_EQ(list->GetClass()->GetFullName(), "System.Collections.ArrayList");
    list->Add(S("a"));
    list->Add(nullptr);
    list->Add(S("b"));
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_TRUE(list->Contains(S("b")));
    EXPECT_EQ(list->IndexOf(nullptr), 1);
    // Moves "b" from index 2 to 1. It also takes out the null, which the loop below could not
    // handle because it calls ToUtf8 on each item without a check.
    list->RemoveAt(1);
    EXPECT_EQ(static_cast<String*>(list->GetItem(1).Get())->ToUtf8(), "b");
    list->SetItem(0, S("c"));
    std::string joined;
    for (const Ref<Object>& item : *list)
        joined += static_cast<String*>(item.Get())->ToUtf8();
    EXPECT_EQ(joined, "cb");
    EXPECT_EQ(RaisedName([&] { list->GetItem(2); }), "System.ArgumentOutOfRangeException");
    EXPECT_TRUE(list->Remove(S("c")));
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);
}

TEST(ManagedDictionary, MapsKeysInInsertionOrder)
{
    Ref<Dictionary<Ref<String>, int32_t>> scores = New<Dictionary<Ref<String>, int32_t>>();
    EXPECT_EQ(scores->GetClass()->GetName(), "Dictionary`2");
    scores->Add(S("red"), 1);
    scores->Add(S("green"), 2);
    scores->Add(S("blue"), 3);
    EXPECT_EQ(scores->GetCount(), 3);
    EXPECT_EQ(scores->Get(S("green")), 2); // another string with the same text
    EXPECT_TRUE(scores->ContainsKey(S("blue")));
    EXPECT_TRUE(scores->ContainsValue(3));
    // Starts at -1 to make the overwrite visible: a failed TryGetValue resets the output to 0 and
    // does not leave it alone.
    int32_t value = -1;
    EXPECT_FALSE(scores->TryGetValue(S("grey"), value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(scores->TryGetValue(S("red"), value));
    EXPECT_EQ(value, 1);

    // Set on a present key replaces the value and keeps the entry's place, so "red" still comes
    // first in the walk below.
    scores->Set(S("red"), 10);
    EXPECT_TRUE(scores->Remove(S("green")));
    EXPECT_FALSE(scores->Remove(S("green")));
    // A new key goes to the end and does not fill the place "green" left, which gives red, blue,
    // white.
    scores->Set(S("white"), 4);
    std::string order;
    for (const auto& entry : *scores)
        order += entry.key->ToUtf8() + "=" + std::to_string(entry.value) + " ";
    EXPECT_EQ(order, "red=10 blue=3 white=4 ");
    EXPECT_EQ(scores->Get(S("white")), 4); // indices stay right after a removal

    // Unlike Set, Add refuses a key that is already there.
    EXPECT_EQ(RaisedName([&] { scores->Add(S("blue"), 5); }), "System.ArgumentException");
    EXPECT_EQ(RaisedName([&] { scores->Get(S("grey")); }), "System.Collections.Generic.KeyNotFoundException");
    EXPECT_EQ(RaisedName([&] { scores->Add(nullptr, 1); }), "System.ArgumentNullException");
    // A null key is an error even for a plain query; it does not count as absent.
    EXPECT_EQ(RaisedName([&] { scores->ContainsKey(nullptr); }), "System.ArgumentNullException");
    scores->Clear();
    EXPECT_EQ(scores->GetCount(), 0);
    EXPECT_FALSE(scores->ContainsKey(S("red")));

    Ref<Dictionary<int32_t, Ref<Object>>> byId = New<Dictionary<int32_t, Ref<Object>>>();
    Ref<Object> a = New<Object>();
    byId->Add(7, a);
    // One reference is the local variable's and one the entry's; removing the entry must release
    // the second.
    EXPECT_EQ(a->GetRefCount(), 2);
    byId->Remove(7);
    EXPECT_EQ(a->GetRefCount(), 1);
}

TEST(ManagedHashtable, CloneIsAShallowCopyInOrder)
{
    Ref<Hashtable> table = New<Hashtable>();
    Ref<Object> shared = New<Object>();
    table->Set(S("b"), shared);
    table->Set(S("a"), S("first"));
    // Taken before either table changes again, so the later Set and Remove show whether the two
    // share entries.
    Ref<Hashtable> copy = table->Clone();
    copy->Set(S("c"), nullptr);
    table->Remove(S("a"));
    std::vector<std::string> keys;
    for (const Hashtable::Entry& entry : *copy)
        keys.push_back(static_cast<String*>(entry.key.Get())->ToUtf8());
    // The copy keeps "a" although the original lost it, and "c" with its null value is still an
    // entry.
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(copy->Get(S("b")).Get(), shared.Get()); // the same value object
    EXPECT_EQ(table->GetCount(), 1);
    EXPECT_NE(table->GetClass()->FindMethod("Clone", 0), nullptr);
}

// Readers keep what they found while the table's stamp and the newest stamp stay: every change renews both, reads
// renew nothing, and no two tables share a stamp.
TEST(ManagedHashtable, EveryChangeRenewsTheStamp)
{
    Ref<Hashtable> table = New<Hashtable>();
    Ref<Hashtable> other = New<Hashtable>();
    EXPECT_NE(table->GetStamp(), other->GetStamp());
    // The changes run in this order and rely on each other: "a" must exist before Remove, "b"
    // before the second Set, and "b" is still there for Clear to drop.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"Add", [&] { table->Add(S("a"), S("1")); }},
        {"Set of a new key", [&] { table->Set(S("b"), S("2")); }},
        {"Set of a present key", [&] { table->Set(S("b"), S("3")); }},
        {"Remove", [&] { table->Remove(S("a")); }},
        {"Clear", [&] { table->Clear(); }},
    };
    for (const auto& [name, change] : changes)
    {
        const uint64_t before = table->GetStamp();
        change();
        EXPECT_NE(table->GetStamp(), before) << name;
        // LastStamp is shared by the tables. It equals this table's stamp because this table was
        // the last to change.
        EXPECT_EQ(Hashtable::LastStamp(), table->GetStamp()) << name;
        EXPECT_NE(table->GetStamp(), other->GetStamp()) << name;
    }
    // Clear emptied the table, so an entry is put back for the reads below to find.
    table->Set(S("c"), S("4"));
    const uint64_t stamp = table->GetStamp();
    (void)table->Get(S("c"));
    (void)table->ContainsKey(S("c"));
    (void)table->ContainsValue(S("4"));
    for (const Hashtable::Entry& entry : *table)
        (void)entry;
    EXPECT_EQ(table->GetStamp(), stamp);
    EXPECT_EQ(Hashtable::LastStamp(), stamp);
    // A copy is another table.
    EXPECT_NE(table->Clone()->GetStamp(), stamp);
}

TEST(ManagedHashtable, ReadsMissingKeysAsNull)
{
    Ref<Hashtable> table = New<Hashtable>();
    EXPECT_EQ(table->GetClass()->GetFullName(), "System.Collections.Hashtable");
    Ref<Object> key = New<Object>();
    table->Add(S("name"), S("tower"));
    // A plain Object key matches only itself, while string keys match by text; both kinds live in
    // one table.
    table->Set(key, S("by identity"));
    EXPECT_EQ(table->GetCount(), 2);
    EXPECT_EQ(static_cast<String*>(table->Get(S("name")).Get())->ToUtf8(), "tower");
    // A missing key reads as null, where Dictionary raises KeyNotFoundException. Null is also a
    // permitted value, so Get alone cannot tell the two apart.
    EXPECT_FALSE(table->Get(S("missing")));
    EXPECT_FALSE(table->Get(New<Object>())); // another object is another key
    EXPECT_TRUE(table->Contains(key));
    EXPECT_TRUE(table->ContainsValue(S("tower")));
    table->Set(S("name"), S("wall"));
    EXPECT_EQ(static_cast<String*>(table->Get(S("name")).Get())->ToUtf8(), "wall");
    table->Remove(S("missing")); // nothing
    table->Remove(key);
    EXPECT_EQ(table->GetCount(), 1);
    EXPECT_EQ(RaisedName([&] { table->Add(S("name"), nullptr); }), "System.ArgumentException");
    EXPECT_EQ(RaisedName([&] { table->Set(nullptr, nullptr); }), "System.ArgumentNullException");

    const Method* count = table->GetClass()->FindMethod("get_Count", 0);
    ASSERT_NE(count, nullptr);
    Value result;
    EXPECT_TRUE(count->Invoke(table.Get(), {}, &result));
    EXPECT_EQ(result.int32, 1);
    table->Clear();
    EXPECT_EQ(table->GetCount(), 0);
}

namespace {
// Walks an enumerable through its interface, joining the strings it yields.
std::string Walk(IEnumerable& sequence)
{
    std::string joined;
    // MoveNext has to run before the first Current, because the enumerator starts ahead of the
    // first item. A null item is written as "-" to keep its place visible.
    Ref<IEnumerator> it = sequence.GetEnumerator();
    while (it->MoveNext())
        joined += it->Current().Get() ? static_cast<String*>(it->Current().Get())->ToUtf8() : "-";
    return joined;
}
} // namespace

TEST(ManagedStack, PushesPopsAndPeeksLastInFirstOut)
{
    Ref<Stack> stack = New<Stack>();
    EXPECT_EQ(stack->GetClass()->GetFullName(), "System.Collections.Stack");
    EXPECT_TRUE(stack->GetClass()->IsSubclassOf(GetCorlibImage()->FindClass("System.Collections", "IEnumerable"), true));
    EXPECT_EQ(RaisedName([&] { stack->Pop(); }), "System.InvalidOperationException");
    EXPECT_EQ(RaisedName([&] { stack->Peek(); }), "System.InvalidOperationException");
    stack->Push(S("a"));
    // Null is an ordinary item, so a null from Pop does not mean the stack is empty; an empty
    // stack raises instead.
    stack->Push(nullptr);
    stack->Push(S("b"));
    EXPECT_EQ(stack->GetCount(), 3);
    // Walking takes nothing off: "b" is still on top for the Peek and Pop that follow.
    EXPECT_EQ(Walk(*stack), "b-a");  // from the top down
    EXPECT_EQ(static_cast<String*>(stack->Peek().Get())->ToUtf8(), "b");
    EXPECT_EQ(static_cast<String*>(stack->Pop().Get())->ToUtf8(), "b");
    EXPECT_EQ(stack->Pop().Get(), nullptr);
    EXPECT_EQ(stack->GetCount(), 1);
    stack->Clear();
    EXPECT_EQ(stack->GetCount(), 0);
    EXPECT_EQ(RaisedName([&] { stack->Pop(); }), "System.InvalidOperationException");
    // The managed methods.
    const Value item = Value::FromObject(S("c"));
    ASSERT_TRUE(stack->GetClass()->FindMethod("Push", 1)->Invoke(stack.Get(), std::span<const Value>(&item, 1)));
    Value result;
    Ref<Exception> exception;
    ASSERT_TRUE(stack->GetClass()->FindMethod("Pop", 0)->Invoke(stack.Get(), {}, &result, &exception));
    // Compares pointers: the stack returns the pushed object itself.
    EXPECT_EQ(result.object.Get(), item.object.Get());
    // The Pop above took the only item, so Peek now fails on an empty stack.
    EXPECT_FALSE(stack->GetClass()->FindMethod("Peek", 0)->Invoke(stack.Get(), {}, &result, &exception));
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->GetMessageUtf8(), "Stack empty.");
}

TEST(ManagedEnumerable, ArrayListEnumeratesThroughItsInterface)
{
    Ref<ArrayList> list = New<ArrayList>();
    Class* enumerable = GetCorlibImage()->FindClass("System.Collections", "IEnumerable");
    ASSERT_NE(enumerable, nullptr);
    EXPECT_TRUE(enumerable->IsInterface());
    EXPECT_TRUE(list->GetClass()->IsSubclassOf(enumerable, true));
    EXPECT_EQ(Walk(*list), "");
    list->Add(S("a"));
    list->Add(S("b"));
    list->Add(S("c"));
    EXPECT_EQ(Walk(*list), "abc");
    // The declared method hands out a fresh enumerator.
    Value result;
    // The method is looked up on the interface but invoked on the list, so the call must reach the
    // list's own implementation.
    ASSERT_TRUE(enumerable->FindMethod("GetEnumerator", 0)->Invoke(list.Get(), {}, &result));
    // The result is held as an Object, so a dynamic_cast is needed to reach the interface; it
    // yields null if the object does not implement it.
    Ref<IEnumerator> it(dynamic_cast<IEnumerator*>(result.object.Get()));
    ASSERT_TRUE(it);
    ASSERT_TRUE(it->MoveNext());
    // Removing during a walk ends it early, without reading past the end.
    list->RemoveAt(2);
    // Index 2 goes first so that index 1 is still valid here; only "a" remains.
    list->RemoveAt(1);
    // The enumerator stands on index 0 and would step to 1, which now equals the count, so it
    // reports the end.
    EXPECT_FALSE(it->MoveNext());
}
