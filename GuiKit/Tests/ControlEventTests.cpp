// The base control's notifications: bubbling with Used, observer messages by name with their method cache, and
// raising or clearing events by name.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "GuiKit/KitTexts.h"

#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Routine.h"

#include <functional>
#include <string>
#include <vector>

namespace controleventtests {

using namespace GuiKit;
using managed::Ref;
using managed::Value;
using VelmoEngine::Vector2;

// Observers, event listeners and the probe parent append here in the order they are called, so a
// test compares the whole vector and thereby checks order as well as content. Entries from a step
// that is not under test have to be cleared first.
std::vector<std::string> s_Log;
// Where a test wants the arguments used: "message" or "event", at the game object of that name.
std::string s_UseAt;
// Both this name and the place have to match before Note uses the arguments, so a test can use
// them at the child while the parent's observer, running the same code, leaves them alone.
std::string s_UseOn;

// Dereferences the control without a check, so handlers have to pass a live one. The game object's
// name serves as the control's identity in the log.
std::string NameOf(const Ref<dfControl>& control) { return control->get_gameObject()->get_name()->ToUtf8(); }

// Shared by the message handlers and the event listeners; place tells which of the two is calling.
// The entry is written before the arguments are used, and nothing here looks at Used, so a log
// entry proves only that the handler was called.
void Note(const Ref<dfControl>& control, const std::string& what, const Ref<dfControlEventArgs>& args,
          const char* place)
{
    s_Log.push_back(NameOf(control) + ":" + what);
    // Null arguments are accepted: OnMultiTouchEnd has none to give, and such a call is logged and
    // nothing more.
    if (args && s_UseAt == place && s_UseOn == NameOf(control))
        args->Use();
}

// Answers the kit's observer messages by name; uses the arguments where the test says.
class BubbleObserver : public VelmoEngine::MonoBehaviour
{
    // These eight handlers match the operations raised in BubblingWithUsed. A row for a further
    // operation needs a handler here and a listener in ListenAll, otherwise its "msg" and "evt"
    // entries cannot appear.
    VELMO_SCRIPT("", BubbleObserver, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnClick, OnMouseDown, OnDragStart, OnKeyUp, OnKeyDown, OnKeyPress, OnMultiTouchEnd, OnEnterFocus)
    void OnClick(Ref<dfControl> c, Ref<dfMouseEventArgs> a) { Note(c, "msg", a, "message"); }
    void OnMouseDown(Ref<dfControl> c, Ref<dfMouseEventArgs> a) { Note(c, "msg", a, "message"); }
    void OnDragStart(Ref<dfControl> c, Ref<dfDragEventArgs> a) { Note(c, "msg", a, "message"); }
    void OnKeyUp(Ref<dfControl> c, Ref<dfKeyEventArgs> a) { Note(c, "msg", a, "message"); }
    void OnKeyDown(Ref<dfControl> c, Ref<dfKeyEventArgs> a) { Note(c, "msg", a, "message"); }
    void OnKeyPress(Ref<dfControl> c, Ref<dfKeyEventArgs> a) { Note(c, "msg", a, "message"); }
    // This message carries only the sender, so an observer has no way to mark it as used and it
    // reaches the parent in full.
    void OnMultiTouchEnd(Ref<dfControl> c) { Note(c, "msg", nullptr, "message"); }
    void OnEnterFocus(Ref<dfControl> c, Ref<dfFocusEventArgs> a) { Note(c, "msg", a, "message"); }
};

// Only a parameterless method of the message's name.
class QuietObserver : public VelmoEngine::MonoBehaviour
{
    // Taking no parameters makes it the target for the fallback: a message sent with an integer
    // still ends here, and the value is dropped.
    VELMO_SCRIPT("", QuietObserver, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnPing)
    void OnPing() { s_Log.push_back("ping"); }
};

// Sends another message from inside one: the inner message has its own list of observers.
class RelayObserver : public VelmoEngine::MonoBehaviour
{
    // The two log entries bracket the inner message, which shows that it runs to its end before
    // this handler continues.
    VELMO_SCRIPT("", RelayObserver, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnRelay)
    void OnRelay(Ref<dfControl> control)
    {
        s_Log.push_back("relay begins");
        // Answered by the QuietObserver on the same game object. This call happens while the outer
        // OnRelay is still going through its observers, which is the situation under test.
        control->SignalMessage("OnPing", {});
        s_Log.push_back("relay ends");
    }
};

// Answers the relayed message after the relay.
class EchoObserver : public VelmoEngine::MonoBehaviour
{
    // Has no parameters while RelayObserver takes the control, so one message is answered by two
    // classes with different signatures, each resolved for itself.
    VELMO_SCRIPT("", EchoObserver, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnRelay)
    void OnRelay() { s_Log.push_back("echo"); }
};

// A message method that runs as a coroutine.
class RoutineObserver : public VelmoEngine::MonoBehaviour
{
    // Calling the method only creates the enumerator; the body runs when the sender starts it as a
    // coroutine. Without that start not even "tick begins" would be logged.
    VELMO_SCRIPT("", RoutineObserver, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnTick)
    Ref<managed::IEnumerator> OnTick(Ref<dfControl> control)
    {
        s_Log.push_back("tick begins");
        // Splits the body in two: the part above runs within SignalMessage, the part below only
        // when a later step resumes the coroutine.
        co_yield nullptr;
        s_Log.push_back("tick ends");
    }
};

// Both forms of one message: which one answers is fixed by the first message of that name to this class.
class ShapeObserver : public VelmoEngine::MonoBehaviour
{
    // Its first message carries an int, which fits the longer form, so that form is the one kept
    // for the class.
    VELMO_SCRIPT("", ShapeObserver, VelmoEngine::MonoBehaviour)
    VELMO_OVERLOADS(OnShape, void(Ref<dfControl>, int32_t), void())
    void OnShape(Ref<dfControl>, int32_t value) { s_Log.push_back("shape " + std::to_string(value)); }
    void OnShape() { s_Log.push_back("shape"); }
};
class LateShapeObserver : public VelmoEngine::MonoBehaviour
{
    // A second class with the same two methods is needed because the choice is kept per class:
    // once ShapeObserver has been sent an int, it can no longer show what happens when the first
    // message does not fit.
    VELMO_SCRIPT("", LateShapeObserver, VelmoEngine::MonoBehaviour)
    VELMO_OVERLOADS(OnShape, void(Ref<dfControl>, int32_t), void())
    void OnShape(Ref<dfControl>, int32_t value) { s_Log.push_back("late shape " + std::to_string(value)); }
    void OnShape() { s_Log.push_back("late shape"); }
};

// A control with an event of its own.
class CountingControl : public dfControl
{
    // The event is a field of the subclass, so EventsByName can check that raising and clearing by
    // name cover derived classes as well as the base control's own fields.
    VELMO_SCRIPT("", CountingControl, dfControl)
    VELMO_FIELDS(managed::kFieldNotSerialized, ValueChanged)
    Event<int32_t> ValueChanged;
};

// A parent that notes every time its own operation runs, whatever Used says.
class BubbleProbe : public dfControl
{
    // The entry is logged before the base operation, which sends the parent's message and event.
    // Dropping the base call would lose "parent:msg" and "parent:evt" from the log. The text
    // "parent:op" is fixed, so the class suits a test with one such parent.
    VELMO_SCRIPT("", BubbleProbe, dfControl)
#define PROBE(Operation, Args)                                                                                     \
    void Operation(Ref<Args> a) override                                                                           \
    {                                                                                                              \
        s_Log.push_back("parent:op");                                                                              \
        dfControl::Operation(a);                                                                                   \
    }
    PROBE(OnClick, dfMouseEventArgs)
    PROBE(OnMouseDown, dfMouseEventArgs)
    PROBE(OnDragStart, dfDragEventArgs)
    PROBE(OnKeyUp, dfKeyEventArgs)
    PROBE(OnKeyDown, dfKeyEventArgs)
    PROBE(OnKeyPress, dfKeyEventArgs)
    PROBE(OnEnterFocus, dfFocusEventArgs)
#undef PROBE
    void OnMultiTouchEnd() override
    {
        // Written out by hand because the operation has no arguments and the macro's signature
        // does not fit it.
        s_Log.push_back("parent:op");
        dfControl::OnMultiTouchEnd();
    }
};

// A static object, so the registration exists before the first test runs. The lambda declares all
// nine script classes of this test; they are later added to game objects by their managed type.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<BubbleObserver, QuietObserver, RelayObserver, EchoObserver, RoutineObserver,
                                  ShapeObserver, LateShapeObserver, CountingControl, BubbleProbe>(image);
});

