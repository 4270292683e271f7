/*
 * Connects an event, or a field holding a delegate, of one component to a method of another, found
 * by name at run time. TryBind resolves both ends, lets MakeHandler build a delegate of the
 * event's type and adds it; Unbind takes the same delegate off. That delegate calls the target
 * directly or, when parameter counts or return types differ, goes through a proxy that packs the
 * arguments for Forward, which appends the chosen constants. The key binding works apart from
 * this, calling its target without arguments when a control's key press matches.
 */
#include "GuiKit/Markup/Bindings/dfEventBinding.h"

#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupTag.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Reflection.h"
#include "ScriptApi/Core/Debug.h"

#include <string>

namespace GuiKit {

using managed::Ref;
using managed::Value;

namespace eventbinding_detail {

std::string BindingComponentName(const Ref<dfMemberRef>& ref)
{
    if (!ref || !ref->Owner)
        return std::string(KitTexts::kBindingMissingPart);
    return ref->Owner->GetClass()->GetName();
}

std::string BindingMemberName(const Ref<dfMemberRef>& ref)
{
    if (!ref || !ref->MemberName || ref->MemberName->GetLength() == 0)
        return std::string(KitTexts::kBindingMissingPart);
    return ref->MemberName->ToUtf8();
}

Ref<managed::String> BindingFormat(std::string_view format, std::initializer_list<std::string> values)
{
    std::vector<Value> args;
    for (const std::string& v : values)
        args.push_back(Value::FromObject(managed::String::FromUtf8(v)));
    return managed::Format(managed::String::FromUtf8(format).Get(), args);
}

std::string BindingRefText(const Ref<dfMemberRef>& ref)
{
    if (!ref)
        return std::string(KitTexts::kBindingMissingPart);
    Ref<managed::String> text = ref->ToString();
    return text ? text->ToUtf8() : std::string();
}

// A handler's parameter takes an event's argument of the same class, or a reference argument of a class derived
// from it; value types only of their own class.
bool ProxyParameterTakes(const managed::Class* handler, const managed::Class* event)
{
    if (handler == nullptr || event == nullptr)
        return false;
    if (handler == event)
        return true;
    // A string argument fits a managed::Object parameter, but an int32 argument does not: it is a
    // value type, and this path takes reference types on both sides.
    return !handler->IsValueType() && !event->IsValueType() && event->IsSubclassOf(handler, true);
}

// Compares parameters only. The return class is not looked at, so a proxy can be chosen for an
// event whose return type differs from the target method's.
bool ProxyFits(const managed::Method& invoke, const managed::Method& handler)
{
    const int count = invoke.GetParameterCount();
    if (handler.GetParameterCount() != count)
        return false;
    for (int i = 0; i < count; ++i)
        if (!ProxyParameterTakes(handler.GetParameterClass(i), invoke.GetParameterClass(i)))
            return false;
    return true;
}

// Hands over the record's address. The proxies pass their own by-value parameter, which lives
// until Forward has returned.
template <class T>
Value ProxyRecordValue(T& record)
{
    return Value::Record(&record, managed::ClassOf<T>());
}

} // namespace eventbinding_detail

using namespace eventbinding_detail;

std::string BindingMessage(std::string_view format, const Ref<dfMemberRef>& source, const Ref<dfMemberRef>& target)
{
    return BindingFormat(format, {BindingRefText(source), BindingRefText(target)})->ToUtf8();
}

Ref<managed::String> BindingText(const Ref<dfMemberRef>& source, const Ref<dfMemberRef>& target)
{
    return BindingFormat(KitTexts::kBindingTextFormat, {BindingComponentName(source), BindingMemberName(source),
                                                        BindingComponentName(target), BindingMemberName(target)});
}

// ---- dfEventBinding -------------------------------------------------------------------------------------------

void dfEventBinding::OnEnable()
{
    if (DataSource && !isBound && DataSource->get_IsValid() && DataTarget && DataTarget->get_IsValid())
        TryBind();
}

// Tries again for a binding whose ends were not both valid in OnEnable; an existing binding is
// left as it is.
void dfEventBinding::Start()
{
    OnEnable();
}

void dfEventBinding::OnDisable()
{
    Unbind();
}

Ref<managed::String> dfEventBinding::ToString()
{
    return BindingText(DataSource, DataTarget);
}

// Returns true when the binding is in place, including when it already was. A missing DataSource
// fails silently, while an invalid end or a missing target method is logged.
bool dfEventBinding::TryBind()
{
    if (isBound)
        return true;
    if (!DataSource)
        return false;
    if (!DataSource->get_IsValid() || !DataTarget || !DataTarget->get_IsValid())
    {
        VelmoEngine::Debug::LogError(BindingMessage(KitTexts::kEventBindingInvalid, DataSource, DataTarget));
        return false;
    }
    // These three are set before the event is looked up because MakeHandler reads the target
    // component and method to choose and build the delegate.
    sourceComponent = DataSource->Owner;
    targetComponent = DataTarget->Owner;
    targetMethod = DataTarget->GetMethod();
    if (targetMethod == nullptr)
    {
        VelmoEngine::Debug::LogError(std::string(KitTexts::kEventBindingNoMethod) +
                                     targetComponent->GetClass()->GetName() +
                                     std::string(KitTexts::kBindingNameSeparator) + BindingMemberName(DataTarget));
        return false;
    }
    // No argument array to extend: the constants would be dropped without a word.
    if (targetMethod->GetParameterCount() == 0 && (PassIntArgument || PassFloatArgument || PassBoolArgument))
    {
        VelmoEngine::Debug::LogError(std::string(KitTexts::kEventBindingArgumentsWithoutParameters) +
                                     ToString()->ToUtf8());
        Forget();
        return false;
    }

    const std::string eventName = DataSource->MemberName->ToUtf8();
    managed::Class* sourceClass = sourceComponent->GetClass();
    // An event of the name is preferred. The field is looked for only when there is no such event,
    // not when the event's handler could not be made.
    if (const managed::Event* event = sourceClass->FindEvent(eventName))
    {
        handler = MakeHandler(managed::GetEventHandlerClass(*event));
        if (handler && event->GetAdder() != nullptr)
        {
            const Value args[] = {Value::FromObject(handler)};
            event->GetAdder()->InvokeOrRaise(sourceComponent.Get(), args);
            // Recorded only after the adder has run, so eventInfo tells Unbind that there is a
            // handler to take off.
            eventInfo = event;
        }
    }
    else if (const managed::Field* field = sourceClass->FindField(eventName))
    {
        handler = MakeHandler(field->GetTypeClass());
        if (handler)
        {
            // A plain field has no adder, so the handler is merged with whatever the field holds
            // now and stored back. It goes ahead of the handlers already there, which are kept.
            Ref<managed::Delegate> current =
                managed::As<managed::Delegate>(field->GetValue(sourceComponent.Get()).object);
            if (field->SetValue(sourceComponent.Get(), Value::FromObject(managed::Delegate::Combine(handler, current))))
                eventField = field;
        }
    }
    // Reached with neither set when the name matches no event or field, no handler fits, the event
    // has no adder, or the field could not be stored. The half-made state is dropped without a log
    // entry.
    if (eventInfo == nullptr && eventField == nullptr)
    {
        Forget();
        return false;
    }
    isBound = true;
    return true;
}

void dfEventBinding::Unbind()
{
    if (!isBound)
        return;
    // Cleared before the handler is removed, so a call to Unbind from within the remover returns
    // at once.
    isBound = false;
    if (eventField != nullptr)
    {
        // The field is read again rather than restored from bind time, because other handlers may
        // have been added or removed since; only this binding's handler is taken out.
        Ref<managed::Delegate> current =
            managed::As<managed::Delegate>(eventField->GetValue(sourceComponent.Get()).object);
        eventField->SetValue(sourceComponent.Get(), Value::FromObject(managed::Delegate::Remove(current, handler)));
    }
    else if (eventInfo != nullptr && eventInfo->GetRemover() != nullptr)
    {
        const Value args[] = {Value::FromObject(handler)};
        eventInfo->GetRemover()->InvokeOrRaise(sourceComponent.Get(), args);
    }
    Forget();
}

// Drops everything TryBind resolved, the references to both components included. Unbind calls it
// last, since removal still needs the source component and the handler.
void dfEventBinding::Forget()
{
    sourceComponent.Reset();
    targetComponent.Reset();
    eventInfo = nullptr;
    eventField = nullptr;
    handler.Reset();
    targetMethod = nullptr;
}

// Returns null when the class has no invoke method or no proxy takes the event's parameters, which
// TryBind treats as a failed bind. With equal parameter counts and return classes the event calls
// the target method itself, so Forward and the constants it appends play no part.
Ref<managed::Delegate> dfEventBinding::MakeHandler(managed::Class* handlerClass)
{
    const managed::Method* invoke = managed::GetDelegateInvoke(handlerClass);
    if (invoke == nullptr)
        return {};
    // A signature that does not fit raises out of Bind: the scene data is wrong.
    if (invoke->GetParameterCount() == targetMethod->GetParameterCount() &&
        invoke->GetReturnClass() == targetMethod->GetReturnClass())
        return managed::CreateDelegate(handlerClass, targetComponent, targetMethod);
    // The first marked proxy that fits is taken. Several may fit, as a string argument suits both
    // ProxyWithString and ProxyWithObject, but each passes the same arguments on to Forward, so
    // the choice does not change the call.
    const managed::Class* mark = managed::ClassOf<dfProxyHandlerMark>();
    for (const managed::Method& proxy : managed::ClassOf<dfEventBinding>()->GetMethods())
        if (proxy.HasAttribute(mark) && ProxyFits(*invoke, proxy))
            return managed::CreateDelegate(handlerClass, Ref<managed::Object>(this), &proxy);
    return {};
}

// Builds the target's argument list from the event's arguments followed by the enabled constants,
// in the order int, float, bool. An event raising (sender, 5) for a three-parameter method with
// only PassFloatArgument set calls it with sender, 5 and FloatArgument.
void dfEventBinding::Forward(std::span<const Value> eventArgs)
{
    // Forget empties these, so a proxy call that arrives after unbinding does nothing.
    if (targetMethod == nullptr || !targetComponent || !DataTarget)
        return;
    std::vector<Value> args;
    // A target without parameters gets none of the event's arguments, which lets a plain method
    // answer an event of another signature.
    if (targetMethod->GetParameterCount() > 0)
        args.assign(eventArgs.begin(), eventArgs.end());
    if (PassIntArgument)
        args.push_back(Value::Int32(DataTarget->IntArgument));
    if (PassFloatArgument)
        args.push_back(Value::Float(DataTarget->FloatArgument));
    if (PassBoolArgument)
        args.push_back(Value::Boolean(DataTarget->BoolArgument));
    // Kept: the call may unbind this binding.
    Ref<VelmoEngine::Component> target = targetComponent;
    const Value result = targetMethod->InvokeOrRaise(target.Get(), args);
    // Calling an iterator method only creates its enumerator, so its body would not run unless
    // started as a coroutine. The coroutine belongs to the target, not to this binding; a target
    // that is not a MonoBehaviour has its routine dropped.
    if (Ref<managed::IEnumerator> routine = managed::As<managed::IEnumerator>(result.object))
        if (Ref<VelmoEngine::MonoBehaviour> behaviour = managed::As<VelmoEngine::MonoBehaviour>(target))
            behaviour->StartCoroutine(routine);
}

// Serves events without parameters; the target then receives just the enabled constants.
void dfEventBinding::ProxyNone() { Forward({}); }
void dfEventBinding::ProxyControl(R<dfControl> sender)
{
    const Value args[] = {Value::FromObject(sender)};
    Forward(args);
}
void dfEventBinding::ProxyObject(R<managed::Object> value)
{
    const Value args[] = {Value::FromObject(value)};
    Forward(args);
}

// The parameter types are what ProxyFits compares with the event's signature, so an event with
// other parameters can be forwarded only if some marked proxy takes them.
#define VELMO_PROXY_WITH_OBJECT(Name, Type)                                                                        \
    void dfEventBinding::Name(R<dfControl> sender, R<Type> value)                                                  \
    {                                                                                                              \
        const Value args[] = {Value::FromObject(sender), Value::FromObject(value)};                              \
        Forward(args);                                                                                             \
    }
VELMO_PROXY_WITH_OBJECT(ProxyWithString, managed::String)
VELMO_PROXY_WITH_OBJECT(ProxyWithControl, dfControl)
VELMO_PROXY_WITH_OBJECT(ProxyWithAnchor, dfMarkupTagAnchor)
VELMO_PROXY_WITH_OBJECT(ProxyWithControlArgs, dfControlEventArgs)
VELMO_PROXY_WITH_OBJECT(ProxyWithFocusArgs, dfFocusEventArgs)
VELMO_PROXY_WITH_OBJECT(ProxyWithDragArgs, dfDragEventArgs)
VELMO_PROXY_WITH_OBJECT(ProxyWithKeyArgs, dfKeyEventArgs)
VELMO_PROXY_WITH_OBJECT(ProxyWithMouseArgs, dfMouseEventArgs)
VELMO_PROXY_WITH_OBJECT(ProxyWithTouchArgs, dfTouchEventArgs)
VELMO_PROXY_WITH_OBJECT(ProxyWithObject, managed::Object)
#undef VELMO_PROXY_WITH_OBJECT

void dfEventBinding::ProxyWithInt(R<dfControl> sender, int32_t value)
{
    const Value args[] = {Value::FromObject(sender), Value::Int32(value)};
    Forward(args);
}
void dfEventBinding::ProxyWithFloat(R<dfControl> sender, float value)
{
    const Value args[] = {Value::FromObject(sender), Value::Float(value)};
    Forward(args);
}
void dfEventBinding::ProxyWithBool(R<dfControl> sender, bool value)
{
    const Value args[] = {Value::FromObject(sender), Value::Boolean(value)};
    Forward(args);
}
// The enum type matters for matching the event's signature; the value itself travels to the target
// as its Int32 number, here and in ProxyWithPivot.
void dfEventBinding::ProxyWithButtonState(R<dfControl> sender, ButtonState value)
{
    const Value args[] = {Value::FromObject(sender), Value::Int32(static_cast<int32_t>(value))};
    Forward(args);
}
void dfEventBinding::ProxyWithPivot(R<dfControl> sender, dfPivotPoint value)
{
    const Value args[] = {Value::FromObject(sender), Value::Int32(static_cast<int32_t>(value))};
    Forward(args);
}

// As the object proxies, for struct arguments. Being value types, these match only an event
// parameter of exactly the same type.
#define VELMO_PROXY_WITH_RECORD(Name, Type)                                                                        \
    void dfEventBinding::Name(R<dfControl> sender, Type value)                                                     \
    {                                                                                                              \
        const Value args[] = {Value::FromObject(sender), ProxyRecordValue(value)};                                    \
        Forward(args);                                                                                             \
    }
VELMO_PROXY_WITH_RECORD(ProxyWithVector2, Vector2)
VELMO_PROXY_WITH_RECORD(ProxyWithVector3, Vector3)
VELMO_PROXY_WITH_RECORD(ProxyWithVector4, Vector4)
VELMO_PROXY_WITH_RECORD(ProxyWithQuaternion, Quaternion)
#undef VELMO_PROXY_WITH_RECORD

// ---- dfKeyDownBinding -----------------------------------------------------------------------------------------

void dfKeyDownBinding::Start()
{
    if (control && target && target->get_IsValid())
        Bind();
}

void dfKeyDownBinding::OnDestroy()
{
    Unbind();
}

// Makes a new delegate at each call, so Bind and Unbind rely on removal going by target and method
// rather than by the same delegate object.
Ref<dfKeyEventHandler> dfKeyDownBinding::Handler()
{
    return dfKeyEventHandler::Bind<&dfKeyDownBinding::KeyDown>(Ref<dfKeyDownBinding>(this));
}

void dfKeyDownBinding::Bind()
{
    // Taking the old handler off first keeps a repeated Bind from adding a second one, which would
    // call the target twice for one key press.
    if (isBound)
        Unbind();
    if (!control)
        return;
    control->KeyDown.Add(Handler());
    isBound = true;
}

void dfKeyDownBinding::Unbind()
{
    if (control)
        control->KeyDown.Remove(Handler());
    isBound = false;
}

// Unbinds while control still names the old control, since Unbind removes the handler from
// whatever control holds. The new control is not bound here; Bind has to be called again.
void dfKeyDownBinding::set_Control(Ref<dfControl> value)
{
    if (isBound)
        Unbind();
    control = std::move(value);
}

// Also leaves the binding unbound, so a new target takes effect only after another Bind.
void dfKeyDownBinding::set_Target(Ref<dfMemberRef> value)
{
    if (isBound)
        Unbind();
    target = std::move(value);
}

void dfKeyDownBinding::KeyDown(Ref<dfControl>, Ref<dfKeyEventArgs> args)
{
    // The modifiers must match exactly, not just include the wanted ones: with ctrlKey set and
    // shift clear, the key pressed with both Control and Shift is ignored.
    if (!args || args->KeyCode != keyCode || args->Shift != shift || args->Control != ctrlKey || args->Alt != alt)
        return;
    if (!target || !target->Owner)
        return;
    // The method is looked up at each matching key press and called without arguments. Its result
    // is not used, so an enumerator it returns is not started as a coroutine, unlike in Forward.
    if (const managed::Method* method = target->GetMethod())
        method->InvokeOrRaise(target->Owner.Get(), {});
}

} // namespace GuiKit
