// Calls through declarations: record results and receivers, by-reference parameters, Bind and delegates.
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace managed;

namespace {

using managedtest::g_Errors;

// Bumped inside the callable bodies, before any work or raise, so a refusal test can zero it, make
// the call and see from a remaining 0 that no body was entered. Sum, Origin and Throws leave it
// alone.
int g_Calls = 0;

// A plain record with no Object base. It therefore travels either as Value::Record, a pointer to
// storage plus its class, or as a copy inside a box.
struct Pair
{
    float x = 0.0f, y = 0.0f;
    Pair() = default;
    Pair(float a, float b) : x(a), y(b) {}
    // Fills both fields from one number, so Pair(7) is (7, 7). The constructor test tells the two
    // overloads apart by this.
    explicit Pair(float a) : x(a), y(a) {}

    void Scale(float s) { ++g_Calls; x *= s; y *= s; }
    float Sum() const { return x + y; }
    // Any index but 0 and 1 raises and writes nothing.
    void Set(int32_t index, float value)
    {
        // Counted before the range check, so a call that raises still counts as a call, unlike one
        // refused at conversion.
        ++g_Calls;
        // Raise leaves by throwing, so for an index such as 3 the assignment below is not reached.
        // Without that, the conditional there would treat 3 as y.
        if (index < 0 || index > 1)
            Raise(CreateException(FindExceptionClass("System", "IndexOutOfRangeException"), "Invalid Pair index!"));
        (index == 0 ? x : y) = value;
    }
    // Takes both operands by const reference. Bind compares that exact form, so changing it to
    // by-value parameters would change which signatures the Bind test may ask for.
    static Pair Add(const Pair& a, const Pair& b) { ++g_Calls; return {a.x + b.x, a.y + b.y}; }
};

// A second record class unrelated to Pair, used wherever storage, a receiver or an argument must
// have the wrong class.
struct Other
{
    int32_t a = 0;
};

// The object class of these tests. Its methods cover a record result, by-reference numbers,
// strings, objects and flags, and a body that raises.
struct Holder : Object
{
    Pair spot{1.0f, 2.0f};
    Pair GetSpot() const { ++g_Calls; return spot; }