class ControlEvents : public guikittest::GuiKitTest
{
protected:
    // The log and the two switches are globals and outlive a test. Without the clearing, entries
    // of an earlier test would stand in front of the expected ones, and a leftover switch could
    // use arguments unasked.
    void SetUp() override
    {
        GuiKitTest::SetUp();
        s_Log.clear();
        s_UseAt.clear();
        s_UseOn.clear();
    }

    // Works for events of any value type T. The branch is chosen at compile time, because for a T
    // such as int the conversion to an arguments reference would not compile. With usable false
    // the listener logs but cannot use the arguments.
    template <class T>
    static void Listen(dfControl::Event<T>& event, const char* what, bool usable)
    {
        // The text is captured as a bare pointer and read at each call, so it has to outlive the
        // handler; the callers pass string literals.
        event.Add(managed::Func<void(Ref<dfControl>, T)>::FromCallable([what, usable](Ref<dfControl> c, T a) {
            if constexpr (std::is_convertible_v<T, Ref<dfControlEventArgs>>)
                Note(c, what, usable ? Ref<dfControlEventArgs>(a) : nullptr, "event");
            else
                Note(c, what, nullptr, "event");
        }));
    }
    // Subscribes to the same eight notifications that BubbleObserver answers, so each control can
    // log a "msg" and an "evt" for one operation.
    static void ListenAll(const Ref<dfControl>& control)
    {
        Listen(control->Click, "evt", true);
        Listen(control->MouseDown, "evt", true);
        Listen(control->DragStart, "evt", true);
        Listen(control->KeyUp, "evt", true);
        Listen(control->KeyDown, "evt", true);
        Listen(control->KeyPress, "evt", true);
        Listen(control->EnterFocus, "evt", true);
        // The handler takes the control alone, without a value, so Listen's two-parameter form
        // does not fit and the subscription is made directly.
        control->MultiTouchEnd.Add(dfControlEventHandler::FromCallable([](Ref<dfControl> c) { Note(c, "evt", nullptr, "event"); }));
    }
};

