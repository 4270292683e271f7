#pragma once
// dfEventBinding runs a named method of one component when a named event of another fires; dfKeyDownBinding runs a
// named method when a control reports a key press with a given key and modifiers. Both are wired by scene data.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "GuiKit/Controls/dfButton.h"
#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Markup/Bindings/dfMemberRef.h"
#include "GuiKit/Markup/dfMarkupTag.h"
#include "GuiKit/Render/dfEventArgs.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Type.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// The event bindings that property bindings and trigger binders make for themselves: all hide flags set (not shown
// in the hierarchy or the inspector, not saved, not editable).
inline constexpr VelmoEngine::HideFlags kHiddenBindingFlags = static_cast<VelmoEngine::HideFlags>(
    static_cast<int32_t>(VelmoEngine::HideFlags::HideInHierarchy) |
    static_cast<int32_t>(VelmoEngine::HideFlags::HideInInspector) | static_cast<int32_t>(VelmoEngine::HideFlags::DontSave) |
    static_cast<int32_t>(VelmoEngine::HideFlags::NotEditable));

// Marks the forwarding handlers of dfEventBinding: the methods an event is attached to when its signature does not
// fit the target method's.
class dfProxyHandlerMark : public managed::Attribute
{
    VELMO_MEMBERS(dfProxyHandlerMark)

public:
    dfProxyHandlerMark() = default;
};

