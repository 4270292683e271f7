// MonoBehaviour: calls by name, engine messages, and the camera, GUI and audio hooks.
#include <cmath>
#include <string>
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MessageArgumentConverters.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// DoGUI compares the current event's type with this after the script has run; a match is what
// makes it return true.
constexpr int kUsedEventType = 12;

void ReportError(const std::string& message, const Object* context)
{
    ReportMessage(message.c_str(), 0, "", 0, kLogModeError, context, 0);
}

// Reports the problem itself, so a caller that gets false only has to back out without touching
// managed code.
bool ThreadAttached()
{
    if (IsScriptingThreadAttached())
        return true;
    ReportMessage(kThreadNotAttachedMessage, 0, "", 0, kThreadNotAttachedMode, nullptr, 0);
    return false;
}

// Messages and render callbacks arrive with a plain Object. The class ID test comes first because
// the static_cast checks nothing; any object not derived from MonoBehaviour gives null.
MonoBehaviour* AsBehaviour(Object& object)
{
    if (!IsDerivedFromClassID(object.GetCachedClassID(), MonoBehaviour::kClassID))
        return nullptr;
    return static_cast<MonoBehaviour*>(&object);
}

// The value kind a primitive parameter class takes; None for non-primitives.
managed::ValueKind PrimitiveKind(const managed::Class* klass)
{
    const managed::CoreClasses& core = managed::GetCoreClasses();
    if (klass == core.boolean)
        return managed::ValueKind::Boolean;
    // Seven classes share the Int32 kind, so the kind alone cannot tell a byte from an int.
    // ConvertArgument compares the box's class as well for that reason.
    if (klass == core.sbyte || klass == core.byte || klass == core.int16 || klass == core.uint16 ||
        klass == core.char16 || klass == core.int32 || klass == core.uint32)
        return managed::ValueKind::Int32;
    if (klass == core.int64 || klass == core.uint64)
        return managed::ValueKind::Int64;
    if (klass == core.single)
        return managed::ValueKind::Float;
    if (klass == core.doubleType)
        return managed::ValueKind::Double;
    return managed::ValueKind::None;
}

