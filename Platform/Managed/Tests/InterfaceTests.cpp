/*
 * Checks that C++ interfaces work as managed types: a method looked up on an interface class runs
 * the object's own implementation, casts agree with the declared hierarchy, and interface
 * references count and trace the object behind them. The fixture creates a domain, makes the
 * current thread the main one and declares the test classes; the tests then go through ClassOf,
 * Invoke, the cast helpers or ClassBuilder. Whatever a test builds has to be released or
 * collectable by TearDown, which collects, expects no live Link and shuts the runtime down.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/CycleCollector.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Routine.h"
#include "Platform/Managed/Runtime.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

#include <string>

using namespace managed;
using managedtest::g_Errors;

namespace {

// The test's own interfaces: ISolid extends IShape.
struct IShape
{
    virtual ~IShape() = default;
    virtual int32_t Sides() const = 0;
};
// Virtual inheritance gives an object a single IShape part even when it reaches the interface by
// several paths, so a conversion to IShape stays unambiguous.
struct ISolid : virtual IShape
{
    virtual int32_t Faces() const = 0;
};

// Implements three interfaces: the test's and two of the core library's.
struct Polygon : Object, IShape, IEnumerable, IDisposable
{
    explicit Polygon(int32_t sides = 5) : sides(sides) {}
    int32_t Sides() const override { return sides; }
    // A coroutine that yields null once per side, so a walk over a five-sided polygon takes five
    // successful MoveNext calls. It reads sides through this while it runs, so the polygon must
    // outlive the walk.
    Ref<IEnumerator> GetEnumerator() override
    {
        for (int32_t i = 0; i < sides; ++i)
            co_yield nullptr;
    }
    void Dispose() override { disposed = true; }
    int32_t sides;
    bool disposed = false;
};
// Declares no interface of its own, so its casts to one test what is inherited from Polygon.
struct Triangle : Polygon
{
    Triangle() : Polygon(3) {}
};
struct Cube : Object, ISolid
{
    int32_t Sides() const override { return 4; }
    int32_t Faces() const override { return 6; }
};
struct Plain : Object
{
};
// Holds another shape through an interface-typed field.
struct Link : Object, IShape
{
    int32_t Sides() const override { return 2; }
    // Must be declared with Field, as DeclareTestClasses does: that is how the collector learns of
    // the reference, and without it a cycle of links would not be freed.
    Ref<IShape> next;
};
// Its interface comes before its managed base: interface references could not find the object.
struct Backwards : IShape, Object
{
    int32_t Sides() const override { return 0; }
};
struct NotAnInterface : Object
{
};
struct Weight : Object, IComparable
{
    explicit Weight(int32_t grams = 0) : grams(grams) {}
    int32_t CompareTo(Ref<Object> other) override
    {
        // Cast lets null through as null but throws InvalidCastException for an object of another
        // class, so the line below has just null and Weight to deal with.
        Ref<Weight> w = Cast<Weight>(other);
        // Subtracting two comparisons gives -1, 0 or 1 and cannot overflow as grams - w->grams
        // could. For 7 against 9 it is 0 - 1 = -1.
        return w ? (grams > w->grams) - (grams < w->grams) : 1;  // null sorts first
    }
    int32_t grams;
};

void DeclareTestClasses()
{
    // The static runs the lambda once per process although SetUp calls this before each test. A
    // class name can be taken just once in an image, so a second run would be refused; the
    // declarations therefore have to outlast the Shutdown between tests.
    static const bool done = [] {
        Image& image = Image::Register("InterfaceTests");
        ClassBuilder<IShape>(image, "Tests", "IShape").Method<&IShape::Sides>("Sides");
        ClassBuilder<ISolid>(image, "Tests", "ISolid").Interface<IShape>().Method<&ISolid::Faces>("Faces");
        ClassBuilder<Polygon>(image, "Tests", "Polygon")
            .Interface<IShape>()
            .Interface<IEnumerable>()
            .Interface<IDisposable>();
        ClassBuilder<Triangle>(image, "Tests", "Triangle").Parent<Polygon>();
        // Names ISolid alone. Cube counts as an IShape because ISolid itself was declared with
        // that interface.
        ClassBuilder<Cube>(image, "Tests", "Cube").Interface<ISolid>();
        ClassBuilder<Plain>(image, "Tests", "Plain");
        ClassBuilder<Link>(image, "Tests", "Link").Interface<IShape>().Field<&Link::next>("next");
        ClassBuilder<Weight>(image, "Tests", "Weight").Interface<IComparable>();
        return true;
    }();
    (void)done;
}

class InterfaceTest : public managedtest::ErrorCaptureTest
{
protected:
    // The runtime and the classes are set up before the base fixture, and TearDown ends the base
    // fixture first, so the two nest.
    void SetUp() override
    {
        root = CreateRootDomain("Velmo Root Domain", "v2.0.50727");
        ASSERT_NE(root, nullptr);
        SetMainThread(GetCurrentThread());
        DeclareTestClasses();
        ErrorCaptureTest::SetUp();
    }
    void TearDown() override
    {
        ErrorCaptureTest::TearDown();
        // Frees objects that are held just by a cycle, so that the live count below shows real
        // leaks.
        CollectGarbage();
        EXPECT_EQ(ClassOf<Link>()->GetLiveCount(), 0);
        Shutdown();
    }
    Domain* root = nullptr;
};

static_assert(sizeof(Ref<IShape>) == sizeof(void*), "an interface reference is one pointer");
static_assert(detail::IsInterfaceType<IShape> && !detail::IsInterfaceType<Polygon>);

TEST_F(InterfaceTest, EachDeclaredInterfaceMethodRunsTheImplementation)
{
    Ref<Polygon> polygon = New<Polygon>(5);
    Ref<Object> cube = New<Cube>();
    // The methods are looked up on the interface classes and not on Polygon or Cube, so each
    // Invoke has to find the implementation from the object it is given.
    const Method* sides = ClassOf<IShape>()->FindMethod("Sides", 0);
    const Method* faces = ClassOf<ISolid>()->FindMethod("Faces", 0);
    const Method* getEnumerator = ClassOf<IEnumerable>()->FindMethod("GetEnumerator", 0);
    const Method* dispose = ClassOf<IDisposable>()->FindMethod("Dispose", 0);
    ASSERT_TRUE(sides && faces && getEnumerator && dispose);

    Value result;
    ASSERT_TRUE(sides->Invoke(polygon.Get(), {}, &result));
    EXPECT_EQ(result.int32, 5);
    // The same Method now runs Cube's override, on an object that has IShape by way of ISolid.
    ASSERT_TRUE(sides->Invoke(cube.Get(), {}, &result));
    EXPECT_EQ(result.int32, 4);
    ASSERT_TRUE(faces->Invoke(cube.Get(), {}, &result));
    EXPECT_EQ(result.int32, 6);

    ASSERT_TRUE(getEnumerator->Invoke(polygon.Get(), {}, &result));
    Ref<IEnumerator> walk = As<IEnumerator>(result.object);
    ASSERT_TRUE(walk);
    int32_t steps = 0;
    while (walk->MoveNext())
        ++steps;
    EXPECT_EQ(steps, 5);

    ASSERT_TRUE(dispose->Invoke(polygon.Get(), {}));
    EXPECT_TRUE(polygon->disposed);

    // An object that does not implement the interface is refused and not called.
    EXPECT_FALSE(faces->Invoke(polygon.Get(), {}, &result));
    EXPECT_EQ(g_Errors.size(), 1u);

    // Methods of an interface get no entries (their receiver needs a cross-cast); a class's own method keeps its.
    EXPECT_EQ(dispose->GetDirectEntry(), nullptr);
    EXPECT_EQ(ClassOf<IEnumerator>()->FindMethod("MoveNext", 0)->GetResultEntry(), nullptr);
    EXPECT_NE(ClassOf<Routine>()->FindMethod("MoveNext", 0)->GetResultEntry(), nullptr);
    EXPECT_NE(ClassOf<Routine>()->FindMethod("Dispose", 0)->GetDirectEntry(), nullptr);
}

// Stands for the type to cast to in a table row. A template argument cannot come from a runtime
// value, so the test's switch maps each value to its ExpectCast call.
enum class Target
{
    Shape,
    Solid,
    Disposable,
    Polygon,
};

// Asks the same question in four ways, through the class's IsSubclassOf and through Is, As and
// Cast, and expects one answer. When the answer is no, As gives null while Cast throws, and the
// exception's text must equal message; for a yes, message is not looked at.
template <class T>
void ExpectCast(const char* row, const Ref<Object>& object, bool expected, const char* message)
{
    // Adds the row's name to a failure reported from here, since the rows share these lines.
    SCOPED_TRACE(row);
    EXPECT_EQ(object->GetClass()->IsSubclassOf(ClassOf<T>(), true), expected);
    EXPECT_EQ(Is<T>(object), expected);
    Ref<T> as = As<T>(object);
    EXPECT_EQ(static_cast<bool>(as), expected);
    if (expected)
    {
        EXPECT_TRUE(as == object);  // the same object, seen through T
        EXPECT_TRUE(Cast<T>(object) == object);
        return;
    }
    try
    {
        Cast<T>(object);
        // Reached when Cast returns although it should have thrown.
        ADD_FAILURE() << "no exception";
    }
    catch (const ThrownException& e)
    {
        ASSERT_TRUE(Is<InvalidCastException>(Ref<Object>(e.GetException())));
        EXPECT_EQ(e.GetException()->GetMessage()->ToUtf8(), message);
    }
}

TEST_F(InterfaceTest, IsAsAndCastAgreeWithIsSubclassOf)
{
    struct Row
    {
        const char* name;
        Ref<Object> object;
        Target target;
        bool expected;
        const char* message;
    };
    // Rows that expect success pair an object with its own interface, an inherited one, its parent
    // class, or an interface reached through another. The failing rows cover a missing interface,
    // the extending interface of one it does have, and an unrelated class.
    const Row rows[] = {
        {"direct", New<Polygon>(), Target::Shape, true, ""},
        {"direct, core library", New<Polygon>(), Target::Disposable, true, ""},
        {"inherited from the parent", New<Triangle>(), Target::Disposable, true, ""},
        {"the parent class", New<Triangle>(), Target::Polygon, true, ""},
        {"the interface's interface", New<Cube>(), Target::Shape, true, ""},
        {"the extending interface", New<Cube>(), Target::Solid, true, ""},
        {"none", New<Cube>(), Target::Disposable, false,
         "Specified cast is not valid: Tests.Cube is not a System.IDisposable"},
        {"none, the extending one", New<Polygon>(), Target::Solid, false,
         "Specified cast is not valid: Tests.Polygon is not a Tests.ISolid"},
        {"none, a class", New<Plain>(), Target::Polygon, false,
         "Specified cast is not valid: Tests.Plain is not a Tests.Polygon"},
    };
    for (const Row& row : rows)
        switch (row.target)
        {
        case Target::Shape: ExpectCast<IShape>(row.name, row.object, row.expected, row.message); break;
        case Target::Solid: ExpectCast<ISolid>(row.name, row.object, row.expected, row.message); break;
        case Target::Disposable: ExpectCast<IDisposable>(row.name, row.object, row.expected, row.message); break;
        case Target::Polygon: ExpectCast<Polygon>(row.name, row.object, row.expected, row.message); break;
        }
    // Null: not a T, and a cast of null is null.
    EXPECT_FALSE(Is<IShape>(Ref<Object>()));
    EXPECT_EQ(Cast<IShape>(Ref<Object>()), nullptr);
    // From one interface to another of the same object.
    Ref<IShape> shape = New<Polygon>();
    // The two references have different static types, and the comparison still has to see one
    // object.
    EXPECT_TRUE(As<IDisposable>(shape) == shape);
}

TEST_F(InterfaceTest, AnInterfaceReferenceOwnsAndTracesItsObject)
{
    Ref<IShape> shape = New<Link>();
    EXPECT_EQ(ClassOf<Link>()->GetLiveCount(), 1);
    Ref<Object> object = shape;  // the same count
    // One count for shape and one for object: a reference through an interface uses the object's
    // own counter, not a second one.
    EXPECT_EQ(object->GetRefCount(), 2);
    EXPECT_TRUE(object == shape);
    object.Reset();
    // The interface reference alone must keep the object alive here.
    EXPECT_EQ(shape->Sides(), 2);
    shape.Reset();
    EXPECT_EQ(ClassOf<Link>()->GetLiveCount(), 0);

    // A cycle through interface-typed fields is freed by a collection, and kept while held.
    Ref<Link> a = New<Link>(), b = New<Link>();
    a->next = b;
    b->next = a;
    // The second link now lives through a->next, and the first through the variable a, so the
    // collection below may free neither.
    b.Reset();
    CollectGarbage();
    EXPECT_EQ(ClassOf<Link>()->GetLiveCount(), 2);
    // Each link is now held just by the other. Both counts stay at one, so reference counting
    // cannot free them and the collection has to.
    a.Reset();
    CollectGarbage();
    EXPECT_EQ(ClassOf<Link>()->GetLiveCount(), 0);
}

TEST_F(InterfaceTest, TheCoreLibrarysListAndComparableRunThroughTheirDeclarations)
{
    Ref<ArrayList> list = New<ArrayList>();
    const Class* ilist = ClassOf<IList>();
    const Class* ifaces[] = {ilist, ClassOf<ICollection>(), ClassOf<IEnumerable>()};
    // ArrayList must also count as the more general interfaces, not just as IList.
    for (const Class* iface : ifaces)
        EXPECT_TRUE(Is<IList>(list) && list->GetClass()->IsSubclassOf(iface, true)) << iface->GetFullName();
    Value result;
    Value item = Value::FromObject(New<Weight>(7));
    // Arguments are passed as a pointer and a count, here one Value. Add returns the index of the
    // new element, so adding the same object twice gives 0 and then 1.
    ASSERT_TRUE(ilist->FindMethod("Add", 1)->Invoke(list.Get(), {&item, 1}, &result));
    EXPECT_EQ(result.int32, 0);
    ASSERT_TRUE(ilist->FindMethod("Add", 1)->Invoke(list.Get(), {&item, 1}, &result));
    EXPECT_EQ(result.int32, 1);
    ASSERT_TRUE(ClassOf<ICollection>()->FindMethod("get_Count", 0)->Invoke(list.Get(), {}, &result));
    EXPECT_EQ(result.int32, 2);
    Value index = Value::Int32(1);
    ASSERT_TRUE(ilist->FindMethod("get_Item", 1)->Invoke(list.Get(), {&index, 1}, &result));
    EXPECT_TRUE(result.object == item.object);

    const Method* compareTo = ClassOf<IComparable>()->FindMethod("CompareTo", 1);
    ASSERT_NE(compareTo, nullptr);
    Value heavier = Value::FromObject(New<Weight>(9));
    // The receiver weighs 7 and the argument 9, so the lighter one sorts first with -1.
    ASSERT_TRUE(compareTo->Invoke(item.object.Get(), {&heavier, 1}, &result));
    EXPECT_EQ(result.int32, -1);
    EXPECT_EQ(ClassOf<IComparer>()->GetFullName(), "System.Collections.IComparer");
}

TEST_F(InterfaceTest, DeclarationsThatBreakTheFormAreRefused)
{
    struct Row
    {
        // A plain function pointer, so that a declaration runs when the loop calls it, after
        // g_Errors has been cleared, and not while the table is built.
        Class* (*declare)();
        const char* message;
    };
    const Row rows[] = {
        {[] { return ClassBuilder<Backwards>(*Image::Find("InterfaceTests"), "Tests", "Backwards").GetClass(); },
         "Class Backwards: managed::Object must be the first base of its C++ type"},
        {[] {
             return ClassBuilder<NotAnInterface>(*Image::Find("InterfaceTests"), "Tests", "NotAnInterface",
                                                 kClassInterface)
                 .GetClass();
         },
         "Class NotAnInterface: an interface is not a managed object type (derive it from nothing)"},
    };
    for (const Row& row : rows)
    {
        g_Errors.clear();
        EXPECT_EQ(row.declare(), nullptr);
        ASSERT_EQ(g_Errors.size(), 1u);
        EXPECT_EQ(g_Errors[0], row.message);
    }
    // A refused declaration must leave no half-made class behind under its name.
    EXPECT_EQ(Image::Find("InterfaceTests")->FindClass("Tests", "Backwards"), nullptr);
    // An interface has no parent class and is abstract.
    EXPECT_EQ(ClassOf<IShape>()->GetParent(), nullptr);
    EXPECT_TRUE(ClassOf<IShape>()->IsInterface() && ClassOf<IShape>()->IsAbstract());
    EXPECT_EQ(ClassOf<IShape>()->CreateInstance(), nullptr);
}

} // namespace
