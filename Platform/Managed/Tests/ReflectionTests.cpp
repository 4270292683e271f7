/*
 * Checks look-up of members by name and binding flags, creation and combination of delegates from
 * reflected methods, and boxing of values for a given class. A parent and a derived class, a
 * receiver with methods of many shapes and two delegate types are registered once in a test image,
 * which must happen before a test asks for their classes, so the fixture does it in SetUp. Look-up
 * results are turned into text and compared with tables. Delegate calls leave their trace in one
 * static log, which is cleared before each test and again wherever a check needs a fresh start.
 */
#include "Platform/Managed/Reflection.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/Tests/ExceptionTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace managed;
using managed::testsupport::RaisedName;
using managedtest::g_Errors;

namespace {

// Declared ahead because the two delegate aliases name both classes, and the classes below use
// SampleHandler in their own accessors.
struct ReflBase;
struct ReflSample;
using SampleHandler = Func<void(Ref<ReflBase>)>;
using SampleFactory = Func<Ref<ReflBase>(Ref<ReflSample>, int32_t)>;

// Parent side of the look-ups. What reflection calls public or private comes from the macro lists
// and their flags, not from C++ access: Secret is a public C++ member but is listed with flags 0,
// and the tests expect it to be reported as private. The same goes for Heal.
struct ReflBase : Object
{
    VELMO_MEMBERS(ReflBase)
    VELMO_FIELDS(kFieldPublic, Health)
    VELMO_FIELDS(0, Secret)
    VELMO_STATIC_FIELDS(kFieldPublic, Count)
    VELMO_METHODS(Describe)
    VELMO_PRIVATE_METHODS(Heal)

public:
    int32_t Health = 10;
    int32_t Secret = 0;
    static inline int32_t Count = 0;
    Ref<String> Describe() { return String::FromUtf8("base"); }
    void Heal() {}
};

// Derived side of the look-ups. It declares Describe again with the same signature to hide the
// parent's, and has events stored in three different ways, so that a name may lead to an event, to
// a field or to both.
struct ReflSample : ReflBase
{
    VELMO_MEMBERS(ReflSample)
    VELMO_FIELDS(kFieldPublic, Speed, Changed)
    VELMO_FIELDS(0, Tapped)
    VELMO_STATIC_FIELDS(kFieldPublic | kFieldLiteral, MaxLevel)
    VELMO_METHODS(Describe, Create)
    VELMO_PRIVATE_METHODS(Recalc)
    VELMO_PROPERTIES_PRIVATE_SET(Armor)
    VELMO_EVENTS(Clicked, Tapped)

public:
    float Speed = 1;
    EventField<void(Ref<ReflBase>)> Changed;  // an event only as a field
    EventField<void(Ref<ReflBase>)> Tapped;   // the private storage of the event Tapped
    // Storage behind the event Clicked. It is in none of the field lists above, unlike Tapped,
    // whose storage is listed and shares the event's name.
    EventField<void(Ref<ReflBase>)> m_Clicked;
    static constexpr int32_t MaxLevel = 9;
    int32_t m_Armor = 0;

    Ref<String> Describe() { return String::FromUtf8("sample"); }
    static Ref<ReflSample> Create() { return New<ReflSample>(); }
    void Recalc() {}
    // The getter is public to reflection and the setter is not, because Armor is listed with a
    // private set; both are plain public functions in C++.
    int32_t get_Armor() { return m_Armor; }
    void set_Armor(int32_t armor) { m_Armor = armor; }
    void add_Clicked(Ref<SampleHandler> h) { m_Clicked.Add(h); }
    void remove_Clicked(Ref<SampleHandler> h) { m_Clicked.Remove(h); }
    // These accessors work on the field of the same name, so a look-up of Tapped that includes
    // private members finds two members.
    void add_Tapped(Ref<SampleHandler> h) { Tapped.Add(h); }
    void remove_Tapped(Ref<SampleHandler> h) { Tapped.Remove(h); }
};

// Methods of every shape a delegate may or may not be made for; each call writes its name and the tag.
struct Receiver : Object
{
    VELMO_MEMBERS(Receiver)
    VELMO_METHODS(TakeBase, TakeObject, TakeSample, TakeInt, TakeTwo, StaticTake, Make, MakeObject, MakeLong)

public:
    // Tells receivers apart in the log. It is empty unless a test sets it, so an untagged call of
    // TakeBase leaves "TakeBase ".
    std::string tag;
    // Static so that StaticTake, which has no instance, can write to it too. It keeps growing
    // until someone clears it, so a test that compares the whole log must know what ran since the
    // last clear.
    static inline std::string s_Log;
    void Note(const char* what) { s_Log += std::string(what) + tag + " "; }