// One forwarding handler in a member list: the method, marked.
#define GUIKIT_PROXY_HANDLER(unused, name)                                                                        \
    velmoBuilder.template Method<&VelmoListsOwner::name>(#name);                                                   \
    velmoBuilder.MethodAttribute(::managed::New<::GuiKit::dfProxyHandlerMark>());

class dfEventBinding : public VelmoEngine::MonoBehaviour, public IDFBindable
{
    VELMO_SCRIPT("", dfEventBinding, VelmoEngine::MonoBehaviour)
    VELMO_INTERFACES(IDFBindable)
    VELMO_FIELDS(managed::kFieldPublic, DataSource, DataTarget)
    VELMO_FIELDS(managed::kFieldNotSerialized, sourceComponent, targetComponent, handler)
    VELMO_FIELDS(managed::kFieldPublic, PassIntArgument, PassFloatArgument, PassBoolArgument)
    VELMO_FIELDS(managed::kFieldNotSerialized, isBound)
    VELMO_METHODS(Bind, Unbind, ToString)
    VELMO_PP_LIST(VELMO_PP_LIST_ID)
    {
        VELMO_PP_FOR_EACH(GUIKIT_PROXY_HANDLER, ~, ProxyNone, ProxyControl, ProxyObject, ProxyWithString,
            ProxyWithControl, ProxyWithAnchor, ProxyWithTouchArgs, ProxyWithMouseArgs, ProxyWithKeyArgs,
            ProxyWithDragArgs, ProxyWithFocusArgs, ProxyWithControlArgs, ProxyWithObject, ProxyWithInt, ProxyWithFloat,
            ProxyWithBool, ProxyWithVector2, ProxyWithVector3, ProxyWithVector4, ProxyWithQuaternion,
            ProxyWithButtonState, ProxyWithPivot)
    }

public:
    using Vector2 = VelmoEngine::Vector2;
    using Vector3 = VelmoEngine::Vector3;
    using Vector4 = VelmoEngine::Vector4;
    using Quaternion = VelmoEngine::Quaternion;
    using ButtonState = dfButton::ButtonState;
    template <class T>
    using R = managed::Ref<T>;

    void OnEnable();
    void Start();
    void OnDisable();

    // IDFBindable: Bind answers nothing; TryBind gives the answer (bound now) to C++ callers.
    void Bind() override { TryBind(); }
    bool TryBind();
    void Unbind() override;
    bool IsBound() const { return isBound; }
    managed::Ref<managed::String> ToString();

    // The forwarding handlers, one per event signature the kit raises; the first that fits an event wins, in their
    // declaration order (this order: a class before its parents, so an event meets its own classes first).
    void ProxyNone();
    void ProxyControl(R<dfControl> sender);
    void ProxyObject(R<managed::Object> value);
    void ProxyWithString(R<dfControl> sender, R<managed::String> value);
    void ProxyWithControl(R<dfControl> sender, R<dfControl> value);
    void ProxyWithAnchor(R<dfControl> sender, R<dfMarkupTagAnchor> value);
    void ProxyWithTouchArgs(R<dfControl> sender, R<dfTouchEventArgs> args);
    void ProxyWithMouseArgs(R<dfControl> sender, R<dfMouseEventArgs> args);
    void ProxyWithKeyArgs(R<dfControl> sender, R<dfKeyEventArgs> args);
    void ProxyWithDragArgs(R<dfControl> sender, R<dfDragEventArgs> args);
    void ProxyWithFocusArgs(R<dfControl> sender, R<dfFocusEventArgs> args);
    void ProxyWithControlArgs(R<dfControl> sender, R<dfControlEventArgs> args);
    void ProxyWithObject(R<dfControl> sender, R<managed::Object> value);
    void ProxyWithInt(R<dfControl> sender, int32_t value);
    void ProxyWithFloat(R<dfControl> sender, float value);
    void ProxyWithBool(R<dfControl> sender, bool value);
    void ProxyWithVector2(R<dfControl> sender, Vector2 value);
    void ProxyWithVector3(R<dfControl> sender, Vector3 value);
    void ProxyWithVector4(R<dfControl> sender, Vector4 value);
    void ProxyWithQuaternion(R<dfControl> sender, Quaternion value);
    void ProxyWithButtonState(R<dfControl> sender, ButtonState value);
    void ProxyWithPivot(R<dfControl> sender, dfPivotPoint value);

    // Fields, in order (no spare game object: nothing would read it).
    managed::Ref<dfMemberRef> DataSource;
    managed::Ref<dfMemberRef> DataTarget;
    managed::Ref<VelmoEngine::Component> sourceComponent;
    managed::Ref<VelmoEngine::Component> targetComponent;
    const managed::Event* eventInfo = nullptr;
    const managed::Field* eventField = nullptr;
    managed::Ref<managed::Delegate> handler;
    const managed::Method* targetMethod = nullptr;
    bool PassIntArgument = false;
    bool PassFloatArgument = false;
    bool PassBoolArgument = false;
    bool isBound = false;

private:
    // A delegate of the event's class: straight to the target method when the counts and results agree, else to
    // the first forwarding handler that takes the event's arguments; null when none does.
    managed::Ref<managed::Delegate> MakeHandler(managed::Class* handlerClass);
    // Calls the target method with the event's arguments (none for a method without parameters) and the constant
    // arguments asked for; an enumerator it answers runs as a coroutine of the target.
    void Forward(std::span<const managed::Value> args);
    void Forget();
};

class dfKeyDownBinding : public VelmoEngine::MonoBehaviour, public IDFBindable
{
    VELMO_SCRIPT("", dfKeyDownBinding, VelmoEngine::MonoBehaviour)
    VELMO_INTERFACES(IDFBindable)
    VELMO_FIELDS(managed::kFieldSerializeField, control, target, keyCode, shift, alt, ctrlKey)
    VELMO_FIELDS(managed::kFieldNotSerialized, isBound)
    VELMO_PROPERTIES(Control, Target, KeyCode, Shift, Alt, CtrlKey)
    VELMO_METHODS(Bind, Unbind)

public:
    void Start();
    // Stays subscribed while disabled, but lets go when destroyed: the control's event holds the binding.
    void OnDestroy();

    void Bind() override;
    void Unbind() override;
    bool IsBound() const { return isBound; }

    managed::Ref<dfControl> get_Control() { return control; }
    void set_Control(managed::Ref<dfControl> value);
    managed::Ref<dfMemberRef> get_Target() { return target; }
    void set_Target(managed::Ref<dfMemberRef> value);
    int32_t get_KeyCode() const { return keyCode; }
    void set_KeyCode(int32_t value) { keyCode = value; }
    bool get_Shift() const { return shift; }
    void set_Shift(bool value) { shift = value; }
    bool get_Alt() const { return alt; }
    void set_Alt(bool value) { alt = value; }
    bool get_CtrlKey() const { return ctrlKey; }
    void set_CtrlKey(bool value) { ctrlKey = value; }

    // The control's key-down handler.
    void KeyDown(managed::Ref<dfControl> sender, managed::Ref<dfKeyEventArgs> args);

    managed::Ref<dfControl> control;
    managed::Ref<dfMemberRef> target;
    int32_t keyCode = 0;
    bool shift = false;
    bool alt = false;
    bool ctrlKey = false;
    bool isBound = false;

private:
    managed::Ref<dfKeyEventHandler> Handler();
};

// The text form of a binding between two member references: both components' type names and member names.
managed::Ref<managed::String> BindingText(const managed::Ref<dfMemberRef>& source,
                                          const managed::Ref<dfMemberRef>& target);
// format ("{0}", "{1}") filled with both references' own text forms, for the bindings' error messages.
std::string BindingMessage(std::string_view format, const managed::Ref<dfMemberRef>& source,
                           const managed::Ref<dfMemberRef>& target);

} // namespace GuiKit
