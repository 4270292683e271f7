/*
 * Checks that lists and arrays behave alike through the typed collection interfaces, their
 * object-valued counterparts and methods found by name on interface classes. Small helper classes
 * add further implementations of the comparison and enumerator interfaces, and a hand-made array
 * type whose element class is known at run time. The fixture creates the runtime before it
 * declares these classes to the class system, and after each test it collects and checks that no
 * Holder is left alive. Helper functions turn raised managed exceptions into strings, so the
 * tables in the tests can list expected failures beside expected values.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Runtime.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace managed;
using managedtest::g_Errors;

namespace {

// A small vector record, compared field by field through its class.
struct Vec2
{
    float x = 0.0f;
    float y = 0.0f;
};

// Two implementations each of the typed comparison interfaces.
struct Score : Object, generic::IComparable<int32_t>
{
    explicit Score(int32_t points = 0) : points(points) {}
    // Gives -1, 0 or 1 without subtracting, which could overflow. With 5 points against 9 it is 0
    // - 1 = -1.
    int32_t CompareTo(const int32_t& other) override { return (points > other) - (points < other); }
    int32_t points;
};
struct Distance : Object, generic::IComparable<int32_t>
{
    int32_t CompareTo(const int32_t& other) override { return other == 0 ? 0 : 1; }  // every distance is past 0
};
struct Ascending : Object, generic::IComparer<int32_t>
{
    int32_t Compare(const int32_t& x, const int32_t& y) override { return (x > y) - (x < y); }
};
struct Descending : Object, generic::IComparer<int32_t>
{
    // Ascending with the operands swapped: for 1 and 2 it is 1 - 0 = 1.
    int32_t Compare(const int32_t& x, const int32_t& y) override { return (y > x) - (y < x); }
};

// A second typed enumerator: counts down from its start to 1.
struct Countdown : Object, generic::IEnumerator<int32_t>
{
    explicit Countdown(int32_t from = 3) : next(from) {}
    // Takes the old value of next and then lowers it. From 3 the steps give 3, 2, 1 and return
    // true; the fourth sets current to 0 and returns false, and later steps go below 0 and return
    // false too.
    bool MoveNext() override { return (current = next--) > 0; }
    int32_t GetCurrent() const override { return current > 0 ? current : 0; }
    // Boxes a value only while the walk is in range and gives null before and after, as the
    // enumerators of lists and arrays do.
    Ref<Object> Current() const override { return current > 0 ? Box(current) : Ref<Object>(); }
    // Does nothing, so a countdown that has run out cannot be walked again.
    void Reset() override {}
    // The flag lets a test see that a call made by method name reached this object.
    void Dispose() override { disposed = true; }
    int32_t next;
    int32_t current = 0;
    bool disposed = false;
};

// Holds a list through a field typed by the generic interface.
struct Holder : Object
{
    Ref<generic::IList<Ref<Object>>> items;
};

// An array type of the engine's kind: reference slots of an element class chosen at run time.
class HolderSlots final : public ArrayBase
{
public:
    // The length must not be negative: the cast to size_t would turn -1 into a huge count. The new
    // slots all start as null references.
    static Ref<HolderSlots> Create(int32_t length)
    {
        Ref<HolderSlots> array(new HolderSlots(new Ref<Object>[static_cast<size_t>(length)](), length));
        // The object is made with plain new, so its class is set by hand, looked up from the
        // element class. Holder must have been declared by then.
        array->SetClass(GetArrayClass(ClassOf<Holder>()));
        return array;
    }
    Ref<Object> GetObjectAt(int32_t index) const override
    {
        // A read has no value to check, so null is passed and the index decides. When the check
        // fails the slot is not touched and null comes back.
        return CheckObjectSlot(index, nullptr) ? m_Items[index] : Ref<Object>();
    }
    bool SetObjectAt(int32_t index, Ref<Object> value) override
    {
        // Index and value are both checked before the write, so a refused value leaves the slot as
        // it was.
        if (!CheckObjectSlot(index, value.Get()))
            return false;
        m_Items[index] = std::move(value);
        return true;
    }
    void TraceReferences(Tracer& tracer) override
    {
        // Hands over the slots themselves, empty ones included; a reference left out here would be
        // unknown to the tracer, and a cycle through it could not be found.
        for (int32_t i = 0; i < GetLength(); ++i)
            tracer(m_Items[i]);
    }
    // The array owns its slots. delete[] matches the new[] in Create and runs the destructor of
    // each Ref, which releases the elements.
    ~HolderSlots() override { delete[] m_Items; }

private:
    // Private, so that Create stays the way in and no array is left without its class. The base
    // gets the same block of slots that m_Items points to.
    HolderSlots(Ref<Object>* items, int32_t length)
        : ArrayBase(items, length, sizeof(Ref<Object>), true, ClassOf<Holder>()), m_Items(items)
    {
    }
    Ref<Object>* m_Items;
};

void DeclareGenericTestClasses()
{
    // A static local is initialized once, so the classes are registered by the first test that
    // gets here and not again, though every SetUp calls this function.
    static const bool done = [] {
        Image& image = Image::Register("GenericInterfaceTests");
        ClassBuilder<Vec2>(image, "Tests", "Vec2").Field<&Vec2::x>("x").Field<&Vec2::y>("y");
        ClassBuilder<Score>(image, "Tests", "Score").Interface<generic::IComparable<int32_t>>();
        ClassBuilder<Distance>(image, "Tests", "Distance").Interface<generic::IComparable<int32_t>>();
        ClassBuilder<Ascending>(image, "Tests", "Ascending").Interface<generic::IComparer<int32_t>>();
        ClassBuilder<Descending>(image, "Tests", "Descending").Interface<generic::IComparer<int32_t>>();
        ClassBuilder<Countdown>(image, "Tests", "Countdown").Interface<generic::IEnumerator<int32_t>>();
        ClassBuilder<Holder>(image, "Tests", "Holder").Field<&Holder::items>("items");
        return true;
    }();
    (void)done;
}

class GenericInterfaceTest : public managedtest::ErrorCaptureTest
{
protected:
    void SetUp() override
    {
        // The runtime has to exist and its main thread be marked before classes are declared. The
        // base fixture is set up last and, in TearDown, taken down first.
        root = CreateRootDomain("Velmo Root Domain", "v2.0.50727");
        ASSERT_NE(root, nullptr);
        SetMainThread(GetCurrentThread());
        DeclareGenericTestClasses();
        ErrorCaptureTest::SetUp();
    }
    void TearDown() override
    {
        ErrorCaptureTest::TearDown();
        // Objects in a cycle keep each other's count above zero, so the live count means something
        // only after a collection. It is read before Shutdown, while the runtime is still up.
        CollectGarbage();
        EXPECT_EQ(ClassOf<Holder>()->GetLiveCount(), 0);
        Shutdown();
    }
    Domain* root = nullptr;
};

Ref<String> S(const char* text)
{
    return String::FromUtf8(text);
}

// "Class: message" of the managed exception f raises ("" when none).
std::string Raised(const std::function<void()>& f)
{
    // Only managed exceptions are caught; any other C++ exception passes through and fails the
    // test.
    try
    {
        f();
    }
    catch (const ThrownException& e)
    {
        return e.what();
    }
    return "";
}

// Cuts the text at the first colon, so "System.NotSupportedException: Collection is read-only."
// becomes "System.NotSupportedException". Without a colon find returns npos and the whole text
// stays, so no exception still gives "".
std::string RaisedClass(const std::function<void()>& f)
{
    const std::string raised = Raised(f);
    return raised.substr(0, raised.find(':'));
}

// Callers name T, which lets one braces list mix Ref<String> and nullptr. The items of an
// initializer list are const, so each one is copied into the list.
template <class T>
Ref<List<T>> ListOf(std::initializer_list<T> items)
{
    Ref<List<T>> list = New<List<T>>();
    for (const T& item : items)
        list->Add(item);
    return list;
}

// The elements through IEnumerable<T>, and through IEnumerable unboxed.
template <class T>
std::vector<T> WalkTyped(const Ref<generic::IEnumerable<T>>& sequence)
{
    std::vector<T> seen;
    // A new enumerator stands before the first element, so MoveNext has to come before the first
    // read.
    Ref<generic::IEnumerator<T>> walk = sequence->GetTypedEnumerator();
    while (walk->MoveNext())
        seen.push_back(walk->GetCurrent());
    return seen;
}
template <class T>
std::vector<T> WalkObjects(const Ref<IEnumerable>& sequence)
{
    std::vector<T> seen;
    Ref<IEnumerator> walk = sequence->GetEnumerator();
    while (walk->MoveNext())
        seen.push_back(Unbox<T>(walk->Current()).value_or(T(-1)));
    return seen;
}

} // namespace

TEST_F(GenericInterfaceTest, ListsAndArraysWalkThroughBothEnumerables)
{
    Ref<List<int32_t>> list = ListOf<int32_t>({3, 1, 4});
    Ref<Array<int32_t>> array = Array<int32_t>::Create({3, 1, 4});
    const std::vector<int32_t> expected{3, 1, 4};
    // Each row holds one object twice, once through each interface, so both walks must yield the
    // same elements from the same storage.
    struct Row
    {
        const char* name;
        Ref<generic::IEnumerable<int32_t>> typed;
        Ref<IEnumerable> untyped;
    } rows[] = {{"list", list, list}, {"array", array, array}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(WalkTyped(row.typed), expected) << row.name;
        EXPECT_EQ(WalkObjects<int32_t>(row.untyped), expected) << row.name;

        // The enumerator is typed before the first step, after the last, and after Reset.
        Ref<generic::IEnumerator<int32_t>> walk = row.typed->GetTypedEnumerator();
        // Out of range the typed getter gives the default value and the object getter gives null,
        // so neither reads an element.
        EXPECT_EQ(walk->GetCurrent(), 0) << row.name;
        EXPECT_EQ(walk->Current(), nullptr) << row.name;  // a value element is boxed only while in range
        while (walk->MoveNext())
        {
        }
        // Stepping again past the end must keep returning false and not wrap round to the start.
        EXPECT_FALSE(walk->MoveNext()) << row.name;
        walk->Reset();
        ASSERT_TRUE(walk->MoveNext()) << row.name;
        EXPECT_EQ(walk->GetCurrent(), 3) << row.name;
        EXPECT_TRUE(Is<generic::IEnumerator<int32_t>>(walk) && Is<IDisposable>(walk)) << row.name;
    }
    // A walk reads the count at each step: removing ahead of it ends it early, never out of bounds.
    Ref<generic::IEnumerator<int32_t>> walk = list->GetTypedEnumerator();
    // The walk now stands on index 0 of [3, 1, 4]. The two removals below go from the back, so
    // that index 1 still means the same element, and leave a count of 1. The next step would need
    // index 1 and so ends the walk.
    ASSERT_TRUE(walk->MoveNext());
    list->RemoveAt(2);
    list->RemoveAt(1);
    EXPECT_FALSE(walk->MoveNext());

    // References and records come out as themselves and as boxes of their class.
    Ref<List<Ref<String>>> names = ListOf<Ref<String>>({S("a"), nullptr});
    Ref<IEnumerator> namesWalk = Ref<IEnumerable>(names)->GetEnumerator();
    ASSERT_TRUE(namesWalk->MoveNext());
    // This S("a") is a second string, so the comparison is by content and not by pointer.
    EXPECT_TRUE(ObjectsEqual(namesWalk->Current().Get(), S("a").Get()));
    // MoveNext is true for the null element: a null Current does not mean that the walk is over.
    ASSERT_TRUE(namesWalk->MoveNext());
    EXPECT_EQ(namesWalk->Current(), nullptr);
    Ref<Array<Vec2>> points = Array<Vec2>::Create({Vec2{1, 2}});
    Ref<IEnumerator> pointsWalk = Ref<IEnumerable>(points)->GetEnumerator();
    ASSERT_TRUE(pointsWalk->MoveNext());
    EXPECT_EQ(pointsWalk->Current()->GetClass(), ClassOf<Vec2>());
    // T is named because it cannot be deduced from a Ref to an array; the argument then converts
    // to the interface. at(0) throws if the walk came back empty, where operator[] would read out
    // of bounds.
    EXPECT_EQ(WalkTyped<Vec2>(points).at(0).y, 2.0f);
}

// The object members of IList, the same table for four element kinds. Each list holds [a, b]; c is not in it,
// wrong is of another class.
TEST_F(GenericInterfaceTest, IListMembersBoxValuesAndRefuseOtherClasses)
{
    struct Row
    {
        const char* name;
        Ref<IList> list;
        // cleared is the element expected after ClearObjects on a collection of fixed size, so the
        // growing lists leave it null.
        Ref<Object> a, b, c, wrong, cleared;
        bool fixedSize;
        const char* badIndex;
        const char* badValue;
    };
    const char* kOutOfRange = "System.ArgumentOutOfRangeException";
    Ref<String> sa = S("a");
    // The strings for a and b are made apart from those in the list, so a search has to compare
    // contents. The last row's wrong value is a boxed int for a float array, which must be refused
    // and not converted.
    Row rows[] = {
        {"List<int>", ListOf<int32_t>({1, 2}), Box(1), Box(2), Box(3), S("1"), nullptr, false, kOutOfRange,
         "System.ArgumentException"},
        {"List<Vec2>", ListOf<Vec2>({{1, 2}, {3, 4}}), Box(Vec2{1, 2}), Box(Vec2{3, 4}), Box(Vec2{5, 6}), Box(1.0f),
         nullptr, false, kOutOfRange, "System.ArgumentException"},
        {"List<String>", ListOf<Ref<String>>({sa, S("b")}), S("a"), S("b"), S("c"), Box(1), nullptr, false,
         kOutOfRange, "System.ArgumentException"},
        {"Single[]", Array<float>::Create({1.5f, 2.5f}), Box(1.5f), Box(2.5f), Box(3.5f), Box(1), Box(0.0f), true,
         "System.IndexOutOfRangeException", "System.InvalidCastException"},
    };
    for (Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        IList& list = *row.list;
        ASSERT_EQ(list.GetCount(), 2);
        EXPECT_TRUE(ObjectsEqual(list.GetItemObject(0).Get(), row.a.Get()));
        EXPECT_TRUE(ObjectsEqual(list.GetItemObject(1).Get(), row.b.Get()));
        EXPECT_EQ(list.IndexOfObject(row.b), 1);
        EXPECT_EQ(list.IndexOfObject(row.c), -1);
        // A search for a value of another class is not an error, it just finds nothing. Storing
        // the same value raises, as checked below.
        EXPECT_EQ(list.IndexOfObject(row.wrong), -1);
        EXPECT_TRUE(list.ContainsObject(row.a));
        EXPECT_FALSE(list.ContainsObject(row.c));
        EXPECT_FALSE(list.ContainsObject(row.wrong));

        list.SetItemObject(0, row.c);
        EXPECT_EQ(list.IndexOfObject(row.c), 0);
        // Puts a back, because the checks that follow rely on [a, b] again.
        list.SetItemObject(0, row.a);

        // 2 is the first index past the two elements and -1 the first one below them, so both ends
        // of the range are tried.
        for (int32_t bad : {2, -1})
        {
            EXPECT_EQ(RaisedClass([&] { list.GetItemObject(bad); }), row.badIndex) << bad;
            EXPECT_EQ(RaisedClass([&] { list.SetItemObject(bad, row.a); }), row.badIndex) << bad;
        }
        EXPECT_EQ(RaisedClass([&] { list.SetItemObject(0, row.wrong); }), row.badValue);
        // The refused write must have left the old element in place.
        EXPECT_TRUE(ObjectsEqual(list.GetItemObject(0).Get(), row.a.Get()));

        if (row.fixedSize)
        {
            // The two lambdas have different types, so both are wrapped in std::function to share
            // one initializer list.
            for (auto change : {std::function<void()>([&] { list.AddObject(row.c); }),
                                std::function<void()>([&] { list.RemoveAt(0); })})
                EXPECT_EQ(Raised(change), "System.NotSupportedException: Collection was of a fixed size.");
            EXPECT_EQ(list.GetCount(), 2);
            list.ClearObjects();  // sets the elements to their default
            EXPECT_EQ(list.GetCount(), 2);
            EXPECT_TRUE(ObjectsEqual(list.GetItemObject(1).Get(), row.cleared.Get()));
        }
        else
        {
            // The index of the new element is returned, which is the old count.
            EXPECT_EQ(list.AddObject(row.c), 2);
            EXPECT_EQ(RaisedClass([&] { list.AddObject(row.wrong); }), row.badValue);
            // The refused value was not added: two elements and c make 3.
            EXPECT_EQ(list.GetCount(), 3);
            list.RemoveAt(0);
            // Removing index 0 leaves [b, c], so c moves down from 2 to 1, and index 2 is out of
            // range for the next call.
            EXPECT_EQ(list.IndexOfObject(row.c), 1);
            EXPECT_EQ(RaisedClass([&] { list.RemoveAt(2); }), row.badIndex);
            list.ClearObjects();
            EXPECT_EQ(list.GetCount(), 0);
        }
    }

    // Null is no value: a list of values refuses it, an array of values takes it as the default.
    Ref<IList> numbers = ListOf<int32_t>({7});
    EXPECT_EQ(RaisedClass([&] { numbers->SetItemObject(0, nullptr); }), "System.ArgumentNullException");
    // Asking a list of values about null is allowed and gives false, though storing null in it
    // raises.
    EXPECT_FALSE(numbers->ContainsObject(nullptr));
    Ref<IList> singles = Array<float>::Create({7.0f});
    singles->SetItemObject(0, nullptr);
    EXPECT_EQ(Unbox<float>(singles->GetItemObject(0)), 0.0f);
    Ref<IList> names = ListOf<Ref<String>>({S("x")});
    names->SetItemObject(0, nullptr);
    // In a list of references null is an ordinary element, and a search finds it.
    EXPECT_EQ(names->IndexOfObject(nullptr), 0);
    EXPECT_EQ(RaisedClass([&] { Ref<IList>(Array<Ref<String>>::Create(1))->SetItemObject(0, Box(1)); }),
              "System.InvalidCastException");
}

// HolderSlots is not an Array<T>, so the calls made through IList here have to work through the
// slot accessors it overrides and the element class it was given.
TEST_F(GenericInterfaceTest, AnyArrayTypeIsAnIListOfItsElementClass)
{
    Ref<HolderSlots> slots = HolderSlots::Create(2);
    Ref<IList> list = slots;
    Ref<Holder> holder = New<Holder>();
    EXPECT_TRUE(Is<IList>(slots));
    EXPECT_EQ(list->GetCount(), 2);
    list->SetItemObject(1, holder);
    EXPECT_EQ(list->GetItemObject(1), holder);
    EXPECT_EQ(list->IndexOfObject(holder), 1);
    // Slot 0 was never written and is still null, so the search for null ends there.
    EXPECT_EQ(list->IndexOfObject(nullptr), 0);
    EXPECT_EQ(RaisedClass([&] { list->SetItemObject(0, Box(1)); }), "System.InvalidCastException");
    EXPECT_EQ(RaisedClass([&] { list->GetItemObject(2); }), "System.IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { list->AddObject(holder); }), "System.NotSupportedException");
    EXPECT_EQ(RaisedClass([&] { list->RemoveAt(0); }), "System.NotSupportedException");
    // Raw pointers take no references, so this vector does not disturb the count checked at the
    // end.
    std::vector<Object*> walked;
    Ref<IEnumerator> walk = list->GetEnumerator();
    while (walk->MoveNext())
        walked.push_back(walk->Current().Get());
    EXPECT_EQ(walked, (std::vector<Object*>{nullptr, holder.Get()}));
    walk.Reset();  // it holds its current element
    list->ClearObjects();
    EXPECT_EQ(list->GetItemObject(1), nullptr);
    // With the enumerator gone and the slots cleared, the local Ref is the sole one left. A higher
    // count would mean that a slot or a temporary had kept its reference.
    EXPECT_EQ(holder->GetRefCount(), 1);
}

TEST_F(GenericInterfaceTest, ArraysAreFixedSizeCollectionsOfTheirElements)
{
    Ref<Array<int32_t>> array = Array<int32_t>::Create({5, 6, 7});
    Ref<generic::IList<int32_t>> list = array;
    EXPECT_EQ(list->GetCount(), 3);
    // Writes through the interface to the array itself; the check by begin() and end() further
    // down sees the 60.
    list->SetItem(1, 60);
    EXPECT_EQ(list->GetItem(1), 60);
    EXPECT_EQ(list->IndexOf(7), 2);
    EXPECT_TRUE(list->Contains(5));
    EXPECT_EQ(RaisedClass([&] { list->GetItem(3); }), "System.IndexOutOfRangeException");
    const std::string fixed = "System.NotSupportedException: Collection was of a fixed size.";
    EXPECT_EQ(Raised([&] { list->Add(1); }), fixed);
    EXPECT_EQ(Raised([&] { list->Insert(0, 1); }), fixed);
    // The value 5 is present, so the refusal comes from the fixed size and not from a failed
    // search.
    EXPECT_EQ(Raised([&] { list->Remove(5); }), fixed);
    EXPECT_EQ(Raised([&] { list->RemoveAt(0); }), fixed);
    // The typed Clear raises, with a message of its own, while ClearObjects on an array resets the
    // elements. The two have to stay apart.
    EXPECT_EQ(Raised([&] { list->Clear(); }), "System.NotSupportedException: Collection is read-only.");
    EXPECT_EQ(std::vector<int32_t>(array->begin(), array->end()), (std::vector<int32_t>{5, 60, 7}));

    // A list inserts anywhere up to its count.
    Ref<generic::IList<int32_t>> growing = ListOf<int32_t>({1, 3});
    // [1, 3] becomes [1, 2, 3]. The next call inserts at 3, the count by then, which appends. With
    // four elements 4 would still be accepted, so 5 is the first index refused above the range.
    growing->Insert(1, 2);
    growing->Insert(3, 4);
    EXPECT_EQ(WalkTyped<int32_t>(growing), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(RaisedClass([&] { growing->Insert(5, 0); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { growing->Insert(-1, 0); }), "System.ArgumentOutOfRangeException");

    // CopyTo of both, into room and with the class library's argument checks.
    for (Ref<generic::ICollection<int32_t>> from : {Ref<generic::ICollection<int32_t>>(ListOf<int32_t>({1, 2})),
                                                    Ref<generic::ICollection<int32_t>>(Array<int32_t>::Create({1, 2}))})
    {
        Ref<Array<int32_t>> into = Array<int32_t>::Create(3);
        from->CopyTo(into, 1);
        // Copying starts at index 1 of the target, so slot 0 keeps its default 0.
        EXPECT_EQ(std::vector<int32_t>(into->begin(), into->end()), (std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(RaisedClass([&] { from->CopyTo(nullptr, 0); }), "System.ArgumentNullException");
        EXPECT_EQ(RaisedClass([&] { from->CopyTo(into, -1); }), "System.ArgumentOutOfRangeException");
        // Index 2 is inside the target, but it leaves one slot for two elements. That is a bad
        // argument and not an index out of range, hence the other exception class.
        EXPECT_EQ(RaisedClass([&] { from->CopyTo(into, 2); }), "System.ArgumentException");
    }
}

// Each generic interface's declared method, found by name on the interface class, runs both implementations.
TEST_F(GenericInterfaceTest, DeclaredMethodsRunEachImplementation)
{
    Ref<List<int32_t>> list = ListOf<int32_t>({10, 20});
    Ref<Array<int32_t>> array = Array<int32_t>::Create({10, 20});
    const Class* ilist = ClassOf<generic::IList<int32_t>>();
    const Class* icollection = ClassOf<generic::ICollection<int32_t>>();
    const Class* icomparable = ClassOf<generic::IComparable<int32_t>>();
    const Class* icomparer = ClassOf<generic::IComparer<int32_t>>();
    struct Row
    {
        const char* name;
        const Class* iface;
        const char* method;
        // Not owned: the Refs above keep the receivers alive while the rows run.
        Object* receiver;
        std::vector<Value> args;
        int32_t result;          // Int32 or Boolean result (0/1); ignored for void
        const char* exception;   // class of the exception it raises, or null
    };
    Ref<Score> score = New<Score>(5);
    Ref<Distance> distance = New<Distance>();
    Ref<Ascending> ascending = New<Ascending>();
    Ref<Descending> descending = New<Descending>();
    const char* kFixed = "System.NotSupportedException";
    // The rows run in order and share one list, so their order matters. [10, 20] becomes [5, 10,
    // 20] by the insert, which explains the count of 3 and the 5 that is found. The first Remove
    // takes the 5 out, the second finds none and gives 0, and Add leaves [10, 20, 30]. The array
    // refuses each change and stays [10, 20].
    std::vector<Row> rows = {
        {"list item", ilist, "get_Item", list.Get(), {Value::Int32(1)}, 20, nullptr},
        {"array item", ilist, "get_Item", array.Get(), {Value::Int32(1)}, 20, nullptr},
        {"list index", ilist, "IndexOf", list.Get(), {Value::Int32(20)}, 1, nullptr},
        {"array index", ilist, "IndexOf", array.Get(), {Value::Int32(30)}, -1, nullptr},
        {"list bad item", ilist, "get_Item", list.Get(), {Value::Int32(2)}, 0, "System.ArgumentOutOfRangeException"},
        {"array bad item", ilist, "get_Item", array.Get(), {Value::Int32(-1)}, 0, "System.IndexOutOfRangeException"},
        {"list insert", ilist, "Insert", list.Get(), {Value::Int32(0), Value::Int32(5)}, 0, nullptr},
        {"array insert", ilist, "Insert", array.Get(), {Value::Int32(0), Value::Int32(5)}, 0, kFixed},
        {"list count", icollection, "get_Count", list.Get(), {}, 3, nullptr},
        {"array count", icollection, "get_Count", array.Get(), {}, 2, nullptr},
        {"list contains", icollection, "Contains", list.Get(), {Value::Int32(5)}, 1, nullptr},
        {"array contains", icollection, "Contains", array.Get(), {Value::Int32(5)}, 0, nullptr},
        {"list remove", icollection, "Remove", list.Get(), {Value::Int32(5)}, 1, nullptr},
        {"list remove absent", icollection, "Remove", list.Get(), {Value::Int32(5)}, 0, nullptr},
        {"array remove", icollection, "Remove", array.Get(), {Value::Int32(10)}, 0, kFixed},
        {"list add", icollection, "Add", list.Get(), {Value::Int32(30)}, 0, nullptr},
        {"array add", icollection, "Add", array.Get(), {Value::Int32(30)}, 0, kFixed},
        {"score", icomparable, "CompareTo", score.Get(), {Value::Int32(9)}, -1, nullptr},
        {"distance", icomparable, "CompareTo", distance.Get(), {Value::Int32(9)}, 1, nullptr},
        {"ascending", icomparer, "Compare", ascending.Get(), {Value::Int32(1), Value::Int32(2)}, -1, nullptr},
        {"descending", icomparer, "Compare", descending.Get(), {Value::Int32(1), Value::Int32(2)}, 1, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A method is looked up by its name and its number of arguments, so the args of a row also
        // select the method.
        const Method* method = row.iface->FindMethod(row.method, static_cast<int>(row.args.size()));
        ASSERT_NE(method, nullptr);
        Value result;
        Ref<Exception> exception;
        // An exception raised by the method comes back through the last argument, with false as
        // the return value. It does not go to the error handler, as the empty g_Errors after the
        // loop shows.
        const bool ok = method->Invoke(row.receiver, row.args, &result, &exception);
        if (row.exception)
        {
            EXPECT_FALSE(ok);
            ASSERT_TRUE(exception);
            EXPECT_EQ(exception->GetClass()->GetFullName(), row.exception);
            // A call that raised has no result to compare.
            continue;
        }
        ASSERT_TRUE(ok);
        if (result.kind == ValueKind::Boolean)
            EXPECT_EQ(result.boolean, row.result != 0);
        else if (result.kind == ValueKind::Int32)
            EXPECT_EQ(result.int32, row.result);
    }
    EXPECT_EQ(WalkTyped<int32_t>(list), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_TRUE(g_Errors.empty());

    // The enumerable's declared method on both; the enumerator's on the one they give and on a countdown.
    const Class* ienumerator = ClassOf<generic::IEnumerator<int32_t>>();
    // The casts give both receivers one type, which the initializer list needs.
    for (Object* receiver : {static_cast<Object*>(list.Get()), static_cast<Object*>(array.Get())})
    {
        Value walk;
        ASSERT_TRUE(ClassOf<generic::IEnumerable<int32_t>>()->FindMethod("GetEnumerator", 0)->Invoke(receiver, {},
                                                                                                     &walk));
        ASSERT_EQ(walk.kind, ValueKind::Object);
        Value moved, current;
        // MoveNext is looked up on the untyped IEnumerator and get_Current on the typed one. Both
        // are called on the same object, so the step made by one must be seen by the other.
        ASSERT_TRUE(ClassOf<IEnumerator>()->FindMethod("MoveNext", 0)->Invoke(walk.object.Get(), {}, &moved));
        EXPECT_TRUE(moved.boolean);
        ASSERT_TRUE(ienumerator->FindMethod("get_Current", 0)->Invoke(walk.object.Get(), {}, &current));
        EXPECT_EQ(current.int32, 10);
    }
    Ref<Countdown> countdown = New<Countdown>(3);
    Value moved, current;
    ASSERT_TRUE(ClassOf<IEnumerator>()->FindMethod("MoveNext", 0)->Invoke(countdown.Get(), {}, &moved));
    ASSERT_TRUE(ienumerator->FindMethod("get_Current", 0)->Invoke(countdown.Get(), {}, &current));
    // The first step of a countdown from 3 stands on 3, which the enumerators of the lists and
    // arrays could not give here.
    EXPECT_EQ(current.int32, 3);
    ASSERT_TRUE(ClassOf<IDisposable>()->FindMethod("Dispose", 0)->Invoke(countdown.Get(), {}));
    EXPECT_TRUE(countdown->disposed);

    // A receiver of another element type and an argument of the wrong kind are reported, nothing is called.
    Ref<List<float>> floats = ListOf<float>({1.0f});
    Value index = Value::Int32(0);
    // The braces pass a pointer and a count, here a single argument.
    EXPECT_FALSE(ilist->FindMethod("get_Item", 1)->Invoke(floats.Get(), {&index, 1}));
    Value wrongKind = Value::Float(1.0f);
    EXPECT_FALSE(icollection->FindMethod("Add", 1)->Invoke(list.Get(), {&wrongKind, 1}));
    EXPECT_FALSE(icollection->FindMethod("get_Count", 0)->Invoke(nullptr, {}));
    // One report each for the list of floats as receiver, the float argument and the null
    // receiver. None of these calls passes a place for an exception.
    EXPECT_EQ(g_Errors.size(), 3u);
    // Still the three elements from the rows above, so the refused Add did not run.
    EXPECT_EQ(list->GetCount(), 3);
}

TEST_F(GenericInterfaceTest, TypeTestsAgreeForListsAndArrays)
{
    Ref<Object> list = New<List<int32_t>>();
    Ref<Object> array = Array<int32_t>::Create(2);
    struct Row
    {
        const char* name;
        const Class* iface;
        // The same question put in three ways, each of which has to agree with the class's own
        // answer from IsSubclassOf.
        std::function<bool(const Ref<Object>&)> is, as, cast;
        bool expected;
    };
    // The tag is a null pointer that only carries the interface type into the lambda and is never
    // read through. It lets one line of the table produce the class and all three tests for the
    // same type.
    auto row = [](const char* name, bool expected, auto* tag) {
        using I = std::remove_pointer_t<decltype(tag)>;
        return Row{name,
                   ClassOf<I>(),
                   [](const Ref<Object>& o) { return Is<I>(o); },
                   [](const Ref<Object>& o) { return As<I>(o).Get() != nullptr; },
                   [](const Ref<Object>& o) {
                       // Stays false when Cast raises, so the result is true only if nothing was
                       // raised and the reference is not null.
                       bool cast = false;
                       return Raised([&] { cast = Cast<I>(o).Get() != nullptr; }).empty() && cast;
                   },
                   expected};
    };
    const Row rows[] = {
        row("IList", true, static_cast<IList*>(nullptr)),
        row("ICollection", true, static_cast<ICollection*>(nullptr)),
        row("IEnumerable", true, static_cast<IEnumerable*>(nullptr)),
        row("IList<int>", true, static_cast<generic::IList<int32_t>*>(nullptr)),
        row("ICollection<int>", true, static_cast<generic::ICollection<int32_t>*>(nullptr)),
        row("IEnumerable<int>", true, static_cast<generic::IEnumerable<int32_t>*>(nullptr)),
        row("IList<float>", false, static_cast<generic::IList<float>*>(nullptr)),
        row("IEnumerable<float>", false, static_cast<generic::IEnumerable<float>*>(nullptr)),
        row("IComparable<int>", false, static_cast<generic::IComparable<int32_t>*>(nullptr)),
    };
    for (const Ref<Object>& object : {list, array})
        for (const Row& r : rows)
        {
            SCOPED_TRACE(object->GetClass()->GetFullName() + " as " + r.name);
            // Needed for the rows that expect false as well: a missing class must not pass for a
            // type test that says no.
            ASSERT_NE(r.iface, nullptr);
            EXPECT_EQ(object->GetClass()->IsSubclassOf(r.iface, true), r.expected);
            EXPECT_EQ(r.is(object), r.expected);
            EXPECT_EQ(r.as(object), r.expected);
            EXPECT_EQ(r.cast(object), r.expected);
        }
    EXPECT_EQ(RaisedClass([&] { Cast<generic::IList<float>>(list); }), "System.InvalidCastException");

    // One interface class per argument, named with its arity like List`1; the definition is found by name.
    const Class* ints = ClassOf<generic::IList<int32_t>>();
    const Class* floats = ClassOf<generic::IList<float>>();
    EXPECT_NE(ints, floats);
    // The name gives the number of type arguments but not the arguments, so instances of one
    // interface cannot be told apart by name. Code that needs a certain one has to compare the
    // class itself.
    EXPECT_EQ(ints->GetFullName(), "System.Collections.Generic.IList`1");
    EXPECT_TRUE(ints->IsInterface() && ints->IsGenericInstance());
    const Class* definition = GetCorlibImage()->FindClass("System.Collections.Generic", "IList`1");
    ASSERT_NE(definition, nullptr);
    // The definition found by name is a class of its own, not one of its instances.
    EXPECT_NE(definition, ints);
    EXPECT_EQ(ClassOf<generic::IComparable<int32_t>>()->GetFullName(), "System.IComparable`1");
    EXPECT_EQ(ClassOf<generic::IEnumerator<Vec2>>()->GetFullName(), "System.Collections.Generic.IEnumerator`1");
    EXPECT_TRUE(ClassOf<generic::IEnumerator<Vec2>>()->IsSubclassOf(ClassOf<IDisposable>(), true));
    // Asks the array class alone, without making an array of Vec2 first.
    EXPECT_TRUE(GetArrayClass(ClassOf<Vec2>())->IsSubclassOf(ClassOf<generic::IList<Vec2>>(), true));
    // An argument that is itself an array resolves through the array classes.
    using Bytes = Ref<Array<uint8_t>>;
    EXPECT_TRUE(Is<generic::IList<Bytes>>(Array<Bytes>::Create(1)));
    EXPECT_TRUE(Is<generic::IList<Bytes>>(ListOf<Bytes>({Array<uint8_t>::Create(2)})));
}

TEST_F(GenericInterfaceTest, ACycleThroughAGenericListFieldIsCollected)
{
    Ref<Holder> holder = New<Holder>();
    Ref<List<Ref<Object>>> list = New<List<Ref<Object>>>();
    // The list will hold the holder and the holder the list, which closes a cycle that passes
    // through a field typed as an interface.
    holder->items = list;
    list->Add(holder);
    EXPECT_EQ(list->GetRefCount(), 2);  // the field's reference counts as any Ref's
    list.Reset();

    CollectGarbage();
    // The local Ref still holds the holder from outside, so the first collection must leave the
    // cycle alone and the list must keep its element.
    EXPECT_EQ(ClassOf<Holder>()->GetLiveCount(), 1);
    EXPECT_EQ(holder->items->GetCount(), 1);
    // After this the two objects are held only by each other. Neither count reaches zero by
    // itself, so it takes the collection below to free them.
    holder.Reset();
    CollectGarbage();
    EXPECT_EQ(ClassOf<Holder>()->GetLiveCount(), 0);
    EXPECT_EQ(ClassOf<List<Ref<Object>>>()->GetLiveCount(), 0);

    // An interface reference alone keeps its list.
    Ref<IList> only = ListOf<Ref<Object>>({nullptr});
    CollectGarbage();
    EXPECT_EQ(ClassOf<List<Ref<Object>>>()->GetLiveCount(), 1);
    EXPECT_EQ(only->GetCount(), 1);
    only.Reset();
    // This list is in no cycle, so its last release frees it at once and no collection is needed.
    EXPECT_EQ(ClassOf<List<Ref<Object>>>()->GetLiveCount(), 0);
}
