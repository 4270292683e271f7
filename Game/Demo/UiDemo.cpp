// Level 1's UI root: on the root's own object (beside its dfGUIManager), once the layout has settled (its 3rd
// Update) it logs "UI: " lines: the laid-out tree depth-first (name, relative position, size, z-order), again after
// the panel is resized, each child's IsEnabled after the panel is disabled and enabled (with the kit's messages this
// script saw), the click a button's DoClick raised, the slider's value after a set of 37.5 (step 1), and each
// control's vertex count in render order; once the root has drawn that frame (the next Update) it logs the pass's
// draw calls, triangles and controls rendered. From the 3rd Update on it logs every click of a button ("UI: click
// on ..."): a click's observer message goes to the button's own object and its parent controls' objects, never to
// the root's, so it listens to each button's Click event.
// GestureLog, beside level 1's gesture panel and its tap, hold, pan and resize gestures, logs each gesture message
// it is sent ("UI: gesture <message>: <state>", with a pan's Delta and a resize's SizeDelta).
#include "Game/Demo/DemoScripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include "GuiKit/Controls/IDFMultiBufferControl.h"
#include "GuiKit/Controls/dfButton.h"
#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Controls/dfSlider.h"
#include "GuiKit/Input/Gestures/dfHoldGesture.h"
#include "GuiKit/Input/Gestures/dfPanGesture.h"
#include "GuiKit/Input/Gestures/dfResizeGesture.h"
#include "GuiKit/Input/Gestures/dfTapGesture.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfEventArgs.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Prelude.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace uidemo {
using GuiKit::dfControl;

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value) + 0.0); // no "-0"
    return text;
}

std::string ControlName(const Ref<dfControl>& control)
{
    return control->get_gameObject()->get_name()->ToUtf8();
}

void Log(const std::string& line)
{
    Debug::Log("UI: " + line);
}

class UiDemo : public MonoBehaviour
{
    VELMO_SCRIPT("Game", UiDemo, MonoBehaviour)
    // The kit's observer messages: the count of each is what is logged; OnClick, the buttons' Click handler, logs.
    VELMO_METHODS(OnIsEnabledChanged, OnSizeChanged, OnClick, OnValueChanged)

    void OnIsEnabledChanged() { ++m_Messages["OnIsEnabledChanged"]; }
    void OnSizeChanged() { ++m_Messages["OnSizeChanged"]; }
    void OnClick(Ref<dfControl> source, Ref<GuiKit::dfMouseEventArgs> args)
    {
        Log("click on " + (source ? ControlName(source) : std::string("nothing")) + ", " +
            std::to_string(args ? args->get_Clicks() : 0) + " click(s)");
    }
    void OnValueChanged() { ++m_Messages["OnValueChanged"]; }
    void OnEnable() { ++m_Messages["OnEnable"]; }
    void OnDisable() { ++m_Messages["OnDisable"]; }

