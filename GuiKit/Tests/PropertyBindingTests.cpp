// Property bindings polled once per frame, and event-driven ones copying on the members' own events.
#include "GuiKit/Tests/BindingTestSupport.h"

#include "GuiKit/Controls/dfLabel.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/Bindings/dfEventBinding.h"
#include "GuiKit/Markup/Bindings/dfMemberBinding.h"

#include "Runtime/Core/Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace propertybindingtests {

using bindingtest::BindingModel;
using bindingtest::MemberRef;
using GuiKit::dfEventBinding;
using GuiKit::dfEventDrivenBinding;
using GuiKit::dfMemberBinding;
using managed::Ref;
using managed::String;

class PropertyBindings : public bindingtest::BindingTest
{
protected:
    void SetUp() override
    {
        bindingtest::BindingTest::SetUp();
        m_Source = AddTo<BindingModel>(MakeGameObject("source"));
        m_Target = AddTo<BindingModel>(MakeGameObject("target"));
        m_Label = AddControl<GuiKit::dfLabel>(nullptr, "label");
    }

    // A binding of class T on its own object, bound by its start.
    template <class T>
    Ref<T> Wire(Ref<VelmoEngine::Component> source, const char* sourceMember, Ref<VelmoEngine::Component> target,
                const char* targetMember, const char* format = nullptr)
    {
        Ref<T> binding = AddTo<T>(MakeGameObject("binding"));
        binding->DataSource = MemberRef(std::move(source), sourceMember);
        binding->DataTarget = MemberRef(std::move(target), targetMember);
        binding->ValueFormat = format ? String::FromUtf8(format) : Ref<String>();
        Step();
        return binding;
    }

    std::string LabelText() { return bindingtest::Text(m_Label->get_Text()); }

    Ref<BindingModel> m_Source;
    Ref<BindingModel> m_Target;
    Ref<GuiKit::dfLabel> m_Label;
};

// A float shown in a label: with a format of one decimal, without one converted by the handle; a text source
// ignores the format. The copy is made at bind time and again in the frame after each change.
TEST_F(PropertyBindings, AValueShowsInALabelFormattedWhenItIsNoText)
{
    struct Case
    {
        const char* member;
        const char* format;
        std::string first, second;
    };
    const Case cases[] = {
        {"Value", "{0:F1}", "3.1", "0.5"},
        {"Value", nullptr, "3.14159", "0.5"},
        {"Value", "", "3.14159", "0.5"},
        {"Text", "{0:F1}", "pi", "half"},
    };
    for (const Case& c : cases)
    {
        m_Source->value = 3.14159f;
        m_Source->text = String::FromUtf8("pi");
        Ref<dfMemberBinding> binding = Wire<dfMemberBinding>(m_Source, c.member, m_Label, "Text", c.format);
        EXPECT_TRUE(binding->IsBound()) << c.member;
        EXPECT_EQ(LabelText(), c.first) << c.member << " " << (c.format ? c.format : "null");
        m_Source->value = 0.5f;
        m_Source->text = String::FromUtf8("half");
        Step();
        EXPECT_EQ(LabelText(), c.second) << c.member << " " << (c.format ? c.format : "null");
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(binding));
    }
}

// Two-way: a target change goes back in the next frame; when both change in one frame the source wins. One-way
// bindings never copy back.
TEST_F(PropertyBindings, TwoWayCopiesBackAndTheSourceWins)
{
    m_Source->value = 1.0f;
    Ref<dfMemberBinding> binding = AddTo<dfMemberBinding>(MakeGameObject("binding"));
    binding->DataSource = MemberRef(m_Source, "Value");
    binding->DataTarget = MemberRef(m_Target, "value");
    binding->TwoWay = true;
    Step();
    EXPECT_EQ(m_Target->value, 1.0f);

    m_Target->value = 2.0f;
    Step();
    EXPECT_EQ(m_Source->value, 2.0f);

    m_Source->value = 3.0f;
    m_Target->value = 4.0f;
    Step();
    EXPECT_EQ(m_Source->value, 3.0f);
    EXPECT_EQ(m_Target->value, 3.0f);

    // A copy is not echoed: nothing changes in the frames after.
    const int writes = m_Source->valueWrites;
    Step(2);
    EXPECT_EQ(m_Source->valueWrites, writes);

    binding->TwoWay = false;
    m_Target->value = 5.0f;
    Step();
    EXPECT_EQ(m_Source->value, 3.0f);
}

TEST_F(PropertyBindings, DisablingUnbindsAndMembersMatchComparesTypes)
{
    Ref<dfMemberBinding> binding = Wire<dfMemberBinding>(m_Source, "Value", m_Target, "value");
    EXPECT_TRUE(binding->MembersMatch());
    binding->set_enabled(false);
    EXPECT_FALSE(binding->IsBound());
    m_Source->value = 9.0f;
    Step();
    EXPECT_EQ(m_Target->value, 0.0f);
    binding->DataTarget = MemberRef(m_Target, "Text");
    EXPECT_FALSE(binding->MembersMatch());
    binding->DataTarget = MemberRef(m_Target, "Missing");
    EXPECT_FALSE(binding->MembersMatch());
}