    static void Twice(float& v) { ++g_Calls; v *= 2.0f; }
    // Mixes a by-value and a by-reference parameter, so the per-parameter flags can differ within
    // one method. Key 4 writes 40.
    static bool TryFind(int32_t key, int32_t& found) { ++g_Calls; found = key * 10; return true; }
    static void Rename(Ref<String>& s) { ++g_Calls; s = String::FromUtf8("renamed"); }
    // Puts a different object into the caller's variable instead of changing the one it holds,
    // which the test sees as a changed address.
    static void Replace(Ref<Holder>& h) { ++g_Calls; h = New<Holder>(); }
    void Flag(bool& handled) { ++g_Calls; handled = true; }
    static Pair Origin() { return {3.0f, 4.0f}; }
    // Has no return statement, because Raise does not come back.
    static int32_t Throws(int32_t) { Raise(CreateException(FindExceptionClass("System", "InvalidOperationException"), "no")); }
};

// Object arguments: the exact class, a subclass, an interface, a stranger.
class IStamp
{
public:
    virtual ~IStamp() = default;
    virtual int32_t Stamp() const = 0;
};

struct Token : Object
{
    int32_t tag = 1;
};

// Token is the first base and IStamp a second one, so a pointer to the IStamp part need not equal
// the Token pointer. StampOf answers 70 only when the argument has been converted to the right
// part.
struct SpecialToken : Token, IStamp
{
    // Runs after Token's own initializer has set 1, so a tag of 2 shows that a SpecialToken
    // arrived rather than a plain Token.
    SpecialToken() { tag = 2; }
    int32_t Stamp() const override { return 70; }
};

struct Stranger : Object
{
};

// Answers -1 for null, which no tag here uses, so the test can tell an accepted null argument from
// a token with tag 1 or 2.
int32_t TagOf(Ref<Token> token) { ++g_Calls; return token ? token->tag : -1; }
int32_t TagOfPointer(const Token* token) { ++g_Calls; return token ? token->tag : -1; }
// The only taker of an interface reference: an object passes if its class was declared with
// IStamp, whatever its place under Token.
int32_t StampOf(Ref<IStamp> stamp) { ++g_Calls; return stamp.Get() ? stamp->Stamp() : -1; }
// The object comes first and the number second, so a wrong number is met only after the object
// argument has already been converted.
int32_t TagPlus(Ref<Token> token, int32_t add) { ++g_Calls; return token->tag + add; }

// Class pointers handed out by Declare, so that the tests need not look classes up by name.
struct Declared
{
    Class* pair;
    Class* other;
    Class* holder;
    Class* token;
};

// Registers the image and its classes on the first call and gives back the same pointers
// afterwards. The function-local static keeps the registration to one run per process, although
// SetUp and the test bodies both call this.
const Declared& Declare()
{
    static const Declared d = [] {
        Image& image = Image::Register("InvokeTests");
        Declared r{};
        // The two constructors are both found under the name ".ctor", so a lookup has to give the
        // parameter count: 2 for (float, float), 1 for (float).
        r.pair = ClassBuilder<Pair>(image, "Game", "Pair")
                     .Field<&Pair::x>("x", kFieldPublic)
                     .Field<&Pair::y>("y", kFieldPublic)
                     .Constructor<float, float>()
                     .Constructor<float>()
                     .Method<&Pair::Scale>("Scale")
                     .Method<&Pair::Sum>("Sum")
                     .Method<&Pair::Set>("set_Item")
                     .Method<&Pair::Add>("Add")
                     .GetClass();
        r.other = ClassBuilder<Other>(image, "Game", "Other").Field<&Other::a>("a").GetClass();
        // The spot property also yields a method called get_spot, which the Bind test looks up by
        // that name.
        r.holder = ClassBuilder<Holder>(image, "Game", "Holder")
                       .Property<&Holder::GetSpot>("spot")
                       .Method<&Holder::Twice>("Twice")
                       .Method<&Holder::TryFind>("TryFind")
                       .Method<&Holder::Rename>("Rename")
                       .Method<&Holder::Replace>("Replace")
                       .Method<&Holder::Flag>("Flag")
                       .Method<&Holder::Origin>("Origin")
                       .Method<&Holder::Throws>("Throws")
                       .GetClass();
        ClassBuilder<IStamp>(image, "Game", "IStamp");
        // These are free functions, so their Token parameter is argument 0 and not a receiver.
        // They are invoked with a null receiver, and their errors speak of "argument 0".
        r.token = ClassBuilder<Token>(image, "Game", "Token")
                      .Method<&TagOf>("TagOf")
                      .Method<&TagOfPointer>("TagOfPointer")
                      .Method<&StampOf>("StampOf")
                      .Method<&TagPlus>("TagPlus")
                      .GetClass();
        // Parent and Interface are what the runtime class checks go by. Token and IStamp are both
        // registered above, before this line refers to them.
        ClassBuilder<SpecialToken>(image, "Game", "SpecialToken").Parent<Token>().Interface<IStamp>();
        ClassBuilder<Stranger>(image, "Game", "Stranger");
        return r;
    }();
    return d;
}

class ManagedInvoke : public managedtest::ErrorCaptureTest
{
protected:
    // Zeroes the counter after the base set-up, so each test starts from 0 whatever the test
    // before it called.
    void SetUp() override
    {
        Declare();
        ErrorCaptureTest::SetUp();
        g_Calls = 0;
    }
    // A count of -1 leaves the overload open; .ctor lookups pass 1 or 2. A miss is recorded as a
    // non-fatal failure and null is still returned, so names passed here must be declared above.
    const Method* Find(const Class* klass, const char* name, int count = -1)
    {
        const Method* m = klass->FindMethod(name, count);
        EXPECT_NE(m, nullptr) << name;
        return m;
    }
};

} // namespace

