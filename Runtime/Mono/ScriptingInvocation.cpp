/*
 * Calls managed methods for native code, either through an invocation object that carries the
 * method, target, arguments and log settings, or through static-call helpers that find a method by
 * name. Both ways clear the caller's exception first; when the call throws, they hand the
 * exception out and return an empty value. Checking the target and arguments is a separate step
 * that callers run before Invoke or combine with it through CheckAndInvoke. Objects can also be
 * kept alive per thread until its open script calls have returned.
 */
#include "Runtime/Mono/ScriptingInvocation.h"

#include <string>
#include <vector>
#include "Platform/Managed/Exception.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// The context is kept as an ID and looked up only when something is reported, so an invocation
// holds no object pointer that could go stale. An ID of 0 means no context.
Object* ContextObject(SInt32 instanceID)
{
    return instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
}

void ReportError(const std::string& message, const Object* context)
{
    ReportMessage(message.c_str(), 0, "", 0, kLogModeError, context, 0);
}

// What the open script calls of this thread keep alive.
thread_local std::vector<managed::Ref<managed::Object>> t_Kept;

} // namespace

void ScriptCallScope::KeepUntilCallsReturn(managed::Object* object)
{
    // With no script call open on this thread, there is no call whose return would release the
    // object, so it is not kept.
    if (object == nullptr || t_Depth == 0)
        return;
    t_Kept.emplace_back(object);
    // ReleaseKept tests this flag and not the list, so it has to be set with every object added.
    t_HasKept = true;
}

void ScriptCallScope::ReleaseKept() noexcept
{
    // Releasing may destroy objects that free handles or call scripts again:
    // take the list first, and go on until nothing new was kept.
    while (t_HasKept && t_Depth == 0)
    {
        // The swap empties t_Kept before anything is released, so an object kept during clear()
        // goes into the thread's list and not into the one being destroyed. The flag is reset
        // before clear() for the same reason: if it is set again meanwhile, the loop takes another
        // turn.
        std::vector<managed::Ref<managed::Object>> kept;
        kept.swap(t_Kept);
        t_HasKept = false;
        kept.clear();
    }
}

managed::Value ScriptingInvocationNoArgs::InvokeWith(const ScriptingArguments* arguments,
                                                     ScriptingExceptionRef* exceptionOut)
{
    // Both exceptions are cleared before the method is tested, so that an early return does not
    // leave the exception of an earlier call in place.
    exceptionOut->Reset();
    exception.Reset();
    if (method == nullptr)
        return managed::Value();
    std::span<const managed::Value> values;
    if (arguments != nullptr)
        values = arguments->GetValues();
    managed::Value result = InvokeScriptingMethod(*method, object, values, exceptionOut);
    if (exceptionOut->Get() == nullptr)
        return result;
    // The invocation keeps its own reference, so the exception can still be read after the
    // overload without a parameter, whose local one is gone by then.
    exception = *exceptionOut;
    if (logException)
        LogScriptingException(exception, ContextObject(logContextInstanceID), nullptr);
    return managed::Value();
}

managed::Value ScriptingInvocationNoArgs::Invoke(ScriptingExceptionRef* exceptionOut)
{
    return InvokeWith(nullptr, exceptionOut);
}

managed::Value ScriptingInvocationNoArgs::Invoke()
{
    ScriptingExceptionRef local;
    return Invoke(&local);
}

bool ScriptingInvocationNoArgs::Check()
{
    // This test comes first because the messages below read the method's name through
    // method->method.
    if (method == nullptr || method->method == nullptr)
    {
        ReportError("Failed to call function because it was null", nullptr);
        return false;
    }
    // The target must match the method in both directions: an instance method needs an object, and
    // a static one must not have any.
    if (method->isInstance && object == nullptr)
    {
        ReportError("Failed to call instance function " + method->method->GetName() +
                        " because the no object was provided",
                    ContextObject(logContextInstanceID));
        return false;
    }
    if (!method->isInstance && object != nullptr)
    {
        ReportError("Failed to call static function " + method->method->GetName() + " because an object was provided",
                    ContextObject(logContextInstanceID));
        return false;
    }
    return true;
}

managed::Value ScriptingInvocationNoArgs::CheckAndInvoke()
{
    if (!Check())
        return managed::Value();
    return Invoke();
}

bool ScriptingInvocationNoArgs::InvokeForBoolean(ScriptingExceptionRef* exceptionOut)
{
    managed::Value result = Invoke(exceptionOut);
    // An exception or a result of another kind reads as false. Callers that must tell failure from
    // a real false look at exceptionOut.
    return exceptionOut->Get() == nullptr && result.kind == managed::ValueKind::Boolean && result.boolean;
}

managed::Value ScriptingInvocation::Invoke(ScriptingExceptionRef* exceptionOut)
{
    return InvokeWith(&arguments, exceptionOut);
}

