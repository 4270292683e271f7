#pragma once
// Test support of the button, check box, drag handle, dropdown and tab tests: an observer script that records the
// messages these controls send (each "Message(argument)"), and small builders of argument objects.

#include "GuiKit/Controls/dfButton.h"
#include "GuiKit/Controls/dfButtonOffsets.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "ScriptApi/Core/MonoBehaviour.h"

#include "Platform/Managed/String.h"

#include <string>
#include <vector>

namespace interactivetest {

using managed::Ref;

// What every Observer heard, in order, across objects; cleared by the fixture.
inline std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// Put on a control's object (or an ancestor's) to hear the control's observer messages.
class InteractiveObserver : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", InteractiveObserver, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnButtonStateChanged, OnClick, OnCheckChanged, OnSelectedIndexChanged, OnDropdownOpen,
        OnDropdownClose)

    void OnButtonStateChanged(Ref<GuiKit::dfControl>, GuiKit::dfButton::ButtonState state)
    {
        Note("OnButtonStateChanged", std::to_string(static_cast<int>(state)));
    }
    void OnClick(Ref<GuiKit::dfControl> control, Ref<GuiKit::dfMouseEventArgs>)
    {
        Note("OnClick", control ? control->get_gameObject()->get_name()->ToUtf8() : std::string());
    }
    void OnCheckChanged(Ref<GuiKit::dfControl> control, bool value)
    {
        Note("OnCheckChanged", control->get_gameObject()->get_name()->ToUtf8() + "=" + (value ? "on" : "off"));
    }
    void OnSelectedIndexChanged(Ref<GuiKit::dfControl>, int32_t index)
    {
        Note("OnSelectedIndexChanged", std::to_string(index));
    }
    void OnDropdownOpen(Ref<GuiKit::dfControl>, Ref<GuiKit::dfControl>) { Note("OnDropdownOpen", ""); }
    void OnDropdownClose(Ref<GuiKit::dfControl>, Ref<GuiKit::dfControl>) { Note("OnDropdownClose", ""); }

private:
    void Note(const char* message, const std::string& argument)
    {
        Heard().push_back(std::string(message) + "(" + argument + ")");
    }
};

inline monotest::ScriptImageRegistration s_ObserverScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    managed::DeclareScriptClasses<InteractiveObserver>(image);
});

class InteractiveTest : public guikittest::GuiKitTest
{
protected:
    void TearDown() override
    {
        Heard().clear();
        GuiKitTest::TearDown();
    }

    // Adds an observer to the control's object.
    template <class C>
    void Observe(const Ref<C>& control)
    {
        control->get_gameObject()->AddComponent(managed::TypeOf<InteractiveObserver>());
    }

    static Ref<GuiKit::dfMouseEventArgs> Mouse(const Ref<GuiKit::dfControl>& source,
                                                GuiKit::dfMouseButtons buttons = GuiKit::dfMouseButtons::Left)
    {
        return managed::New<GuiKit::dfMouseEventArgs>(source, buttons, 1, VelmoEngine::Ray(),
                                                      VelmoEngine::Vector2(0.0f, 0.0f), 0.0f);
    }
    static Ref<GuiKit::dfKeyEventArgs> Key(const Ref<GuiKit::dfControl>& source, int32_t key, bool shift = false)
    {
        return managed::New<GuiKit::dfKeyEventArgs>(source, key, false, shift, false);
    }
    static Ref<managed::String> Text(const char* text) { return managed::String::FromUtf8(text); }
};

} // namespace interactivetest
