// Methods found by name and argument classes, and called as reflection calls them.
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace managed;

namespace {

// Counts entries into the observer bodies below, Fails excepted. The search tests expect it to
// stay 0, which proves that finding a method does not run it.
int g_Calls = 0;

// Plays the interface: it does not derive from Object, so a parameter of this type can be matched
// only through a class that declares it as an interface.
class IMark
{
public:
    virtual ~IMark() = default;
    virtual int32_t Mark() const = 0;
};

struct Base : Object
{
};

// IMark is the second base, so a Ref<IMark> to this object must be converted to that base and not
// just reinterpreted. Getting 7 back through TakeMark exercises that conversion.
struct Derived : Base, IMark
{
    int32_t Mark() const override { return 7; }
};

struct Spot
{
    int32_t x = 0;
};

// Stored as an int32_t but declared as a class of its own. The two searches treat that
// differently: an Int32 argument fits a Mode parameter, while the Int32 class does not match it.
enum class Mode : int32_t
{
    Off,
    On,
};

// One method or overload set for each kind of parameter the search must tell apart: Take differs
// by class and argument count, Num by scalar kind, and the others cover interface, text,
// by-reference, record, enumeration and static cases.
struct Observer : Object
{
    void Take(Ref<Base>) { ++g_Calls; }
    void Take(Ref<Object>, int32_t) { ++g_Calls; }
    void TakeAny(Ref<Object>) { ++g_Calls; }
    void TakeText(Ref<String>) { ++g_Calls; }
    // Counts before using the argument, so even a call that went wrong inside Mark would show in
    // g_Calls.
    int32_t TakeMark(Ref<IMark> m) { ++g_Calls; return m->Mark(); }
    void Num(float) { ++g_Calls; }
    void Num(double) { ++g_Calls; }
    void Num(int32_t) { ++g_Calls; }
    void Count(int32_t& n) { ++g_Calls; ++n; }
    void Place(Spot) { ++g_Calls; }
    void Switch(Mode) { ++g_Calls; }
    static void Shared(Ref<Base>) { ++g_Calls; }
    // Leaves by an exception without counting, to show how an error raised inside a method reaches
    // the caller of InvokeOrRaise.
    void Fails(Ref<Base>) { Raise(New<InvalidOperationException>("observer failed")); }
};

// In C++ this Take hides both inherited overloads. The reflective search must still reach them by
// climbing to Observer.
struct SubObserver : Observer
{
    void Take(Ref<Derived>) { ++g_Calls; }
};

struct Declared
{
    Class* observer;
    Class* sub;
};

// The function-local static runs the registration once per process, however many tests call this.
const Declared& Declare()
{
    static const Declared d = [] {
        Image& image = Image::Register("ArgumentSearchTests");
        ClassBuilder<IMark>(image, "Kit", "IMark");
        ClassBuilder<Base>(image, "Kit", "Base");
        // These links are what the searches follow: Derived fits a Base parameter through its
        // parent and an IMark parameter through its interface.
        ClassBuilder<Derived>(image, "Kit", "Derived").Parent<Base>().Interface<IMark>();
        ClassBuilder<Spot>(image, "Kit", "Spot").Field<&Spot::x>("x");
        ClassBuilder<Mode>(image, "Kit", "Mode");
        Declared r{};
        // Overloaded names spell out the signature, because &Observer::Take alone does not say
        // which member is meant. Names with a single member need only the address.
        r.observer = ClassBuilder<Observer>(image, "Kit", "Observer")
                         .Method<void(Ref<Base>), &Observer::Take>("Take")
                         .Method<void(Ref<Object>, int32_t), &Observer::Take>("Take")
                         .Method<&Observer::TakeAny>("TakeAny")
                         .Method<&Observer::TakeText>("TakeText")
                         .Method<&Observer::TakeMark>("TakeMark")
                         .Method<void(float), &Observer::Num>("Num")
                         .Method<void(double), &Observer::Num>("Num")
                         .Method<void(int32_t), &Observer::Num>("Num")
                         .Method<&Observer::Count>("Count")
                         .Method<&Observer::Place>("Place")
                         .Method<&Observer::Switch>("Switch")
                         .Method<&Observer::Shared>("Shared")
                         .Method<&Observer::Fails>("Fails")
                         .GetClass();
        // Declares just its own Take. Everything else the tests find on this class comes through
        // the Observer parent.
        r.sub = ClassBuilder<SubObserver>(image, "Kit", "SubObserver")
                    .Parent<Observer>()
                    .Method<void(Ref<Derived>), &SubObserver::Take>("Take")
                    .GetClass();
        return r;
    }();
    return d;
}

// "Class.Name(Param, ...)" of a found method, "none" without one.
std::string Signature(const Method* m)
{
    if (!m)
        return "none";
    // Names the declaring class, not the class searched, so the expected text also pins the level
    // at which the search stopped.
    std::string s = m->GetDeclaringClass()->GetName() + "." + m->GetName() + "(";
    // The comma goes before each parameter but the first, giving "Observer.Take(Object, Int32)". A
    // by-reference parameter prints as its plain class: Count(int32_t&) reads
    // "Observer.Count(Int32)".
    for (int i = 0; i < m->GetParameterCount(); ++i)
        s += (i ? ", " : "") + m->GetParameterClass(i)->GetName();
    return s + ")";
}

class ManagedArgumentSearch : public managedtest::ErrorCaptureTest
{
protected:
    void SetUp() override
    {
        Declare();
        ErrorCaptureTest::SetUp();
        // The counter is a global that outlives a test, so each one starts it again from 0.
        g_Calls = 0;
    }
};

} // namespace