// The Value passed in for the result decides where a record goes. One that already names storage
// gets the record written there; an empty one comes back holding a box.
TEST_F(ManagedInvoke, RecordResultLandsInTheCallersStorageElseInABox)
{
    const Declared& d = Declare();
    const Method* add = Find(d.pair, "Add");
    Pair a{1, 2}, b{10, 20};
    const Value args[] = {Value::Record(&a, d.pair), Value::Record(&b, d.pair)};

    Pair out;
    Value result = Value::Record(&out, d.pair);
    // Adds (1, 2) and (10, 20), and the sum (11, 22) lands directly in out, which the result Value
    // points to.
    ASSERT_TRUE(add->Invoke(nullptr, args, &result));
    EXPECT_EQ(out.x, 11.0f);
    EXPECT_EQ(out.y, 22.0f);

    Value boxed;
    ASSERT_TRUE(add->Invoke(nullptr, args, &boxed));
    ASSERT_EQ(boxed.kind, ValueKind::Object);
    EXPECT_EQ(boxed.object->GetClass(), d.pair);
    // Gives a pointer into the box, so boxed has to stay alive while copy is read.
    const Pair* copy = static_cast<const Pair*>(GetBoxedRecord(boxed.object.Get(), d.pair));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->x, 11.0f);

    // Storage of another class, or none, is refused before the call.
    Other other;
    other.a = 7;
    // One case has a valid pointer of the wrong class, the other the right class without a
    // pointer. Both must be caught before Add runs, since its result would have nowhere to go.
    struct Case
    {
        Value storage;
        const char* error;
    } cases[] = {
        {Value::Record(&other, d.other), "Game.Pair::Add: result storage of class Game.Other is not a Game.Pair"},
        {Value::Record(nullptr, d.pair), "Game.Pair::Add: null result storage"},
    };
    for (Case& c : cases)
    {
        g_Errors.clear();
        g_Calls = 0;
        EXPECT_FALSE(add->Invoke(nullptr, args, &c.storage));
        EXPECT_EQ(g_Calls, 0);
        ASSERT_EQ(g_Errors.size(), 1u);
        EXPECT_EQ(g_Errors[0], c.error);
    }
    // The 7 set earlier is still there, so the refused call did not write a Pair over a record of
    // another class.
    EXPECT_EQ(other.a, 7);
}

// The result entry is called directly with receiver, result and exception slot, and follows the
// same storage-or-box rule as Invoke. It returns no success flag, so the test reads the outcome
// from the storage, the errors and the exception slot.
TEST_F(ManagedInvoke, ResultEntryAnswersRecordsIntoStorageOrBoxed)
{
    const Declared& d = Declare();
    const Method* get = d.holder->FindProperty("spot")->GetGetter();
    ASSERT_NE(get->GetResultEntry(), nullptr);
    Ref<Holder> holder = New<Holder>();
    Ref<Exception> ex;

    Pair out;
    Value result = Value::Record(&out, d.pair);
    get->GetResultEntry()(holder.Get(), &result, &ex);
    EXPECT_EQ(out.y, 2.0f);

    Value boxed;
    get->GetResultEntry()(holder.Get(), &boxed, &ex);
    ASSERT_EQ(boxed.kind, ValueKind::Object);
    EXPECT_EQ(static_cast<const Pair*>(GetBoxedRecord(boxed.object.Get(), d.pair))->x, 1.0f);

    Other other;
    Value wrong = Value::Record(&other, d.other);
    g_Calls = 0;
    get->GetResultEntry()(holder.Get(), &wrong, &ex);
    EXPECT_EQ(g_Calls, 0);
    // Nothing is cleared within this test, so a total of one also shows that the two good calls
    // above reported nothing.
    EXPECT_EQ(g_Errors.size(), 1u);
    // Wrong storage is a reported error and not a managed exception, so the exception slot stays
    // empty.
    EXPECT_EQ(ex.Get(), nullptr);

    // A static record result through Invoke too.
    Pair origin;
    Value at = Value::Record(&origin, d.pair);
    ASSERT_TRUE(Find(d.holder, "Origin")->Invoke(nullptr, {}, &at));
    EXPECT_EQ(origin.x, 3.0f);
}