// The argument converted for the parameter, or false when the table has no rule. A boxed number is taken as
// its value and class; a plain value (the engine's own callers) as the class of its kind.
bool ConvertArgument(const managed::Class* parameter, const managed::Value& argument, managed::Value& out)
{
    const managed::CoreClasses& core = managed::GetCoreClasses();
    if (parameter == nullptr)
        return false;
    // value is what the number rules read, while argument keeps the original form. The reference
    // and record rules further down need the box itself, not its content.
    managed::Value value = argument;
    const managed::Class* boxClass = nullptr;
    if (argument.kind == managed::ValueKind::Object)
        if (const managed::Value* boxed = managed::GetBoxedValue(argument.object.Get()))
        {
            value = *boxed;
            boxClass = argument.object->GetClass();
        }
    const bool isBox = boxClass != nullptr;
    // A box must match in kind and in exact class; a plain value has no class, so its kind
    // decides. A boxed byte therefore does not count as an int32, although PrimitiveKind gives
    // both classes the Int32 kind.
    auto is = [&](managed::ValueKind kind, const managed::Class* klass) {
        return value.kind == kind && (!isBox || boxClass == klass);
    };
    // Only boxes and plain values enter here. An object that is no boxed number goes straight to
    // the object, record and reference rules.
    if (isBox || argument.kind != managed::ValueKind::Object)
    {
        // The cross-type rules must stand before the exact match on the primitive kind, because
        // that match returns false for every other number.
        if (parameter == core.int32)
        {
            // Drops the fraction toward zero instead of rounding: 2.9 gives 2 and -2.9 gives -2.
            if (is(managed::ValueKind::Double, core.doubleType))
                return out = managed::Value::Int32(static_cast<int32_t>(std::trunc(value.float64))), true;
            if (is(managed::ValueKind::Float, core.single))
                return out = managed::Value::Int32(static_cast<int32_t>(std::trunc(value.float32))), true;
        }
        if (parameter == core.single)
        {
            if (is(managed::ValueKind::Double, core.doubleType))
                return out = managed::Value::Float(static_cast<float>(value.float64)), true;
            // Large integers can lose their last digits here, since a float holds 24 significant
            // bits: 16777217 arrives as 16777216.
            if (is(managed::ValueKind::Int32, core.int32))
                return out = managed::Value::Float(static_cast<float>(value.int32)), true;
        }
        if (parameter == core.doubleType)
        {
            // Widening keeps the exact value, both from float here and from int32 below.
            if (is(managed::ValueKind::Float, core.single))
                return out = managed::Value::Double(value.float32), true;
            if (is(managed::ValueKind::Int32, core.int32))
                return out = managed::Value::Double(value.int32), true;
        }
        const managed::ValueKind primitive = PrimitiveKind(parameter);
        // The answer is final for a primitive parameter. A mismatch returns false at once, so a
        // boxed number never reaches the reference rules for such a parameter.
        if (primitive != managed::ValueKind::None)
            return is(primitive, parameter) ? (out = value, true) : false;
        // An enumeration takes a box of exactly its type.
        if (isBox && parameter->IsEnum())
            return boxClass == parameter ? (out = value, true) : false;
    }
    // Hands on argument and not value, so a boxed number stays boxed for a method that takes a
    // plain object.
    if (parameter == core.object)
        return out = argument, true;
    // Every path in this block returns, which leaves only reference-type parameters for the tests
    // below.
    if (parameter->IsValueType())
    {
        // A record in place, or a box of exactly the parameter's class: the call reads the box's copy.
        if (argument.kind == managed::ValueKind::Record)
            return argument.recordClass == parameter ? (out = argument, true) : false;
        // out then carries the address of the record instead of a reference to the box, so the
        // caller has to keep argument alive until the call is over.
        if (argument.kind == managed::ValueKind::Object && argument.object->GetClass() == parameter)
            if (void* record = managed::GetBoxedRecordAddress(argument.object.Get()))
                return out = managed::Value::Record(record, parameter), true;
        return false;
    }
    if (argument.kind == managed::ValueKind::None)
        return out = argument, true;  // null fits every reference parameter
    if (argument.kind != managed::ValueKind::Object)
        return false;
    // What is left is an object for a class parameter: it fits when its class is the parameter's
    // class or derives from it.
    const managed::Class* argumentClass = argument.object->GetClass();
    if (argumentClass == nullptr || !argumentClass->IsSubclassOf(parameter, false))
        return false;
    out = argument;
    return true;
}
} // namespace

// Gives null both when the script lacks the method and when there is no instance or script cache
// yet. InvokeMethodWithArgument accepts that null, so the result can be passed on unchecked.
ScriptingMethodPtr MonoBehaviour::FindMethod(const char* name) const
{
    if (GetInstance() == nullptr || m_ScriptCache == nullptr)
        return nullptr;
    return m_ScriptCache->FindMethod(name);
}

