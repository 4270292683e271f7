/*
 * Checks that an input event owns the text of its command name and that the event queue owns the
 * events put into it. A helper builds events, another compares their fields, and the names are
 * compared separately, by text and by pointer. The queue tests post, push and pop events and hold
 * references to queued ones across these calls, since an event must stay at its address until it
 * is removed.
 */
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include <memory>
#include "Runtime/Scene/InputEvent.h"

namespace
{
// Gives each compared field a value that differs from that of a new event (type 11, the rest
// zero), so a field that a copy leaves out fails the comparison.
InputEvent MakeEvent(const char* command)
{
    InputEvent event;
    event.type = 4;
    event.mousePosition = Vector2f(10.0f, 20.0f);
    event.delta = Vector2f(-1.0f, 2.0f);
    event.button = 1;
    event.modifiers = 6;
    event.pressure = 0.5f;
    event.clickCount = 2;
    event.character = 'q';
    event.keycode = 113;
    event.SetCommandName(command);
    return event;
}

// The command name is left out, because two events with equal text must hold different pointers;
// the callers check it themselves.
void ExpectSameFields(const InputEvent& a, const InputEvent& b)
{
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.mousePosition, b.mousePosition);
    EXPECT_EQ(a.delta, b.delta);
    EXPECT_EQ(a.button, b.button);
    EXPECT_EQ(a.modifiers, b.modifiers);
    EXPECT_EQ(a.pressure, b.pressure);
    EXPECT_EQ(a.clickCount, b.clickCount);
    EXPECT_EQ(a.character, b.character);
    EXPECT_EQ(a.keycode, b.keycode);
}
} // namespace

TEST(InputEvent, LayoutAndNewEvent)
{
    // 44 bytes with a 32-bit pointer: the fields before the name take 40.
    EXPECT_EQ(40u, offsetof(InputEvent, commandString));
    InputEvent event;
    EXPECT_EQ(11, event.type);
    EXPECT_EQ(Vector2f(), event.mousePosition);
    EXPECT_EQ(Vector2f(), event.delta);
    // The OR of the five integers is 0 only if each of them is 0.
    EXPECT_EQ(0, event.button | event.modifiers | event.clickCount | event.character | event.keycode);
    EXPECT_EQ(0.0f, event.pressure);
    EXPECT_EQ(nullptr, event.GetCommandName());
    event.Use();
    EXPECT_EQ(12, event.type);
}

