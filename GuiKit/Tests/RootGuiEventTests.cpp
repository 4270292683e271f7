// The root's OnGUI: boxes over the drawn UI for the immediate-mode GUI (one full-screen box while a control is
// modal), and a touch beginning over an interactive control's hot zone using the current mouse event. The GUI's
// box, the event record and the touches are fakes; the occluders come from the root's real pass. The window is
// 400 x 200 pixels over the 4 x 2 virtual screen: a 1 x 1 control covers 100 x 100 screen pixels.
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/InputCalls.h"
#include "ScriptApi/GUI/EventCalls.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIStyleCalls.h"
#include "ScriptApi/GUI/GUIUtilityCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace rootguievent {

using managed::Ref;
using GuiKit::dfGUIManager;
using GuiKit::dfSprite;
using VelmoEngine::EventType;
using VelmoEngine::Rect;
using VelmoEngine::Touch;
using VelmoEngine::TouchPhase;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
namespace ec = VelmoEngine::EngineCall;

// The fake GUI: the boxes asked for, the one event record, the touches of the frame and how often each was read.
struct FakeGui
{
    std::vector<std::string> boxes;
    bool plainBoxes = true;  // every box with the empty content and style
    int32_t eventType = 0;
    int uses = 0;
    std::vector<Touch> touches;
    int touchCountReads = 0;
    int touchReads = 0;
};
FakeGui s_Gui;

std::string RectText(const Rect& r)
{
    return std::to_string(std::lround(r.x)) + "," + std::to_string(std::lround(r.y)) + " " +
           std::to_string(std::lround(r.width)) + "x" + std::to_string(std::lround(r.height));
}

void BindFakes()
{
    // A box draws through its style on repaint, inside a GUI pass.
    ec::RegisterEngineCall(ec::GUIUtility_Internal_GetGUIDepth, []() { return int32_t(1); });
    ec::RegisterEngineCall(ec::GUIUtility_GetControlID, [](int32_t, int32_t) { return int32_t(1); });
    ec::RegisterEngineCall(ec::GUIStyle_INTERNAL_CALL_Internal_Draw2, [](intptr_t style, const Rect* r,
                                                                          managed::Object* content, int32_t, bool) {
        s_Gui.boxes.push_back(RectText(*r));
        s_Gui.plainBoxes = s_Gui.plainBoxes && content == VelmoEngine::GUIContent::none.Get() &&
                           style == reinterpret_cast<intptr_t>(VelmoEngine::GUIStyle::get_none()->m_Ptr);
    });
    ec::RegisterEngineCall(ec::Event_get_type, [](managed::Object*) { return s_Gui.eventType; });
    ec::RegisterEngineCall(ec::Event_Use, [](managed::Object*) {
        ++s_Gui.uses;
        s_Gui.eventType = static_cast<int32_t>(EventType::used);
    });
    ec::RegisterEngineCall(ec::Input_get_touchCount, []() {
        ++s_Gui.touchCountReads;
        return static_cast<int32_t>(s_Gui.touches.size());
    });
    ec::RegisterEngineCall(ec::Input_GetTouch, [](int32_t index, Touch* touch) {
        ++s_Gui.touchReads;
        *touch = s_Gui.touches.at(static_cast<size_t>(index));
    });
}

Touch At(float x, float y, TouchPhase phase = TouchPhase::Began)
{
    Touch touch;
    touch.m_Position = Vector2(x, y);
    touch.m_RawPosition = touch.m_Position;
    touch.m_Phase = phase;
    return touch;
}

class RootGuiEventTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        BindFakes();
        s_Gui = FakeGui();
        s_Gui.eventType = static_cast<int32_t>(EventType::mouseDown);
        VelmoEngine::Event::SetCurrent(managed::New<VelmoEngine::Event>());
    }
    void TearDown() override
    {
        VelmoEngine::Event::SetCurrent(nullptr);
        s_Gui = FakeGui();  // the fakes stay bound: no touches for the tests after
        GuiKitTest::TearDown();
    }

    // A drawn 1 x 1 sprite at virtual (x, y).
    Ref<dfSprite> Sprite(const std::string& name, float x, float y, bool interactive)
    {
        Ref<dfSprite> sprite = AddControl<dfSprite>(nullptr, name);
        sprite->set_SpriteName(managed::String::FromUtf8(GuiKit::RenderTest::kPlainItem));
        sprite->set_Size(Vector2(1, 1));
        sprite->set_RelativePosition(Vector3(x, y, 0));
        sprite->set_IsInteractive(interactive);
        return sprite;
    }

    // The root's pass over an interactive sprite at (1, 0) with a hot zone twice its size (screen 50,-50 200x200)
    // and a non-interactive one at (3, 1) (screen 300,100 100x100, its occluder empty).
    void DrawTwoSprites()
    {
        Sprite("hot", 1, 0, true)->set_HotZoneScale(Vector2(2, 2));
        Sprite("plain", 3, 1, false);
        UseRealPass();
        // The root's first invalidation came before the fixture gave it its camera: the camera is placed by the
        // next invalidation, after that one's pass.
        Step();
        m_Root->Invalidate();
        Step();
    }

    void SetOccluders(std::initializer_list<Rect> rects)
    {
        m_Root->occluders->Clear();
        for (const Rect& r : rects)
            m_Root->occluders->Add(r);
    }

    bool EventUsed() const { return s_Gui.eventType == static_cast<int32_t>(EventType::used); }
};

TEST_F(RootGuiEventTest, TheRealPassGivesAnInteractiveControlItsHotZoneAndAnotherTheEmptyRectangle)
{
    DrawTwoSprites();
    s_Gui.eventType = static_cast<int32_t>(EventType::repaint);
    m_Root->OnGUI();
    EXPECT_EQ(s_Gui.boxes, (std::vector<std::string>{"50,-50 200x200", "0,0 0x0"}));
    EXPECT_TRUE(s_Gui.plainBoxes);
}

TEST_F(RootGuiEventTest, WhileModalOneFullScreenBoxAndNoOccluderBoxesYetTouchesStillTestTheOccluders)
{
    SetOccluders({Rect(10, 20, 30, 40), Rect(0, 0, 5, 5)});
    Ref<dfSprite> modal = Sprite("modal", 0, 0, true);
    dfGUIManager::PushModal(modal);
    s_Gui.touches = {At(15, 170)};  // (15, 30): inside the first occluder
    s_Gui.eventType = static_cast<int32_t>(EventType::repaint);
    m_Root->OnGUI();
    s_Gui.eventType = static_cast<int32_t>(EventType::mouseDown);
    m_Root->OnGUI();
    EXPECT_EQ(s_Gui.boxes, (std::vector<std::string>{"0,0 400x200"}));
    EXPECT_TRUE(s_Gui.plainBoxes);
    EXPECT_TRUE(EventUsed());
}

TEST_F(RootGuiEventTest, OneBoxPerOccluderInOrder)
{
    SetOccluders({Rect(10, 20, 30, 40), Rect(0, 0, 0, 0), Rect(-5, 1, 2, 3)});
    s_Gui.eventType = static_cast<int32_t>(EventType::repaint);
    m_Root->OnGUI();
    EXPECT_EQ(s_Gui.boxes, (std::vector<std::string>{"10,20 30x40", "0,0 0x0", "-5,1 2x3"}));
    EXPECT_EQ(s_Gui.uses, 0);
}