// A record's method can run on the record itself, which then changes in place, or on a box, where
// only the boxed copy changes.
TEST_F(ManagedInvoke, RecordReceiverIsTheRecordOrABoxWhoseCopyChanges)
{
    const Declared& d = Declare();
    const Method* scale = Find(d.pair, "Scale");
    EXPECT_TRUE(scale->HasRecordReceiver());
    const Value two[] = {Value::Float(2.0f)};

    Pair p{1, 2};
    // Passing the receiver as a Value lets it point at p, so (1, 2) times 2 becomes (2, 4) in the
    // local itself.
    ASSERT_TRUE(scale->Invoke(Value::Record(&p, d.pair), two, nullptr, nullptr));
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_EQ(p.y, 4.0f);

    // The box is filled from p as it stands now, (2, 4). The next Scale makes the boxed copy (4,
    // 8).
    Ref<Object> box = BoxRecord(p);
    ASSERT_TRUE(scale->Invoke(box.Get(), two));
    EXPECT_EQ(static_cast<Pair*>(GetBoxedRecord(box.Get(), d.pair))->x, 4.0f);
    EXPECT_EQ(p.x, 2.0f);  // the box holds a copy

    Value sum;
    ASSERT_TRUE(Find(d.pair, "Sum")->Invoke(Value::FromObject(box), {}, &sum, nullptr));
    // The boxed copy gives 4 + 8 = 12. Summing p instead would give 2 + 4 = 6.
    EXPECT_EQ(sum.float32, 12.0f);

    // Null, foreign records, objects that are no box of it: reported, not called.
    Other other;
    Ref<Holder> holder = New<Holder>();
    // Five unfit receivers: none at all, a record of another class, a null record, an object that
    // is no box, and a box of an int32. The last one shows that being a box is not enough; its
    // content must be a Pair.
    const Value receivers[] = {Value(), Value::Record(&other, d.other), Value::Record(nullptr, d.pair),
                               Value::FromObject(holder), Value::FromObject(Box(int32_t(3)))};
    for (const Value& r : receivers)
    {
        g_Errors.clear();
        g_Calls = 0;
        EXPECT_FALSE(scale->Invoke(r, two, nullptr, nullptr));
        EXPECT_EQ(g_Calls, 0);
        EXPECT_EQ(g_Errors.size(), 1u);
    }
    // Belongs to the last receiver in the list, the boxed int32. A null object pointer gets its
    // own wording, checked next.
    EXPECT_EQ(g_Errors.back(), "Game.Pair::Scale: receiver is not of the declaring class");
    EXPECT_FALSE(scale->Invoke(nullptr, two));
    EXPECT_EQ(g_Errors.back(), "Game.Pair::Scale: receiver is null");

    // A record's method on an object receiver, and an object's on a record, are refused alike.
    EXPECT_FALSE(Find(d.holder, "Flag")->Invoke(Value::Record(&p, d.pair), two, nullptr, nullptr));
}

