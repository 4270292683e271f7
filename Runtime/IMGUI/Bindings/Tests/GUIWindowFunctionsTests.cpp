// The managed side of GUI windows over the real window list: the calls that
// order and focus windows, the skin and layout a window function runs with,
// dragging, and the bracket that keeps the caller's layout cache and matrix.
#include "Runtime/IMGUI/Bindings/Tests/ManagedGUITestSupport.h"

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "ScriptApi/GUI/GUIWindowCalls.h"

namespace managedguitest
{
namespace
{
using VE::EventType;
using VE::GUI;
using VE::Rect;
using VE::Vector2;

class GUIWindowFunctionsTest : public ManagedGUITest
{
protected:
    static Ref<GUI::WindowFunction> Function(std::function<void(int32_t)> body)
    {
        return GUI::WindowFunction::FromCallable(std::move(body));
    }

    // One pass that declares a window at rect and runs the windows; returns the rectangle Window answered.
    Rect DeclareAndRun(EventType type, Vector2 mouse, Rect rect, const Ref<GUI::WindowFunction>& func,
                       const std::function<void()>& afterDeclaring = {})
    {
        Rect answered;
        Pass(type, mouse, [&] {
            GUI::BeginWindows(0, 0);
            answered = GUI::Window(7, rect, func, Str("Window"));
            if (afterDeclaring)
                afterDeclaring();
            GUI::EndWindows();
        });
        return answered;
    }
};

TEST_F(GUIWindowFunctionsTest, AWindowFunctionRunsWithTheSkinGivenToWindowAndThePreviousSkinReturns)
{
    Ref<VE::GUISkin> other = VE::ScriptableObject::CreateInstance<VE::GUISkin>();
    Ref<VE::GUISkin> changedTo = VE::ScriptableObject::CreateInstance<VE::GUISkin>();
    std::vector<VE::GUISkin*> seen;
    VE::GUISkin* after = nullptr;
    auto func = Function([&](int32_t) {
        seen.push_back(GUI::get_skin().Get());
        GUI::set_skin(changedTo);
        seen.push_back(GUI::get_skin().Get());
    });
    Pass(EventType::repaint, [&] {
        GUI::BeginWindows(0, 0);
        GUI::Window(7, Rect(10, 10, 100, 80), func, Str("Window"));
        GUI::set_skin(other); // after declaring: the window keeps the skin it was declared with
        GUI::EndWindows();
        after = GUI::get_skin().Get();
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], m_Skin.Get());
    EXPECT_EQ(seen[1], changedTo.Get());
    EXPECT_EQ(after, other.Get());
}

// Read inside the function: the layout after it sizes the group from its contents.
TEST_F(GUIWindowFunctionsTest, InTheLayoutEventAWindowsGroupGetsTheWindowsSizeAsFixedSize)
{
    std::vector<float> sizes;
    auto func = Function([&](int32_t) {
        ASSERT_TRUE(VE::GUILayoutUtility::current);
        const Ref<VE::LayoutGroup> group = VE::GUILayoutUtility::current->topGroup;
        ASSERT_TRUE(group);
        sizes = {group->minWidth, group->maxWidth, group->minHeight, group->maxHeight};
    });
    DeclareAndRun(EventType::layout, Vector2(-1, -1), Rect(10, 10, 120, 90), func);
    EXPECT_EQ(sizes, (std::vector<float>{120, 120, 90, 90}));
}

// Each event goes as the dispatcher sends it: a layout pass (the declarations the event's pass then runs),
// then the event's own pass.
TEST_F(GUIWindowFunctionsTest, DragWindowWithoutArgumentsDragsTheWholeWindow)
{
    auto func = Function([](int32_t) { GUI::DragWindow(); });
    Rect rect(10, 10, 100, 80);
    // Far from the title bar: near the bottom right corner.
    const struct
    {
        EventType type;
        Vector2 mouse;
    } events[] = {{EventType::mouseDown, {105, 85}}, {EventType::mouseDrag, {125, 90}}, {EventType::mouseUp, {125, 90}}};
    for (const auto& e : events)
    {
        rect = DeclareAndRun(EventType::layout, e.mouse, rect, func);
        rect = DeclareAndRun(e.type, e.mouse, rect, func);
        EXPECT_EQ(EventTypeNow(), EventType::used) << int(e.type);
    }
    rect = DeclareAndRun(EventType::layout, Vector2(-1, -1), rect, func);
    EXPECT_TRUE(rect.Equals(Rect(30, 15, 100, 80))) << rect.x << "," << rect.y;
    EXPECT_EQ(GetEternalGUIState().hotControl, 0);
}

// The window list's order (front first) and focus after the managed calls, and the one modal window.
TEST_F(GUIWindowFunctionsTest, TheManagedWindowCallsReachTheWindowList)
{
    auto nothing = Function([](int32_t) {});
    auto declare = [&](const std::function<void()>& calls) {
        Pass(EventType::layout, [&] {
            GUI::BeginWindows(0, 0);
            for (int32_t id = 1; id <= 3; ++id)
                GUI::Window(id, Rect(10.0f * id, 10, 50, 50), nothing, Str("Window"));
            calls();
            GUI::EndWindows();
        });
    };
    auto order = [] {
        std::vector<int32_t> ids;
        for (const IMGUI::GUIWindow* window : GetGUIState().windows->windows)
            ids.push_back(window->id);
        return ids;
    };
    declare([] {});
    const struct
    {
        const char* name;
        std::function<void()> calls;
        std::vector<int32_t> order;
        int32_t focused;
    } cases[] = {
        {"front 3", [] { GUI::BringWindowToFront(3); }, {3, 1, 2}, -1},
        {"back 3", [] { GUI::BringWindowToBack(3); }, {1, 2, 3}, -1},
        {"front 2, focus 2", [] { GUI::BringWindowToFront(2); GUI::FocusWindow(2); }, {2, 1, 3}, 2},
        {"unfocus", [] { GUI::UnfocusWindow(); }, {2, 1, 3}, -1},
    };
    for (const auto& c : cases)
    {
        declare(c.calls);
        declare([] {}); // the next pass sorts
        EXPECT_EQ(order(), c.order) << c.name;
        EXPECT_EQ(GetGUIState().windows->focusedWindowId, c.focused) << c.name;
    }

    LogCapture log;
    Rect answered;
    Pass(EventType::layout, [&] {
        answered = GUI::ModalWindow(8, Rect(5, 6, 70, 80), nothing, Str("Modal"));
        GUI::ModalWindow(9, Rect(0, 0, 10, 10), nothing, Str("Second"));
    });
    EXPECT_TRUE(answered.Equals(Rect(5, 6, 70, 80)));
    ASSERT_NE(GetGUIState().windows->modalWindow, nullptr);
    EXPECT_EQ(GetGUIState().windows->modalWindow->id, 8);
    EXPECT_TRUE(log.Contains("You cannot show two modal windows at once"));
}

// The window list's begin may repoint the shared layout cache and the matrix (its callbacks declare windows);
// the bracket puts back what the caller had.
TEST_F(GUIWindowFunctionsTest, BeginWindowsKeepsTheLayoutCacheAndTheMatrix)
{
    EC::RegisterEngineCall(EC::GUI_Internal_BeginWindows, [] {
        VE::GUILayoutUtility::current->topGroup = VE::LayoutGroup::Create();
        VE::GUILayoutUtility::current->groupStack = nullptr;
        VE::GUILayoutUtility::current->floatingGroups = nullptr;
        VE::Matrix4x4 scaled = VE::Matrix4x4::get_identity();
        scaled.m00 = scaled.m11 = 2.0f;
        GUI::set_matrix(scaled);
    });
    Pass(EventType::repaint, [&] {
        VE::Matrix4x4 moved = VE::Matrix4x4::get_identity();
        moved.m03 = 7.0f;
        GUI::set_matrix(moved);
        VE::GUILayoutUtility::SelectCache(1, false);
        Ref<VE::GUILayoutUtility::LayoutCache> cache = VE::GUILayoutUtility::current;
        ASSERT_TRUE(cache);
        const Ref<VE::LayoutGroup> top = cache->topGroup;
        const Ref<VE::GenericStack> stack = cache->groupStack;
        const Ref<VE::LayoutGroup> floating = cache->floatingGroups;
        GUI::BeginWindows(0, 0);
        EXPECT_TRUE(GUI::get_matrix().Equals(moved));
        EXPECT_EQ(cache->topGroup.Get(), top.Get());
        EXPECT_EQ(cache->groupStack.Get(), stack.Get());
        EXPECT_EQ(cache->floatingGroups.Get(), floating.Get());
        GUI::set_matrix(VE::Matrix4x4::get_identity());
    });
}

} // namespace
} // namespace managedguitest