    void TakeBase(Ref<ReflBase>) { Note("TakeBase"); }
    void TakeObject(Ref<Object>) { Note("TakeObject"); }
    void TakeSample(Ref<ReflSample>) { Note("TakeSample"); }
    void TakeInt(int32_t) { Note("TakeInt"); }
    void TakeTwo(Ref<ReflBase>, int32_t) { Note("TakeTwo"); }
    static void StaticTake(Ref<ReflBase>) { s_Log += "StaticTake "; }
    // Fits SampleFactory although no type but int32_t is the same: it accepts the wider ReflBase
    // where a ReflSample is passed, and returns the narrower ReflSample where a ReflBase is
    // expected.
    Ref<ReflSample> Make(Ref<ReflBase>, int32_t) { Note("Make"); return New<ReflSample>(); }
    Ref<Object> MakeObject(Ref<ReflSample>, int32_t) { Note("MakeObject"); return New<Object>(); }
    Ref<ReflSample> MakeLong(Ref<ReflSample>, int64_t) { Note("MakeLong"); return nullptr; }
};

// Registers the classes on the first call and returns the same image from then on; the static
// initialiser runs once however many tests call this. Parents come first: the delegate classes
// before the two types derived from MulticastDelegate, and ReflBase before ReflSample. A new test
// class has to be added here before ClassOf is used on it in a test.
Image& TestImage()
{
    static Image& image = [] () -> Image& {
        Image& i = Image::Register("ReflectionTests");
        RegisterDelegateClasses();
        ClassBuilder<ReflBase>(i, "Tests", "ReflBase").Members();
        ClassBuilder<ReflSample>(i, "Tests", "ReflSample").Parent<ReflBase>().Members();
        ClassBuilder<Receiver>(i, "Tests", "Receiver").Members();
        ClassBuilder<SampleHandler>(i, "Tests", "SampleHandler", kClassSealed).Parent<MulticastDelegate>();
        ClassBuilder<SampleFactory>(i, "Tests", "SampleFactory", kClassSealed).Parent<MulticastDelegate>();
        return i;
    }();
    return image;
}

class ReflectionTest : public managedtest::ErrorCaptureTest
{
protected:
    // The log is static and would otherwise carry calls over from the test before.
    void SetUp() override
    {
        TestImage();
        ErrorCaptureTest::SetUp();
        Receiver::s_Log.clear();
    }
};

// "Kind Declaring public|private instance|static Type", one per member found, in order.
std::string Describe(const std::vector<MemberInfo>& members)
{
    // Indexed by the numeric value of the member's kind, so the order here must follow the order
    // of that enumeration.
    static const char* const kinds[] = {"Field", "Property", "Method", "Event"};
    std::string text;
    for (const MemberInfo& m : members)
    {
        if (!text.empty())
            text += ", ";
        // May be null, in which case the text shows "?" instead of a type name.
        const Class* type = m.GetMemberClass();
        // Names the declaring class, not the class that was searched: Health looked up on
        // ReflSample gives "Field ReflBase public instance Int32".
        text += std::string(kinds[static_cast<int>(m.kind)]) + " " + m.GetDeclaringClass()->GetName() + " " +
                (m.IsPublic() ? "public" : "private") + " " + (m.IsStatic() ? "static" : "instance") + " " +
                (type ? type->GetName() : "?");
        // The field pointer is tested first because members of other kinds need not have one.
        // MaxLevel, listed with the literal flag, ends in " const".
        if (m.field && (m.field->GetFlags() & kFieldLiteral))
            text += " const";
    }
    return text;
}

// Each row looks one name up on one class with one set of flags and compares the description of
// the whole result. The comparison covers order as well: where Tapped is both an event and a
// field, the event must come first.
TEST_F(ReflectionTest, MembersByNameSeeKindVisibilityAndTheClassesTheyMayReach)
{
    const Class* sample = ClassOf<ReflSample>();
    const Class* base = ClassOf<ReflBase>();
    // Both visibilities and both instance and static, but without the flag that flattens the
    // hierarchy. Even with this set, the parent's private members Secret and Heal stay out of
    // reach from ReflSample.
    const uint32_t all = kBindingPublic | kBindingNonPublic | kBindingInstance | kBindingStatic;
    struct Case
    {
        const Class* klass;
        const char* name;
        uint32_t flags;
        // An empty text means that nothing may be found.
        const char* expected;
    };
    // The default flags find public members, instance and static alike, as the rows for Speed and
    // Create show. They also reach public instance members of a parent, but not its static ones.
    const Case cases[] = {
        {sample, "Speed", kBindingDefault, "Field ReflSample public instance Single"},
        {sample, "Health", kBindingDefault, "Field ReflBase public instance Int32"},
        {sample, "Health", kBindingDefault | kBindingDeclaredOnly, ""},
        // Private: only to non-public look-ups, and never from a derived class.
        {sample, "Recalc", kBindingDefault, ""},
        {sample, "Recalc", kBindingNonPublic | kBindingInstance, "Method ReflSample private instance Void"},
        {sample, "Secret", all, ""},
        {sample, "Heal", all, ""},
        {base, "Secret", kBindingNonPublic | kBindingInstance, "Field ReflBase private instance Int32"},
        {base, "Heal", all, "Method ReflBase private instance Void"},
        // The derived class's method of the same signature hides its parent's.
        {sample, "Describe", kBindingDefault, "Method ReflSample public instance String"},
        {base, "Describe", kBindingDefault, "Method ReflBase public instance String"},
        // Static members: by the static flag; a parent's only when the hierarchy is flattened.
        {sample, "Create", kBindingDefault, "Method ReflSample public static ReflSample"},
        {sample, "Create", kBindingPublic | kBindingInstance, ""},
        {sample, "Count", kBindingDefault, ""},
        {sample, "Count", kBindingDefault | kBindingFlattenHierarchy, "Field ReflBase public static Int32"},
        {base, "Count", kBindingDefault, "Field ReflBase public static Int32"},
        {sample, "MaxLevel", kBindingDefault, "Field ReflSample public static Int32 const"},
        // A property whose setter is not public is still a public property.
        {sample, "Armor", kBindingDefault, "Property ReflSample public instance Int32"},
        {sample, "set_Armor", kBindingDefault, ""},
        {sample, "set_Armor", all, "Method ReflSample private instance Void"},
        // An event with accessors, one only as a field, one whose storage field has its name.
        {sample, "Clicked", kBindingDefault, "Event ReflSample public instance SampleHandler"},
        {sample, "Changed", kBindingDefault, "Field ReflSample public instance SampleHandler"},
        {sample, "Tapped", kBindingDefault, "Event ReflSample public instance SampleHandler"},
        {sample, "Tapped", all,
         "Event ReflSample public instance SampleHandler, Field ReflSample private instance SampleHandler"},
        {sample, "speed", all, ""},
        {sample, "Missing", all, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.klass->GetName()) + "." + c.name);
        EXPECT_EQ(Describe(GetMembers(c.klass, c.name, c.flags)), c.expected);
        MemberInfo first;
        // The single look-up must agree with the list: it returns true exactly when the expected
        // text is not empty. What it writes to first is not compared.
        EXPECT_EQ(GetFirstMember(c.klass, c.name, c.flags, &first), *c.expected != '\0');
    }
    // A null class gives an empty list, and finding nothing is an ordinary result: none of the
    // look-ups above may have reported an error.
    EXPECT_TRUE(GetMembers(nullptr, "Speed").empty());
    EXPECT_TRUE(g_Errors.empty());
}

