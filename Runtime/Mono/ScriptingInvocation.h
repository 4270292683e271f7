#pragma once
// Every call from engine code into managed code goes through one of these
// records (or InvokeScriptingMethod beneath them). A record names the
// method, the receiver, the engine object that log messages point to and
// whether an exception is logged. Invoking never lets a managed exception
// unwind engine code: it comes back in the out parameter and, unless
// logging is switched off, is logged with its managed stack trace.
// Records live on the caller's stack and are used by one thread; that
// thread must be attached to the scripting runtime.
#include <span>
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Value.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Mono/ScriptingArguments.h"
#include "Runtime/Mono/ScriptingTypes.h"

// A call without arguments.
class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(ScriptingMethodPtr method) : method(method) {}
    virtual ~ScriptingInvocationNoArgs() = default;
    ScriptingInvocationNoArgs(const ScriptingInvocationNoArgs&) = delete;
    ScriptingInvocationNoArgs& operator=(const ScriptingInvocationNoArgs&) = delete;

    // Calls the method (no checks: see Check). Returns its result (None for
    // void or after an exception). An exception is stored in `exception`,
    // handed to *exceptionOut and logged when logException is set.
    virtual managed::Value Invoke(ScriptingExceptionRef* exceptionOut);
    managed::Value Invoke();
    // Reports a missing method, an instance method without receiver or a
    // static method with one; false then.
    virtual bool Check();
    // Check, then Invoke when it passed (None when it did not).
    managed::Value CheckAndInvoke();
    // True when no exception was raised and the method returned true.
    bool InvokeForBoolean(ScriptingExceptionRef* exceptionOut);

    ScriptingMethodPtr method = nullptr;
    ScriptingObjectPtr object = nullptr;      // receiver; null for a static method
    SInt32 logContextInstanceID = 0;          // engine object the log messages point to (0: none)
    ScriptingClassPtr classContext = nullptr; // the class the call is made for (informational)
    bool logException = true;
    ScriptingExceptionRef exception;          // of the last Invoke

protected:
    // The shared body of Invoke: calls with these arguments and handles the exception.
    managed::Value InvokeWith(const ScriptingArguments* arguments, ScriptingExceptionRef* exceptionOut);
};

// A call with up to ten arguments.
class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptingMethodPtr method) : ScriptingInvocationNoArgs(method) {}
    // The method of that name in the class or its bases (method registry, no
    // filter); null method when absent.
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);

    managed::Value Invoke(ScriptingExceptionRef* exceptionOut) override;
    using ScriptingInvocationNoArgs::Invoke;
    // The base checks, then: parameter count equals the argument count, and
    // each object argument is of the parameter's class (no message).
    bool Check() override;

    ScriptingArguments arguments;
};

// Script calls running on the calling thread. While one runs, a twin whose
// handle is freed on this thread (a script destroying its own object, or one
// whose method is further up the stack) is kept until the outermost call
// returns, so no script runs on a freed instance. Cheaper than a reference
// per call: the count is atomic, and the per-frame calls would pay for it.
class ScriptCallScope
{
public:
    ScriptCallScope() noexcept { ++t_Depth; }
    ~ScriptCallScope()
    {
        if (--t_Depth == 0 && t_HasKept) [[unlikely]]
            ReleaseKept();
    }
    ScriptCallScope(const ScriptCallScope&) = delete;
    ScriptCallScope& operator=(const ScriptCallScope&) = delete;

    static bool IsActive() noexcept { return t_Depth != 0; }
    // Holds the object until the outermost scope of this thread ends; with
    // no scope open it is not held.
    static void KeepUntilCallsReturn(managed::Object* object);

private:
    static void ReleaseKept() noexcept;
    static inline constinit thread_local int t_Depth = 0;
    static inline constinit thread_local bool t_HasKept = false;
};

// The single entry into the runtime: the method's direct native entry when
// it has one (parameterless instance methods; one with a result only for a
// receiver of the declaring class, as the reflective invoke would check),
// else the runtime's reflective invoke. Never throws; *exceptionOut
// receives the exception. Inline: it sits under every per-frame script call.
inline managed::Value InvokeScriptingMethod(const ScriptingMethod& method, ScriptingObjectPtr object,
                                            std::span<const managed::Value> arguments,
                                            ScriptingExceptionRef* exceptionOut) noexcept
{
    ScriptCallScope scope;
    managed::Value result;
    // The runtime makes direct entries only for methods without parameters
    // and result, so the entry needs no further check.
    if (method.fastCallEntry != nullptr)
        method.fastCallEntry(object, exceptionOut);
    else if (method.resultEntry != nullptr && object != nullptr && arguments.empty() &&
             object->GetClass() != nullptr &&
             object->GetClass()->IsSubclassOf(method.method->GetDeclaringClass(), false))
    {
        if (exceptionOut != nullptr)
            exceptionOut->Reset();
        method.resultEntry(object, &result, exceptionOut);
    }
    else if (method.method != nullptr)
        method.method->Invoke(object, arguments, &result, exceptionOut);
    return result;
}

// False, with "Thread is not attached to scripting runtime" (no stack
// trace), when the calling thread is not attached to the runtime.
bool CheckThreadAttachedToScripting();

// Static calls by name. The first method of that name (any parameter count)
// in the class; not found: reported, None. An exception is logged (no
// context) and answers None. The variants without exceptionOut use a local slot.
managed::Value CallStaticMethod(ScriptingClassPtr klass, const char* methodName,
                                std::span<const managed::Value> arguments, ScriptingExceptionRef* exceptionOut);
managed::Value CallStaticMethod(ScriptingClassPtr klass, const char* methodName,
                                std::span<const managed::Value> arguments);
// The class found by name in the engine's managed namespaces.
managed::Value CallStaticMethodByClassName(const char* className, const char* methodName,
                                           std::span<const managed::Value> arguments,
                                           ScriptingExceptionRef* exceptionOut);
managed::Value CallStaticMethodByClassName(const char* className, const char* methodName,
                                           std::span<const managed::Value> arguments);
