// Delegates and events' combined delegates called with Values.
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace managed;

namespace {

struct Sender : Object
{
    int32_t id = 0;
};

// Adds nothing to Sender. It exists to show that an object of a derived class is accepted for a
// Sender parameter.
struct Relay : Sender
{
};

// A plain structure, not an Object, so it travels as a record value in arguments and comes back
// boxed as a result.
struct Size2
{
    float x = 0.0f, y = 0.0f;
};

using Changed = Func<void(Ref<Sender>, Size2)>;
using Counter = Func<int32_t(Ref<Sender>, int32_t&)>;
using Maker = Func<Size2(float)>;

struct Control : Object
{
    EventField<void(Ref<Sender>, Size2)> SizeChanged;
};

struct Declared
{
    Class* control;
};

// Registers the classes on the first call and returns the same result afterwards. The fixture
// calls it before each test, so the class lookups in the tests find them.
const Declared& Declare()
{
    static const Declared d = [] {
        Image& image = Image::Register("DynamicInvokeTests");
        ClassBuilder<Sender>(image, "Kit", "Sender");
        ClassBuilder<Relay>(image, "Kit", "Relay").Parent<Sender>();
        ClassBuilder<Size2>(image, "Kit", "Size2").Field<&Size2::x>("x").Field<&Size2::y>("y");
        Declared r{};
        // The event is registered as a field, which is what lets a test fetch its combined
        // delegate by name.
        r.control = ClassBuilder<Control>(image, "Kit", "Control").Field<&Control::SizeChanged>("SizeChanged").GetClass();
        return r;
    }();
    return d;
}

class ManagedDynamicInvoke : public managedtest::ErrorCaptureTest
{
protected:
    void SetUp() override
    {
        Declare();
        ErrorCaptureTest::SetUp();
    }
};

// Turns the outcome of a call into text that can be compared: the full class name of the managed
// exception, or "nothing" if the call returns. C++ exceptions of other types are not caught and
// pass through.
std::string RaisedClass(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const ThrownException& e)
    {
        return e.GetException()->GetClass()->GetFullName();
    }
    return "nothing";
}

} // namespace