TEST_F(ReflectionTest, AccessorsOfPropertiesAndEvents)
{
    const Property* armor = ClassOf<ReflSample>()->FindProperty("Armor");
    ASSERT_NE(armor, nullptr);
    EXPECT_EQ(GetPropertyClass(*armor), GetCoreClasses().int32);
    EXPECT_EQ(GetPublicGetter(*armor), armor->GetGetter());
    // The public query answers null for a setter that exists; the check below shows that the
    // property itself still holds it.
    EXPECT_EQ(GetPublicSetter(*armor), nullptr);
    ASSERT_NE(armor->GetSetter(), nullptr);  // there, but not public

    const Event* clicked = ClassOf<ReflSample>()->FindEvent("Clicked");
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(GetEventHandlerClass(*clicked), ClassOf<SampleHandler>());

    // Adding through the add accessor found by reflection reaches the event.
    Ref<ReflSample> sample = New<ReflSample>();
    Ref<Receiver> receiver = New<Receiver>();
    Ref<Delegate> handler =
        CreateDelegate(ClassOf<SampleHandler>(), receiver, ClassOf<Receiver>()->FindMethod("TakeBase"));
    // Arguments of an untyped call are passed as Values, so the delegate is wrapped as an object
    // first.
    const Value add[] = {Value::FromObject(handler)};
    // Runs add_Clicked on the sample. Raising m_Clicked directly afterwards proves that the
    // handler arrived in the event's own storage.
    clicked->GetAdder()->InvokeOrRaise(sample.Get(), add);
    sample->m_Clicked.Raise(sample);
    EXPECT_EQ(Receiver::s_Log, "TakeBase ");
}

