/*
 * Helpers that let a test wire bindings and see what they called. Listener methods append one line
 * per call to the list behind Heard, with Who putting objects into words, so both the order and
 * the arguments of calls can be compared as text. The model counts writes to its properties and
 * raises an event only on a real change. MemberRef names a member of a component, and the
 * BindingTest fixture adds components and empties the list after each test.
 */
#pragma once
// Script classes the binding tests wire: a listener whose methods record their calls, and a model with a float and
// a text member, each with a property that raises its own event when set.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Markup/Bindings/dfMemberRef.h"
#include "GuiKit/Render/dfEventArgs.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Routine.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include <string>
#include <vector>

namespace bindingtest {

using managed::Ref;

// The static sits in an inline function, so every source file that includes this header shares one
// list.
inline std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// A component is named by its game object, anything else by its class, and a null reference reads
// "null".
inline std::string Who(const Ref<managed::Object>& object)
{
    if (Ref<VelmoEngine::Component> component = managed::As<VelmoEngine::Component>(object))
        return component->get_gameObject()->get_name()->ToUtf8();
    return object ? object->GetClass()->GetName() : "null";
}

// Null and an object that is not a string both come out as "null".
inline std::string Text(const Ref<managed::Object>& value)
{
    Ref<managed::String> text = managed::As<managed::String>(value);
    return text ? text->ToUtf8() : std::string("null");
}

class BindingListener : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", BindingListener, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, count)
    VELMO_METHODS(OnPlain, OnClicked, OnClickedWith, OnAllConstants, OnRoutine, OnTwoNumbers, OnText)

public:
    void OnPlain() { Heard().push_back("OnPlain()"); }
    void OnClicked(Ref<GuiKit::dfControl> sender, Ref<GuiKit::dfMouseEventArgs> args)
    {
        Heard().push_back("OnClicked(" + Who(sender) + ", " + Who(args) + ")");
    }
    void OnClickedWith(Ref<GuiKit::dfControl> sender, Ref<GuiKit::dfMouseEventArgs> args, int32_t value)
    {
        Heard().push_back("OnClickedWith(" + Who(sender) + ", " + Who(args) + ", " + std::to_string(value) + ")");
    }
    void OnAllConstants(Ref<GuiKit::dfControl> sender, int32_t i, float f, bool b)
    {
        // std::to_string prints a float with six decimals, so 1.5 is logged as 1.500000.
        Heard().push_back("OnAllConstants(" + Who(sender) + ", " + std::to_string(i) + ", " + std::to_string(f) +
                          ", " + (b ? "true" : "false") + ")");
    }
    // A coroutine: the second line is logged only when whoever drives the enumerator resumes it
    // past the yield.
    Ref<managed::IEnumerator> OnRoutine()
    {
        Heard().push_back("OnRoutine started");
        co_yield nullptr;
        Heard().push_back("OnRoutine resumed");
    }
    // Two parameters as the click's, of other classes: no delegate can be made for it.
    void OnTwoNumbers(int32_t, int32_t) { Heard().push_back("OnTwoNumbers"); }
    void OnText(Ref<GuiKit::dfControl> sender, Ref<managed::String> text)
    {
        Heard().push_back("OnText(" + Who(sender) + ", " + (text ? text->ToUtf8() : "null") + ")");
    }

    int32_t count = 0;  // a public member that is no method
};

using FloatChanged = GuiKit::dfPropertyChangedEventHandler<float>;
using TextChanged = managed::Func<void(Ref<GuiKit::dfControl>, Ref<managed::String>)>;

// Value and Text raise their events when set to another value (as the kit's controls do); the fields change
// without a word.
class BindingModel : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", BindingModel, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, value, text, ValueChanged, TextChanged)
    VELMO_PROPERTIES(Value, Text)

public:
    float get_Value() const { return value; }
    void set_Value(float v)
    {
        // Counted before the equality test, so a write of the same value still shows in
        // valueWrites though no event follows.
        ++valueWrites;
        if (v == value)
            return;
        // Stored before the raise, so a handler reading Value gets the new number, and one writing
        // the same number back stops at the test above instead of raising again.
        value = v;
        ValueChanged.Raise(Ref<GuiKit::dfControl>(), v);
    }
    Ref<managed::String> get_Text() { return text; }
    void set_Text(Ref<managed::String> v)
    {
        ++textWrites;
        // Compared by content: another String object with the same characters is no change.
        if (bindingtest::Text(v) == bindingtest::Text(text))
            return;
        text = v;
        // The sender is a null control, so a listener that logs it through Who writes "null".
        TextChanged.Raise(Ref<GuiKit::dfControl>(), v);
    }

    float value = 0.0f;
    Ref<managed::String> text;
    managed::EventField<void(Ref<GuiKit::dfControl>, float)> ValueChanged;
    managed::EventField<void(Ref<GuiKit::dfControl>, Ref<managed::String>)> TextChanged;
    // Plain C++ counters, left out of VELMO_FIELDS; tests read them directly.
    int valueWrites = 0;
    int textWrites = 0;
};

// An inline variable, so including the header in several files still makes one registration. The
// kit's image is registered before the test classes, whose method signatures use kit types.
inline monotest::ScriptImageRegistration s_BindingScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    managed::DeclareScriptClasses<BindingListener, BindingModel>(image);
});

inline Ref<GuiKit::dfMemberRef> MemberRef(Ref<VelmoEngine::Component> owner, const char* member)
{
    // A null member name becomes a null String reference, which is distinct from an empty name.
    return managed::New<GuiKit::dfMemberRef>(std::move(owner), member ? managed::String::FromUtf8(member)
                                                                      : Ref<managed::String>());
}

class BindingTest : public guikittest::GuiKitTest
{
protected:
    void TearDown() override
    {
        // The list outlives the fixture; without this, the next test in the process would start
        // with old lines.
        Heard().clear();
        guikittest::GuiKitTest::TearDown();
    }

    template <class T>
    Ref<T> AddTo(const Ref<VelmoEngine::GameObject>& go)
    {
        // Added by its managed type, then cast back to T; go must not be null.
        return managed::As<T>(go->AddComponent(managed::TypeOf<T>()));
    }

    // The number of components of class T on the object.
    template <class T>
    static int32_t CountOf(const Ref<VelmoEngine::GameObject>& go)
    {
        Ref<VelmoEngine::ObjectArray> found = go->GetComponents(managed::TypeOf<T>());
        // A null array counts as no components.
        return found ? found->GetLength() : 0;
    }
};

} // namespace bindingtest