    void Update()
    {
        ++m_Updates;
        if (m_Updates == 4)
            LogStatistics();
        if (m_Updates != 3)
            return;
        Ref<GuiKit::dfGUIManager> root = GetComponent<GuiKit::dfGUIManager>();
        if (!root)
        {
            Debug::LogError("UI: no dfGUIManager beside the demo"_s);
            return;
        }
        std::vector<Ref<dfControl>> tree;
        Ref<GuiKit::dfGUIManager::ControlList> top = root->GetTopLevelControls();
        for (int32_t i = 0; i < top->get_Count(); ++i)
            Collect((*top)[i], tree);
        top->Release();
        Ref<dfControl> panel;
        Ref<GuiKit::dfButton> button;
        Ref<GuiKit::dfSlider> slider;
        for (const Ref<dfControl>& control : tree)
        {
            if (Ref<GuiKit::dfButton> clickable = managed::As<GuiKit::dfButton>(control))
                clickable->Click.Add(GuiKit::dfMouseEventHandler::Bind<&UiDemo::OnClick>(Ref<UiDemo>(this)));
            if (!button)
                button = managed::As<GuiKit::dfButton>(control);
            if (!slider)
                slider = managed::As<GuiKit::dfSlider>(control);
        }
        // The panel whose layout holds the buttons (the gesture panel is one too).
        if (button)
            panel = managed::As<GuiKit::dfPanel>(button->get_Parent());
        if (!panel || !button || !slider)
        {
            Debug::LogError("UI: the tree lacks a panel, a button or a slider"_s);
            return;
        }

        Log("tree of " + std::to_string(tree.size()) + " controls");
        LogTree(tree);

        m_Messages.clear();
        panel->set_Size(VelmoEngine::Vector2(120, 160));
        Log("panel resized to 120 x 160");
        LogTree(tree);
        LogMessages();

        panel->set_IsEnabled(false);
        Log("panel disabled");
        LogEnabled(panel);
        LogMessages();
        panel->set_IsEnabled(true);
        Log("panel enabled");
        LogEnabled(panel);
        LogMessages();

        std::vector<std::string> clicks;
        // Removed after the DoClick: it writes into this frame's list, which a later click would find gone.
        Ref<GuiKit::dfMouseEventHandler> recorder = GuiKit::dfMouseEventHandler::FromCallable(
            [&clicks](Ref<dfControl> source, Ref<GuiKit::dfMouseEventArgs> args) {
                clicks.push_back(ControlName(source) + " clicks " + std::to_string(args ? args->get_Clicks() : -1));
            });
        button->Click.Add(recorder);
        button->DoClick();
        button->Click.Remove(recorder);
        Log("DoClick on " + ControlName(button) + ": " + std::to_string(clicks.size()) + " Click event(s)");
        for (const std::string& click : clicks)
            Log("  Click from " + click);
        LogMessages();

        slider->set_Value(37.5f);
        Log("slider " + ControlName(slider) + " set to 37.5: Value " + Number(slider->get_Value()) + " (step " +
            Number(slider->get_ValueStep()) + ")");
        LogMessages();

        root->UpdateRenderOrder();
        std::vector<Ref<dfControl>> ordered = tree;
        std::stable_sort(ordered.begin(), ordered.end(), [](const Ref<dfControl>& a, const Ref<dfControl>& b) {
            return a->get_RenderOrder() < b->get_RenderOrder();
        });
        Log("render order");
        for (const Ref<dfControl>& control : ordered)
            Log("  " + std::to_string(control->get_RenderOrder()) + " " + ControlName(control) + ": " +
                VertexCount(control));
    }

    void LogStatistics()
    {
        Ref<GuiKit::dfGUIManager> root = GetComponent<GuiKit::dfGUIManager>();
        if (!root)
            return;
        Log("drawn: " + std::to_string(root->get_DrawCalls()) + " draw call(s), " +
            std::to_string(root->get_Triangles()) + " triangles, " + std::to_string(root->get_ControlsRendered()) +
            " controls rendered");
    }

    static void Collect(const Ref<dfControl>& control, std::vector<Ref<dfControl>>& tree)
    {
        tree.push_back(control);
        Ref<dfControl::ControlList> children = control->get_Controls();
        for (int32_t i = 0; children && i < children->get_Count(); ++i)
            Collect((*children)[i], tree);
    }

    static int Depth(const Ref<dfControl>& control)
    {
        int depth = 0;
        for (Ref<dfControl> at = control->get_Parent(); at; at = at->get_Parent())
            ++depth;
        return depth;
    }

    static void LogTree(const std::vector<Ref<dfControl>>& tree)
    {
        for (const Ref<dfControl>& control : tree)
        {
            const VelmoEngine::Vector3 at = control->get_RelativePosition();
            const VelmoEngine::Vector2 size = control->get_Size();
            Log(std::string(2 * (Depth(control) + 1), ' ') + ControlName(control) + " at (" + Number(at.x) + ", " +
                Number(at.y) + ") size " + Number(size.x) + " x " + Number(size.y) + " z " +
                std::to_string(control->get_ZOrder()));
        }
    }

    static void LogEnabled(const Ref<dfControl>& panel)
    {
        std::string line = "  " + ControlName(panel) + (panel->get_IsEnabled() ? " enabled" : " disabled") + ";";
        Ref<dfControl::ControlList> children = panel->get_Controls();
        for (int32_t i = 0; children && i < children->get_Count(); ++i)
            line += std::string(" ") + ControlName((*children)[i]) + "=" +
                    ((*children)[i]->get_IsEnabled() ? "true" : "false");
        Log(line);
    }

    void LogMessages()
    {
        std::string line;
        for (const auto& [name, count] : m_Messages)
            line += (line.empty() ? "" : ", ") + name + " x" + std::to_string(count);
        Log("  messages seen: " + (line.empty() ? std::string("none") : line));
        m_Messages.clear();
    }

