// Event bindings on a button's click and a label's text event, key bindings on a button's key-down event.
#include "GuiKit/Tests/BindingTestSupport.h"

#include "GuiKit/Controls/dfButton.h"
#include "GuiKit/Controls/dfLabel.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/Bindings/dfEventBinding.h"

#include "Runtime/Core/Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eventbindingtests {

using bindingtest::BindingListener;
using bindingtest::Heard;
using bindingtest::MemberRef;
using GuiKit::dfButton;
using GuiKit::dfEventBinding;
using GuiKit::dfKeyDownBinding;
using managed::Ref;

constexpr int32_t kReturnKey = 13;

class EventBindings : public bindingtest::BindingTest
{
protected:
    void SetUp() override
    {
        bindingtest::BindingTest::SetUp();
        m_Button = AddControl<dfButton>(nullptr, "button");
        m_Listener = AddTo<BindingListener>(MakeGameObject("listener"));
    }

    // An event binding on its own object from the button's event to the listener's method, bound by its start.
    Ref<dfEventBinding> Wire(const char* event, const char* method, bool passInt = false)
    {
        Ref<dfEventBinding> binding = AddTo<dfEventBinding>(MakeGameObject("binding"));
        binding->DataSource = MemberRef(m_Button, event);
        binding->DataTarget = MemberRef(m_Listener, method);
        binding->DataTarget->IntArgument = 7;
        binding->PassIntArgument = passInt;
        Step();
        return binding;
    }

    Ref<GuiKit::dfMouseEventArgs> Click()
    {
        Ref<GuiKit::dfMouseEventArgs> args = managed::New<GuiKit::dfMouseEventArgs>(m_Button);
        m_Button->OnClick(args);
        return args;
    }

    Ref<dfButton> m_Button;
    Ref<BindingListener> m_Listener;
};

// The click's two arguments reach a method taking them directly, a method without parameters through the
// forwarding handler with none, a method taking one more with the constant after them.
TEST_F(EventBindings, AClickCallsTheTargetMethodWithWhatItTakes)
{
    struct Case
    {
        const char* method;
        bool passInt;
        const char* attachedTo;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"OnClicked", false, "OnClicked", {"OnClicked(button, dfMouseEventArgs)"}},
        {"OnPlain", false, "ProxyWithMouseArgs", {"OnPlain()"}},
        {"OnClickedWith", true, "ProxyWithMouseArgs", {"OnClickedWith(button, dfMouseEventArgs, 7)"}},
    };
    for (const Case& c : cases)
    {
        Ref<dfEventBinding> binding = Wire("Click", c.method, c.passInt);
        ASSERT_TRUE(binding->IsBound()) << c.method;
        ASSERT_TRUE(binding->handler && binding->handler->GetMethod()) << c.method;
        EXPECT_EQ(binding->handler->GetMethod()->GetName(), c.attachedTo) << c.method;
        Heard().clear();
        Click();
        EXPECT_EQ(Heard(), c.heard) << c.method;
        binding->Unbind();
        Heard().clear();
        Click();
        EXPECT_TRUE(Heard().empty()) << c.method << " after Unbind";
    }
}

// All three constants follow the event's arguments, in order int, float, bool.
TEST_F(EventBindings, TheConstantsFollowTheEventsArguments)
{
    Ref<dfEventBinding> binding = AddTo<dfEventBinding>(MakeGameObject("binding"));
    binding->DataSource = MemberRef(m_Button, "MultiTouchEnd");
    binding->DataTarget = MemberRef(m_Listener, "OnAllConstants");
    binding->DataTarget->IntArgument = 3;
    binding->DataTarget->FloatArgument = 0.5f;
    binding->DataTarget->BoolArgument = true;
    binding->PassIntArgument = binding->PassFloatArgument = binding->PassBoolArgument = true;
    ASSERT_TRUE(binding->TryBind());
    m_Button->MultiTouchEnd.Raise(Ref<GuiKit::dfControl>(m_Button));
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnAllConstants(button, 3, 0.500000, true)"});
}

TEST_F(EventBindings, AnEnumeratorResultRunsAsACoroutineOfTheTarget)
{
    Wire("Click", "OnRoutine");
    Click();
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnRoutine started"});
    Step(2);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnRoutine started", "OnRoutine resumed"}));
}

