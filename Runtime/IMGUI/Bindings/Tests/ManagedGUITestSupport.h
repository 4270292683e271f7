#pragma once
// The managed GUI over the real GUI state: a fixture that runs C++ GUI code
// inside one GUI pass of a given event (the clip stack's, the native and the
// managed pass brackets, as the dispatcher's clients have them), with a skin
// of empty styles current; style drawing and Graphics.DrawTexture are
// recorded instead of drawn, since these tests are about what the managed
// controls hand on.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <functional>
#include <string>
#include <vector>
#include "Platform/Managed/GC.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/Scene/FixedSizeScreen.h"
#include "ScriptApi/Core/ScriptableObject.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUICalls.h"
#include "ScriptApi/GUI/GUIStyleCalls.h"
#include "ScriptApi/Rendering/Graphics.h"
#include "ScriptApi/Rendering/GraphicsCalls.h"

namespace managedguitest
{
namespace VE = VelmoEngine;
namespace EC = VelmoEngine::EngineCall;
using managed::Ref;

inline Ref<managed::String> Str(const char* text) { return managed::String::FromUtf8(text); }
inline std::string Utf8(const Ref<managed::String>& text) { return text ? text->ToUtf8() : std::string("<null>"); }

// The managed exception f raises, or null.
template <class F>
Ref<managed::Exception> CatchManaged(F&& f)
{
    try
    {
        f();
    }
    catch (const managed::ThrownException& e)
    {
        return e.GetException();
    }
    return nullptr;
}

// One recorded style draw: the style's native record, the text drawn and the control.
struct StyleDraw
{
    intptr_t style = 0;
    std::string text;
    int controlID = 0;
};

class ManagedGUITest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        RegisterIMGUIScriptBindings();
        if (GetGUIStatePtr() == nullptr)
            CreateGUIState();
        s_Draws.clear();
        s_Textures.clear();
        EC::RegisterEngineCall(EC::GUIStyle_INTERNAL_CALL_Internal_Draw2, &RecordStyleDraw);
        EC::RegisterEngineCall(EC::Graphics_DrawTexture, &RecordTexture);
        // Nothing is drawn, so no GUI material (a process-wide one) is made either.
        EC::RegisterEngineCall(EC::GUI_get_blendMaterial, [] { return Ref<managed::Object>(); });
        EC::RegisterEngineCall(EC::GUI_get_blitMaterial, [] { return Ref<managed::Object>(); });
        VE::GUI::s_HotTextField = -1;
        GetEternalGUIState().hotControl = 0;
        GetGUIState().keyboardControl = 0;
        m_Event = VE::Event::Create();
        VE::Event::set_current(m_Event);
        m_Skin = VE::ScriptableObject::CreateInstance<VE::GUISkin>();
        for (auto setter : {&VE::GUISkin::set_box, &VE::GUISkin::set_button, &VE::GUISkin::set_toggle,
                            &VE::GUISkin::set_label, &VE::GUISkin::set_textField, &VE::GUISkin::set_textArea,
                            &VE::GUISkin::set_window})
            ((*m_Skin).*setter)(VE::GUIStyle::Create());
    }
    void TearDown() override
    {
        VE::Event::SetCurrent(nullptr);
        GetGUIState().SetEventPointer(nullptr);
        m_Event = nullptr;
        m_Skin = nullptr;
        VE::GUI::s_Skin = nullptr;
        managed::RunPendingFinalizers();
        RegisterIMGUIScriptBindings(); // the real rows back after the recorders
    }

    // Runs body in one pass of an event of type with the pointer at mouse; the test's skin is current.
    void Pass(VE::EventType type, VE::Vector2 mouse, const std::function<void()>& body)
    {
        m_Event->set_type(type);
        m_Event->set_mousePosition(mouse);
        GUIState& state = GetGUIState();
        state.clip->BeginOnGUI(*state.event);
        state.BeginGUI(&m_ObjectState);
        VE::GUIUtility::BeginGUI(0, 1, 0);
        VE::GUI::set_skin(m_Skin);
        body();
        VE::GUIUtility::EndGUI(0);
        state.EndGUI();
        state.clip->EndOnGUI(*state.event);
    }
    void Pass(VE::EventType type, const std::function<void()>& body) { Pass(type, VE::Vector2(-1.0f, -1.0f), body); }

    VE::EventType EventTypeNow() { return m_Event->get_rawType(); }

    static void RecordStyleDraw(intptr_t style, const VE::Rect*, managed::Object* content, int32_t controlID, bool)
    {
        auto* c = static_cast<VE::GUIContent*>(content);
        s_Draws.push_back({style, c != nullptr ? Utf8(c->m_Text) : std::string(), controlID});
    }
    static void RecordTexture(const VE::InternalDrawTextureArguments* arguments) { s_Textures.push_back(*arguments); }

    static inline std::vector<StyleDraw> s_Draws;
    static inline std::vector<VE::InternalDrawTextureArguments> s_Textures;

    FixedSizeScreen m_Screen{480, 320};
    Ref<VE::Event> m_Event;
    Ref<VE::GUISkin> m_Skin;
    ObjectGUIState m_ObjectState;
};

} // namespace managedguitest