// Invoking a constructor on a record receiver fills the storage already there instead of making a
// new record, so p goes from (9, 9) to (5, 6) and then to (7, 7).
TEST_F(ManagedInvoke, ConstructorOverloadsFillTheRecordAndAFailingSetterWritesNothing)
{
    const Declared& d = Declare();
    Pair p{9, 9};
    const Value both[] = {Value::Float(5.0f), Value::Float(6.0f)};
    ASSERT_TRUE(Find(d.pair, ".ctor", 2)->Invoke(Value::Record(&p, d.pair), both, nullptr, nullptr));
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.y, 6.0f);
    const Value one[] = {Value::Float(7.0f)};
    ASSERT_TRUE(Find(d.pair, ".ctor", 1)->Invoke(Value::Record(&p, d.pair), one, nullptr, nullptr));
    EXPECT_EQ(p.y, 7.0f);

    // Index 3 fits the parameter type, so the call goes ahead and it is Set itself that raises.
    const Value outOfRange[] = {Value::Int32(3), Value::Float(1.0f)};
    Ref<Exception> ex;
    // Invoke catches what the body raised, puts it into ex and returns false. A refused argument
    // also returns false, so the exception slot is what tells the two apart.
    EXPECT_FALSE(Find(d.pair, "set_Item")->Invoke(Value::Record(&p, d.pair), outOfRange, nullptr, &ex));
    ASSERT_NE(ex.Get(), nullptr);
    EXPECT_EQ(ex->GetClass()->GetFullName(), "System.IndexOutOfRangeException");
    EXPECT_EQ(ex->GetMessageUtf8(), "Invalid Pair index!");
    EXPECT_EQ(p.x, 7.0f);
    EXPECT_EQ(p.y, 7.0f);
}

// RefTo hands over the address of a variable together with its class. The callee writes through
// that address, so the result is read from the local and not from the args array.
TEST_F(ManagedInvoke, ByReferenceParametersWriteTheCallersVariable)
{
    const Declared& d = Declare();
    const Method* twice = Find(d.holder, "Twice");
    EXPECT_TRUE(twice->IsParameterByRef(0));
    // The flag belongs to a parameter and not to the method: TryFind takes its key by value and
    // only found by reference.
    EXPECT_FALSE(Find(d.holder, "TryFind")->IsParameterByRef(0));
    EXPECT_TRUE(Find(d.holder, "TryFind")->IsParameterByRef(1));
    EXPECT_FALSE(Find(d.pair, "Scale")->IsParameterByRef(0));

    float v = 1.5f;
    const Value ref[] = {RefTo(v)};
    ASSERT_TRUE(twice->Invoke(nullptr, ref));
    EXPECT_EQ(v, 3.0f);

    int32_t found = 0;
    Value ok;
    const Value find[] = {Value::Int32(4), RefTo(found)};
    ASSERT_TRUE(Find(d.holder, "TryFind")->Invoke(nullptr, find, &ok));
    EXPECT_EQ(found, 40);

    Ref<String> name = String::FromUtf8("old");
    const Value s[] = {RefTo(name)};
    ASSERT_TRUE(Find(d.holder, "Rename")->Invoke(nullptr, s));
    EXPECT_EQ(name->ToUtf8(), "renamed");

    // Keeps the original object alive, so the replacement cannot be given the same address and the
    // comparison below means something.
    Ref<Holder> first = New<Holder>();
    Ref<Holder> h = first;
    const Value o[] = {RefTo(h)};
    ASSERT_TRUE(Find(d.holder, "Replace")->Invoke(nullptr, o));
    EXPECT_NE(h.Get(), first.Get());
    EXPECT_NE(h.Get(), nullptr);

    // A plain value, another type's variable, a null variable: reported, not called, nothing written.
    int32_t whole = 5;
    double wide = 5.0;
    // Its class is Object, not Holder. Replace would treat the variable as a Ref to a Holder,
    // while this one may refer to any object, so even a base class variable is refused.
    Ref<Object> anyObject;
    struct Case
    {
        const Method* method;
        Value arg;
        const char* error;
    } cases[] = {
        {twice, Value::Float(2.0f), "Game.Holder::Twice argument 0: by reference, expected a System.Single variable, got float"},
        {twice, RefTo(whole), "Game.Holder::Twice argument 0: by reference, variable of class System.Int32 is not a System.Single"},
        {twice, RefTo(wide), "Game.Holder::Twice argument 0: by reference, variable of class System.Double is not a System.Single"},
        {twice, Value::ByRef(nullptr, ClassOf<float>()), "Game.Holder::Twice argument 0: by reference, null variable"},
        {Find(d.holder, "Replace"), RefTo(anyObject), "Game.Holder::Replace argument 0: by reference, variable of class System.Object is not a Game.Holder"},
        {Find(d.holder, "Replace"), Value::FromObject(first), "Game.Holder::Replace argument 0: by reference, expected a Game.Holder variable, got object"},
    };
    for (const Case& c : cases)
    {
        g_Errors.clear();
        g_Calls = 0;
        // The span covers just this one argument, without copying it into an array.
        EXPECT_FALSE(c.method->Invoke(nullptr, std::span<const Value>(&c.arg, 1)));
        EXPECT_EQ(g_Calls, 0);
        ASSERT_EQ(g_Errors.size(), 1u);
        EXPECT_EQ(g_Errors[0], c.error);
    }
    // The refused variables keep their first values, so neither the conversion nor a callee wrote
    // to them.
    EXPECT_EQ(whole, 5);
    EXPECT_EQ(wide, 5.0);
    EXPECT_EQ(anyObject.Get(), nullptr);
}

