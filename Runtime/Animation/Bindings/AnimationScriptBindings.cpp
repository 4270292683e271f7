/*
 * Connects the animation core to managed scripts. When an animation event fires, the hook looks up
 * the script's method by name, chooses one argument from the event by the class of the method's
 * parameter, invokes the method, and lets a result that came without an exception start a
 * coroutine. The same hook object also tells where a script's instance lies in memory and how far
 * its fields reach, and releases the managed twin of a state. The object keeps no data between
 * calls; registration gives its address to the animation core, and unregistration takes it out
 * again.
 */
#include "Runtime/Animation/Bindings/AnimationScriptBindings.h"

#include <algorithm>
#include <cstdint>
#include "Platform/Managed/Class.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationScriptingHooks.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Bindings/AnimationBindingsInternal.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Core/BaseClasses/Component.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Core/Object.h"

namespace animscript
{
namespace
{
// What an event method's one parameter asks for, tested in this order.
enum class EventArgument
{
    kNone,
    kFloat,
    kInt,
    kString,
    kEvent,
    kObject,
    kEnum,
    kUnsupported,
};

// Classes are compared by pointer, so there is no widening or narrowing: a double parameter does
// not match float and ends as kUnsupported. A method without parameters is accepted whatever the
// event carries.
EventArgument ClassifyEventMethod(const managed::Method& method)
{
    if (method.GetParameterCount() == 0)
        return EventArgument::kNone;
    if (method.GetParameterCount() > 1)
        return EventArgument::kUnsupported;
    const managed::Class* parameter = method.GetParameterClass(0);
    // The checks further down call methods on the parameter's class, so a parameter without one
    // has to be refused here.
    if (parameter == nullptr)
        return EventArgument::kUnsupported;
    if (parameter == managed::ClassOf<float>())
        return EventArgument::kFloat;
    if (parameter == managed::ClassOf<int32_t>())
        return EventArgument::kInt;
    if (parameter == managed::ClassOf<managed::String>())
        return EventArgument::kString;
    if (parameter == managed::ClassOf<VelmoEngine::AnimationEvent>())
        return EventArgument::kEvent;
    const managed::Class* engineObject = managed::ClassOf<VelmoEngine::Object>();
    // A parameter of the base class and one of a derived class both count. The class of the object
    // the event refers to is not compared with the parameter's class here.
    if (parameter == engineObject || parameter->IsSubclassOf(engineObject, false))
        return EventArgument::kObject;
    // Enumerations have a class each, so they cannot be matched by pointer like the types above.
    if (parameter->IsEnum())
        return EventArgument::kEnum;
    return EventArgument::kUnsupported;
}

// Bytes a field takes in its object (references: one pointer).
size_t FieldByteSize(const managed::Field& field)
{
    switch (field.GetTypeCode())
    {
        case managed::kTypeCodeBoolean:
        case managed::kTypeCodeSByte:
        case managed::kTypeCodeByte:
            return 1;
        case managed::kTypeCodeChar:
        case managed::kTypeCodeInt16:
        case managed::kTypeCodeUInt16:
            return 2;
        case managed::kTypeCodeInt32:
        case managed::kTypeCodeUInt32:
        case managed::kTypeCodeSingle:
            return 4;
        case managed::kTypeCodeInt64:
        case managed::kTypeCodeUInt64:
        case managed::kTypeCodeDouble:
            return 8;
        case managed::kTypeCodeValueType:
        {
            const managed::Class* type = field.GetTypeClass();
            // A value type with a record size takes that many bytes; a size of zero, or no class
            // at all, falls through to 4.
            if (type != nullptr && type->GetRecordSize() != 0)
                return type->GetRecordSize();
            return 4; // an enumeration
        }
        default:
            // Type codes not listed above are counted as one pointer.
            return sizeof(void*);
    }
}

class ScriptingHooks final : public AnimationScriptingHooks
{
public:
    void InvokeAnimationEvent(Component& behaviour, AnimationEvent& event) override
    {
        MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(&behaviour);
        // A component that is not a script is passed over without a message, and so is a script
        // without an instance or without the named method. One event can be offered to several
        // behaviours, and not each of them has to handle it.
        if (script == nullptr)
            return;
        ScriptingObjectPtr instance = script->GetInstance();
        if (instance == nullptr)
            return;
        ScriptingMethodPtr method = script->FindMethod(event.functionName.c_str());
        if (method == nullptr || method->method == nullptr)
            return;
        const EventArgument kind = ClassifyEventMethod(*method->method);
        // Reported with the behaviour as the log's context and left before an invocation is built,
        // so a method with a wrong signature does not run with a missing argument.
        if (kind == EventArgument::kUnsupported)
        {
            ErrorStringObject(FormatString("Failed to call AnimationEvent %s of class %s.\nThe function must have "
                                           "either 0 or 1 parameters and the parameter can only be: string, float, "
                                           "int, enum, Object and AnimationEvent.",
                                           method->method->GetName().c_str(), script->GetScriptClassName().c_str())
                                  .c_str(),
                              &behaviour);
            return;
        }
        ScriptingInvocation invocation(method);
        invocation.object = instance;
        invocation.logContextInstanceID = behaviour.GetInstanceID();
        // The event handed to the method refers to the clip's record for the call only.
        managed::Ref<VelmoEngine::AnimationEvent> bound;
        // A method without parameters reaches the default case and gets no argument; kUnsupported
        // has already returned.
        switch (kind)
        {
            case EventArgument::kFloat:
                invocation.arguments.AddFloat(event.floatParameter);
                break;
            case EventArgument::kInt:
            // Enumerations share the event's integer: an intParameter of 4 arrives as the
            // enumeration value 4.
            case EventArgument::kEnum:
                invocation.arguments.AddInt(event.intParameter);
                break;
            case EventArgument::kString:
                invocation.arguments.AddString(event.data.c_str());
                break;
            case EventArgument::kEvent:
                bound = managed::New<VelmoEngine::AnimationEvent>();
                bound->m_Ptr = &event;
                // Marks the record as not owned by the managed event, because it belongs to the
                // caller.
                bound->m_OwnsData = 0;
                invocation.arguments.AddObject(bound.Get());
                break;
            case EventArgument::kObject:
            {
                Object* object = event.objectReferenceParameter;
                invocation.arguments.AddObject(GetOrCreateScriptingObject(object));
                break;
            }
            default:
                break;
        }
        // The exception is collected here, so the steps after the call also run when the method
        // throws.
        ScriptingExceptionRef exception;
        const managed::Value returned = invocation.Invoke(&exception);
        // A script can keep the event object after the call. With its pointer cleared, a later
        // access raises an exception instead of reading a record that may be gone.
        if (bound)
            bound->m_Ptr = nullptr;
        // The method may have destroyed its own instance; a coroutine needs it.
        if (exception.Get() == nullptr && script->IsInstanceAlive())
            script->TryCreateCoroutine(method, returned);
    }