// The signature read through reflection must match the alias SampleFactory: a ReflSample and an
// int32_t go in, a ReflBase comes out.
TEST_F(ReflectionTest, DelegateClassesAnswerTheirInvokeSignature)
{
    const Method* invoke = GetDelegateInvoke(ClassOf<SampleFactory>());
    ASSERT_NE(invoke, nullptr);
    EXPECT_EQ(invoke->GetName(), "Invoke");
    ASSERT_EQ(invoke->GetParameterCount(), 2);
    EXPECT_EQ(invoke->GetParameterClass(0), ClassOf<ReflSample>());
    EXPECT_EQ(invoke->GetParameterClass(1), GetCoreClasses().int32);
    EXPECT_EQ(invoke->GetReturnClass(), ClassOf<ReflBase>());
    // Answers null instead of raising when there is no signature to give: for the common delegate
    // parent, for a class that is no delegate and for a null class.
    EXPECT_EQ(GetDelegateInvoke(ClassOf<MulticastDelegate>()), nullptr);
    EXPECT_EQ(GetDelegateInvoke(ClassOf<ReflSample>()), nullptr);
    EXPECT_EQ(GetDelegateInvoke(nullptr), nullptr);
}

// A method fits when it accepts whatever the delegate passes and returns something the delegate's
// caller can use. Reference parameters may therefore be of a parent class and reference results of
// a derived one, while value types must match exactly: MakeLong fails because its int64_t stands
// where SampleFactory has int32_t.
TEST_F(ReflectionTest, CreateDelegateTakesExactContravariantAndCovariantMethodsOnly)
{
    struct Case
    {
        const Class* delegateClass;
        const char* method;
        bool fits;
    };
    const Case cases[] = {
        {ClassOf<SampleHandler>(), "TakeBase", true},
        {ClassOf<SampleHandler>(), "TakeObject", true},    // parameter of a parent class
        {ClassOf<SampleHandler>(), "StaticTake", true},
        {ClassOf<SampleHandler>(), "TakeSample", false},   // parameter of a derived class
        {ClassOf<SampleHandler>(), "TakeInt", false},      // a value type for a reference
        {ClassOf<SampleHandler>(), "TakeTwo", false},      // count
        {ClassOf<SampleFactory>(), "Make", true},          // contravariant parameter, covariant result
        {ClassOf<SampleFactory>(), "MakeObject", false},   // result of a parent class
        {ClassOf<SampleFactory>(), "MakeLong", false},     // value types must be identical
        {ClassOf<SampleFactory>(), "TakeBase", false},
    };
    Ref<Receiver> receiver = New<Receiver>();
    // Makes the bound target visible in the log: an instance method leaves "TakeBase! ", while
    // StaticTake, which uses no target, leaves "StaticTake ".
    receiver->tag = "!";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        Receiver::s_Log.clear();
        const Method* method = ClassOf<Receiver>()->FindMethod(c.method);
        ASSERT_NE(method, nullptr);
        // A method that doesn't fit must be refused when the delegate is made, not when it is
        // first called.
        if (!c.fits)
        {
            EXPECT_EQ(RaisedName([&] { CreateDelegate(c.delegateClass, receiver, method); }),
                      "System.ArgumentException");
            continue;
        }
        Ref<Delegate> made = CreateDelegate(c.delegateClass, receiver, method);
        ASSERT_NE(made.Get(), nullptr);
        EXPECT_EQ(made->GetClass(), c.delegateClass);
        EXPECT_EQ(made->GetMethod(), method);
        const std::string expected = std::string(c.method) + (method->IsStatic() ? " " : "! ");
        // A ReflSample suits both delegate types: SampleFactory asks for exactly that class, and
        // SampleHandler takes it as a ReflBase.
        Ref<ReflSample> sample = New<ReflSample>();
        // The typed Invoke of the declared delegate type, then the untyped call.
        if (auto* handler = dynamic_cast<SampleHandler*>(made.Get()))
            handler->Invoke(sample);
        else if (auto* factory = dynamic_cast<SampleFactory*>(made.Get()))
            EXPECT_NE(factory->Invoke(sample, 3).Get(), nullptr);
        else
            ADD_FAILURE() << "not of the delegate's C++ type";
        EXPECT_EQ(Receiver::s_Log, expected);
        std::vector<Value> args{Value::FromObject(sample)};
        // The argument list must match the delegate's parameter count: one sample for
        // SampleHandler, the sample and 3 for SampleFactory.
        if (c.delegateClass == ClassOf<SampleFactory>())
            args.push_back(Value::Int32(3));
        made->DynamicInvoke(args);
        // The log was not cleared after the typed call, so the untyped one must add the same entry
        // again, for example "TakeBase! TakeBase! ".
        EXPECT_EQ(Receiver::s_Log, expected + expected);
    }
}