TEST_F(ManagedArgumentSearch, ParametersAcceptTheirClassABaseOrAnInterfaceAndNullAsObject)
{
    const Declared& d = Declare();
    const Value base = Value::FromObject(New<Base>());
    const Value derived = Value::FromObject(New<Derived>());
    // A default Value has kind None and stands for a null argument in the table.
    const Value none;
    // Target of the by-reference row. RefTo(counter) fits Count, while a plain Int32 value does
    // not.
    int32_t counter = 0;
    Spot spot;
    struct Case
    {
        const char* name;
        std::vector<Value> args;
        // Passed on to the search unchanged; 0 lifts the instance-only limit, which is how the
        // static Shared is found.
        uint32_t flags;
        // The exact Signature text, so a row fails if the right name is found with the wrong
        // overload or on the wrong class.
        const char* found;
    } cases[] = {
        // The class first, then its parents: a subclass's own overload wins for its argument class.
        {"Take", {derived}, kMethodInstanceOnly, "SubObserver.Take(Derived)"},
        {"Take", {base}, kMethodInstanceOnly, "Observer.Take(Base)"},
        {"Take", {derived, Value::Int32(5)}, kMethodInstanceOnly, "Observer.Take(Object, Int32)"},
        {"Take", {derived, Value::Int64(5)}, kMethodInstanceOnly, "none"},
        {"TakeMark", {derived}, kMethodInstanceOnly, "Observer.TakeMark(IMark)"},
        {"TakeMark", {base}, kMethodInstanceOnly, "none"},
        // A missing argument is System.Object: it fits an Object parameter only.
        {"Take", {none}, kMethodInstanceOnly, "none"},
        {"TakeAny", {none}, kMethodInstanceOnly, "Observer.TakeAny(Object)"},
        {"TakeText", {none}, kMethodInstanceOnly, "none"},
        {"TakeText", {none}, kMethodNullFitsAnyReference, "Observer.TakeText(String)"},
        {"Num", {none}, kMethodNullFitsAnyReference, "none"},
        // Scalars by kind, as Invoke takes them; a box is an object.
        {"Num", {Value::Float(1)}, kMethodInstanceOnly, "Observer.Num(Single)"},
        {"Num", {Value::Double(1)}, kMethodInstanceOnly, "Observer.Num(Double)"},
        {"Num", {Value::Int32(1)}, kMethodInstanceOnly, "Observer.Num(Int32)"},
        {"Num", {Value::Boolean(true)}, kMethodInstanceOnly, "none"},
        {"Num", {Value::FromObject(Box(int32_t(1)))}, kMethodInstanceOnly, "none"},
        {"TakeAny", {Value::FromObject(Box(int32_t(1)))}, kMethodInstanceOnly, "Observer.TakeAny(Object)"},
        {"Switch", {Value::Int32(1)}, kMethodInstanceOnly, "Observer.Switch(Mode)"},
        // Records and by-reference variables of exactly the parameter's class.
        {"Place", {Value::Record(&spot, ClassOf<Spot>())}, kMethodInstanceOnly, "Observer.Place(Spot)"},
        {"Place", {none}, kMethodInstanceOnly, "none"},
        {"Count", {RefTo(counter)}, kMethodInstanceOnly, "Observer.Count(Int32)"},
        {"Count", {Value::Int32(0)}, kMethodInstanceOnly, "none"},
        // Instance methods only unless asked; a wrong count or name finds nothing.
        {"Shared", {base}, kMethodInstanceOnly, "none"},
        {"Shared", {base}, 0, "Observer.Shared(Base)"},
        {"TakeAny", {}, kMethodInstanceOnly, "none"},
        {"Missing", {base}, kMethodInstanceOnly, "none"},
    };
    // Every row searches from SubObserver, so rows that expect an Observer method also test the
    // climb to the parent.
    for (const Case& c : cases)
        EXPECT_EQ(Signature(d.sub->FindMethodForArguments(c.name, c.args, c.flags)), c.found)
            << c.name << " with " << c.args.size() << " arguments, flags " << c.flags;
    // This class only: the parents' overloads are not seen.
    EXPECT_EQ(Signature(d.sub->FindMethodForArguments("Take", {&base, 1}, kMethodInstanceOnly | kMethodThisClassOnly)),
              "none");
    EXPECT_EQ(g_Calls, 0);
    // Finding nothing is an ordinary answer: the "none" rows must not report an error either.
    EXPECT_TRUE(managedtest::g_Errors.empty());
}

