/*
 * Exercises delegates as lists of entries: combining, removing, comparing, invoking, and raising
 * them through events. Most tests build handlers that leave a trace, such as a letter in a string
 * or a number in a list, and then compare the trace with the expected order. Equality decides what
 * a removal takes out, so handlers are made in several ways: with a key, without one, bound to a
 * member or free function, or from a managed method. Lifetime is watched through a count of live
 * listeners, which the fixture expects to be zero after each test. The fixture also registers the
 * classes the tests look up, once per process.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/Delegate.h"

#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace managed;

namespace {

using managedtest::CaptureError;
using managedtest::g_Errors;

using Handler = Func<void(int32_t)>;

// Handlers named by a letter, with the letter's address as equality key, so separately made ones are equal.
struct Letters
{
    std::string calls;
    // Only the addresses matter; the contents are not read. Chains that are to be compared must
    // therefore come from the same Letters object.
    char keys[26] = {};
    // The callable holds a plain pointer to this object, so the object must outlive every call of
    // the delegate. The index works for 'a' to 'z' only.
    Ref<Handler> Make(char c)
    {
        return Handler::FromCallable([this, c](int32_t) { calls += c; }, nullptr, &keys[c - 'a']);
    }
    // Starts from null, which Combine treats as an empty list, so an empty string yields null and
    // "ab" yields a delegate with two entries.
    Ref<Handler> Chain(const std::string& letters)
    {
        Ref<Handler> d;
        for (char c : letters)
            d = Handler::Combine(d, Make(c));
        return d;
    }
    // A null delegate gives an empty trace, so callers that must tell null from a silent delegate
    // check the pointer as well.
    std::string Run(const Ref<Handler>& d)
    {
        calls.clear();
        if (d.Get())
            d->Invoke(0);
        return calls;
    }
};

// A bindable target with one method per situation: plain value, result, exception, argument moved
// away, reference parameter and leaving during a raise.
struct Listener : Object
{
    // Counts instances in existence, which shows whether a delegate or event still holds its
    // target.
    static inline int s_Live = 0;
    Listener() { ++s_Live; }
    ~Listener() override { --s_Live; }
    void OnValue(int32_t v) { received.push_back(v); }
    int32_t Twice(int32_t v) { return 2 * v; }
    void Fail(int32_t) { Throw(New<ArgumentException>("bad value")); }
    void Keep(Ref<Object> value) { kept.push_back(std::move(value)); }  // takes its argument away
    void AddOne(int32_t& total) { ++total; }
    // Leaves the event it listens to; s_LiveAfterLeaving tells whether the raise still held it then.
    void Leave(int32_t v)
    {
        // Removal works by equality, so a newly bound delegate for the same object and method
        // matches the one that was added. Its temporary reference is gone by the next statement
        // and doesn't distort the live count read there.
        source->Remove(Handler::Bind<&Listener::Leave>(Ref<Listener>(this)));
        s_LiveAfterLeaving = s_Live;
        // Writes to the object after it has left the event, which is valid only while the running
        // raise still holds it.
        received.push_back(v);
    }
    static inline int s_LiveAfterLeaving = 0;
    std::vector<int32_t> received;
    std::vector<Ref<Object>> kept;
    // Not owned; the test that sets it keeps the event alive through the raise.
    EventField<void(int32_t)>* source = nullptr;
};

// Exposes its event through an add and a remove method, the pair that the metadata registers and
// that the accessor test calls by name.
struct Button : Object
{
    EventField<void(int32_t)> clicked;
    void AddClicked(Ref<Handler> handler) { clicked.Add(handler); }
    void RemoveClicked(Ref<Handler> handler) { clicked.Remove(handler); }
};

// Shared by all tests, so a test that reads it sets it to zero first.
int32_t g_FreeSum = 0;
void AddToSum(int32_t v)
{
    g_FreeSum += v;
}
void AddTen(int32_t& total)
{
    total += 10;
}

// The static initializer runs once per process however many tests call this, so the classes are
// registered a single time.
void RegisterTestClasses()
{
    static bool done = [] {
        Image& image = Image::Register("DelegateTests");
        ClassBuilder<Listener>(image, "Tests", "Listener")
            .Method<&Listener::OnValue>("OnValue")
            .Method<&Listener::Twice>("Twice")
            .Method<&Listener::Fail>("Fail");
        ClassBuilder<Button>(image, "Tests", "Button").Event<&Button::AddClicked, &Button::RemoveClicked>("Clicked");
        // Gives this one signature a named class. Handler gets none, which lets another test see
        // what an undeclared signature reports.
        ClassBuilder<Func<int32_t(int32_t)>>(image, "Tests", "IntMap", kClassSealed).Parent<MulticastDelegate>();
        return true;
    }();
    (void)done;
}

class DelegateTest : public managedtest::ErrorCaptureTest
{
protected:
    void SetUp() override
    {
        // The built-in delegate classes come first because IntMap names MulticastDelegate as its
        // parent.
        RegisterDelegateClasses();
        RegisterTestClasses();
        ErrorCaptureTest::SetUp();
    }
    void TearDown() override
    {
        ErrorCaptureTest::TearDown();
        // The test body has returned by now and dropped its local references, so a listener still
        // alive means something kept a reference too many.
        EXPECT_EQ(Listener::s_Live, 0);
    }
};

// Null acts as the empty list on either side, and combining two nulls stays null.
TEST_F(DelegateTest, CombineCallsInOrderAndNullGivesTheOtherSide)
{
    Letters l;
    Ref<Handler> a = l.Make('a');
    EXPECT_TRUE(Handler::Combine(a, nullptr) == a);
    EXPECT_TRUE(Handler::Combine(nullptr, a) == a);
    EXPECT_EQ(Handler::Combine(nullptr, nullptr), nullptr);
    Ref<Handler> abc = Handler::Combine(Handler::Combine(a, l.Make('b')), l.Make('c'));
    EXPECT_EQ(l.Run(abc), "abc");
    EXPECT_EQ(l.Run(a), "a");  // combining made a new delegate; a is unchanged
    EXPECT_EQ(abc->GetInvocationList().size(), 3u);
}

// The value must match as one unbroken run, and the last such run goes: "abcab" less "ab" leaves
// "abc", while "abc" less "ac" is unchanged because a and c aren't adjacent.
TEST_F(DelegateTest, RemoveTakesTheLastOccurrenceOfTheWholeList)
{
    struct Case
    {
        const char* source;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"aba", "a", "ab"},     {"abcab", "ab", "abc"}, {"abc", "ac", "abc"}, {"abc", "d", "abc"},
        {"a", "a", ""},         {"abc", "abc", ""},     {"ab", "abc", "ab"},  {"bab", "b", "ba"},
    };
    for (const Case& c : cases)
    {
        // New for each case, and used for both chains so that equal letters share a key address.
        Letters l;
        Ref<Handler> source = l.Chain(c.source);
        Ref<Handler> result = Handler::Remove(source, l.Chain(c.value));
        EXPECT_EQ(l.Run(result), c.expected) << c.source << " - " << c.value;
        if (std::string(c.expected) == c.source)
        {
            EXPECT_TRUE(result == source) << "an unmatched remove keeps the source";
        }
        // Run gives the same empty text for null, so the pointer is checked to show that removing
        // everything yields null and not a delegate without entries.
        if (*c.expected == 0)
        {
            EXPECT_EQ(result.Get(), nullptr);
        }
    }
    Letters l;
    EXPECT_EQ(Handler::Remove(nullptr, l.Make('a')), nullptr);
    Ref<Handler> a = l.Make('a');
    EXPECT_TRUE(Handler::Remove(a, nullptr) == a);
}

// Both delegates wrap copies of the same lambda, yet they differ: without a key there is nothing
// to compare but the delegate itself.
TEST_F(DelegateTest, CallablesWithoutKeyMatchOnlyThemselves)
{
    int calls = 0;
    auto body = [&calls](int32_t) { ++calls; };
    Ref<Handler> first = Handler::FromCallable(body);
    Ref<Handler> second = Handler::FromCallable(body);
    Ref<Handler> both = Handler::Combine(first, second);
    EXPECT_FALSE(first->Equals(*second));
    Ref<Handler> left = Handler::Remove(both, first);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->GetInvocationList().size(), 1u);
    // Shows which entry survived; the size alone would also fit if the wrong one had been removed.
    EXPECT_TRUE(left->Equals(*second));
    EXPECT_EQ(Handler::FromCallable(Handler::Function()), nullptr);
}

TEST_F(DelegateTest, BoundMemberFunctionsAreEqualAndHoldTheirTarget)
{
    Ref<Listener> listener = New<Listener>();
    Ref<Listener> other = New<Listener>();
    // Watches the object without holding it, so the live counts below reflect the delegates'
    // references only.
    Listener* raw = listener.Get();
    Ref<Handler> bound = Handler::Bind<&Listener::OnValue>(listener);
    EXPECT_TRUE(bound->Equals(*Handler::Bind<&Listener::OnValue>(listener)));
    EXPECT_FALSE(bound->Equals(*Handler::Bind<&Listener::OnValue>(other)));
    EXPECT_EQ(bound->GetTarget(), raw);

    Ref<Handler> d = Handler::Combine(bound, Handler::Bind<&Listener::OnValue>(other));
    d = Handler::Combine(d, Handler::Bind<&AddToSum>());
    // All three local references must go, including the bound delegate, which holds the listener
    // as well. Only the combined delegate is left to keep the targets alive.
    listener.Reset();
    other.Reset();
    bound.Reset();
    EXPECT_EQ(Listener::s_Live, 2);  // the delegate keeps both targets
    g_FreeSum = 0;
    d->Invoke(5);
    EXPECT_EQ(raw->received, (std::vector<int32_t>{5}));
    EXPECT_EQ(g_FreeSum, 5);

    d = Handler::Remove(d, Handler::Bind<&AddToSum>());
    // Going back from the raw pointer is valid because the combined delegate still holds the
    // object. Once the entry is gone nothing does, so the listener is destroyed and the live count
    // drops to 1.
    d = Handler::Remove(d, Handler::Bind<&Listener::OnValue>(Ref<Listener>(raw)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetInvocationList().size(), 1u);
    EXPECT_EQ(Listener::s_Live, 1);
    d.Reset();
    // Binding a member function to a null target gives a null delegate.
    EXPECT_EQ(Handler::Bind<&Listener::OnValue>(Ref<Listener>()), nullptr);
}

TEST_F(DelegateTest, InvokeReturnsTheLastResult)
{
    using IntMap = Func<int32_t(int32_t)>;
    Ref<IntMap> d = IntMap::Combine(IntMap::FromCallable([](int32_t v) { return v + 1; }),
                                    IntMap::FromCallable([](int32_t v) { return v * 10; }));
    // Each entry gets the original argument, not the previous result: the first returns 4 and is
    // ignored, the second returns 3 * 10 = 30. Chaining them would have given 40.
    EXPECT_EQ(d->Invoke(3), 30);
    ASSERT_NE(d->GetClass(), nullptr);
    EXPECT_EQ(d->GetClass()->GetFullName(), "Tests.IntMap");
    EXPECT_TRUE(d->GetClass()->IsSubclassOf(ClassOf<Delegate>(), false));
}

// Handler's signature was not registered under a name, so its instances report the general
// multicast class.
TEST_F(DelegateTest, UndeclaredDelegateTypesAreMulticastDelegates)
{
    Letters l;
    Ref<Handler> a = l.Make('a');
    ASSERT_NE(a->GetClass(), nullptr);
    EXPECT_EQ(a->GetClass()->GetFullName(), "System.MulticastDelegate");
    EXPECT_EQ(ClassOf<MulticastDelegate>()->GetParent(), ClassOf<Delegate>());
    // The base class can't be instantiated through its metadata; the attempt gives null.
    EXPECT_EQ(ClassOf<Delegate>()->CreateInstance(), nullptr);
}

// These delegates are built from a method found by name at run time instead of a compile-time
// member pointer. Two of them are equal when target and method agree.
TEST_F(DelegateTest, ManagedMethodsAreCalledThroughTheirInvoker)
{
    Ref<Listener> listener = New<Listener>();
    Class* klass = ClassOf<Listener>();
    Ref<Handler> onValue = Handler::FromMethod(listener, klass->FindMethod("OnValue"));
    ASSERT_TRUE(onValue);
    onValue->Invoke(4);
    EXPECT_EQ(listener->received, (std::vector<int32_t>{4}));
    EXPECT_TRUE(onValue->Equals(*Handler::FromMethod(listener, klass->FindMethod("OnValue"))));

    using IntMap = Func<int32_t(int32_t)>;
    Ref<IntMap> twice = IntMap::FromMethod(listener, klass->FindMethod("Twice"));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->Invoke(21), 42);

    Ref<Handler> fail = Handler::FromMethod(listener, klass->FindMethod("Fail"));
    // Caught by hand rather than with EXPECT_THROW because the managed exception inside the C++
    // one is examined too.
    try
    {
        fail->Invoke(1);
        ADD_FAILURE() << "no exception";
    }
    catch (const ThrownException& e)
    {
        EXPECT_NE(dynamic_cast<ArgumentException*>(e.GetException().Get()), nullptr);
        EXPECT_EQ(e.GetException()->GetMessageUtf8(), "bad value");
    }
}

TEST_F(DelegateTest, UnusableMethodsAreRefused)
{
    Ref<Listener> listener = New<Listener>();
    Class* klass = ClassOf<Listener>();
    EXPECT_EQ(Func<void()>::FromMethod(listener, klass->FindMethod("OnValue")), nullptr);  // count differs
    EXPECT_EQ(Handler::FromMethod(nullptr, klass->FindMethod("OnValue")), nullptr);       // no target
    EXPECT_EQ(Handler::FromMethod(New<Object>(), klass->FindMethod("OnValue")), nullptr);  // wrong class
    EXPECT_EQ(Handler::FromMethod(listener, nullptr), nullptr);
    // One report for each of the four refusals above, so a refusal is neither silent nor reported
    // twice.
    EXPECT_EQ(g_Errors.size(), 4u);
}

// During the first raise, a removes itself and adds c, but the raise goes on with the list it
// began with and gives "ab". The event then holds b and c, so the second raise gives "bc".
TEST_F(DelegateTest, RaiseRunsTheHandlersHeldWhenItStarted)
{
    EventField<void(int32_t)> event;
    std::string calls;
    Ref<Handler> c = Handler::FromCallable([&](int32_t) { calls += 'c'; });
    // Declared before it is assigned so that the lambda can refer to its own delegate. The capture
    // is by reference and is read only when the handler runs.
    Ref<Handler> a;
    a = Handler::FromCallable([&](int32_t) {
        calls += 'a';
        event.Remove(a);
        event.Add(c);
    });
    Ref<Handler> b = Handler::FromCallable([&](int32_t) { calls += 'b'; });
    event.Add(a);
    event.Add(b);
    event.Raise(1);
    EXPECT_EQ(calls, "ab");
    calls.clear();
    event.Raise(2);
    EXPECT_EQ(calls, "bc");
}

// Clearing empties the event at once, yet the second handler still runs because the raise keeps
// the old list alive by itself.
TEST_F(DelegateTest, HandlerClearingTheEventDoesNotCutTheRaise)
{
    EventField<void(int32_t)> event;
    std::string calls;
    event.Add(Handler::FromCallable([&](int32_t) {
        calls += 'a';
        event.Clear();  // drops the last reference outside the raise
    }));
    event.Add(Handler::FromCallable([&](int32_t) { calls += 'b'; }));
    event.Raise(0);
    EXPECT_EQ(calls, "ab");
    EXPECT_FALSE(event.HasHandlers());
    event.Raise(0);  // no handlers: nothing
    EXPECT_EQ(calls, "ab");
    // Adding null leaves the event without handlers instead of storing an entry that can't be
    // called.
    event.Add(nullptr);
    EXPECT_FALSE(event.HasHandlers());
}

TEST_F(DelegateTest, EventAccessorsWorkThroughTheirDeclaredMethods)
{
    Ref<Button> button = New<Button>();
    Letters l;
    // The accessors are called through metadata, so the handler travels as a general object value.
    // The same value is added twice, which makes two entries.
    const Value handler[] = {Value::FromObject(Ref<Object>(l.Make('a')))};
    const Method* add = ClassOf<Button>()->FindMethod("add_Clicked", 1);
    const Method* remove = ClassOf<Button>()->FindMethod("remove_Clicked", 1);
    ASSERT_TRUE(add && remove);
    EXPECT_TRUE(add->Invoke(button.Get(), handler));
    EXPECT_TRUE(add->Invoke(button.Get(), handler));
    EXPECT_EQ(l.Run(button->clicked.GetHandlers()), "aa");
    const Value other[] = {Value::FromObject(Ref<Object>(l.Make('a')))};  // equal by key: removes one
    EXPECT_TRUE(remove->Invoke(button.Get(), other));
    EXPECT_EQ(l.Run(button->clicked.GetHandlers()), "a");
}

// An ordinary C++ exception passes through the raise to the caller, and the handlers after the
// failing one are skipped.
TEST_F(DelegateTest, ExceptionEndsTheRaise)
{
    EventField<void(int32_t)> event;
    std::string calls;
    event.Add(Handler::FromCallable([&](int32_t) {
        calls += 'a';
        throw std::runtime_error("handler failed");
    }));
    event.Add(Handler::FromCallable([&](int32_t) { calls += 'b'; }));
    EXPECT_THROW(event.Raise(0), std::runtime_error);
    EXPECT_EQ(calls, "a");
}

// Keep moves its parameter into a list. If the entries shared one reference, the first would leave
// null for the others and for the raiser, so each entry needs its own copy.
TEST_F(DelegateTest, EveryEntrySeesTheRaisedValueAndTheRaiserKeepsIt)
{
    using ObjectHandler = Func<void(Ref<Object>)>;
    Ref<Listener> first = New<Listener>();
    Ref<Listener> last = New<Listener>();
    std::vector<Object*> seen;
    EventField<void(Ref<Object>)> event;
    // Bound handlers that move their argument on, first and last, around a callable.
    event.Add(ObjectHandler::Bind<&Listener::Keep>(first));
    event.Add(ObjectHandler::FromCallable([&seen](Ref<Object> value) { seen.push_back(value.Get()); }));
    event.Add(ObjectHandler::Bind<&Listener::Keep>(last));
    const Ref<Object> value = New<Listener>();
    Ref<Object> sent = value;
    event.Raise(sent);
    event.GetHandlers()->Invoke(sent);
    EXPECT_TRUE(sent == value);
    // Even when the raiser gives its argument up, the first entry may not consume it, because two
    // more entries still need it.
    event.Raise(Ref<Object>(value));  // an rvalue
    // One for each delivery: the raise, the direct invocation and the raise with an rvalue.
    const std::vector<Ref<Object>> thrice = {value, value, value};
    EXPECT_EQ(first->kept, thrice);
    EXPECT_EQ(last->kept, thrice);
    EXPECT_EQ(seen, (std::vector<Object*>{value.Get(), value.Get(), value.Get()}));
}

// With a reference parameter the entries share the raiser's variable instead of getting copies: 1
// + 10 + 1 makes 12, and a second pass brings it to 24.
TEST_F(DelegateTest, BoundReferenceParametersWriteToTheRaisersVariable)
{
    using Adder = Func<void(int32_t&)>;
    Ref<Listener> listener = New<Listener>();
    EventField<void(int32_t&)> event;
    event.Add(Adder::Bind<&Listener::AddOne>(listener));
    event.Add(Adder::Bind<&AddTen>());
    event.Add(Adder::Bind<&Listener::AddOne>(listener));
    int32_t total = 0;
    event.Raise(total);
    EXPECT_EQ(total, 12);
    event.GetHandlers()->Invoke(total);
    EXPECT_EQ(total, 24);
}

TEST_F(DelegateTest, BoundHandlerLeavingTheEventKeepsItsTargetUntilTheRaiseEnds)
{
    EventField<void(int32_t)> event;
    // Static, so a value from an earlier test would otherwise still be there.
    Listener::s_LiveAfterLeaving = 0;
    {
        Ref<Listener> listener = New<Listener>();
        listener->source = &event;
        event.Add(Handler::Bind<&Listener::Leave>(listener));
    }
    // The local reference ended with the block. An ASSERT, because the raise would otherwise run
    // without the handler and the later checks would mean nothing.
    ASSERT_EQ(Listener::s_Live, 1);  // held by the event alone
    event.Raise(3);
    // One means the raise still held the listener after its handler had been removed; the next
    // check shows that this hold ends with the raise.
    EXPECT_EQ(Listener::s_LiveAfterLeaving, 1);
    EXPECT_EQ(Listener::s_Live, 0);
    EXPECT_FALSE(event.HasHandlers());
}

} // namespace