TEST_F(ManagedDynamicInvoke, EventFieldsCombinedDelegateRunsInAddingOrderWithCheckedArguments)
{
    const Declared& d = Declare();
    Ref<Control> control = New<Control>();
    std::string order;
    // The letter is captured by value, so each handler keeps its own, while all of them append to
    // the same string.
    for (char letter : std::string("abc"))
        control->SizeChanged.Add(Changed::FromCallable([&order, letter](Ref<Sender> s, Size2 size) {
            order += letter;
            // A null sender is written as -1, which makes it visible in the trace and avoids
            // reading through it.
            order += std::to_string(s ? s->id : -1) + ":" + std::to_string(int(size.x)) + "x" +
                     std::to_string(int(size.y)) + " ";
        }));

    // As RaiseEvent does: the field by name, its value as a delegate.
    const Field* field = d.control->FindField("SizeChanged");
    ASSERT_NE(field, nullptr);
    const Value handlers = field->GetValue(control.Get());
    ASSERT_EQ(handlers.kind, ValueKind::Object);
    Ref<Delegate> raised = Cast<Delegate>(handlers.object);
    // Stops here on failure, since everything below calls through this delegate.
    ASSERT_TRUE(raised);

    Ref<Relay> sender = New<Relay>();
    sender->id = 4;
    Size2 size{30, 20};
    const Value args[] = {Value::FromObject(sender), Value::Record(&size, ClassOf<Size2>())};
    // The signature returns void, so the result is the None value.
    EXPECT_EQ(raised->DynamicInvoke(args).kind, ValueKind::None);
    EXPECT_EQ(order, "a4:30x20 b4:30x20 c4:30x20 ");

    // A null sender is None; arguments that do not fit raise before any handler runs.
    order.clear();
    // A default Value stands for null and fits a reference parameter; the handlers then receive an
    // empty Ref.
    const Value nullSender[] = {Value(), Value::Record(&size, ClassOf<Size2>())};
    raised->DynamicInvoke(nullSender);
    EXPECT_EQ(order, "a-1:30x20 b-1:30x20 c-1:30x20 ");
    order.clear();
    // In order: too few arguments, too many, an object of an unrelated class, a number in place of
    // the record, and a boxed record where the bare one is required.
    struct Case
    {
        std::vector<Value> args;
        const char* raises;
    } cases[] = {
        {{Value::FromObject(sender)}, "System.ArgumentException"},
        {{Value::FromObject(sender), Value::Record(&size, ClassOf<Size2>()), Value()}, "System.ArgumentException"},
        {{Value::FromObject(String::FromUtf8("x")), Value::Record(&size, ClassOf<Size2>())}, "System.ArgumentException"},
        {{Value::FromObject(sender), Value::Float(1)}, "System.ArgumentException"},
        {{Value::FromObject(sender), Value::FromObject(BoxRecord(size))}, "System.ArgumentException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedClass([&] { raised->DynamicInvoke(c.args); }), c.raises) << c.args.size();
    // Still empty after five refused calls: the arguments are checked for the whole list up front,
    // not entry by entry.
    EXPECT_EQ(order, "");
    // Five cases, five reports, which also shows that the two valid calls before them reported
    // nothing.
    EXPECT_EQ(managedtest::g_Errors.size(), 5u);  // each mismatch is reported as well
}

TEST_F(ManagedDynamicInvoke, ResultsByReferenceWritesAndExceptionsReachTheCaller)
{
    Declare();
    // The last entry's result; a by-reference argument sees every entry's write.
    Ref<Counter> count = Counter::Combine(
        Counter::FromCallable([](Ref<Sender>, int32_t& n) { return ++n; }),
        Counter::FromCallable([](Ref<Sender>, int32_t& n) { return 10 * ++n; }));
    // Both entries work on this variable. The first raises it to 1 and its result is dropped; the
    // second raises it to 2 and returns 10 * 2 = 20.
    int32_t n = 0;
    const Value countArgs[] = {Value(), RefTo(n)};
    const Value counted = count->DynamicInvoke(countArgs);
    ASSERT_EQ(counted.kind, ValueKind::Int32);
    EXPECT_EQ(counted.int32, 20);
    EXPECT_EQ(n, 2);
    // A plain number is refused for a reference parameter, even of the right type, because it
    // offers no variable to write back to.
    const Value byValue[] = {Value(), Value::Int32(0)};
    EXPECT_EQ(RaisedClass([&] { count->DynamicInvoke(byValue); }), "System.ArgumentException");

    // A record result comes boxed.
    Ref<Maker> make = Maker::FromCallable([](float v) { return Size2{v, 2 * v}; });
    const Value makeArgs[] = {Value::Float(3)};
    const Value made = make->DynamicInvoke(makeArgs);
    // The kind is checked first because the next step reads the object inside the value. That
    // value must also stay in scope while the record is read, since it holds the box.
    ASSERT_EQ(made.kind, ValueKind::Object);
    const auto* box = static_cast<const Size2*>(GetBoxedRecord(made.object.Get(), ClassOf<Size2>()));
    ASSERT_NE(box, nullptr);
    // The handler doubles its argument for y, so 3 gives 6.
    EXPECT_EQ(box->y, 6.0f);

    // An exception from an entry ends the call and propagates.
    int after = 0;
    // The second entry only counts, so a count of zero at the end proves that the call stopped at
    // the first.
    Ref<Changed> failing = Changed::Combine(
        Changed::FromCallable([](Ref<Sender>, Size2) { Raise(New<InvalidOperationException>("handler failed")); }),
        Changed::FromCallable([&after](Ref<Sender>, Size2) { ++after; }));
    Size2 size;
    const Value args[] = {Value(), Value::Record(&size, ClassOf<Size2>())};
    EXPECT_EQ(RaisedClass([&] { failing->DynamicInvoke(args); }), "System.InvalidOperationException");
    EXPECT_EQ(after, 0);
}