// The kind of exception depends on the argument: a null method raises ArgumentNullException, while
// a null class, a class that is no delegate and an unsuitable target raise ArgumentException.
TEST_F(ReflectionTest, CreateDelegateRefusesWhatIsNoDelegateOrHasNoTarget)
{
    const Method* takeBase = ClassOf<Receiver>()->FindMethod("TakeBase");
    Ref<Receiver> receiver = New<Receiver>();
    EXPECT_EQ(RaisedName([&] { CreateDelegate(ClassOf<ReflSample>(), receiver, takeBase); }),
              "System.ArgumentException");
    EXPECT_EQ(RaisedName([&] { CreateDelegate(nullptr, receiver, takeBase); }), "System.ArgumentException");
    EXPECT_EQ(RaisedName([&] { CreateDelegate(ClassOf<SampleHandler>(), receiver, nullptr); }),
              "System.ArgumentNullException");
    // TakeBase is an instance method, so it can't be bound without a target.
    EXPECT_EQ(RaisedName([&] { CreateDelegate(ClassOf<SampleHandler>(), nullptr, takeBase); }),
              "System.ArgumentException");
    // A target of another class.
    EXPECT_EQ(RaisedName([&] { CreateDelegate(ClassOf<SampleHandler>(), New<ReflSample>(), takeBase); }),
              "System.ArgumentException");
}

TEST_F(ReflectionTest, UntypedCombineKeepsOrderAndRemoveTakesTheLastOccurrence)
{
    Ref<Receiver> ra = New<Receiver>();
    Ref<Receiver> rb = New<Receiver>();
    ra->tag = "a";
    rb->tag = "b";
    const Method* takeBase = ClassOf<Receiver>()->FindMethod("TakeBase");
    Ref<Delegate> a = CreateDelegate(ClassOf<SampleHandler>(), ra, takeBase);
    Ref<Delegate> b = CreateDelegate(ClassOf<SampleHandler>(), rb, takeBase);
    // Calls every entry of the delegate and returns what was logged, so the result shows both
    // content and order of the list. It clears the log first, and a null delegate gives an empty
    // text.
    auto run = [](const Ref<Delegate>& d) {
        Receiver::s_Log.clear();
        if (d.Get())
        {
            // The typed Invoke survives the untyped operations.
            auto* typed = dynamic_cast<SampleHandler*>(d.Get());
            EXPECT_NE(typed, nullptr);
            EXPECT_EQ(d->GetClass(), ClassOf<SampleHandler>());
            // EXPECT_NE doesn't stop the test, so a failed cast has to be caught again here.
            // Passing null to Invoke is fine because TakeBase ignores its argument.
            if (typed)
                typed->Invoke(nullptr);
        }
        return Receiver::s_Log;
    };
    // Three entries in the order a, b, a, with a in twice so that the removals below show which
    // occurrence goes.
    Ref<Delegate> aba = Delegate::Combine(Delegate::Combine(a, b), a);
    EXPECT_EQ(run(aba), "TakeBasea TakeBaseb TakeBasea ");
    EXPECT_EQ(run(a), "TakeBasea ");  // operands unchanged
    EXPECT_EQ(run(Delegate::Remove(aba, a)), "TakeBasea TakeBaseb ");
    // A combined delegate is removed as one run: b, a is found at the end of a, b, a and leaves
    // the first a.
    EXPECT_EQ(run(Delegate::Remove(aba, Delegate::Combine(b, a))), "TakeBasea ");
    // Removing the last entry gives null, not a delegate with an empty list.
    EXPECT_EQ(Delegate::Remove(a, a).Get(), nullptr);
    EXPECT_EQ(Delegate::Remove(a, b).Get(), a.Get());  // not contained: the source itself
    // With one null operand no new delegate is made; the other operand comes back as the same
    // object.
    EXPECT_EQ(Delegate::Combine(nullptr, a).Get(), a.Get());
    EXPECT_EQ(Delegate::Combine(a, nullptr).Get(), a.Get());
    EXPECT_EQ(Delegate::Remove(nullptr, a).Get(), nullptr);

    // Delegates of different types do not mix.
    Ref<Delegate> factory =
        CreateDelegate(ClassOf<SampleFactory>(), ra, ClassOf<Receiver>()->FindMethod("Make"));
    EXPECT_EQ(RaisedName([&] { Delegate::Combine(a, factory); }), "System.ArgumentException");
    EXPECT_EQ(RaisedName([&] { Delegate::Remove(a, factory); }), "System.ArgumentException");
}