TEST_F(ManagedArgumentSearch, InvokeOrRaiseRaisesArgumentExceptionForUnfitArgumentsAndPassesRaisedOnes)
{
    const Declared& d = Declare();
    // A SubObserver receives methods declared by Observer, so the calls also cover a receiver of a
    // subclass.
    Ref<SubObserver> target = New<SubObserver>();
    const Value derived = Value::FromObject(New<Derived>());
    const Method* mark = d.sub->FindMethodForArguments("TakeMark", {&derived, 1});
    // Stops the test here when the search fails, because the next line dereferences the pointer.
    ASSERT_NE(mark, nullptr);
    const Value result = mark->InvokeOrRaise(target.Get(), {&derived, 1});
    ASSERT_EQ(result.kind, ValueKind::Int32);
    EXPECT_EQ(result.int32, 7);

    // A later message of other argument classes, through the method an earlier one found.
    const Value base = Value::FromObject(New<Base>());
    try
    {
        // The method is already chosen, so no new search happens. A Base does not implement IMark,
        // and the call must refuse it before entering TakeMark.
        mark->InvokeOrRaise(target.Get(), {&base, 1});
        // Reached only if the call returns normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "no exception";
    }
    catch (const ThrownException& e)
    {
        EXPECT_EQ(e.GetException()->GetClass()->GetFullName(), "System.ArgumentException");
    }
    // The one count comes from the successful call above. TakeMark counts on entry, so a 2 would
    // mean the unfit argument had reached the body.
    EXPECT_EQ(g_Calls, 1);
    EXPECT_EQ(managedtest::g_Errors.size(), 1u);  // the mismatch is reported too

    // Here the argument does fit, so the exception can come only from the method body.
    const Method* fails = d.sub->FindMethodForArguments("Fails", {&base, 1});
    ASSERT_NE(fails, nullptr);
    try
    {
        fails->InvokeOrRaise(target.Get(), {&base, 1});
        ADD_FAILURE() << "no exception";
    }
    catch (const ThrownException& e)
    {
        // The type and message must arrive as raised, not wrapped in another exception or turned
        // into the ArgumentException of the mismatch case.
        EXPECT_EQ(e.GetException()->GetClass()->GetFullName(), "System.InvalidOperationException");
        EXPECT_EQ(e.GetException()->GetMessageUtf8(), "observer failed");
    }
}