// Takes one of three routes by parameter count: call without arguments, call with one converted
// argument, or report a count mismatch. An empty Value comes back from every early exit and may
// also be a method's normal result, so only exceptionOut tells whether the script threw.
// exceptionOut must not be null.
managed::Value MonoBehaviour::InvokeMethodWithArgument(ScriptingMethodPtr method, const managed::Value* argument,
                                                       ScriptingExceptionRef* exceptionOut)
{
    // Cleared before the early returns, so a caller that reuses the reference does not see the
    // exception of a previous call.
    exceptionOut->Reset();
    ScriptingObjectPtr instance = GetInstance();
    if (method == nullptr || method->method == nullptr || instance == nullptr)
        return managed::Value();
    if (!ThreadAttached())
        return managed::Value();
    const managed::Method& runtimeMethod = *method->method;
    const int parameterCount = runtimeMethod.GetParameterCount();
    // The managed callers pass a null value when they have none.
    if (argument != nullptr && argument->kind == managed::ValueKind::None)
        argument = nullptr;
    // A surplus argument is dropped without an error: a method without parameters can be called by
    // name with a value.
    if (parameterCount == 0)
        return InvokeScriptingMethod(*method, instance, {}, exceptionOut);
    if (parameterCount == 1 && argument != nullptr)
    {
        // The span passed to the call points at this local, which stays in scope until the call
        // returns.
        managed::Value converted;
        if (ConvertArgument(runtimeMethod.GetParameterClass(0), *argument, converted))
            return InvokeScriptingMethod(*method, instance, std::span<const managed::Value>(&converted, 1), exceptionOut);
        // Anything else: the managed side converts through reflection.
        ScriptingManager* manager = GetScriptingManagerPtr();
        ScriptingMethodPtr invokeMember =
            manager != nullptr ? manager->GetCommonClasses().setupCoroutineInvokeMember : nullptr;
        // Without this helper an argument that ConvertArgument refused cannot be delivered, and
        // the call ends with no report.
        if (invokeMember == nullptr)
            return managed::Value();
        // The helper receives the target instance, the method's name and the argument as it came
        // in, before conversion. It is called with a null instance because the target travels as
        // the first argument. The third slot stays empty unless the argument is an object.
        managed::Value arguments[3];
        arguments[0] = managed::Value::FromObject(managed::Ref<managed::Object>(instance));
        arguments[1] = managed::Value::FromObject(managed::String::FromUtf8(runtimeMethod.GetName()));
        if (argument->kind == managed::ValueKind::Object)
            arguments[2] = *argument;
        return InvokeScriptingMethod(*invokeMember, nullptr, arguments, exceptionOut);
    }
    // snprintf cuts the text at 159 characters, so a very long method name shortens only this
    // second line; the first line is built as a std::string and keeps the full name.
    char buffer[160];
    const std::string& name = runtimeMethod.GetName();
    std::string message = "Failed to call function " + name + " of class " + GetScriptClassName().c_str() + "\n";
    // Reached with two or more parameters, or with one parameter and no argument. A method Hit
    // taking two values but given one yields "Calling function Hit with 1 parameter but the
    // function requires 2."
    if (parameterCount >= 2 && argument != nullptr)
        std::snprintf(buffer, sizeof(buffer), "Calling function %s with 1 parameter but the function requires %d.",
                      name.c_str(), parameterCount);
    else
        std::snprintf(buffer, sizeof(buffer), "Calling function %s with no parameters but the function requires %d.",
                      name.c_str(), parameterCount);
    ReportError(message + buffer, this);
    return managed::Value();
}

// Runs the method and hands an object result to TryCreateCoroutine. Null means no coroutine came
// of it: the call threw, gave no object, or destroyed the behaviour.
Coroutine* MonoBehaviour::InvokeMethodOrStartCoroutine(ScriptingMethodPtr method, const managed::Value* argument)
{
    ScriptingExceptionRef exception;
    // Read before the call, because the script may destroy this behaviour and its members must not
    // be read afterwards.
    const SInt32 instanceID = GetInstanceID();
    managed::Value result = InvokeMethodWithArgument(method, argument, &exception);
    if (exception.Get() != nullptr)
    {
        // The log context is looked up again by ID, which gives null instead of a dangling pointer
        // if the object is gone.
        LogScriptingException(exception, Object::IDToPointer(instanceID), nullptr);
        return nullptr;
    }
    // Numbers, records and empty results cannot be a coroutine, so they end here.
    if (result.kind != managed::ValueKind::Object)
        return nullptr;
    // The call may have destroyed this behaviour.
    if (Object::IDToPointer(instanceID) != this)
        return nullptr;
    return TryCreateCoroutine(method, result);
}

// --- Engine messages ------------------------------------------------------------------------

bool MonoBehaviour::CanHandleMessage(Object& receiver, int messageID, MessageData&)
{
    MonoBehaviour* behaviour = AsBehaviour(receiver);
    if (behaviour == nullptr || behaviour->GetInstance() == nullptr || behaviour->m_ScriptCache == nullptr)
        return false;
    // The cache holds the engine messages in a run of slots beginning at kMessageMethodsStart, so
    // message 3 sits at kMessageMethodsStart + 3. HandleEngineMessage and GetSupportedMessages use
    // the same offset and have to change with it.
    return behaviour->m_ScriptCache->GetMethod(kMessageMethodsStart + messageID) != nullptr;
}