// The class passed along decides the type of the box only where it suits the kind of the value. An
// Int32 value of 5 becomes a Byte box for a byte slot, but a Float of 1.5 stays a Single box even
// when the slot is int32.
TEST_F(ReflectionTest, BoxAndUnboxForAClassOfSlot)
{
    const CoreClasses& c = GetCoreClasses();
    struct Case
    {
        Value value;
        const Class* klass;
        // The class the box must report, which differs from klass where klass is null, is object
        // or is of another kind.
        const Class* boxClass;
    };
    const Case cases[] = {
        {Value::Int32(5), c.int32, c.int32},
        {Value::Int32(5), c.byte, c.byte},
        {Value::Int32(65), c.char16, c.char16},
        {Value::Float(1.5f), c.single, c.single},
        {Value::Float(1.5f), c.int32, c.single},   // a class of another kind does not relabel the value
        {Value::Int32(5), c.object, c.int32},
        {Value::Int32(5), nullptr, c.int32},
        {Value::Int64(7), c.uint64, c.uint64},
        {Value::Boolean(true), c.boolean, c.boolean},
    };
    for (const Case& k : cases)
    {
        Ref<Object> box = BoxValue(k.value, k.klass);
        ASSERT_NE(box.Get(), nullptr);
        EXPECT_EQ(box->GetClass(), k.boxClass) << k.boxClass->GetName();
        // Unboxes with the class of the box, not that of the slot, as the two can differ. The
        // value must return in its first kind, so a Byte box gives an Int32 value again.
        const Value back = UnboxValue(box, k.boxClass);
        EXPECT_EQ(back.kind, k.value.kind);
        // Boxing the result again and comparing boxes checks the content without a branch for each
        // kind.
        EXPECT_EQ(BoxesEqual(BoxValue(back, k.boxClass).Get(), box.Get()), true);
    }
    // An empty value and a null object stand for each other in both directions.
    EXPECT_EQ(BoxValue(Value(), c.int32).Get(), nullptr);
    EXPECT_EQ(UnboxValue(nullptr, c.int32).kind, ValueKind::None);
    // A slot of a reference class takes the box itself.
    Ref<Object> five = Box(5);
    const Value asObject = UnboxValue(five, c.object);
    EXPECT_EQ(asObject.kind, ValueKind::Object);
    EXPECT_EQ(asObject.object.Get(), five.Get());
    Ref<Object> text = String::FromUtf8("x");
    // A value that already holds an object is not wrapped: the very same string comes back.
    EXPECT_EQ(BoxValue(Value::FromObject(text), c.string).Get(), text.Get());
    EXPECT_EQ(UnboxValue(text, c.string).object.Get(), text.Get());
}

// The name must be given without its namespace and in exact case. The search covers the image it
// is given, so Int32 is looked up in the image that holds Object.
TEST_F(ReflectionTest, ClassesBySimpleName)
{
    EXPECT_EQ(FindClassBySimpleName(TestImage(), "ReflSample"), ClassOf<ReflSample>());
    EXPECT_EQ(FindClassBySimpleName(TestImage(), "Tests.ReflSample"), nullptr);
    EXPECT_EQ(FindClassBySimpleName(TestImage(), "reflsample"), nullptr);
    EXPECT_EQ(FindClassBySimpleName(*GetCoreClasses().object->GetImage(), "Int32"), GetCoreClasses().int32);
}

} // namespace