TEST(InputEvent, CopyDuplicatesTheCommandName)
{
    for (const char* command : {"Copy", "", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(command ? command : "(null)");
        // On the heap so that it can be destroyed before the copy: the name read after the reset
        // must not point into the original.
        auto original = std::make_unique<InputEvent>(MakeEvent(command));
        InputEvent copy(*original);
        ExpectSameFields(*original, copy);
        // Only a null name stays null; any text, however short, must get a buffer of its own.
        if (command == nullptr)
        {
            EXPECT_EQ(nullptr, copy.GetCommandName());
            continue;
        }
        ASSERT_NE(nullptr, copy.GetCommandName());
        EXPECT_NE(original->GetCommandName(), copy.GetCommandName());
        original->SetCommandName("Paste");
        EXPECT_STREQ(command, copy.GetCommandName());
        original.reset();
        EXPECT_STREQ(command, copy.GetCommandName());
    }
}

TEST(InputEvent, Assignment)
{
    // target's name, source's name -> target's name after the assignment
    struct Case { const char* target; const char* source; };
    // A null source has to remove the target's old name, not leave it standing.
    for (Case c : {Case{"Old", nullptr}, Case{"Old", "New"}, Case{nullptr, "New"}, Case{nullptr, nullptr}})
    {
        InputEvent target;
        target.SetCommandName(c.target);
        InputEvent source = MakeEvent(c.source);
        target = source;
        ExpectSameFields(source, target);
        if (c.source == nullptr)
            EXPECT_EQ(nullptr, target.GetCommandName());
        else
        {
            EXPECT_STREQ(c.source, target.GetCommandName());
            EXPECT_NE(source.GetCommandName(), target.GetCommandName());
        }
    }

    InputEvent self = MakeEvent("Self");
    const char* before = self.GetCommandName();
    // An assignment that released the old name before duplicating the source's would read freed
    // text here. The pointer itself must not change either.
    InputEvent& alias = self;
    self = alias;
    EXPECT_EQ(before, self.GetCommandName());
    EXPECT_STREQ("Self", self.GetCommandName());
    // Replacing the name with a copy of its own text.
    self.SetCommandName(self.GetCommandName());
    EXPECT_STREQ("Self", self.GetCommandName());
}

TEST(InputEventQueue, PostCopiesInOrderAndKeepsQueuedEventsInPlace)
{
    InputEventQueue queue;
    char name[] = "Copy";
    queue.PostEvent(MakeEvent(name));
    // Held while 100 more events are posted. A container that moves its elements when it grows
    // would leave this reference dangling.
    InputEvent& first = queue.GetEvent(0);
    name[0] = 'X'; // the queue holds its own copy
    for (int i = 0; i < 100; ++i)
    {
        InputEvent event;
        event.type = i % 4;
        queue.PostEvent(event);
    }
    // The named event plus 100 from the loop; the last has index 100 and type 99 % 4 = 3.
    ASSERT_EQ(queue.GetEventCount(), 101u);
    EXPECT_EQ(&first, &queue.GetEvent(0)); // posting while one is handled is safe
    EXPECT_STREQ(first.GetCommandName(), "Copy");
    EXPECT_EQ(queue.GetEvent(100).type, 99 % 4);
    queue.Clear();
    EXPECT_EQ(queue.GetEventCount(), 0u);
    EXPECT_EQ(&GetInputEventQueue(), &GetInputEventQueue());
}

TEST(InputEventQueue, PushDropsTheEmptyEvent)
{
    InputEventQueue queue;
    queue.Push(InputEvent());
    EXPECT_EQ(queue.GetEventCount(), 0u);
    InputEvent move;
    move.type = InputEvent::kMouseMove;
    queue.Push(move);
    ASSERT_EQ(queue.GetEventCount(), 1u);
    EXPECT_EQ(queue.GetEvent(0).type, InputEvent::kMouseMove);
}

TEST(InputEventQueue, PopOnAnEmptyQueueLeavesTheTargetAlone)
{
    InputEventQueue queue;
    InputEvent target = MakeEvent("Kept");
    // A failed pop must not clear or reset the target.
    EXPECT_FALSE(queue.Pop(target));
    ExpectSameFields(target, MakeEvent("Kept"));
    EXPECT_STREQ(target.GetCommandName(), "Kept");
}

// A script may pop while the GUI drains the queue: the events behind the
// first keep their places.
TEST(InputEventQueue, PopTakesTheOldestAndLeavesTheOthersInPlace)
{
    InputEventQueue queue;
    queue.Push(MakeEvent("First"));
    InputEvent second;
    second.type = InputEvent::kMouseUp;
    second.SetCommandName("Second");
    queue.Push(second);
    // Index 1 before the pop and index 0 after it, at the same address: taking the front may not
    // shift the rest.
    InputEvent& handled = queue.GetEvent(1);

    InputEvent target;
    // The target has a name already, so the pop must replace it.
    target.SetCommandName("Old");
    ASSERT_TRUE(queue.Pop(target));
    ExpectSameFields(target, MakeEvent("First"));
    EXPECT_STREQ(target.GetCommandName(), "First");
    ASSERT_EQ(queue.GetEventCount(), 1u);
    EXPECT_EQ(&queue.GetEvent(0), &handled);
    EXPECT_STREQ(handled.GetCommandName(), "Second");

    ASSERT_TRUE(queue.Pop(target));
    EXPECT_EQ(target.type, InputEvent::kMouseUp);
    EXPECT_FALSE(queue.Pop(target));
    // The failed third pop left what the second one had delivered.
    EXPECT_STREQ(target.GetCommandName(), "Second");
}
