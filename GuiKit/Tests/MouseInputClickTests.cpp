// The mouse dispatcher's presses, releases, clicks, capture, hover, wheel and focus, frame by frame over a panel
// and two buttons with the pick given directly.
#include "GuiKit/Tests/MouseInputTestSupport.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Time.h"

#include "Platform/Managed/Exception.h"

#include <functional>
#include <string>
#include <vector>

namespace mouseinputclicktests {

using namespace mouseinputtest;
using GuiKit::dfGUIManager;

// The short names match the letters ButtonsText puts in the recorded text, so a scripted L reads
// like the L of "b1.MouseDown L 0".
constexpr dfMouseButtons L = dfMouseButtons::Left;
constexpr dfMouseButtons R = dfMouseButtons::Right;

// Restart gives each table row a new dispatcher, but the controls themselves live for the whole
// test. Whatever a row does to a control, such as moving it, stays in force for the rows after it.
class MouseInputClicks : public MouseInputTest
{
protected:
    // Moves the control by dx pixels to the right.
    static void Shift(const Ref<dfControl>& control, float dx)
    {
        // The shift is relative to the current position, so calls add up: the rows that shift b1
        // by 2, 1, 2 and 2 pixels leave it 7 to the right. The pick is given directly and no hit
        // test runs, so this does not change which control a frame is over.
        Vector3 at = control->get_RelativePosition();
        control->set_RelativePosition({at.x + dx, at.y, at.z});
    }

