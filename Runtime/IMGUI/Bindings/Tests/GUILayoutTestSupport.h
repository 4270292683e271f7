#pragma once
// The automatic layout's tests: a layout client's GUI passes through the real brackets, native (clip stack, GUI
// state) and managed (GUIUtility.BeginGUI/EndGUI with layout on), on a 480 x 320 screen; text is measured at ten
// pixels a character and ten tall, so no font is needed.
#include "Runtime/IMGUI/Bindings/Tests/ManagedGUITestSupport.h"

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/Scene/ScreenManager.h"

#include <functional>

namespace managedguitest
{
class GUILayoutTest : public ManagedGUITest
{
protected:
    void SetUp() override
    {
        ManagedGUITest::SetUp();
        GetScreenManager().SetScreenSize(480.0f, 320.0f);
        EC::RegisterEngineCall(EC::GUIStyle_Internal_CalcSize, [](intptr_t, managed::Object* content, VE::Vector2* size) {
            auto* c = static_cast<VE::GUIContent*>(content);
            *size = VE::Vector2(10.0f * float(c != nullptr && c->m_Text ? c->m_Text->GetLength() : 0), 10.0f);
        });
    }

    // One pass of a layout client; the layout event ends with the layout. A managed exception ends the pass as
    // the bridge ends it, then reaches the caller.
    void LayoutPass(int32_t clientID, VE::EventType type, const std::function<void()>& gui,
                    VE::Vector2 mouse = VE::Vector2(-1.0f, -1.0f))
    {
        m_Event->set_type(type);
        m_Event->set_mousePosition(mouse);
        GUIState& state = GetGUIState();
        state.clip->BeginOnGUI(state.GetCurrentEvent());
        state.BeginGUI(&m_ObjectState);
        try
        {
            VE::GUIUtility::BeginGUI(0, clientID, 1);
            VE::GUI::set_skin(m_Skin);
            gui();
            VE::GUIUtility::EndGUI(1);
        }
        catch (...)
        {
            state.clip->EndThroughException();
            state.EndGUI();
            throw;
        }
        state.EndGUI();
        state.clip->EndOnGUI(state.GetCurrentEvent());
    }
};
} // namespace managedguitest