// Delivers one engine message to the script. It repeats the tests of CanHandleMessage, so a
// receiver that cannot take the message is skipped quietly.
void MonoBehaviour::HandleEngineMessage(Object& receiver, int messageID, MessageData& data)
{
    MonoBehaviour* behaviour = AsBehaviour(receiver);
    if (behaviour == nullptr || behaviour->GetInstance() == nullptr || behaviour->m_ScriptCache == nullptr)
        return;
    ScriptingMethodPtr method = behaviour->m_ScriptCache->GetMethod(kMessageMethodsStart + messageID);
    if (method == nullptr)
        return;
    // A disabled behaviour still receives messages, except those whose options carry
    // kOnlyWhileEnabled. If there is no registry, options is 0 and the message goes through.
    if (!behaviour->GetEnabled())
    {
        MessageHandlerRegistry* registry = GetMessageHandlersPtr();
        const int options = registry != nullptr ? registry->GetMessageIdentifier(messageID).options : 0;
        if ((options & MessageIdentifier::kOnlyWhileEnabled) != 0)
            return;
    }
    ScriptingInvocation invocation(method);
    invocation.object = behaviour->GetInstance();
    invocation.logContextInstanceID = behaviour->GetInstanceID();
    invocation.classContext = behaviour->GetClass();
    const int parameterCount = method->method != nullptr ? method->method->GetParameterCount() : 0;
    // A converted report's object lives through the call.
    managed::Ref<managed::Object> converted;
    // A script may leave out the parameter of a message. The data is then ignored, and no managed
    // object is made for a collision that nobody reads.
    if (parameterCount > 0)
    {
        switch (data.kind)
        {
        // Adds no argument, even though the method declares a parameter.
        case kMessageParameterNone: break;
        case kMessageParameterInt: invocation.arguments.AddInt(data.GetInt()); break;
        case kMessageParameterBool: invocation.arguments.AddBoolean(data.GetBool()); break;
        case kMessageParameterFloat: invocation.arguments.AddFloat(data.GetFloat()); break;
        case kMessageParameterManagedObject:
        {
            ScriptingObjectPtr object = static_cast<ScriptingObjectPtr>(data.managedObject);
            managed::Class* parameterClass = method->method->GetParameterClass(0);
            // A wrong type would hand the script an object its parameter cannot hold, so the
            // message is reported and dropped. Null skips the test because it fits any reference
            // parameter.
            if (object != nullptr && parameterClass != nullptr &&
                (object->GetClass() == nullptr || !object->GetClass()->IsSubclassOf(parameterClass, true)))
            {
                ReportError(method->method->GetName() + " couldn't be called because the expected parameter " +
                                parameterClass->GetName() + " doesn't match " +
                                (object->GetClass() != nullptr ? object->GetClass()->GetName() : std::string()) + ".",
                            behaviour);
                return;
            }
            invocation.arguments.AddObject(object);
            break;
        }
        case kMessageParameterCollision:
        case kMessageParameterCollision2D:
        case kMessageParameterControllerHit:
            // These reports are engine data without a managed object of their own, so one is built
            // for this call. It is stored in the outer variable because the argument list gets
            // only the bare pointer.
            converted = ConvertMessageArgument(data);
            invocation.arguments.AddObject(converted.Get());
            break;
        default:
            // The remaining kinds carry an engine object; the script receives its managed twin,
            // which is created here if it does not exist yet.
            invocation.arguments.AddObject(GetOrCreateScriptingObject(data.GetPointer<Object>()));
            break;
        }
    }
    ScriptingExceptionRef exception;
    // Remembered ahead of the call for the test below: the script may destroy the behaviour, and
    // only an ID that still leads to the same pointer proves it is alive.
    const SInt32 instanceID = behaviour->GetInstanceID();
    managed::Value result = invocation.Invoke(&exception);
    // A message method that returns an object may be a coroutine, so it is offered to
    // TryCreateCoroutine just as in InvokeMethodOrStartCoroutine.
    if (exception.Get() == nullptr && result.kind == managed::ValueKind::Object &&
        Object::IDToPointer(instanceID) == behaviour)
        behaviour->TryCreateCoroutine(method, result);
}