// Numbers are not converted between kinds, so an int32 1 is no substitute for a float. Each
// failure names the method, the argument index, and what was expected and given.
TEST_F(ManagedInvoke, ArgumentMismatchesReadAsBefore)
{
    const Declared& d = Declare();
    Other other;
    struct Case
    {
        const Method* method;
        Value arg;
        const char* error;
    } cases[] = {
        {Find(d.pair, "Scale"), Value::Int32(1), "Game.Pair::Scale argument 0: expected float, got int32"},
        {Find(d.holder, "Replace"), Value(), "Game.Holder::Replace argument 0: by reference, expected a Game.Holder variable, got none"},
    };
    Pair p;
    for (const Case& c : cases)
    {
        g_Errors.clear();
        // The same record receiver is passed for Scale and for the static Replace. The single
        // error expected for Replace is about its argument, so the receiver is not what gets
        // reported there.
        EXPECT_FALSE(c.method->Invoke(Value::Record(&p, d.pair), std::span<const Value>(&c.arg, 1), nullptr, nullptr));
        ASSERT_EQ(g_Errors.size(), 1u);
        EXPECT_EQ(g_Errors[0], c.error);
    }
    const Value args[] = {Value::Record(&other, d.other), Value::Record(&p, d.pair)};
    g_Errors.clear();
    EXPECT_FALSE(Find(d.pair, "Add")->Invoke(nullptr, args));
    ASSERT_EQ(g_Errors.size(), 1u);
    EXPECT_EQ(g_Errors[0], "Game.Pair::Add argument 0: record of class Game.Other is not a Game.Pair");
}

