// The managed Event over its real bindings: the record's life, the fields,
// the current and master events, the queue, key descriptions and equality.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <string>
#include <vector>
#include "Platform/Managed/GC.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/IMGUI/GUIState.h"
#include "ScriptApi/GUI/Event.h"
#include "ScriptApi/GUI/EventCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;
using VelmoEngine::Event;
using VelmoEngine::EventType;

namespace
{
// The bindings, the GUI state and the input queue are shared by the whole process, so the fixture
// clears what one test could leave to the next.
class EventBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        // The base class comes first because registering internal calls needs a started scripting
        // runtime. The GUI state must exist before a test calls GetGUIState.
        monotest::MonoTest::SetUp();
        RegisterIMGUIScriptBindings();
        CreateGUIState();
        GetInputEventQueue().Clear();
    }
    void TearDown() override
    {
        GetInputEventQueue().Clear();
        // The managed current event and the state's pointer are both dropped before finalizers
        // run. An event held only by Current can then be finalised here, and the state no longer
        // points at its record.
        Event::SetCurrent(nullptr);
        GetGUIState().SetEventPointer(nullptr);
        managed::RunPendingFinalizers();
    }

    // Gives the native record behind an event, so a test can compare what a setter stored with
    // what a getter reports. The event must already have a record.
    static InputEvent& Record(Event& event) { return *static_cast<InputEvent*>(event.m_Ptr); }
    static Ref<managed::String> S(const char* text) { return managed::String::FromUtf8(text); }
};

TEST_F(EventBindingsTest, ANewEventOwnsAnEmptyRecord)
{
    Ref<Event> event = monotest::ConstructScriptObject<Event>();
    ASSERT_NE(event->m_Ptr, nullptr);
    EXPECT_EQ(event->get_rawType(), EventType::ignore);
    EXPECT_EQ(event->get_commandName()->ToUtf8(), "");
    EXPECT_EQ(event->get_keyCode(), 0);
    event->Use();
    EXPECT_EQ(event->get_rawType(), EventType::used);

    // Cleanup also sets m_Ptr to null. That makes the second call harmless and turns a later
    // getter call into a NullReferenceException instead of a read of freed memory.
    EC::Event_Cleanup(event.Get());
    EXPECT_EQ(event->m_Ptr, nullptr);
    EC::Event_Cleanup(event.Get()); // a second cleanup does nothing
    EXPECT_EQ(monotest::RaisedBy([&] { event->get_rawType(); }),
              monotest::Raised("NullReferenceException", "GetRef"));
}

TEST_F(EventBindingsTest, FieldsGoThroughToTheRecord)
{
    Ref<Event> event = Event::Create();
    event->set_mousePosition(VelmoEngine::Vector2(3, 4));
    event->set_delta(VelmoEngine::Vector2(-1, 2));
    event->set_button(1);
    event->set_pressure(0.5f);
    event->set_clickCount(2);
    event->set_character(u'\u00e9');
    event->set_keyCode(70000); // the record keeps 16 bits
    event->set_shift(true);
    event->set_numeric(true);
    event->set_commandName(S("Copy"));
    const InputEvent& record = Record(*event);
    EXPECT_EQ(record.mousePosition, Vector2f(3, 4));
    EXPECT_EQ(record.delta, Vector2f(-1, 2));
    EXPECT_EQ(record.button, 1);
    EXPECT_EQ(record.pressure, 0.5f);
    EXPECT_EQ(record.clickCount, 2);
    EXPECT_EQ(record.character, 0xE9);
    // Only the low 16 bits survive: 70000 - 65536 = 4464, and the getter returns this shortened
    // value, not the one that was set.
    EXPECT_EQ(record.keycode, 70000 % 65536);
    EXPECT_EQ(event->get_keyCode(), 4464);
    // Shift is bit 1 and numeric is bit 16, so both together give 17. Clearing shift below must
    // remove its own bit only and leave 16.
    EXPECT_EQ(record.modifiers, 1 | 16);
    EXPECT_STREQ(record.GetCommandName(), "Copy");
    event->set_shift(false);
    EXPECT_EQ(record.modifiers, 16);
    EXPECT_TRUE(event->get_numeric());
    EXPECT_FALSE(event->get_shift());

    // A null name clears it.
    event->set_commandName(nullptr);
    // The record tells no name (null) from an empty one, but the managed getter returns an empty
    // string and never null in this case.
    EXPECT_EQ(record.GetCommandName(), nullptr);
    EXPECT_EQ(event->get_commandName()->ToUtf8(), "");

    // The ray does not follow the mouse position set to (3, 4) above: origin and direction both
    // have y = 1, and the other four components sum to 0.
    const VelmoEngine::Ray ray = event->get_mouseRay();
    EXPECT_EQ(ray.origin.y, 1.0f);
    EXPECT_EQ(ray.direction.y, 1.0f);
    EXPECT_EQ(ray.origin.x + ray.origin.z + ray.direction.x + ray.direction.z, 0.0f);
}

