// GUI windows: declaration and disappearance, order and focus by click,
// modality, dragging, and the reported misuse.
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/IMGUI/Tests/GUIClientTestSupport.h"

namespace guiwindowtest
{
using namespace guiclienttest;

// The fixture adds two readers over what the base class holds: the ids in the window list and the
// log of GUI calls. The list runs from front to back, so a window that comes to the front moves to
// index 0.
class GUIWindowTest : public GUIClientTest
{
protected:
    std::vector<int> WindowIds()
    {
        std::vector<int> ids;
        for (const IMGUI::GUIWindow* window : Windows()->windows)
            ids.push_back(window->id);
        return ids;
    }
    // The whole entry must match, as in "W9:0" for window 9 or "A:0" for client A, the number
    // being the event type. Entries pile up over frames, so a check that something is absent needs
    // the log cleared first.
    bool Logged(const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); }
};

struct MisuseCase
{
    const char* name;
    // The fixture comes in as an argument because the row lambdas capture nothing.
    std::function<void(GUIWindowTest&, GUIState&)> act;
    const char* message;
};

TEST_F(GUIWindowTest, MisuseIsReportedAndIgnored)
{
    const MisuseCase cases[] = {
        {"a second modal window",
         [](GUIWindowTest& test, GUIState& state) {
             test.DeclareWindow(state, 1, Rectf(0, 0, 10, 10), nullptr, true);
             // The refused window gets back the very rectangle it passed in and is not registered,
             // so FindWindow has nothing for id 2.
             EXPECT_EQ(test.DeclareWindow(state, 2, Rectf(5, 6, 7, 8), nullptr, true), Rectf(5, 6, 7, 8));
             EXPECT_EQ(state.windows->FindWindow(2), nullptr);
         },
         "You cannot show two modal windows at once"},
        {"a normal window made modal beside another modal one",
         [](GUIWindowTest& test, GUIState& state) {
             test.DeclareWindow(state, 3, Rectf(0, 0, 10, 10));
             test.DeclareWindow(state, 1, Rectf(0, 0, 10, 10), nullptr, true);
             // Window 3 already exists as a normal window and now asks to be modal while window 1
             // is. It stays in the normal list, and that list has size 1 because the modal window
             // is held apart from it.
             test.DeclareWindow(state, 3, Rectf(0, 0, 10, 10), nullptr, true);
             EXPECT_EQ(state.windows->modalWindow->id, 1);
             ASSERT_EQ(state.windows->windows.size(), 1u);
             EXPECT_EQ(state.windows->windows[0]->id, 3);
         },
         "Attempting to show modal windows at once; the newer windows will not be modal"},
        {"a drag outside any window callback",
         [](GUIWindowTest&, GUIState& state) { IMGUI::DragWindow(state, Rectf(0, 0, 10, 10)); },
         "Dragwindow can only be called within a window callback"},
    };
    for (const MisuseCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Each row needs fresh state, or a modal window left by one row would spoil the next. The
        // framework has already run SetUp once, so TearDown goes first, and the last SetUp here is
        // paired with the framework's own TearDown.
        TearDown();
        SetUp();
        LogCapture capture;
        row.act(*this, GetGUIState());
        // Comparing with a one-element list also fails a row that reports its error twice or adds
        // another.
        EXPECT_EQ(fonttest::Errors(capture), std::vector<std::string>{row.message});
    }
}

TEST_F(GUIWindowTest, AWindowNotDeclaredInALayoutPassGoesAndItsIdComesBackInFront)
{
    // The client captures this flag by reference, so changing it between frames changes what the
    // next frame declares.
    bool declareSecond = true;
    AddClient("A", 1, true, [&](GUIState& state) {
        DeclareWindow(state, 1, Rectf(0, 0, 50, 50));
        if (declareSecond)
            DeclareWindow(state, 2, Rectf(100, 0, 50, 50));
    });
    RunFrame({});
    EXPECT_EQ(WindowIds(), (std::vector<int>{1, 2}));
    // Managed objects are not kept from one frame to the next.
    EXPECT_EQ(Windows()->windows[0]->callback, nullptr);

    declareSecond = false;
    RunFrame({});
    EXPECT_EQ(WindowIds(), (std::vector<int>{1}));

    declareSecond = true;
    RunFrame({});
    // Two windows new in the same pass keep their order of declaration, but one that returns
    // beside an existing window goes in front of it, though it is declared second.
    EXPECT_EQ(WindowIds(), (std::vector<int>{2, 1}));
}