// Bind answers a plain typed function, or null if the asked signature differs. Calls through it
// involve no Values, which is why the match has to be exact.
TEST_F(ManagedInvoke, BindGivesTheFunctionForItsExactSignatureOnly)
{
    const Declared& d = Declare();
    const Method* add = Find(d.pair, "Add");
    auto bound = add->Bind<Pair(const Pair&, const Pair&)>();
    ASSERT_NE(bound, nullptr);
    const Pair r = bound(Pair{1, 2}, Pair{3, 4});
    EXPECT_EQ(r.x, 4.0f);
    EXPECT_EQ(r.y, 6.0f);

    // Four near misses: parameters by value instead of by const reference, another return type,
    // one parameter too few, and an instance method asked for without its receiver.
    EXPECT_EQ(add->Bind<Pair(Pair, Pair)>(), nullptr);
    EXPECT_EQ(add->Bind<void(const Pair&, const Pair&)>(), nullptr);
    EXPECT_EQ(add->Bind<Pair(const Pair&)>(), nullptr);
    EXPECT_EQ(Find(d.pair, "Scale")->Bind<void(float)>(), nullptr);

    // Instance methods take the receiver first; a record's constructor fills it.
    Pair p{1, 1};
    Find(d.pair, "Scale")->Bind<void(Pair*, float)>()(&p, 3.0f);
    EXPECT_EQ(p.x, 3.0f);
    Find(d.pair, ".ctor", 2)->Bind<void(Pair*, float, float)>()(&p, 8.0f, 9.0f);
    EXPECT_EQ(p.y, 9.0f);
    Ref<Holder> holder = New<Holder>();
    // GetSpot is a const method, yet its receiver is bound as a plain Holder pointer.
    EXPECT_EQ(Find(d.holder, "get_spot")->Bind<Pair(Holder*)>()(holder.Get()).x, 1.0f);
    float v = 2.0f;
    Find(d.holder, "Twice")->Bind<void(float&)>()(v);
    EXPECT_EQ(v, 4.0f);

    // Exceptions propagate to the managed caller.
    auto throws = Find(d.holder, "Throws")->Bind<int32_t(int32_t)>();
    // A bound call has no exception slot, so the raised exception reaches the C++ caller as
    // ThrownException, whereas Invoke would store it and return false.
    EXPECT_THROW(throws(1), ThrownException);
}

TEST_F(ManagedInvoke, DelegatesPassVariablesByReferenceAndAnswerRecords)
{
    const Declared& d = Declare();
    Ref<Holder> holder = New<Holder>();
    // The target is fixed when the delegate is made, so the delegate's signature lists only the
    // bool& and not the receiver that Bind would ask for.
    Ref<Func<void(bool&)>> handler = Func<void(bool&)>::FromMethod(holder, Find(d.holder, "Flag"));
    ASSERT_NE(handler.Get(), nullptr);
    bool handled = false;
    handler->Invoke(handled);
    EXPECT_TRUE(handled);

    // A static method is given a null target.
    Ref<Func<Pair()>> origin = Func<Pair()>::FromMethod(nullptr, Find(d.holder, "Origin"));
    const Pair p = origin->Invoke();
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 4.0f);
}

// Acceptance depends on the object's class at run time: the parameter's class, a subclass of it or
// an implementer of the interface passes, and null passes as well.
TEST_F(ManagedInvoke, ObjectArgumentsOfTheClassASubclassOrAnInterfaceAndStrangersReported)
{
    const Declared& d = Declare();
    const Method* tagOf = Find(d.token, "TagOf");
    const Method* tagOfPointer = Find(d.token, "TagOfPointer");
    const Method* stampOf = Find(d.token, "StampOf");
    // Held as plain Object references, so the static type tells the call nothing and the class
    // check has to look at the object.
    Ref<Object> token = New<Token>();
    Ref<Object> special = New<SpecialToken>();
    Ref<Object> stranger = New<Stranger>();
    struct Case
    {
        const Method* method;
        Value arg;
        int32_t answer;  // -2: refused with error
        const char* error;
    } cases[] = {
        {tagOf, Value::FromObject(token), 1, nullptr},
        {tagOf, Value::FromObject(special), 2, nullptr},
        {tagOf, Value(), -1, nullptr},
        {tagOfPointer, Value::FromObject(special), 2, nullptr},
        {tagOfPointer, Value(), -1, nullptr},
        {stampOf, Value::FromObject(special), 70, nullptr},
        {tagOf, Value::FromObject(stranger), -2, "Game.Token::TagOf argument 0: object of class Game.Stranger is not a Game.Token"},
        {tagOfPointer, Value::FromObject(stranger), -2, "Game.Token::TagOfPointer argument 0: object of class Game.Stranger is not a Game.Token"},
        {stampOf, Value::FromObject(token), -2, "Game.Token::StampOf argument 0: object of class Game.Token is not a Game.IStamp"},
        {tagOf, Value::Int32(1), -2, "Game.Token::TagOf argument 0: expected object, got int32"},
        {tagOf, Value::Record(&g_Calls, ClassOf<int32_t>()), -2, "Game.Token::TagOf argument 0: expected object, got record"},
    };
    for (const Case& c : cases)
    {
        g_Errors.clear();
        g_Calls = 0;
        Value result;
        const bool ok = c.method->Invoke(nullptr, std::span<const Value>(&c.arg, 1), &result);
        // A case with an error text must be refused: no body entered, one error, and the result
        // left as it was. The others must run exactly once and answer the number in the table.
        if (c.error)
        {
            EXPECT_FALSE(ok) << c.error;
            EXPECT_EQ(g_Calls, 0) << c.error;
            ASSERT_EQ(g_Errors.size(), 1u) << c.error;
            EXPECT_EQ(g_Errors[0], c.error);
            EXPECT_EQ(result.kind, ValueKind::None);
        }
        else
        {
            ASSERT_TRUE(ok) << c.answer;
            EXPECT_EQ(g_Calls, 1);
            EXPECT_TRUE(g_Errors.empty());
            ASSERT_EQ(result.kind, ValueKind::Int32);
            EXPECT_EQ(result.int32, c.answer);
        }
    }
}