// Invalid references log the error and bind nothing, for both kinds.
TEST_F(PropertyBindings, InvalidReferencesLogAndStayUnbound)
{
    struct Case
    {
        const char* what;
        bool sourceSet;
        const char* sourceMember;
        const char* targetMember;
    };
    const Case cases[] = {
        {"no source component", false, "Value", "Text"},
        {"no such source member", true, "Missing", "Text"},
        {"no target member name", true, "Value", ""},
    };
    const std::string invalid = "Invalid data binding configuration";
    for (const Case& c : cases)
        for (bool eventDriven : {false, true})
        {
            LogCapture log;
            Ref<VelmoEngine::GameObject> go = MakeGameObject("binding");
            Ref<dfMemberBinding> binding =
                eventDriven ? Ref<dfMemberBinding>(AddTo<dfEventDrivenBinding>(go)) : AddTo<dfMemberBinding>(go);
            Ref<VelmoEngine::Component> source = c.sourceSet ? Ref<VelmoEngine::Component>(m_Source) : nullptr;
            binding->DataSource = MemberRef(source, c.sourceMember);
            binding->DataTarget = MemberRef(m_Label, c.targetMember);
            EXPECT_FALSE(binding->TryBind()) << c.what << (eventDriven ? " (event-driven)" : "");
            EXPECT_FALSE(binding->IsBound()) << c.what;
            EXPECT_TRUE(log.Contains(invalid)) << c.what << ": " << log.Console();
            EXPECT_EQ(CountOf<dfEventBinding>(go), 0) << c.what;
        }
}

// ---- Event-driven bindings ---------------------------------------------------------------------------------------

class EventDrivenBindings : public PropertyBindings
{
protected:
    Ref<dfEventDrivenBinding> WireEvents(const char* sourceEvent, const char* targetEvent, const char* format = nullptr)
    {
        Ref<dfEventDrivenBinding> binding = AddTo<dfEventDrivenBinding>(MakeGameObject("binding"));
        binding->DataSource = MemberRef(m_Source, "Value");
        binding->DataTarget = MemberRef(m_Target, "Text");
        binding->ValueFormat = format ? String::FromUtf8(format) : Ref<String>();
        binding->SourceEventName = sourceEvent ? String::FromUtf8(sourceEvent) : Ref<String>();
        binding->TargetEventName = targetEvent ? String::FromUtf8(targetEvent) : Ref<String>();
        Step();
        return binding;
    }
};

// With both events: no copy per frame, a copy on each event either way, and the format unused (the handle
// converts the number).
TEST_F(EventDrivenBindings, BothEventsCopyOnlyWhenTheyFire)
{
    m_Source->value = 1.5f;
    Ref<dfEventDrivenBinding> binding = WireEvents("ValueChanged", "TextChanged", "{0:F2}");
    ASSERT_TRUE(binding->IsBound());
    EXPECT_EQ(bindingtest::Text(m_Target->text), "1.5");
    EXPECT_EQ(CountOf<dfEventBinding>(binding->get_gameObject()), 2);
    // Both made hidden with every hide flag: not shown anywhere, not saved, not editable.
    Ref<VelmoEngine::ObjectArray> made = binding->get_gameObject()->GetComponents(managed::TypeOf<dfEventBinding>());
    for (int32_t i = 0; made && i < made->GetLength(); ++i)
        EXPECT_EQ(static_cast<int32_t>(managed::As<dfEventBinding>(made->GetObjectAt(i))->get_hideFlags()), 15);

    m_Source->value = 2.0f;  // no event
    Step();
    EXPECT_EQ(bindingtest::Text(m_Target->text), "1.5");

    m_Source->set_Value(2.5f);
    EXPECT_EQ(bindingtest::Text(m_Target->text), "2.5");

    m_Target->set_Text(String::FromUtf8("4.25"));
    EXPECT_EQ(m_Source->value, 4.25f);

    // Unbinding drops both hidden bindings.
    binding->set_enabled(false);
    Step();
    EXPECT_EQ(CountOf<dfEventBinding>(binding->get_gameObject()), 0);
    m_Source->set_Value(7.0f);
    EXPECT_EQ(bindingtest::Text(m_Target->text), "4.25");
}

// A source event alone: bound, one-way, and a text target shows the format.
TEST_F(EventDrivenBindings, ASourceEventAloneFormatsForText)
{
    m_Source->value = 1.5f;
    Ref<dfEventDrivenBinding> binding = WireEvents("  ValueChanged ", "  ", "{0:F2}");
    ASSERT_TRUE(binding->IsBound());
    EXPECT_EQ(bindingtest::Text(m_Target->text), "1.50");
    m_Source->set_Value(0.25f);
    EXPECT_EQ(bindingtest::Text(m_Target->text), "0.25");
    EXPECT_EQ(CountOf<dfEventBinding>(binding->get_gameObject()), 1);
}

// Without a source event: one copy at bind time, reported not bound.
TEST_F(EventDrivenBindings, NoSourceEventCopiesOnceAndReportsNotBound)
{
    m_Source->value = 1.5f;
    Ref<dfEventDrivenBinding> binding = WireEvents(nullptr, nullptr);
    EXPECT_FALSE(binding->IsBound());
    EXPECT_EQ(bindingtest::Text(m_Target->text), "1.5");
    m_Source->set_Value(3.0f);
    Step();
    EXPECT_EQ(bindingtest::Text(m_Target->text), "1.5");
}

// A target event without a source event: each start-up message binds again, and the hidden binding of the first
// attempt goes, so a target change is copied back once.
TEST_F(EventDrivenBindings, RebindingLeavesOneTargetEventBinding)
{
    Ref<dfEventDrivenBinding> binding = WireEvents(nullptr, "TextChanged");
    EXPECT_FALSE(binding->IsBound());
    EXPECT_FALSE(binding->TryBind());
    Step();
    EXPECT_EQ(CountOf<dfEventBinding>(binding->get_gameObject()), 1);
    const int writes = m_Source->valueWrites;
    m_Target->set_Text(String::FromUtf8("2"));
    EXPECT_EQ(m_Source->valueWrites, writes + 1);
    EXPECT_EQ(m_Source->value, 2.0f);
}

} // namespace propertybindingtests