// Enabling and starting both bind, and a second Bind is answered by the first: one call per click.
TEST_F(EventBindings, BindingTwiceAttachesOnce)
{
    Ref<dfEventBinding> binding = Wire("Click", "OnPlain");
    EXPECT_TRUE(binding->TryBind());
    binding->set_enabled(false);
    binding->set_enabled(true);
    EXPECT_TRUE(binding->TryBind());
    Click();
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnPlain()"});
    // Disabling unbinds.
    Heard().clear();
    binding->set_enabled(false);
    EXPECT_FALSE(binding->IsBound());
    Click();
    EXPECT_TRUE(Heard().empty());
}

// A declared event (add and remove accessors) is bound through them.
TEST_F(EventBindings, ADeclaredEventIsBoundThroughItsAccessors)
{
    Ref<GuiKit::dfLabel> label = AddControl<GuiKit::dfLabel>(nullptr, "label");
    Ref<dfEventBinding> binding = AddTo<dfEventBinding>(MakeGameObject("binding"));
    binding->DataSource = MemberRef(label, "TextChanged");
    binding->DataTarget = MemberRef(m_Listener, "OnText");
    ASSERT_TRUE(binding->TryBind());
    EXPECT_TRUE(label->TextChanged.HasHandlers());
    label->set_Text(managed::String::FromUtf8("hi"));
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnText(label, hi)"});
    binding->Unbind();
    EXPECT_FALSE(label->TextChanged.HasHandlers());
}

// Each misconfiguration logs its message (none for an event no handler fits) and leaves the binding unbound and
// the event without handlers.
TEST_F(EventBindings, AMisconfiguredBindingLogsAndStaysUnbound)
{
    struct Case
    {
        const char* what;
        const char* event;
        bool targetSet;
        const char* method;
        bool passInt;
        std::string logged;
    };
    const std::string invalid = "Invalid event binding configuration";
    const std::string noMethod = std::string(GuiKit::KitTexts::kEventBindingNoMethod) + "BindingListener.count";
    const Case cases[] = {
        {"no such event", "Clicked", true, "OnPlain", false, invalid},
        {"no target component", "Click", false, "OnPlain", false, invalid},
        {"no such method", "Click", true, "OnMissing", false, invalid},
        {"a member that is no method", "Click", true, "count", false, noMethod},
        {"a constant for a method without parameters", "Click", true, "OnPlain", true,
         std::string(GuiKit::KitTexts::kEventBindingArgumentsWithoutParameters)},
        {"no forwarding handler takes a colour", "ColorChanged", true, "OnClickedWith", false, ""},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Ref<dfEventBinding> binding = AddTo<dfEventBinding>(MakeGameObject("binding"));
        binding->DataSource = MemberRef(m_Button, c.event);
        binding->DataTarget = MemberRef(c.targetSet ? Ref<VelmoEngine::Component>(m_Listener) : nullptr, c.method);
        binding->PassIntArgument = c.passInt;
        EXPECT_FALSE(binding->TryBind()) << c.what;
        EXPECT_FALSE(binding->IsBound()) << c.what;
        if (c.logged.empty())
            EXPECT_EQ(log.Count(), 0u) << c.what << ": " << log.Console();
        else
            EXPECT_TRUE(log.Contains(c.logged)) << c.what << ": " << log.Console();
        EXPECT_FALSE(m_Button->Click.HasHandlers()) << c.what;
        EXPECT_FALSE(m_Button->ColorChanged.HasHandlers()) << c.what;
    }
}

// The start-up messages bind only valid references, quietly otherwise; an incompatible direct signature raises out
// of the message (the bridge logs it) and nothing is attached.
TEST_F(EventBindings, StartUpSkipsInvalidReferencesAndRaisesOnAnIncompatibleSignature)
{
    LogCapture log;
    Ref<dfEventBinding> quiet = Wire("Clicked", "OnPlain");
    EXPECT_FALSE(quiet->IsBound());
    EXPECT_EQ(log.Count(), 0u) << log.Console();
    Ref<dfEventBinding> wrong = Wire("Click", "OnTwoNumbers");
    EXPECT_FALSE(wrong->IsBound());
    EXPECT_TRUE(log.Contains("ArgumentException")) << log.Console();
    EXPECT_FALSE(m_Button->Click.HasHandlers());
}