// Turns the script's message methods into flags. Some flags cover several messages: a script with
// only OnCollisionExit sets kHasCollisionEnterExit, and any of the three 2D collision messages
// sets kHasCollision2D. Without an instance or a cache the mask is 0.
UInt32 MonoBehaviour::GetSupportedMessages()
{
    if (GetInstance() == nullptr || m_ScriptCache == nullptr)
        return 0;
    // A negative ID would address a slot in front of the message methods, so it counts as not
    // supported.
    auto has = [this](const MessageIdentifier& message) {
        return message.messageID >= 0 && m_ScriptCache->GetMethod(kMessageMethodsStart + message.messageID) != nullptr;
    };
    UInt32 mask = 0;
    if (has(kOnCollisionStay))
        mask |= kHasCollisionStay;
    if (has(kOnCollisionEnter) || has(kOnCollisionExit))
        mask |= kHasCollisionEnterExit;
    if (has(kOnWillRenderObject))
        mask |= kHasOnWillRenderObject;
    if (has(kOnAnimatorMove))
        mask |= kHasOnAnimatorMove;
    if (has(kOnAnimatorIK))
        mask |= kHasOnAnimatorIK;
    if (has(kOnCollisionEnter2D) || has(kOnCollisionExit2D) || has(kOnCollisionStay2D))
        mask |= kHasCollision2D;
    return mask;
}

// --- Camera hooks -------------------------------------------------------------------------------

void MonoBehaviour::CallOnRenderObject()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // Holds the managed instance through EnsureStart and the call, either of which can run script
    // code that destroys the behaviour.
    managed::Ref<managed::Object> keep(instance);
    if (!m_DidStart)
    {
        EnsureStart();
        // The start may have destroyed this behaviour. The check goes through the instance, which
        // keep holds alive, because reading a member of this could already be invalid.
        if (GetCachedPtrFromScriptingObject(instance) == nullptr)
            return;
    }
    ScriptingMethodPtr method = GetMethod(kMethodOnRenderObject);
    // Tested after the start, since the script's own start code can deactivate the game object.
    if (method == nullptr || !IsGameObjectActive())
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.object = instance;
    invocation.logContextInstanceID = GetInstanceID();
    invocation.Invoke();
}

// Does for a passed object what CallOnRenderObject does for this: hold the instance, start the
// script if needed, check that it survived, then call.
void MonoBehaviour::CallOnRenderImage(Object* object, Object* source, Object* destination)
{
    MonoBehaviour* behaviour = object != nullptr ? AsBehaviour(*object) : nullptr;
    if (behaviour == nullptr)
        return;
    ScriptingObjectPtr instance = behaviour->GetInstance();
    if (instance == nullptr)
        return;
    managed::Ref<managed::Object> keep(instance);
    if (!behaviour->m_DidStart)
    {
        behaviour->EnsureStart();
        if (GetCachedPtrFromScriptingObject(instance) == nullptr)
            return;
    }
    ScriptingMethodPtr method = behaviour->GetMethod(kMethodOnRenderImage);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.logContextInstanceID = behaviour->GetInstanceID();
    // The order of these two calls sets the order of the script's parameters: source first,
    // destination second.
    invocation.arguments.AddObject(GetOrCreateScriptingObject(source));
    invocation.arguments.AddObject(GetOrCreateScriptingObject(destination));
    invocation.Invoke();
}

// --- GUI ------------------------------------------------------------------------------------------

void* MonoBehaviour::GetObjectGUIState()
{
    // Created on first use and kept, so that later GUI passes of this behaviour get the same state
    // back.
    if (m_ObjectGUIState == nullptr)
        m_ObjectGUIState = GetMonoBehaviourGUIHooks().CreateObjectGUIState();
    return m_ObjectGUIState;
}