TEST_F(EventBindingsTest, TheTypeIsFilteredByTheGUIStateAndTheRawTypeIsNot)
{
    Ref<Event> event = Event::Create();
    event->set_type(EventType::mouseDown);
    // A disabled GUI makes the filtered getters report ignore for a mouse event. The last check
    // shows that isMouse goes by the filtered type, while rawType still reads mouseDown from the
    // record.
    GetGUIState().enabled = 0;
    EXPECT_EQ(event->get_type(), EventType::ignore);
    EXPECT_EQ(event->GetTypeForControl(1), EventType::ignore);
    EXPECT_EQ(event->get_rawType(), EventType::mouseDown);
    EXPECT_FALSE(event->get_isMouse());
    // Enabled is a flag on the shared state, so it is put back once the checks are done.
    GetGUIState().enabled = 1;
}

TEST_F(EventBindingsTest, CopiesOwnTheirRecordAndANullSourceIsRefused)
{
    Ref<Event> source = Event::Create();
    source->set_commandName(S("Paste"));
    source->set_type(EventType::executeCommand);
    // New only allocates the managed object and leaves m_Ptr null; the constructor under test is
    // then called by hand. This lets the test look at an object whose constructor has thrown.
    Ref<Event> copy = managed::New<Event>();
    copy->Ctor(source);
    ASSERT_NE(copy->m_Ptr, source->m_Ptr);
    EXPECT_EQ(copy->get_rawType(), EventType::executeCommand);
    // Changing the source after the copy proves that the name was duplicated. With a shared name
    // the copy would now read "Other".
    source->set_commandName(S("Other"));
    EXPECT_EQ(copy->get_commandName()->ToUtf8(), "Paste");

    Ref<Event> refused = managed::New<Event>();
    EXPECT_EQ(monotest::RaisedBy([&] { refused->Ctor(Ref<Event>()); }).first, "ArgumentException");
    // The null source is rejected before a record is allocated, so the refused object still has
    // none.
    EXPECT_EQ(refused->m_Ptr, nullptr);
    // This source is an object without a record, which is a different failure from a null source:
    // it raises the record check's NullReferenceException, not ArgumentException.
    Ref<Event> empty = managed::New<Event>();
    EXPECT_EQ(monotest::RaisedBy([&] { refused->Ctor(empty); }), monotest::Raised("NullReferenceException", "GetRef"));
}

TEST_F(EventBindingsTest, ThePointerConstructorTakesTheRecordOver)
{
    // Ownership of this record passes to the event through the pointer constructor, so the test
    // must not delete it.
    InputEvent* record = new InputEvent();
    record->type = InputEvent::kKeyDown;
    {
        // The inner scope drops the only reference, so the finalizer run after it can free the
        // event and its record.
        Ref<Event> event = managed::New<Event>();
        event->Ctor(reinterpret_cast<intptr_t>(record));
        EXPECT_EQ(event->m_Ptr, record);
        EXPECT_EQ(event->get_rawType(), EventType::keyDown);
        GetGUIState().SetEventPointer(record);
    }
    // Finalised: the record is freed, and the state no longer reads it.
    managed::RunPendingFinalizers();
    // This reads through the state's pointer, so the pointer must already lead to a live event of
    // type kNewEventType and not to the keyDown record that was just freed.
    EXPECT_EQ(GetGUIState().event->type, InputEvent::kNewEventType);
}