bool ScriptingInvocation::Check()
{
    // The base check also ensures that method->method is not null before it is dereferenced below.
    if (!ScriptingInvocationNoArgs::Check())
        return false;
    const managed::Method& runtimeMethod = *method->method;
    // This and the class mismatch below fail without a message, unlike the failures of the base
    // check.
    if (runtimeMethod.GetParameterCount() != arguments.GetCount())
        return false;
    for (int i = 0; i < arguments.GetCount(); ++i)
    {
        // Only arguments added as objects are compared with the parameter's class. Numbers,
        // strings and arrays pass here whatever the parameter is.
        if (arguments.GetKind(i) != ScriptingArguments::kObject)
            continue;
        const managed::Value& value = arguments.GetValue(i);
        managed::Class* parameterClass = runtimeMethod.GetParameterClass(i);
        // A null argument fits any parameter, and without a parameter class there is nothing to
        // compare with.
        if (value.object.Get() == nullptr || parameterClass == nullptr)
            continue;
        managed::Class* argumentClass = value.object->GetClass();
        if (argumentClass == nullptr || !argumentClass->IsSubclassOf(parameterClass, false))
            return false;
    }
    return true;
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || klass == nullptr || methodName == nullptr)
        return;
    // The method registry is shared, so the lookup runs under the scripting cache mutex, which is
    // held until the constructor ends.
    MutexLock lock(GetScriptingCacheMutex());
    method = manager->GetScriptingMethodRegistry().GetMethod(klass, methodName);
    classContext = klass;
}

bool CheckThreadAttachedToScripting()
{
    if (IsScriptingThreadAttached())
        return true;
    ReportMessage(kThreadNotAttachedMessage, 0, "", 0, kThreadNotAttachedMode, nullptr, 0);
    return false;
}

namespace
{
managed::Value CallStatic(const managed::Method& runtimeMethod, std::span<const managed::Value> arguments,
                          ScriptingExceptionRef* exceptionOut)
{
    // Reset before the thread test, so that a call refused on an unattached thread does not leave
    // an old exception for the caller to find.
    exceptionOut->Reset();
    if (!CheckThreadAttachedToScripting())
        return managed::Value();
    managed::Value result;
    runtimeMethod.Invoke(nullptr, arguments, &result, exceptionOut);
    if (exceptionOut->Get() != nullptr)
    {
        LogScriptingException(*exceptionOut, nullptr, nullptr);
        return managed::Value();
    }
    return result;
}
} // namespace

managed::Value CallStaticMethod(ScriptingClassPtr klass, const char* methodName,
                                std::span<const managed::Value> arguments, ScriptingExceptionRef* exceptionOut)
{
    // A null class or name is treated like a method that was not found, so both end in the same
    // error and an empty value.
    const managed::Method* runtimeMethod =
        klass != nullptr && methodName != nullptr ? ToManagedClass(klass)->FindMethod(methodName) : nullptr;
    if (runtimeMethod == nullptr)
    {
        // CallStatic is not reached on this path, so the exception has to be cleared here.
        exceptionOut->Reset();
        ReportError(std::string("Couldn't call method ") + (methodName != nullptr ? methodName : "") + " in class " +
                        GetScriptingClassName(klass) + " because it wasn't found.",
                    nullptr);
        return managed::Value();
    }
    return CallStatic(*runtimeMethod, arguments, exceptionOut);
}

managed::Value CallStaticMethod(ScriptingClassPtr klass, const char* methodName,
                                std::span<const managed::Value> arguments)
{
    ScriptingExceptionRef local;
    return CallStaticMethod(klass, methodName, arguments, &local);
}

managed::Value CallStaticMethodByClassName(const char* className, const char* methodName,
                                           std::span<const managed::Value> arguments,
                                           ScriptingExceptionRef* exceptionOut)
{
    // The class is given by name only and is searched for in the engine's namespaces, so one
    // message covers a missing class and a missing method.
    const managed::Method* runtimeMethod =
        className != nullptr && methodName != nullptr ? FindMethodInEngineNamespaces(className, methodName) : nullptr;
    if (runtimeMethod == nullptr)
    {
        exceptionOut->Reset();
        ReportError(std::string("Couldn't call method ") + (methodName != nullptr ? methodName : "") +
                        " because the class " + (className != nullptr ? className : "") +
                        " or method couldn't be found.",
                    nullptr);
        return managed::Value();
    }
    return CallStatic(*runtimeMethod, arguments, exceptionOut);
}

managed::Value CallStaticMethodByClassName(const char* className, const char* methodName,
                                           std::span<const managed::Value> arguments)
{
    ScriptingExceptionRef local;
    return CallStaticMethodByClassName(className, methodName, arguments, &local);
}