// Each row raises one operation on the child and compares the complete log. Clicks used by the
// child's observer still reach the child's event but silence the parent's message and event. A
// drag start used in the message also skips the child's own event. A used key-up changes nothing,
// and focus does not bubble at all.
TEST_F(ControlEvents, BubblingWithUsed)
{
    using Raise = std::function<void(const Ref<dfControl>&)>;
    // Builds fresh arguments for each raise, so a Used mark from one row cannot leak into the
    // next. The call through the member pointer is still virtual.
    auto mouse = [](void (dfControl::*op)(Ref<dfMouseEventArgs>)) {
        return Raise([op](const Ref<dfControl>& c) { ((*c).*op)(managed::New<dfMouseEventArgs>(c)); });
    };
    auto key = [](void (dfControl::*op)(Ref<dfKeyEventArgs>)) {
        return Raise([op](const Ref<dfControl>& c) { ((*c).*op)(managed::New<dfKeyEventArgs>(c, 97, false, false, false)); });
    };
    const Raise drag = [](const Ref<dfControl>& c) { c->OnDragStart(managed::New<dfDragEventArgs>(c)); };
    const Raise touchEnd = [](const Ref<dfControl>& c) { c->OnMultiTouchEnd(); };
    // The second argument is null because no other control takes part in this focus change.
    const Raise enterFocus = [](const Ref<dfControl>& c) { c->OnEnterFocus(managed::New<dfFocusEventArgs>(c, nullptr)); };
    struct Case
    {
        const char* operation;
        Raise raise;
        const char* useAt;  // where the child uses the arguments: "", "message" or "event"
        // When false the child logs nothing itself, yet the operation still reaches the parent:
        // the OnKeyPress row expects three parent entries and no child entry.
        bool childInteractive;
        // The whole expected log, in order. A missing entry is as much a part of the expectation
        // as a present one.
        std::vector<std::string> sent;
    };
    // The parent's own operation runs in every bubbling row ("parent:op"), used or not.
    const std::vector<Case> cases = {
        {"OnClick", mouse(&dfControl::OnClick), "", true, {"child:msg", "child:evt", "parent:op", "parent:msg", "parent:evt"}},
        {"OnClick", mouse(&dfControl::OnClick), "message", true, {"child:msg", "child:evt", "parent:op"}},
        {"OnClick", mouse(&dfControl::OnClick), "event", true, {"child:msg", "child:evt", "parent:op"}},
        {"OnMouseDown", mouse(&dfControl::OnMouseDown), "message", true, {"child:msg", "child:evt", "parent:op"}},
        {"OnDragStart", drag, "message", true, {"child:msg", "parent:op"}},
        {"OnDragStart", drag, "event", true, {"child:msg", "child:evt", "parent:op"}},
        {"OnDragStart", drag, "", true, {"child:msg", "child:evt", "parent:op", "parent:msg", "parent:evt"}},
        {"OnKeyUp", key(&dfControl::OnKeyUp), "message", true,
         {"child:msg", "child:evt", "parent:op", "parent:msg", "parent:evt"}},
        {"OnKeyDown", key(&dfControl::OnKeyDown), "message", true, {"child:msg", "child:evt", "parent:op"}},
        {"OnKeyPress", key(&dfControl::OnKeyPress), "", false, {"parent:op", "parent:msg", "parent:evt"}},
        {"OnMultiTouchEnd", touchEnd, "", true, {"child:msg", "child:evt", "parent:op", "parent:msg", "parent:evt"}},
        {"OnEnterFocus", enterFocus, "", true, {"child:msg", "child:evt"}},
    };
    // Only the parent is a probe. Its "parent:op" entry separates an operation that was not passed
    // on from one that arrived and stayed silent because the arguments were used.
    Ref<dfControl> parent = AddControl<BubbleProbe>(nullptr, "parent");
    Ref<dfControl> child = AddControl<dfControl>(parent, "child");
    parent->get_gameObject()->AddComponent(managed::TypeOf<BubbleObserver>());
    child->get_gameObject()->AddComponent(managed::TypeOf<BubbleObserver>());
    ListenAll(parent);
    ListenAll(child);
    Step();
    // Bubbling follows this link, so without it the rows below would all be testing the wrong
    // thing; the test stops here instead.
    ASSERT_EQ(child->get_Parent(), parent);
    for (const Case& c : cases)
    {
        s_Log.clear();
        s_UseAt = c.useAt;
        // The parent never uses the arguments, so what it leaves out is caused by the child alone.
        s_UseOn = "child";
        // Set for each row because the control keeps the flag: the OnKeyPress row turns it off and
        // the OnMultiTouchEnd row after it needs it on.
        child->set_IsInteractive(c.childInteractive);
        c.raise(child);
        EXPECT_EQ(s_Log, c.sent) << c.operation << ", used at " << (*c.useAt ? c.useAt : "none");
    }
}