TEST_F(RootGuiEventTest, ABeginningTouchUsesTheMouseEventOnlyOverAnInteractiveHotZone)
{
    DrawTwoSprites();
    const struct
    {
        const char* name;
        Touch touch;
        EventType type;
        bool used;
    } cases[] = {
        {"over the control", At(150, 150), EventType::mouseDown, true},
        {"in the hot zone beside the control", At(60, 190), EventType::mouseUp, true},
        {"in the hot zone below the control", At(150, 60), EventType::mouseDrag, true},
        {"non-interactive control", At(350, 50), EventType::mouseDown, false},
        {"moved, not beginning", At(150, 150, TouchPhase::Moved), EventType::mouseMove, false},
        {"stationary", At(150, 150, TouchPhase::Stationary), EventType::mouseDown, false},
        {"key event", At(150, 150), EventType::keyDown, false},
        {"repaint", At(150, 150), EventType::repaint, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Gui.eventType = static_cast<int32_t>(c.type);
        s_Gui.uses = 0;
        s_Gui.touches = {c.touch};
        m_Root->OnGUI();
        EXPECT_EQ(s_Gui.uses, c.used ? 1 : 0);
    }
}

// A touch at screen (x, y) counts from the bottom: the occluders see (x, 200 - y). Minimum edges are inside,
// maximum edges outside.
TEST_F(RootGuiEventTest, TouchesAreFlippedToTheOccludersAndTheirMaximumEdgesAreOutside)
{
    SetOccluders({Rect(100, 0, 100, 100)});
    const struct
    {
        Vector2 at;
        bool used;
    } cases[] = {
        {{100, 200}, true},   // (100, 0): the minimum corner
        {{199.9f, 100.1f}, true},
        {{200, 150}, false},  // the right edge
        {{150, 100}, false},  // the bottom edge
        {{150, 10}, false},   // (150, 190); unflipped it would be inside
        {{99.9f, 150}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        s_Gui.eventType = static_cast<int32_t>(EventType::mouseDown);
        s_Gui.uses = 0;
        s_Gui.touches = {At(c.at.x, c.at.y)};
        m_Root->OnGUI();
        EXPECT_EQ(s_Gui.uses, c.used ? 1 : 0);
    }
}

TEST_F(RootGuiEventTest, TheFirstBeginningTouchOverTheUiStopsTheScan)
{
    DrawTwoSprites();
    const struct
    {
        const char* name;
        std::vector<Touch> touches;
        int reads;
    } cases[] = {
        {"three over the control", {At(150, 150), At(160, 150), At(170, 150)}, 1},
        {"after a moving one and one outside",
         {At(150, 150, TouchPhase::Moved), At(350, 50), At(150, 150), At(160, 150)},
         3},
        {"none over the ui", {At(350, 50), At(10, 10)}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Gui.eventType = static_cast<int32_t>(EventType::mouseDown);
        s_Gui.uses = 0;
        s_Gui.touchReads = 0;
        s_Gui.touches = c.touches;
        m_Root->OnGUI();
        EXPECT_EQ(s_Gui.touchReads, c.reads);
        EXPECT_EQ(s_Gui.uses, c.reads == int(c.touches.size()) ? 0 : 1);
    }
}

// A box draws on repaint only: without an event it draws nothing.
TEST_F(RootGuiEventTest, WithoutACurrentEventNoBoxIsDrawnAndNoTouchIsRead)
{
    SetOccluders({Rect(0, 0, 400, 200)});
    VelmoEngine::Event::SetCurrent(nullptr);
    s_Gui.touches = {At(10, 10)};
    m_Root->OnGUI();
    EXPECT_TRUE(s_Gui.boxes.empty());
    EXPECT_EQ(s_Gui.touchCountReads, 0);
}

TEST_F(RootGuiEventTest, ManualCameraBlockingOffNotPlayingOrNoOccludersDoNothing)
{
    const struct
    {
        const char* name;
        void (*set)(dfGUIManager& root);
    } cases[] = {
        {"manual camera", [](dfGUIManager& root) { root.set_ManualCamera(true); }},
        {"blocking off", [](dfGUIManager& root) { root.set_BlockGuiEvents(false); }},
        {"not playing", [](dfGUIManager&) { SetPlaying(false); }},
        {"no occluders", [](dfGUIManager& root) { root.occluders.Reset(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<GuiKit::dfList<Rect>> occluders = m_Root->occluders;
        SetOccluders({Rect(0, 0, 400, 200)});
        dfGUIManager::PushModal(AddControl<dfSprite>());
        s_Gui.touches = {At(10, 10)};
        s_Gui.boxes.clear();
        s_Gui.touchCountReads = 0;
        c.set(*m_Root);
        m_Root->OnGUI();
        EXPECT_TRUE(s_Gui.boxes.empty());
        EXPECT_EQ(s_Gui.touchCountReads, 0);
        EXPECT_EQ(s_Gui.uses, 0);
        m_Root->set_ManualCamera(false);
        m_Root->set_BlockGuiEvents(true);
        SetPlaying(true);
        m_Root->occluders = occluders;
        dfGUIManager::ModalStack().clear();
    }
}

} // namespace rootguievent