// Arguments are converted in order, so here the first has already been accepted when the second is
// refused. The refusal must undo that and leave result, variables and reference counts alone.
TEST_F(ManagedInvoke, ALaterArgumentThatDoesNotFitIsReportedAfterEarlierOnesFit)
{
    const Declared& d = Declare();
    Ref<Object> token = New<Token>();
    Pair p{1, 2};
    Other other;
    int32_t found = 3;
    struct Case
    {
        const Method* method;
        std::vector<Value> args;
        const char* error;
    } cases[] = {
        {Find(d.token, "TagPlus"), {Value::FromObject(token), Value::Float(1.0f)}, "Game.Token::TagPlus argument 1: expected int32, got float"},
        {Find(d.pair, "Add"), {Value::Record(&p, d.pair), Value::Record(&other, d.other)}, "Game.Pair::Add argument 1: record of class Game.Other is not a Game.Pair"},
        {Find(d.pair, "Add"), {Value::Record(&p, d.pair), Value::Record(nullptr, d.pair)}, "Game.Pair::Add argument 1: null record"},
        {Find(d.holder, "TryFind"), {Value::Int32(4), Value::Int32(0)}, "Game.Holder::TryFind argument 1: by reference, expected a System.Int32 variable, got int32"},
        {Find(d.holder, "TryFind"), {Value::Int32(4), RefTo(p.x)}, "Game.Holder::TryFind argument 1: by reference, variable of class System.Single is not a System.Int32"},
    };
    // Taken after the case list is built, so any reference the list itself holds is part of the
    // baseline.
    const int32_t count = token->GetRefCount();
    for (const Case& c : cases)
    {
        g_Errors.clear();
        g_Calls = 0;
        // Stands for an exception left over from an earlier call. A refusal raises none, so the
        // slot must come back empty, or a caller would take the old exception for this call's.
        Ref<Exception> stale = CreateException(FindExceptionClass("System", "InvalidOperationException"), "stale");
        Value result = Value::Int32(9);
        EXPECT_FALSE(c.method->Invoke(nullptr, c.args, &result, &stale)) << c.error;
        EXPECT_EQ(g_Calls, 0) << c.error;
        ASSERT_EQ(g_Errors.size(), 1u) << c.error;
        EXPECT_EQ(g_Errors[0], c.error);
        EXPECT_EQ(stale.Get(), nullptr) << c.error;
        EXPECT_EQ(result.kind, ValueKind::Int32) << c.error;  // nothing written
    }
    EXPECT_EQ(found, 3);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(token->GetRefCount(), count);  // the arguments converted before the refusal are let go
}