// SignalMessage returns whether some behaviour answered. The test takes one sender through the
// states of having no observer, an enabled one, a disabled one, an enabled one again and a
// destroyed one.
TEST_F(ControlEvents, NoOtherBehaviourNoMessage)
{
    Ref<dfControl> alone = AddControl<dfControl>(nullptr, "alone");
    // The control is a behaviour on this object too, but the sender does not count as its own
    // observer.
    EXPECT_FALSE(alone->SignalMessage(KitTexts::kOnClick, {}));
    alone->get_gameObject()->AddComponent(managed::TypeOf<QuietObserver>());
    // The observer arrives after a message has already gone unanswered, so that earlier result
    // must not keep the sender from finding it.
    EXPECT_TRUE(alone->SignalMessage("OnPing", {}));
    // A disabled behaviour is not called.
    Ref<VelmoEngine::MonoBehaviour> observer =
        managed::As<VelmoEngine::MonoBehaviour>(alone->get_gameObject()->GetComponent(managed::TypeOf<QuietObserver>()));
    // The method for OnPing has been found once by now. Knowing the method must not bypass the
    // check of the enabled state.
    observer->set_enabled(false);
    s_Log.clear();
    EXPECT_FALSE(alone->SignalMessage("OnPing", {}));
    EXPECT_TRUE(s_Log.empty());
    // Enabled again it answers; destroyed it is gone, and the sender is alone again.
    observer->set_enabled(true);
    EXPECT_TRUE(alone->SignalMessage("OnPing", {}));
    EXPECT_EQ(s_Log, std::vector<std::string>{"ping"});
    // Takes effect at once, so the next message can be checked without a step in between.
    VelmoEngine::Object::DestroyImmediate(observer);
    s_Log.clear();
    EXPECT_FALSE(alone->SignalMessage("OnPing", {}));
    EXPECT_TRUE(s_Log.empty());
}