TEST_F(EventBindingsTest, SettingCurrentToNullMakesTheMasterEventCurrentAndKeepsTheEventAlive)
{
    Ref<Event> mine = Event::Create();
    // The raw pointer is kept for comparison only, because mine is released below and the managed
    // object is then reachable through Current alone.
    InputEvent* record = static_cast<InputEvent*>(mine->m_Ptr);
    Event::set_current(mine);
    EXPECT_EQ(GetGUIState().event, record);
    mine = nullptr;
    managed::RunPendingFinalizers();
    ASSERT_TRUE(Event::get_current());
    EXPECT_EQ(Event::get_current()->m_Ptr, record); // held by current

    // Setting null here does not leave the script without an event: the master event takes over,
    // both as the managed current event and in the GUI state.
    Event::set_current(nullptr);
    Ref<Event> master = Event::get_current();
    ASSERT_TRUE(master);
    EXPECT_EQ(master.Get(), Event::s_MasterEvent.Get());
    EXPECT_EQ(GetGUIState().event, master->m_Ptr);

    // What the engine calls before it installs its event.
    Event::SetCurrent(nullptr);
    GetGUIState().SetEventPointer(nullptr);
    Event::Internal_MakeMasterEventCurrent();
    EXPECT_EQ(Event::get_current().Get(), master.Get());
    EXPECT_EQ(GetGUIState().event, master->m_Ptr);
}

TEST_F(EventBindingsTest, PopEventTakesTheOldestQueuedEvent)
{
    Ref<Event> event = Event::Create();
    // The button value 7 serves as a marker: a pop from an empty queue returns false and must
    // leave the event's fields as they were.
    event->set_button(7);
    EXPECT_FALSE(Event::PopEvent(event));
    EXPECT_EQ(event->get_button(), 7);
    EXPECT_EQ(event->get_rawType(), EventType::ignore);

    InputEvent up;
    up.type = InputEvent::kMouseUp;
    up.button = 1;
    // The mouse event is pushed first and must come out first. One pop overwrites the marker 7
    // with 1 and leaves only the key event queued.
    GetInputEventQueue().Push(up);
    InputEvent key;
    key.type = InputEvent::kKeyDown;
    GetInputEventQueue().Push(key);
    ASSERT_TRUE(Event::PopEvent(event));
    EXPECT_EQ(event->get_rawType(), EventType::mouseUp);
    EXPECT_EQ(event->get_button(), 1);
    EXPECT_EQ(GetInputEventQueue().GetEventCount(), 1u);
    // The target needs a record to receive the event, so a bare object raises the exception even
    // though an event is waiting.
    EXPECT_EQ(monotest::RaisedBy([&] { Event::PopEvent(managed::New<Event>()); }).second, "GetRef");
}

TEST_F(EventBindingsTest, KeyboardEventReadsModifiersAndKeyNames)
{
    // Prefixes add modifier bits: # is 1 and % is 8, and since all four make 15, & and ^ supply
    // the other 6. Many named keys add 64, but tab, return and escape do not. So "#LEFT" gives 1 +
    // 64 = 65 with key 276, whatever the letter case. A lone "$" is an ordinary key.
    const struct
    {
        const char* key; // null: a null string
        int32_t modifiers;
        int32_t character;
        int32_t keyCode;
    } cases[] = {
        {nullptr, 0, 0, 0},
        {"", 0, 0, 0},
        {"a", 0, 'a', 97},
        {"A", 0, 'a', 97},
        {"#a", 1, 0, 97},
        {"$", 0, '$', '$'},
        {"#$", 1, 0, '$'},
        {"&^%#x", 15, 0, 'x'},
        {"[0]", 0, '0', 256},
        {"[-]", 0, '-', 269},
        {"[enter]", 0, 10, 271},
        {"[equals]", 0, '=', 272},
        {"up", 64, 0, 273},
        {"#LEFT", 1 | 64, 0, 276},
        {"right", 64, 0, 275},
        {"page up", 64, 0, 280},
        {"pgdn", 64, 0, 281},
        {"backspace", 64, 0, 8},
        {"delete", 64, 0, 127},
        {"tab", 0, 0, 9},
        {"f15", 64, 0, 296},
        {"[esc]", 0, 0, 27},
        {"return", 0, 10, 13},
        {"%space", 8, ' ', 32},
        {"escape", 0, 0, 27}, // by the key's enumeration name
        {"KeypadEnter", 0, 0, 271},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key != nullptr ? c.key : "null");
        // The capture starts before the string is parsed, so a complaint about any name in the
        // table, including the null and empty ones, would be counted.
        LogCapture log;
        Ref<Event> event = Event::KeyboardEvent(c.key != nullptr ? S(c.key) : nullptr);
        EXPECT_EQ(event->get_rawType(), EventType::keyDown);
        EXPECT_EQ(int32_t(event->get_modifiers()), c.modifiers);
        EXPECT_EQ(int32_t(event->get_character()), c.character);
        EXPECT_EQ(event->get_keyCode(), c.keyCode);
        EXPECT_EQ(log.Count(), 0u) << log.Console();
    }
}