    // A button outside the root (and so outside its input manager).
    Ref<GuiKit::dfButton> Outsider()
    {
        Ref<VelmoEngine::GameObject> object = MakeGameObject("outside");
        return managed::As<GuiKit::dfButton>(object->AddComponent(managed::TypeOf<GuiKit::dfButton>()));
    }
};

TEST_F(MouseInputClicks, PressesAndReleasesGiveDownClickAndUp)
{
    struct Case
    {
        const char* name;
        // Fills an empty script and runs nothing. An action given to Then runs later still, inside
        // Run, just before the frame that was added after it.
        std::function<void(Script&)> build;
        Log expected;
    };
    // Each row first idles over b1, so the enter comes a frame ahead of the press. A frame lasts
    // 0.03 s and Wait adds to it: after Wait(0.1) clicks are 0.13 s apart, inside the 0.25 s
    // window, and after Wait(0.25) they are 0.28 s apart. In the three-click row the third is also
    // 0.13 s after the second but counts as a first, because a double click ends the pair.
    const Case cases[] = {
        {"down and up in one frame", [&](Script& s) { s.Idle(m_B1).Click(m_B1, L); },
         {"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.Click L 1", "b1.MouseUp L 0"}},
        {"down and up in two frames", [&](Script& s) { s.Idle(m_B1).Down(m_B1, L).Up(m_B1, L); },
         {"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.Click L 1", "b1.MouseUp L 0"}},
        {"a second click within 0.25 s is a double click, the third a first again",
         [&](Script& s) { s.Idle(m_B1).Click(m_B1, L).Wait(0.1).Click(m_B1, L).Wait(0.1).Click(m_B1, L); },
         {"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.Click L 1", "b1.MouseUp L 0", "b1.MouseDown L 0",
          "b1.DoubleClick L 1", "b1.MouseUp L 0", "b1.MouseDown L 0", "b1.Click L 1", "b1.MouseUp L 0"}},
        {"a second click after 0.25 s is a click",
         [&](Script& s) { s.Idle(m_B1).Click(m_B1, L).Wait(0.25).Click(m_B1, L); },
         {"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.Click L 1", "b1.MouseUp L 0", "b1.MouseDown L 0",
          "b1.Click L 1", "b1.MouseUp L 0"}},
        {"two buttons, one released: its up and no click; the click when both are up",
         [&](Script& s) { s.Idle(m_B1).Down(m_B1, L).Down(m_B1, R).Up(m_B1, R).Up(m_B1, L); },
         {"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.MouseDown R 0", "b1.MouseUp R 0", "b1.Click L 1",
          "b1.MouseUp L 0"}},
        {"released over the other button: up without a click, the leave, then the other's enter",
         [&](Script& s) { s.Idle(m_B1).Down(m_B1, L).Up(m_B2, L).Idle(m_B2); },
         {"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.MouseUp L 0", "b1.MouseLeave - 0", "b2.MouseEnter - 0"}},
        {"captured: a move over the other button goes to the pressed one",
         [&](Script& s) { s.Idle(m_B1).Down(m_B1, L).Idle(m_B2, {1, 0}).Up(m_B1, L); },
         {"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.MouseMove L 0 d=(1,0)", "b1.Click L 1", "b1.MouseUp L 0"}},
        {"the control moved 2 pixels between the press and the release: no click",
         [&](Script& s) { s.Idle(m_B1).Down(m_B1, L).Then([&] { Shift(m_B1, 2); }).Up(m_B1, L); },
         {"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.MouseUp L 0"}},
        {"moved 1 pixel: still a click",
         [&](Script& s) { s.Idle(m_B1).Down(m_B1, L).Then([&] { Shift(m_B1, 1); }).Up(m_B1, L); },
         {"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.Click L 1", "b1.MouseUp L 0"}},
        {"moved before the frame ahead of the press: a click",
         [&](Script& s) { s.Idle(m_B1).Then([&] { Shift(m_B1, 2); }).Idle(m_B1).Down(m_B1, L).Up(m_B1, L); },
         {"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.Click L 1", "b1.MouseUp L 0"}},
        {"moved in the frame ahead of the press: the latest activation is before it, no click",
         [&](Script& s) { s.Idle(m_B1).Then([&] { Shift(m_B1, 2); }).Down(m_B1, L).Up(m_B1, L); },
         {"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.MouseUp L 0"}},
    };
    for (const Case& row : cases)
    {
        // The clock runs on between rows, so the last click of one row can lie within 0.25 s of
        // the first click of the next. The new dispatcher keeps those two from pairing up as a
        // double click.
        Restart();
        Script script;
        row.build(script);
        Run(script);
        EXPECT_EQ(m_Heard.Texts(), row.expected) << row.name;
    }
}

// The last click time 0 stands for none: a first click within 0.25 s of start-up is a click, and the second a
// double click.
TEST_F(MouseInputClicks, AFirstClickSoonAfterStartUpIsAClick)
{
    AdvanceTime(-1.0);  // back before the fixture's second past start-up
    // The dispatcher made in SetUp ran its first frame at the later time, so a new one is made
    // once the clock is back.
    Restart();
    // The idle frame adds 0.03 s before the click, so a start below 0.2 s puts the click before
    // 0.23 s, still within 0.25 s of time 0. Without this margin the test could pass without
    // meeting the case.
    ASSERT_LT(VelmoEngine::Time::get_realtimeSinceStartup(), 0.2f);
    Script script;
    script.Idle(m_B1).Click(m_B1, L).Click(m_B1, L);
    Run(script);
    EXPECT_EQ(m_Heard.Texts(), (Log{"b1.MouseEnter - 0", "b1.MouseDown L 0", "b1.Click L 1", "b1.MouseUp L 0",
                                    "b1.MouseDown L 0", "b1.DoubleClick L 1", "b1.MouseUp L 0"}));
}

TEST_F(MouseInputClicks, EventsCarryTheFramesPointerRayAndWheel)
{
    Script script;
    // Restart left the pointer at (10, 10), so the offset gives a move delta of (2,3) and the
    // position (12, 13). The press has no offset and stays there.
    script.Idle(m_B1, {2, 3}).Down(m_B1, L);
    // Down has no wheel argument, so the value is set on the frame it has just added.
    script.frames.back().state.wheel = 0.5f;
    Run(script);
    // This has to stop the test on a mismatch, since the checks below index entries 0 and 2.
    ASSERT_EQ(m_Heard.Texts(), (Log{"b1.MouseEnter - 0", "b1.MouseMove - 0 d=(2,3)", "b1.MouseDown L 0"}));
    const Vector2 at(12, 13);
    for (const Heard& entry : m_Heard.heard)
    {
        EXPECT_EQ(entry.mouse->Position.x, at.x) << entry.text;
        EXPECT_EQ(entry.mouse->Position.y, at.y) << entry.text;
        EXPECT_EQ(entry.mouse->Ray.origin.x, at.x) << entry.text;
        EXPECT_EQ(entry.mouse->Ray.origin.y, at.y) << entry.text;
        EXPECT_EQ(entry.mouse->Ray.origin.z, -10.0f) << entry.text;
    }
    // The enter is built from the source alone; the press carries the frame's wheel, raised to a whole step.
    EXPECT_EQ(m_Heard.heard[0].mouse->WheelDelta, 0.0f);
    EXPECT_EQ(m_Heard.heard[2].mouse->WheelDelta, 1.0f);
}

// Frame i runs at i x 0.03 s. Because a repeat needs more than 0.1 s, it comes four frames after
// the last hover: from 0.36 s, frame 15 at 0.45 s is too early and frame 16 at 0.48 s raises it.
TEST_F(MouseInputClicks, HoverWaitsForThePauseThenRepeats)
{
    // Frames 0.03 s apart; the pointer enters b1 in frame 0.
    struct Case
    {
        const char* name;
        std::function<void(Script&)> build;
        const char* hover;
        std::vector<int> hoverFrames;
    };
    const Case cases[] = {
        // First after more than 0.35 s (frame 12, 0.36 s), then after more than 0.1 s each (0.12 s).
        {"held still", [&](Script& s) { for (int i = 0; i < 25; ++i) s.Idle(m_B1); }, "b1.MouseHover - 0",
         {12, 16, 20, 24}},
        // Moving until 0.42 s does not restart the pause: the first still frame raises it at once.
        {"moved, then still",
         [&](Script& s) {
             s.Idle(m_B1);
             // Frames 1 to 14 each move by one pixel, the last at 0.42 s, which makes frame 15 the
             // first still one.
             for (int i = 1; i < 15; ++i)
                 s.Idle(m_B1, {1, 0});
             for (int i = 15; i < 25; ++i)
                 s.Idle(m_B1);
         },
         "b1.MouseHover - 0", {15, 19, 23}},
        // The press at 0.15 s sets the pause again: 0.51 s is the first frame past 0.15 + 0.35.
        {"pressed at 0.15 s and held",
         [&](Script& s) {
             for (int i = 0; i < 5; ++i)
                 s.Idle(m_B1);
             // Five idle frames precede this, so it is frame 5, at 0.15 s. The button stays held
             // in the idle frames that follow, which is why the hover text carries L.
             s.Down(m_B1, L);
             for (int i = 6; i < 25; ++i)
                 s.Idle(m_B1);
         },
         "b1.MouseHover L 0", {17, 21}},
        // So does the release at 0.06 s: 0.42 s.
        {"clicked at 0.03 and 0.06 s",
         [&](Script& s) {
             s.Idle(m_B1).Down(m_B1, L).Up(m_B1, L);
             for (int i = 3; i < 25; ++i)
                 s.Idle(m_B1);
         },
         "b1.MouseHover - 0", {14, 18, 22}},
    };
    for (const Case& row : cases)
    {
        Restart();
        Script script;
        row.build(script);
        Run(script);
        // The whole text is compared, buttons included, so a hover raised with another button
        // state would be missing from the list. Other events of the row are not checked here.
        EXPECT_EQ(m_Heard.FramesOf(row.hover), row.hoverFrames) << row.name;
    }
}

TEST_F(MouseInputClicks, WheelCountsAtLeastOneStepOverAControlWithNoButtonHeld)
{
    struct Case
    {
        float axis;
        bool overB1;
        bool buttonHeld;
        Log expected;
    };
    // A delta smaller than one step is raised to one and keeps its sign, so -0.4 gives -1, while
    // 2.5 passes unrounded. An axis of exactly 0 raises no event.
    const Case cases[] = {
        {0.1f, true, false, {"b1.MouseWheel - 0 w=1"}},
        {-3.0f, true, false, {"b1.MouseWheel - 0 w=-3"}},
        {-0.4f, true, false, {"b1.MouseWheel - 0 w=-1"}},
        {2.5f, true, false, {"b1.MouseWheel - 0 w=2.5"}},
        {0.0f, true, false, {}},
        {1.0f, false, false, {}},  // over nothing
        {1.0f, true, true, {}},    // a button held
    };
    for (const Case& row : cases)
    {
        Restart();
        Script script;
        // Makes b1 the active control first, so the row over nothing shows that the wheel does not
        // go to a control the pointer has just left.
        script.Idle(m_B1);
        if (row.buttonHeld)
            script.Down(m_B1, L);
        script.Idle(row.overB1 ? Ref<dfControl>(m_B1) : nullptr, {}, row.axis);
        Run(script);
        // The enter, press or leave a row also causes is filtered out; the order and number of
        // wheel events still count.
        Log wheels;
        for (const std::string& text : m_Heard.Texts())
            if (text.find("MouseWheel") != std::string::npos)
                wheels.push_back(text);
        EXPECT_EQ(wheels, row.expected) << "axis " << row.axis << (row.overB1 ? " over b1" : " over nothing")
                                        << (row.buttonHeld ? ", a button held" : "");
    }
}

TEST_F(MouseInputClicks, PressTakesTheFocusAndAPressOverNothingDropsItUnlessRetained)
{
    Script press;
    Run(press.Idle(m_B1).Down(m_B1, L));
    EXPECT_TRUE(m_B1->get_HasFocus());

    Ref<GuiKit::dfButton> outside = Outsider();
    struct Case
    {
        const char* name;
        Ref<dfControl> focused;
        bool retainFocus;
        bool kept;
    };
    const Case cases[] = {
        {"a control of the manager", m_B2, false, false},
        {"retained", m_B2, true, true},
        {"a control outside the manager", outside, false, true},
    };
    for (const Case& row : cases)
    {
        // Has to come before SetFocus, because Restart ends by clearing the focus.
        Restart();
        dfGUIManager::SetFocus(row.focused);
        // Without the focus to begin with, a row that expects it dropped would pass for nothing.
        ASSERT_TRUE(row.focused->get_HasFocus()) << row.name;
        // Run hands this to every ProcessInput call and Restart does not reset it, so each row
        // sets its own value.
        m_RetainFocus = row.retainFocus;
        Script script;
        Run(script.Idle(nullptr).Down(nullptr, L));
        EXPECT_EQ(row.focused->get_HasFocus(), row.kept) << row.name;
    }
}

TEST_F(MouseInputClicks, APressOnAControlOutsideTheManagerIsIgnored)
{
    Ref<GuiKit::dfButton> outside = Outsider();
    // The fixture listens to the panel, b1 and b2; without this the outside button's events would
    // not show up in the log.
    m_Heard.Listen(outside);
    Script script;
    Run(script.Down(outside, L).Up(outside, L).Idle(m_B1));
    // The release finds no active control and makes the pick active.
    EXPECT_EQ(m_Heard.Texts(), (Log{"outside.MouseEnter - 0", "outside.MouseLeave - 0", "b1.MouseEnter - 0"}));
    EXPECT_FALSE(outside->get_HasFocus());
}

TEST_F(MouseInputClicks, AnActiveControlDestroyedIsAbsent)
{
    Script script;
    // The action runs between the press and the release, while b1 is active with the button held.
    script.Idle(m_B1).Down(m_B1, L).Then([&] {
        // DestroyImmediate takes effect at once, so the release frame already finds b1 gone.
        VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(m_B1->get_gameObject()));
    });
    // The release raises no click, up or leave for b1. The click on b2 then shows that the lost
    // press does not block the next one.
    script.Up(nullptr, L).Idle(m_B2).Click(m_B2, L);
    Run(script);
    EXPECT_EQ(m_Heard.Texts(), (Log{"b1.MouseEnter - 0", "b1.MouseDown L 0", "b2.MouseEnter - 0", "b2.MouseDown L 0",
                                    "b2.Click L 1", "b2.MouseUp L 0"}));
}