// If both messages shared one list of observers, the inner OnPing would replace the outer list and
// "echo" would be lost or misplaced.
TEST_F(ControlEvents, AMessageSentByAnObserverLeavesTheOuterMessagesObserversAsTheyWere)
{
    Ref<dfControl> control = AddControl<dfControl>(nullptr, "relaying");
    Ref<VelmoEngine::GameObject> object = control->get_gameObject();
    // The order of adding matters, as the expected log has the relay answer before the echo.
    // QuietObserver has no OnRelay and takes part only in the inner message.
    object->AddComponent(managed::TypeOf<RelayObserver>());
    object->AddComponent(managed::TypeOf<QuietObserver>());
    object->AddComponent(managed::TypeOf<EchoObserver>());
    s_Log.clear();
    EXPECT_TRUE(control->SignalMessage("OnRelay", {}));
    // The second round runs with the methods already resolved and has to give the same four
    // entries as the first.
    EXPECT_TRUE(control->SignalMessage("OnRelay", {}));
    EXPECT_EQ(s_Log, (std::vector<std::string>{"relay begins", "ping", "relay ends", "echo", "relay begins", "ping",
                                               "relay ends", "echo"}));
}

TEST_F(ControlEvents, ParameterlessFallbackAndCoroutine)
{
    Ref<dfControl> control = AddControl<dfControl>(nullptr, "sender");
    control->get_gameObject()->AddComponent(managed::TypeOf<QuietObserver>());
    control->get_gameObject()->AddComponent(managed::TypeOf<RoutineObserver>());
    // No OnPing takes a control and an int, so the parameterless method is called instead and the
    // message still counts as answered.
    EXPECT_TRUE(control->SignalMessage("OnPing", {Value::Int32(5)}));
    // The argument list is empty although OnTick takes a control: SignalMessage puts the sender in
    // front of the arguments it is given.
    EXPECT_TRUE(control->SignalMessage("OnTick", {}));
    EXPECT_EQ(s_Log, (std::vector<std::string>{"ping", "tick begins"}));
    // Gives the coroutine the frames it needs to pass its yield; before this only its first half
    // has been logged.
    Step(2);
    EXPECT_EQ(s_Log, (std::vector<std::string>{"ping", "tick begins", "tick ends"}));
}