// Mirrors the table of the first test with classes in place of values. Derived with Int32 shows
// the contrast: as arguments they find Take(Object, Int32), as classes they find nothing.
TEST_F(ManagedArgumentSearch, ParameterClassesMatchExactlyNotByWhatTheyAccept)
{
    const Declared& d = Declare();
    Class* base = ClassOf<Base>();
    Class* derived = ClassOf<Derived>();
    Class* object = ClassOf<Object>();
    Class* int32 = ClassOf<int32_t>();
    struct Case
    {
        const char* name;
        // One entry per parameter, compared by identity. A null entry matches no parameter, and an
        // empty list asks for a method without parameters.
        std::vector<const Class*> classes;
        uint32_t flags;
        const char* found;
    } cases[] = {
        // The class first, then its parents.
        {"Take", {derived}, kMethodInstanceOnly, "SubObserver.Take(Derived)"},
        {"Take", {base}, kMethodInstanceOnly, "Observer.Take(Base)"},
        {"Take", {object, int32}, kMethodInstanceOnly, "Observer.Take(Object, Int32)"},
        {"Take", {derived, int32}, kMethodInstanceOnly, "none"},  // a subclass of Object is not Object
        {"TakeAny", {base}, kMethodInstanceOnly, "none"},
        {"TakeAny", {object}, kMethodInstanceOnly, "Observer.TakeAny(Object)"},
        {"TakeMark", {derived}, kMethodInstanceOnly, "none"},      // implementing the interface is not enough
        {"TakeMark", {ClassOf<IMark>()}, kMethodInstanceOnly, "Observer.TakeMark(IMark)"},
        {"Num", {int32}, kMethodInstanceOnly, "Observer.Num(Int32)"},
        {"Num", {ClassOf<double>()}, kMethodInstanceOnly, "Observer.Num(Double)"},
        {"Switch", {int32}, kMethodInstanceOnly, "none"},          // an enumeration is not its storage
        {"Switch", {ClassOf<Mode>()}, kMethodInstanceOnly, "Observer.Switch(Mode)"},
        {"Place", {ClassOf<Spot>()}, kMethodInstanceOnly, "Observer.Place(Spot)"},
        {"Count", {int32}, kMethodInstanceOnly, "none"},           // by reference
        {"Take", {nullptr}, kMethodInstanceOnly, "none"},
        {"Shared", {base}, kMethodInstanceOnly, "none"},
        {"Shared", {base}, 0, "Observer.Shared(Base)"},
        {"Take", {base}, kMethodInstanceOnly | kMethodThisClassOnly, "none"},
        {"TakeAny", {}, kMethodInstanceOnly, "none"},
        {"Missing", {base}, kMethodInstanceOnly, "none"},
    };
    // Also starts from SubObserver, so Take with Base is found on the parent unless
    // kMethodThisClassOnly stops the climb.
    for (const Case& c : cases)
        EXPECT_EQ(Signature(d.sub->FindMethodByParameterClasses(c.name, c.classes, c.flags)), c.found)
            << c.name << " with " << c.classes.size() << " classes, flags " << c.flags;
    EXPECT_EQ(g_Calls, 0);
    EXPECT_TRUE(managedtest::g_Errors.empty());
}