// The text form names both components' classes and members; a missing one is the placeholder.
TEST_F(EventBindings, TheTextFormNamesBothEnds)
{
    Ref<dfEventBinding> binding = AddTo<dfEventBinding>(MakeGameObject("binding"));
    struct Case
    {
        Ref<GuiKit::dfMemberRef> source, target;
        std::string text;
    };
    const Case cases[] = {
        {MemberRef(m_Button, "Click"), MemberRef(m_Listener, "OnPlain"),
         "Bind dfButton.Click to BindingListener.OnPlain"},
        {MemberRef(nullptr, ""), nullptr, "Bind [none].[none] to [none].[none]"},
    };
    for (const Case& c : cases)
    {
        binding->DataSource = c.source;
        binding->DataTarget = c.target;
        EXPECT_EQ(binding->ToString()->ToUtf8(), c.text);
    }
}

// ---- Key bindings ------------------------------------------------------------------------------------------------

class KeyBindings : public EventBindings
{
protected:
    Ref<dfKeyDownBinding> WireKey(const char* method)
    {
        Ref<dfKeyDownBinding> binding = AddTo<dfKeyDownBinding>(MakeGameObject("key binding"));
        binding->set_Control(m_Button);
        binding->set_Target(MemberRef(m_Listener, method));
        binding->set_KeyCode(kReturnKey);
        binding->set_Shift(true);
        Step();
        return binding;
    }

    void Press(int32_t key, bool control, bool shift, bool alt)
    {
        m_Button->OnKeyDown(managed::New<GuiKit::dfKeyEventArgs>(m_Button, key, control, shift, alt));
    }
};

// Return with shift calls the method once per key-down; without shift, another key or another modifier, nothing.
TEST_F(KeyBindings, ReturnWithShiftCallsTheMethod)
{
    Ref<dfKeyDownBinding> binding = WireKey("OnPlain");
    ASSERT_TRUE(binding->IsBound());
    struct Case
    {
        int32_t key;
        bool control, shift, alt;
        size_t calls;
    };
    const Case cases[] = {
        {kReturnKey, false, false, false, 0}, {kReturnKey, false, true, false, 1}, {kReturnKey, true, true, false, 0},
        {kReturnKey, false, true, true, 0},   {32, false, true, false, 0},
    };
    for (const Case& c : cases)
    {
        Heard().clear();
        Press(c.key, c.control, c.shift, c.alt);
        EXPECT_EQ(Heard().size(), c.calls) << "key " << c.key << " control " << c.control << " shift " << c.shift
                                           << " alt " << c.alt;
    }
    // Subscribed while disabled, by design.
    Heard().clear();
    binding->set_enabled(false);
    Press(kReturnKey, false, true, false);
    Press(kReturnKey, false, true, false);
    EXPECT_EQ(Heard().size(), 2u);
}

// Setting the control unbinds first; binding again leaves one subscription.
TEST_F(KeyBindings, SettingTheControlUnbinds)
{
    Ref<dfKeyDownBinding> binding = WireKey("OnPlain");
    binding->Bind();
    Press(kReturnKey, false, true, false);
    EXPECT_EQ(Heard().size(), 1u);
    binding->set_Control(AddControl<dfButton>(nullptr, "other"));
    EXPECT_FALSE(binding->IsBound());
    EXPECT_FALSE(m_Button->KeyDown.HasHandlers());
}

// A destroyed key binding no longer answers its control's key presses.
TEST_F(KeyBindings, ADestroyedBindingLetsGoOfItsControl)
{
    Ref<dfKeyDownBinding> binding = WireKey("OnPlain");
    ASSERT_TRUE(binding->IsBound());
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(binding));
    Press(kReturnKey, false, true, false);
    EXPECT_TRUE(Heard().empty());
    EXPECT_FALSE(m_Button->KeyDown.HasHandlers());
}

} // namespace eventbindingtests