// Two classes show both directions of the cache. ShapeObserver gets an int first and then rejects
// a float; LateShapeObserver gets a float first and then ignores the int. Of the four messages the
// rejected one logs nothing, which leaves three entries.
TEST_F(ControlEvents, TheFirstMessageFixesTheMethod)
{
    Ref<dfControl> control = AddControl<dfControl>(nullptr, "sender");
    control->get_gameObject()->AddComponent(managed::TypeOf<ShapeObserver>());
    EXPECT_TRUE(control->SignalMessage("OnShape", {Value::Int32(3)}));
    // Arguments that do not fit the cached (control, int) method reach the raiser as ArgumentException.
    try
    {
        // The float is neither converted to an int nor redirected to the parameterless form, since
        // the method for this class is already fixed.
        control->SignalMessage("OnShape", {Value::Float(1.5f)});
        ADD_FAILURE() << "no exception";
    }
    catch (const managed::ThrownException& thrown)
    {
        // ThrownException is only the C++ carrier of a managed exception, so the class of the
        // exception inside has to be examined.
        EXPECT_TRUE(thrown.GetException()->GetClass()->IsSubclassOf(managed::ClassOf<managed::ArgumentException>(), false))
            << thrown.what();
    }
    // A class whose first message did not fit keeps the parameterless method, also for arguments that would fit.
    Ref<dfControl> other = AddControl<dfControl>(nullptr, "other");
    other->get_gameObject()->AddComponent(managed::TypeOf<LateShapeObserver>());
    EXPECT_TRUE(other->SignalMessage("OnShape", {Value::Float(1.5f)}));
    // An int would fit the longer form, yet the log shows "late shape" and not "late shape 4".
    EXPECT_TRUE(other->SignalMessage("OnShape", {Value::Int32(4)}));
    EXPECT_EQ(s_Log, (std::vector<std::string>{"shape 3", "late shape", "late shape"}));
}