TEST_F(GUIWindowTest, AClickBringsTheWindowToTheFrontAndFocusesItAClickOutsideUnfocuses)
{
    AddClient("A", 1, true, [&](GUIState& state) {
        DeclareWindow(state, 1, Rectf(0, 0, 100, 100));
        DeclareWindow(state, 2, Rectf(50, 50, 100, 100));
    });
    RunFrame({});
    EXPECT_EQ(WindowIds(), (std::vector<int>{1, 2}));

    RunFrame({TestEvent(0, 60, 60)}); // both: the front one
    EXPECT_EQ(WindowIds(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Windows()->focusedWindowId, 1);

    // Window 2 covers 50 to 150 on both axes and window 1 ends at 100, so only window 2 contains
    // this point.
    RunFrame({TestEvent(0, 120, 120)}); // the one behind
    EXPECT_EQ(WindowIds(), (std::vector<int>{2, 1}));
    EXPECT_EQ(Windows()->focusedWindowId, 2);

    RunFrame({TestEvent(0, 300, 300)});
    EXPECT_EQ(Windows()->focusedWindowId, -1);
}

TEST_F(GUIWindowTest, AModalWindowTakesClicksAndTheGUIBehindSeesIgnore)
{
    AddClient("A", 1, true, [&](GUIState& state) {
        DeclareWindow(state, 9, Rectf(0, 0, 50, 50), nullptr, true);
        DeclareWindow(state, 1, Rectf(100, 100, 50, 50));
    });
    RunFrame({});
    ASSERT_NE(Windows()->modalWindow, nullptr);

    // The first frame has logged calls of its own, and the checks below are about the click alone.
    log.clear();
    RunFrame({TestEvent(0, 120, 120)}); // inside window 1, outside the modal one
    EXPECT_TRUE(Logged("W9:0"));
    EXPECT_TRUE(Logged("A:11"));
    EXPECT_FALSE(Logged("W1:0"));
    EXPECT_FALSE(Logged("A:0"));
    EXPECT_EQ(Windows()->focusedWindowId, 9);
}

TEST_F(GUIWindowTest, ADraggedRectangleOutlivesOneDeclaration)
{
    std::vector<Rectf> declared;
    // The client passes the same rectangle each time and only records what comes back. To keep a
    // window where it was dragged, a client has to pass the returned rectangle in again.
    AddClient("A", 1, true, [&](GUIState& state) {
        auto drag = [](GUIState& inside) { IMGUI::DragWindow(inside, Rectf(0, 0, 100, 100)); };
        declared.push_back(DeclareWindow(state, 1, Rectf(0, 0, 100, 100), drag));
    });
    RunFrame({});
    // Grabbed at (10, 10), dragged to (30, 40).
    declared.clear();
    RunFrame({TestEvent(0, 10, 10), TestEvent(3, 30, 40)});
    // Layout, down, layout, drag (the windows run before the client), then the repaint's layout and repaint.
    ASSERT_EQ(declared.size(), 6u);
    EXPECT_EQ(declared[2], Rectf(0, 0, 100, 100));
    // The move is the drag point minus the grab point: (30 - 10, 40 - 10) = (20, 30).
    EXPECT_EQ(declared[3], Rectf(20, 30, 100, 100));
    EXPECT_EQ(declared[4], Rectf(0, 0, 100, 100));
    // The grab holds the hot control past the repaint, until the mouse up in the next frame lets
    // go of it.
    EXPECT_NE(GetEternalGUIState().hotControl, 0);

    RunFrame({TestEvent(1, 30, 40)});
    EXPECT_EQ(GetEternalGUIState().hotControl, 0);
    EXPECT_EQ(Windows()->FindWindow(1)->rect, Rectf(0, 0, 100, 100));
}

TEST_F(GUIWindowTest, BringToFrontAndToBackReorderAfterTheSort)
{
    GUIState& state = GetGUIState();
    for (int id : {1, 2, 3})
        DeclareWindow(state, id, Rectf(0, 0, 10, 10));
    // Sorting numbers the depths from 0 at the front, so the third window gets 2.
    state.windows->Sort();
    EXPECT_EQ(state.windows->FindWindow(3)->depth, 2);

    IMGUI::BringWindowToFront(state, 3);
    // One less than the smallest depth, 0, puts the window first. The list itself keeps its order
    // until the next Sort, which renumbers from 0 again.
    EXPECT_EQ(state.windows->FindWindow(3)->depth, -1);
    EXPECT_TRUE(state.windows->needsSort);
    state.windows->Sort();
    EXPECT_EQ(state.windows->FindWindow(3)->depth, 0);
    EXPECT_EQ(state.windows->windows[0]->id, 3);

    IMGUI::BringWindowToBack(state, 3);
    // After the last sort the depths were 0 to 2, so the back is one past the largest.
    EXPECT_EQ(state.windows->FindWindow(3)->depth, 3);
    state.windows->Sort();
    EXPECT_EQ(state.windows->windows[2]->id, 3);
}
} // namespace guiwindowtest