// Runs one GUI pass: begin hook, managed begin, the script's OnGUI, managed end, end hook. An
// exception in OnGUI replaces the last two steps with their exception versions. The result tells
// whether the current event was used; it is false if the script could not run or its exception was
// logged.
bool MonoBehaviour::DoGUI(int layoutMode, int skinMode)
{
    ScriptingObjectPtr instance = GetInstance();
    ScriptingMethodPtr onGUI = GetMethod(kMethodOnGUI);
    if (instance == nullptr || onGUI == nullptr)
        return false;
    managed::Ref<managed::Object> keep(instance);
    if (!m_DidStart)
    {
        EnsureStart();
        if (GetCachedPtrFromScriptingObject(instance) == nullptr)
            return false;
    }
    MonoBehaviourGUIHooks& hooks = GetMonoBehaviourGUIHooks();
    // Each path from here on must close the pass, with EndOnGUI or with EndOnGUIThroughException.
    // All early returns therefore stand above this line.
    hooks.BeginOnGUI(GetObjectGUIState());

    // OnGUI may destroy the behaviour, so the code after it works with this ID and other locals
    // and reads no members.
    const SInt32 instanceID = GetInstanceID();
    ScriptingManager* manager = GetScriptingManagerPtr();
    const CommonScriptingClasses* common = manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    if (common != nullptr && common->beginGUI != nullptr)
    {
        ScriptingInvocation begin(common->beginGUI);
        // The begin method takes skin mode, instance ID and layout mode in this order; the end
        // method takes the layout mode alone.
        begin.arguments.AddInt(skinMode);
        begin.arguments.AddInt(instanceID);
        begin.arguments.AddInt(layoutMode);
        begin.logContextInstanceID = instanceID;
        begin.Invoke();
    }

    ScriptingInvocationNoArgs invocation(onGUI);
    invocation.object = instance;
    invocation.logContextInstanceID = instanceID;
    // Logging is held back because EndGUIFromException has to see the exception first and may
    // declare it handled.
    invocation.logException = false;
    ScriptingExceptionRef exception;
    invocation.Invoke(&exception);
    // A lambda, so that the event type is read at the return and shows what the script did to the
    // event, not its type before OnGUI.
    auto eventUsed = [&hooks] { return hooks.GetCurrentEventType() == kUsedEventType; };
    if (exception.Get() != nullptr)
    {
        managed::Value argument = managed::Value::FromObject(managed::Ref<managed::Object>(exception.Get()));
        managed::Value handled = CallStaticMethodByClassName("GUIUtility", "EndGUIFromException",
                                                             std::span<const managed::Value>(&argument, 1));
        hooks.EndOnGUIThroughException();
        // A true result means the exception was handled: it is not logged, and the event is judged
        // as after a normal pass. Anything else, including an empty result, falls through to the
        // log.
        if (handled.kind == managed::ValueKind::Boolean && handled.boolean)
            return eventUsed();
        LogScriptingException(exception, Object::IDToPointer(instanceID), nullptr);
        return false;
    }
    if (common != nullptr && common->endGUI != nullptr)
    {
        ScriptingInvocation end(common->endGUI);
        end.arguments.AddInt(layoutMode);
        end.logContextInstanceID = instanceID;
        end.Invoke();
    }
    hooks.EndOnGUI();
    return eventUsed();
}

// --- Audio ---------------------------------------------------------------------------------------------

void* MonoBehaviour::GetAudioCustomFilter()
{
    MonoBehaviourAudioFilterHooks& hooks = GetMonoBehaviourAudioFilterHooks();
    if (m_AudioCustomFilter == nullptr)
    {
        // Both conditions apply only to creation. A filter that already exists is still returned
        // after the game object goes inactive.
        if (GetMethod(kMethodOnAudioFilterRead) == nullptr || !IsGameObjectActive())
            return nullptr;
        m_AudioCustomFilter = hooks.CreateAudioCustomFilter(*this);
        if (m_AudioCustomFilter == nullptr)
            return nullptr;
    }
    return hooks.GetFilterDSP(m_AudioCustomFilter);
}

// Unlike GetAudioCustomFilter this never creates a filter, so it suits callers that only want to
// look.
void* MonoBehaviour::GetExistingAudioFilterUnit()
{
    if (m_AudioCustomFilter == nullptr)
        return nullptr;
    return GetMonoBehaviourAudioFilterHooks().GetExistingFilterDSP(m_AudioCustomFilter);
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    // May create the filter as a side effect. If there is none to be had, the call does nothing
    // and the wish is not stored for later.
    if (void* unit = GetAudioCustomFilter())
        GetMonoBehaviourAudioFilterHooks().SetDSPBypass(unit, bypass);
}