// Goes through a table of every event: subscribe, raise by field name, count one call. The same
// table then checks that clearing leaves no handlers in any of these fields.
TEST_F(ControlEvents, EventsByName)
{
    Ref<CountingControl> control = AddControl<CountingControl>(nullptr, "events");
    Ref<dfControl> self = control;
    Ref<dfControl> child = AddControl<dfControl>(control, "child");
    Vector2 vector(1, 2);
    VelmoEngine::Color32 colour(1, 2, 3, 4);
    Ref<dfMouseEventArgs> mouseArgs = managed::New<dfMouseEventArgs>(self);
    Ref<dfKeyEventArgs> keyArgs = managed::New<dfKeyEventArgs>(self, 1, false, false, false);
    Ref<dfDragEventArgs> dragArgs = managed::New<dfDragEventArgs>(self);
    Ref<dfFocusEventArgs> focusArgs = managed::New<dfFocusEventArgs>(self, nullptr);
    Ref<dfTouchEventArgs> touchArgs = managed::New<dfTouchEventArgs>(self);
    int raised = 0;
    struct Row
    {
        // Has to be the exact field name, because it is used to raise the event and later to find
        // the field by reflection.
        const char* name;
        // Run inside the loop, not while the table is built, so each event gets its handler just
        // before it is raised.
        std::function<void()> listen;
        Value value;
    };
    // Takes the event by reference and keeps that reference in the returned function, so the
    // control has to live as long as the table.
    auto on = [&](auto& event) {
        return [&event, &raised] {
            using Handler = typename std::remove_reference_t<decltype(event)>::Handler;
            // The handler type comes from the event itself, and the open parameter list accepts
            // whatever it passes. One lambda thus serves events with and without a value.
            event.Add(Handler::FromCallable([&raised](auto...) { ++raised; }));
        };
    };
    const Value obj = Value::FromObject(child);
    const std::vector<Row> rows = {
        {"ControlAdded", on(control->ControlAdded), obj},
        {"ControlRemoved", on(control->ControlRemoved), obj},
        {"GotFocus", on(control->GotFocus), Value::FromObject(focusArgs)},
        {"EnterFocus", on(control->EnterFocus), Value::FromObject(focusArgs)},
        {"LostFocus", on(control->LostFocus), Value::FromObject(focusArgs)},
        {"LeaveFocus", on(control->LeaveFocus), Value::FromObject(focusArgs)},
        {"ControlShown", on(control->ControlShown), Value::Boolean(true)},
        {"ControlHidden", on(control->ControlHidden), Value::Boolean(true)},
        {"TabIndexChanged", on(control->TabIndexChanged), Value::Int32(1)},
        {"PositionChanged", on(control->PositionChanged), Value::Record(&vector, managed::ClassOf<Vector2>())},
        {"SizeChanged", on(control->SizeChanged), Value::Record(&vector, managed::ClassOf<Vector2>())},
        {"ColorChanged", on(control->ColorChanged),
         Value::Record(&colour, managed::ClassOf<VelmoEngine::Color32>())},
        {"IsVisibleChanged", on(control->IsVisibleChanged), Value::Boolean(false)},
        {"IsEnabledChanged", on(control->IsEnabledChanged), Value::Boolean(false)},
        {"OpacityChanged", on(control->OpacityChanged), Value::Float(0.5f)},
        {"AnchorChanged", on(control->AnchorChanged), Value::Int32(5)},
        {"PivotChanged", on(control->PivotChanged), Value::Int32(4)},
        {"ZOrderChanged", on(control->ZOrderChanged), Value::Int32(2)},
        {"DragStart", on(control->DragStart), Value::FromObject(dragArgs)},
        {"DragEnd", on(control->DragEnd), Value::FromObject(dragArgs)},
        {"DragDrop", on(control->DragDrop), Value::FromObject(dragArgs)},
        {"DragEnter", on(control->DragEnter), Value::FromObject(dragArgs)},
        {"DragLeave", on(control->DragLeave), Value::FromObject(dragArgs)},
        {"DragOver", on(control->DragOver), Value::FromObject(dragArgs)},
        {"KeyPress", on(control->KeyPress), Value::FromObject(keyArgs)},
        {"KeyDown", on(control->KeyDown), Value::FromObject(keyArgs)},
        {"KeyUp", on(control->KeyUp), Value::FromObject(keyArgs)},
        {"MultiTouch", on(control->MultiTouch), Value::FromObject(touchArgs)},
        {"MultiTouchEnd", on(control->MultiTouchEnd), Value()},
        {"MouseEnter", on(control->MouseEnter), Value::FromObject(mouseArgs)},
        {"MouseMove", on(control->MouseMove), Value::FromObject(mouseArgs)},
        {"MouseHover", on(control->MouseHover), Value::FromObject(mouseArgs)},
        {"MouseLeave", on(control->MouseLeave), Value::FromObject(mouseArgs)},
        {"MouseDown", on(control->MouseDown), Value::FromObject(mouseArgs)},
        {"MouseUp", on(control->MouseUp), Value::FromObject(mouseArgs)},
        {"MouseWheel", on(control->MouseWheel), Value::FromObject(mouseArgs)},
        {"Click", on(control->Click), Value::FromObject(mouseArgs)},
        {"DoubleClick", on(control->DoubleClick), Value::FromObject(mouseArgs)},
        {"ValueChanged", on(control->ValueChanged), Value::Int32(7)},
    };
    // The loops would pass just as well with a row missing, so the number of rows is fixed here.
    ASSERT_EQ(rows.size(), 39u);  // the base control's 38 and the subclass's own
    for (const Row& row : rows)
    {
        row.listen();
        raised = 0;
        // RaiseEvent is given the complete argument list, so the sender has to be put in by hand,
        // unlike with SignalMessage.
        std::vector<Value> args{Value::FromObject(self)};
        // Its handler takes the control alone; a second argument would not match.
        if (std::string(row.name) != "MultiTouchEnd")
            args.push_back(row.value);
        control->RaiseEvent(managed::String::FromUtf8(row.name), args);
        EXPECT_EQ(raised, 1) << row.name;
    }
    // Clearing one by name, then all.
    control->RemoveEventHandlers(managed::String::FromUtf8("Click"));
    // Each event got a handler in the loop above, so an empty Click next to a filled DoubleClick
    // shows that only the named one was cleared.
    EXPECT_FALSE(control->Click.HasHandlers());
    EXPECT_TRUE(control->DoubleClick.HasHandlers());
    control->RemoveEventHandlers(managed::String::FromUtf8("size"));  // not an event: nothing
    control->RemoveAllEventHandlers();
    const managed::Class* klass = control->GetClass();
    for (const Row& row : rows)
    {
        const managed::Field* field = nullptr;
        // Climbs from CountingControl to its base classes until the name is found. ValueChanged is
        // on the first level, the base control's events further up.
        for (const managed::Class* c = klass; c && !field; c = c->GetParent())
            for (const managed::Field& f : c->GetFields())
                if (f.GetName() == row.name)
                    field = &f;
        // Stops the test before the null field would be dereferenced on the next line.
        ASSERT_NE(field, nullptr) << row.name;
        // A cleared event reads as no value at all, not as a list without entries.
        EXPECT_EQ(field->GetValue(control.Get()).kind, managed::ValueKind::None) << row.name;
    }
    // A name that is no field raises nothing; a field that is no callback list is an invalid cast.
    control->RaiseEvent(managed::String::FromUtf8("NoSuchEvent"), {});
    EXPECT_THROW(control->RaiseEvent(managed::String::FromUtf8("size"), {}), managed::ThrownException);
}