TEST_F(EventBindingsTest, KeyboardEventLogsAnUnknownKeyName)
{
    // The second string consists of prefixes only. Once they are taken off no key name is left,
    // and that is logged, while the wholly empty string in the table above is not.
    for (const char* key : {"nonsense", "&^%#"})
    {
        SCOPED_TRACE(key);
        LogCapture log;
        Ref<Event> event = Event::KeyboardEvent(S(key));
        EXPECT_EQ(event->get_keyCode(), 0);
        EXPECT_EQ(log.Count(), 1u);
        // Wrapping key in std::string compares the text; comparing two char pointers would compare
        // addresses.
        if (std::string(key) == "&^%#")
            EXPECT_EQ(int32_t(event->get_modifiers()), 15); // the four prefixes all count
    }
}

TEST_F(EventBindingsTest, EventsAreEqualByTypeModifiersAndKeyOrPosition)
{
    // These helpers build a new event on each call, so the pairs below are always two separate
    // objects and cannot be equal merely by identity.
    auto key = [&](const char* text) { return Event::KeyboardEvent(S(text)); };
    auto mouse = [&](float x, float y, int32_t modifiers) {
        Ref<Event> event = Event::Create();
        event->set_type(EventType::mouseDrag); // not filtered by the clip
        event->set_mousePosition(VelmoEngine::Vector2(x, y));
        event->set_modifiers(static_cast<VelmoEngine::EventModifiers>(modifiers));
        return event;
    };
    auto repaint = [&] {
        Ref<Event> event = Event::Create();
        event->set_type(EventType::repaint);
        return event;
    };
    // Each unequal pair differs in one deciding point. For instance "a" and "#a" share key 97 but
    // have modifiers 0 and 1, and the key and mouse pair differs in type. Two repaints are unequal
    // although nothing in them was set differently.
    const struct
    {
        const char* name;
        Ref<Event> a;
        Ref<Event> b;
        bool equal;
    } cases[] = {
        {"same key, other case", key("#a"), key("#A"), true},
        {"character not compared", key("a"), key("#a"), false},
        {"other key", key("a"), key("b"), false},
        {"same arrow", key("^left"), key("^left"), true},
        {"same position", mouse(1, 2, 0), mouse(1, 2, 0), true},
        {"other position", mouse(1, 2, 0), mouse(1, 3, 0), false},
        {"other modifiers", mouse(1, 2, 0), mouse(1, 2, 2), false},
        {"key and mouse", key("a"), mouse(0, 0, 0), false},
        {"two repaints", repaint(), repaint(), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Equality is checked in both directions, since it must be symmetric. Equal events must
        // also have equal hash codes, or hashed collections would not find them.
        EXPECT_EQ(c.a->Equals(c.b), c.equal);
        EXPECT_EQ(c.b->Equals(c.a), c.equal);
        if (c.equal)
            EXPECT_EQ(c.a->GetHashCode(), c.b->GetHashCode());
    }
    Ref<Event> event = repaint();
    // The same object equals itself even for repaint, where two separate events do not. Null and
    // an object of another class are unequal and raise nothing.
    EXPECT_TRUE(event->Equals(event));
    EXPECT_FALSE(event->Equals(nullptr));
    EXPECT_FALSE(event->Equals(S("repaint")));
    // Multiplication binds tighter than the bitwise or: 97 * 37 = 3589, and or-ing in shift's bit
    // 1 leaves 3589, because that number is already odd.
    EXPECT_EQ(key("#a")->GetHashCode(), 97 * 37 | 1);
    EXPECT_EQ(event->ToString()->ToUtf8(), "repaint");
}
} // namespace
