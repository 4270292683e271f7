// The GUI event members: rows left to the GUI module, missing until it binds them; with fakes bound they pass their values through, isMouse reads the filtered type, and the empty content and style are shared.
#include "ScriptApi/GUI/EventCalls.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIStyleCalls.h"
#include "ScriptApi/ScriptApiImage.h"
#include "ScriptApi/Tests/FakeEngine.h"
#include "ScriptApi/Tests/ModuleApiChecks.h"

#include "Platform/Managed/Exception.h"
#include "Platform/Managed/InternalCall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelmoEngine;
using managed::Ref;

namespace event_api_tests {

namespace ec = EngineCall;
using Obj = managed::Object;

// The fake record: one per test, whichever event asks.
int32_t s_Type = 0;
int32_t s_KeyCode = 0;
int32_t s_Modifiers = 0;
// Binds the event calls to three shared integers, so a value set through one event is read back
// through any other. Use stores 12, the value the tests expect to see as EventType::used.
void RegisterEventFakes()
{
    ec::RegisterEngineCall(ec::Event_get_type, [](Obj*) { return s_Type; });
    ec::RegisterEngineCall(ec::Event_set_type, [](Obj*, int32_t value) { s_Type = value; });
    ec::RegisterEngineCall(ec::Event_get_keyCode, [](Obj*) { return s_KeyCode; });
    ec::RegisterEngineCall(ec::Event_set_keyCode, [](Obj*, int32_t value) { s_KeyCode = value; });
    ec::RegisterEngineCall(ec::Event_get_modifiers, [](Obj*) { return s_Modifiers; });
    ec::RegisterEngineCall(ec::Event_set_modifiers, [](Obj*, int32_t value) { s_Modifiers = value; });
    ec::RegisterEngineCall(ec::Event_Use, [](Obj*) { s_Type = 12; });
}

// Left to the GUI module: the row checks find nothing registered.
void UnregisterEventFakes()
{
    // Walks the table itself rather than a list of names, so a row added to the table is
    // unregistered here without further change.
    for (const ec::CallRow& row : ec::kEventCalls)
        managed::UnregisterInternalCall(row.name);
}

// Binds the fakes before each test and removes them afterwards, because other tests in this
// program rely on the event calls being unbound. The current event is static state too and is
// cleared for the same reason.
class EventApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEngineApiImage();
        // The empty style's constructor asks for a native style; none is needed here.
        ec::RegisterEngineCall(ec::GUIStyle_Init, [](Obj*) {});
        ec::RegisterEngineCall(ec::GUIStyle_RegisterObjectForAssetGarbageCollection, [](Obj*) {});
        RegisterEventFakes();
        // The integers outlive a single test, so they are cleared to keep one test's values from
        // reaching the next.
        s_Type = s_KeyCode = s_Modifiers = 0;
    }
    void TearDown() override
    {
        Event::SetCurrent(nullptr);
        UnregisterEventFakes();
    }
};

TEST(EventCallRowsTest, EveryRowIsDeclaredWithItsSignatureAndLeftToTheGUIModule)
{
    // The event type, key code and modifiers cross as plain int32_t in both directions. The
    // enumerations exist only on the script side.
    const VelmoEngine::Tests::ExpectedRow events[] = {
        {"VelmoEngine.Event::get_type", typeid(int32_t(Obj*))},
        {"VelmoEngine.Event::set_type", typeid(void(Obj*, int32_t))},
        {"VelmoEngine.Event::get_keyCode", typeid(int32_t(Obj*))},
        {"VelmoEngine.Event::set_keyCode", typeid(void(Obj*, int32_t))},
        {"VelmoEngine.Event::get_modifiers", typeid(int32_t(Obj*))},
        {"VelmoEngine.Event::set_modifiers", typeid(void(Obj*, int32_t))},
        {"VelmoEngine.Event::Use", typeid(void(Obj*))},
    };
    VelmoEngine::Tests::ExpectRowsLeftToTheirModule(ec::kEventCalls, events);
}

// Unbound, a member raises in its caller; nothing answers for the missing GUI. No event is current.
TEST(EventUnboundTest, MembersRaiseMissingMethodAndNoEventIsCurrent)
{
    RegisterEngineApiImage();
    EXPECT_FALSE(Event::get_current());
    // Creating an event must work with nothing bound; only the member calls below need the engine.
    Ref<Event> event = managed::New<Event>();
    // The unary plus turns each lambda into an ordinary function pointer, giving the list one
    // element type. get_isMouse raises as well, since it has to read the type through the engine.
    for (auto call : {+[](Event& e) { (void)e.get_type(); }, +[](Event& e) { (void)e.get_isMouse(); },
                      +[](Event& e) { e.Use(); }, +[](Event& e) { (void)e.get_modifiers(); }})
    {
        Ref<managed::Exception> raised = VelmoEngine::Tests::CatchManaged([&] { call(*event); });
        ASSERT_TRUE(raised.Get());
        // Checks the exception's type, because any other managed exception would mean that the
        // member failed for a different reason than the missing binding.
        EXPECT_TRUE(dynamic_cast<managed::MissingMethodException*>(raised.Get()));
    }
}