    static std::string VertexCount(const Ref<dfControl>& control)
    {
        if (auto* multi = dynamic_cast<GuiKit::IDFMultiBufferControl*>(control.Get()))
        {
            Ref<GuiKit::dfList<Ref<GuiKit::dfRenderData>>> buffers = multi->RenderBuffers();
            int32_t total = 0;
            const int32_t count = buffers ? buffers->get_Count() : 0;
            for (int32_t i = 0; i < count; ++i)
                if ((*buffers)[i] && (*buffers)[i]->Vertices)
                    total += (*buffers)[i]->Vertices->get_Count();
            return std::to_string(total) + " vertices in " + std::to_string(count) + " buffer(s)";
        }
        Ref<GuiKit::dfRenderData> data = control->GetRenderData();
        return std::to_string(data && data->Vertices ? data->Vertices->get_Count() : 0) + " vertices";
    }

    int m_Updates = 0;
    std::map<std::string, int> m_Messages;
};
const char* StateName(GuiKit::dfGestureState state)
{
    using S = GuiKit::dfGestureState;
    switch (state)
    {
        case S::None: return "None";
        case S::Possible: return "Possible";
        case S::Began: return "Began";
        case S::Active: return "Active";
        case S::Ended: return "Ended";
        case S::Cancelled: return "Cancelled";
        case S::Failed: return "Failed";
    }
    return "unknown";
}

class GestureLog : public MonoBehaviour
{
    VELMO_SCRIPT("Game", GestureLog, MonoBehaviour)
    VELMO_METHODS(OnTapGesture, OnHoldGestureStart, OnHoldGestureEnd, OnPanGestureStart, OnPanGestureMove,
                  OnPanGestureEnd, OnResizeGestureStart, OnResizeGestureUpdate, OnResizeGestureEnd)

    void OnTapGesture(Ref<GuiKit::dfTapGesture> gesture) { LogState(GuiKit::KitTexts::kOnTapGesture, gesture); }
    void OnHoldGestureStart(Ref<GuiKit::dfHoldGesture> gesture)
    {
        LogState(GuiKit::KitTexts::kOnHoldGestureStart, gesture);
    }
    // The end and the cancellation send the same message: the state tells them apart.
    void OnHoldGestureEnd(Ref<GuiKit::dfHoldGesture> gesture) { LogState(GuiKit::KitTexts::kOnHoldGestureEnd, gesture); }
    void OnPanGestureStart(Ref<GuiKit::dfPanGesture> gesture) { LogPan(GuiKit::KitTexts::kOnPanGestureStart, gesture); }
    void OnPanGestureMove(Ref<GuiKit::dfPanGesture> gesture) { LogPan(GuiKit::KitTexts::kOnPanGestureMove, gesture); }
    void OnPanGestureEnd(Ref<GuiKit::dfPanGesture> gesture) { LogPan(GuiKit::KitTexts::kOnPanGestureEnd, gesture); }
    void OnResizeGestureStart(Ref<GuiKit::dfResizeGesture> gesture)
    {
        LogResize(GuiKit::KitTexts::kOnResizeGestureStart, gesture);
    }
    void OnResizeGestureUpdate(Ref<GuiKit::dfResizeGesture> gesture)
    {
        LogResize(GuiKit::KitTexts::kOnResizeGestureUpdate, gesture);
    }
    void OnResizeGestureEnd(Ref<GuiKit::dfResizeGesture> gesture)
    {
        LogResize(GuiKit::KitTexts::kOnResizeGestureEnd, gesture);
    }

    static void LogState(std::string_view message, const Ref<GuiKit::dfGestureComponent>& gesture,
                         const std::string& more = {})
    {
        Log("gesture " + std::string(message) + ": " + StateName(gesture->get_State()) + more);
    }
    // Screen distances come through the camera's matrices: 9.99999 is logged as 10.
    static std::string Tenths(float value) { return Number(std::nearbyint(value * 10.0f) / 10.0f); }
    static void LogPan(std::string_view message, const Ref<GuiKit::dfPanGesture>& gesture)
    {
        const VelmoEngine::Vector2 delta = gesture->get_Delta();
        LogState(message, gesture, ", Delta (" + Tenths(delta.x) + ", " + Tenths(delta.y) + ")");
    }
    static void LogResize(std::string_view message, const Ref<GuiKit::dfResizeGesture>& gesture)
    {
        LogState(message, gesture, ", SizeDelta " + Tenths(gesture->get_SizeDelta()));
    }
};
} // namespace uidemo

void DeclareUiDemo(managed::Image& image)
{
    managed::DeclareScriptClasses<uidemo::UiDemo, uidemo::GestureLog>(image);
}

} // namespace Game