// Both controls log into one list, which makes the order between parent and child visible as well
// as the order on each of them.
TEST_F(ControlEvents, VisibilityNotificationsInOrder)
{
    Ref<dfControl> parent = AddControl<dfControl>(nullptr, "parent");
    Ref<dfControl> child = AddControl<dfControl>(parent, "child");
    Step();
    std::vector<std::string> seen;
    auto listen = [&](const Ref<dfControl>& c, dfControl::Event<bool>& event, const std::string& what) {
        // The label is copied into the handler because the caller's string is a temporary; the
        // list is captured by reference and lives until the test ends.
        event.Add(dfPropertyChangedEventHandler<bool>::FromCallable([&seen, what](Ref<dfControl> who, bool value) {
            seen.push_back(NameOf(who) + ":" + what + "=" + (value ? "true" : "false"));
        }));
    };
    for (const Ref<dfControl>& c : {parent, child})
    {
        listen(c, c->IsVisibleChanged, "visible");
        listen(c, c->ControlShown, "shown");
        listen(c, c->ControlHidden, "hidden");
    }
    // The visibility change runs from the parent down to the child first. The hidden events follow
    // in the opposite order, so the parent reports itself hidden only after its child has.
    parent->Hide();
    EXPECT_EQ(seen, (std::vector<std::string>{"parent:visible=false", "child:visible=false", "child:hidden=true",
                                              "parent:hidden=true"}));
    seen.clear();
    parent->Show();
    EXPECT_EQ(seen, (std::vector<std::string>{"parent:visible=true", "child:visible=true", "child:shown=true",
                                              "parent:shown=true"}));
    // Moving sends no message, only the event.
    int moved = 0;
    // Subscribed only now, so the count covers the single move below.
    parent->PositionChanged.Add(dfPropertyChangedEventHandler<Vector2>::FromCallable([&](Ref<dfControl>, Vector2) { ++moved; }));
    parent->set_Position(VelmoEngine::Vector3(5, -5, 0));
    EXPECT_EQ(moved, 1);
}

} // namespace controleventtests