TEST_F(EventApiTest, PropertiesPassTheRecordsValuesAndUseMarksTheEventUsed)
{
    Ref<Event> event = managed::New<Event>();
    Event::SetCurrent(event);
    EXPECT_EQ(Event::get_current().Get(), event.Get());
    event->set_type(EventType::keyDown);
    event->set_keyCode(273);
    // Shift and Command are combined as bits, and the check below expects the pair to come back as
    // 9, so neither bit may be lost on the way in or out.
    event->set_modifiers(static_cast<EventModifiers>(int32_t(EventModifiers::Shift) | int32_t(EventModifiers::Command)));
    // Reads the fake's integer directly to fix the number that crosses, keyDown as 4. The next
    // check covers the way back to the enumeration.
    EXPECT_EQ(s_Type, 4);
    EXPECT_EQ(event->get_type(), EventType::keyDown);
    EXPECT_EQ(event->get_keyCode(), 273);
    EXPECT_EQ(int32_t(event->get_modifiers()), 9);
    event->Use();
    EXPECT_EQ(event->get_type(), EventType::used);
}

TEST_F(EventApiTest, IsMouseHoldsForTheFourPointerTypesOnly)
{
    Ref<Event> event = managed::New<Event>();
    // Runs across the boundary and well past it: 3 is still a pointer type, 4 is not, and neither
    // is 12, the value for a used event.
    for (int32_t type = 0; type <= 15; ++type)
    {
        s_Type = type;
        EXPECT_EQ(event->get_isMouse(), type <= 3) << type;
    }
}

TEST_F(EventApiTest, BoxNeedsAGUIPassAndTheEmptyContentAndStyleAreShared)
{
    // Stops the test if the shared content is missing, as the next lines read through it.
    ASSERT_TRUE(GUIContent::none);
    EXPECT_EQ(GUIContent::none->m_Text->ToUtf8(), "");
    EXPECT_FALSE(GUIContent::none->m_Image);
    // Two separate calls must return the same object, so the style is created once and then
    // reused.
    EXPECT_EQ(GUIStyle::get_none().Get(), GUIStyle::get_none().Get());
    // The box is a managed control: outside a GUI pass it raises.
    EXPECT_TRUE(VelmoEngine::Tests::CatchManaged([] { GUI::Box(Rect(1, 2, 30, 40), GUIContent::none, GUIStyle::get_none()); }));
}

TEST(EventClassesTest, TheImageDeclaresTheEnumerationsAndMembers)
{
    RegisterEngineApiImage();
    const managed::Image* image = managed::Image::Find(kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    const managed::Class* type = image->FindClass(kEngineApiNamespace, "EventType");
    const managed::Class* modifiers = image->FindClass(kEngineApiNamespace, "EventModifiers");
    const managed::Class* event = image->FindClass(kEngineApiNamespace, "Event");
    const managed::Class* gui = image->FindClass(kEngineApiNamespace, "GUI");
    ASSERT_NE(type, nullptr);
    ASSERT_NE(modifiers, nullptr);
    ASSERT_NE(event, nullptr);
    ASSERT_NE(gui, nullptr);
    // The lookup by name and the lookup by C++ type must lead to one class object. Otherwise type
    // comparisons between scripts and the engine would fail.
    EXPECT_EQ(type, managed::ClassOf<EventType>());
    EXPECT_EQ(modifiers, managed::ClassOf<EventModifiers>());
    EXPECT_EQ(image->FindClass(kEngineApiNamespace, "GUIContent"), managed::ClassOf<GUIContent>());
    const struct
    {
        const char* name;
        int parameters;
    } members[] = {{"get_current", 0}, {"get_type", 0},      {"set_type", 1},     {"get_keyCode", 0},
                   {"get_modifiers", 0}, {"set_modifiers", 1}, {"get_isMouse", 0}, {"Use", 0}};
    for (const auto& m : members)
        EXPECT_NE(event->FindMethod(m.name, m.parameters), nullptr) << m.name;
    // The engine call returns an integer, but the declared method must give the enumeration as its
    // return class, which is what reflection and scripts see.
    EXPECT_EQ(event->FindMethod("get_type", 0)->GetReturnClass(), type);
    EXPECT_EQ(event->FindMethod("get_modifiers", 0)->GetReturnClass(), modifiers);
    // The lookup is limited to static methods, because scripts call Box on the class. Parameter
    // indexes start at zero, so index 1 below is the content, between the rectangle and the style.
    EXPECT_NE(gui->FindMethod("Box", 3, managed::kMethodStaticOnly), nullptr);
    EXPECT_EQ(gui->FindMethod("Box", 3)->GetParameterClass(1), managed::ClassOf<GUIContent>());
}

} // namespace event_api_tests