TEST_F(MouseInputClicks, ANullManagerOrAdapterRaisesAndChangesNothing)
{
    Script over;
    Run(over.Idle(m_B1));
    m_Heard.heard.clear();
    // A press is waiting and the pick is b2, so a call that got as far as handling input would
    // change the active control or the pressed buttons, and the checks at the end would show it.
    m_Adapter->state.down = m_Adapter->state.held = L;
    for (bool nullManager : {true, false})
    {
        try
        {
            // Exactly one of the two is null in each pass: first the manager, then the adapter.
            m_Dispatcher->ProcessInput(nullManager ? nullptr : m_Manager, nullManager ? m_Adapter : nullptr,
                                       RayAt({10, 10}), m_B2, false);
            ADD_FAILURE() << "no exception";
        }
        catch (const managed::ThrownException& thrown)
        {
            EXPECT_EQ(thrown.GetException()->GetClass()->GetName(), "NullReferenceException");
        }
    }
    EXPECT_TRUE(m_Heard.heard.empty());
    // Still b1 from the idle frame, although both calls passed b2 as the pick.
    EXPECT_EQ(m_Dispatcher->activeControl.Get(), m_B1.Get());
    EXPECT_EQ(m_Dispatcher->buttonsPressed, dfMouseButtons::None);
}

} // namespace mouseinputclicktests