    uintptr_t GetManagedInstanceAddress(Object& behaviour) override
    {
        MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(&behaviour);
        // The answer is 0 both for a component that is not a script and for a script whose
        // instance is null.
        return script != nullptr ? reinterpret_cast<uintptr_t>(script->GetInstance()) : 0;
    }

    // The extent of the instance's declared fields (its class and bases):
    // field offsets of the binding tables count inside it.
    size_t GetManagedInstanceSize(Object& behaviour) override
    {
        MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(&behaviour);
        ScriptingObjectPtr instance = script != nullptr ? script->GetInstance() : nullptr;
        if (instance == nullptr)
            return 0;
        const uintptr_t base = reinterpret_cast<uintptr_t>(instance);
        size_t extent = 0;
        // The largest field end over the whole class chain is kept, so the order of classes and
        // fields has no effect on the result.
        for (const managed::Class* klass = instance->GetClass(); klass != nullptr; klass = klass->GetParent())
        {
            for (const managed::Field& field : klass->GetFields())
            {
                if (field.IsStatic())
                    continue;
                const uintptr_t address = reinterpret_cast<uintptr_t>(field.GetAddress(instance));
                // The subtraction below is unsigned; an address under the base would wrap to a
                // huge extent.
                if (address < base)
                    continue;
                // Offset plus size is the field's end. With a float at offset 16 and a bool at 20
                // the ends are 20 and 21, so the extent becomes 21, without padding after the last
                // field.
                extent = std::max(extent, static_cast<size_t>(address - base) + FieldByteSize(field));
            }
        }
        return extent;
    }

    void ReleaseStateTwin(AnimationState& state) override
    {
        // The handle is the state's first word.
        ReleaseTrackedReference(&state.GetManagedTwinHandle());
    }
};

ScriptingHooks s_AnimationScriptingHooks;
} // namespace
} // namespace animscript

void RegisterAnimationScriptBindings()
{
    animscript::RegisterAnimationComponentBindings();
    animscript::RegisterAnimationClipBindings();
    animscript::RegisterAnimationCurveBindings();
    // The same address is set on each call, so repeating the registration leaves the same hooks in
    // place.
    SetAnimationScriptingHooks(&animscript::s_AnimationScriptingHooks);
}

void UnregisterAnimationScriptBindings()
{
    // Hooks that something else has installed since are left alone.
    if (&GetAnimationScriptingHooks() == &animscript::s_AnimationScriptingHooks)
        SetAnimationScriptingHooks(nullptr);
}
