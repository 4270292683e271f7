#pragma once
// The bridge's names for the scripting runtime's handles. The runtime is
// Platform/Managed: a scripting class is a managed::Class, a scripting object
// a managed::Object. Engine code below the bridge sees classes only as the
// opaque ScriptingClassPtr of Runtime/Scene/ScriptingBridgeHooks.h; the
// conversions here are the one place that knows both are the same pointer.
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Object.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"

namespace managed
{
class Exception;
class Image;
}

// A borrowed managed object; owning references are managed::Ref<...>.
typedef managed::Object* ScriptingObjectPtr;
typedef managed::Method ScriptingMethodRuntime;
typedef managed::Image* ScriptingImagePtr;
// Owned managed exception as the noexcept boundary hands it back.
typedef managed::Ref<managed::Exception> ScriptingExceptionRef;

inline managed::Class* ToManagedClass(ScriptingClassPtr klass)
{
    return reinterpret_cast<managed::Class*>(klass);
}
inline const managed::Class* ToManagedClass(const ScriptingClass* klass)
{
    return reinterpret_cast<const managed::Class*>(klass);
}
inline ScriptingClassPtr ToScriptingClass(const managed::Class* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(const_cast<managed::Class*>(klass));
}

// Direct entry of a parameterless instance method: no argument or class
// checks (the caller guarantees the receiver's class); a managed exception
// goes to *exceptionOut. This is the fast-call path of Update and friends.
typedef void (*ScriptingDirectEntry)(managed::Object* self, managed::Ref<managed::Exception>* exceptionOut) noexcept;

// The bridge's method handle. Made only by the method factory
// (ScriptingMethodRegistry.h) and owned by the method registry, which frees
// it when its cache is invalidated or it is destroyed.
struct ScriptingMethod
{
    const managed::Method* method = nullptr; // the runtime method
    ScriptingDirectEntry fastCallEntry = nullptr; // instance methods without parameters only; may be null
    // fastCallEntry without its frame push, and the method its frame names: for runs of update calls that push
    // the frame once (managed::RunFrameScope). Set exactly when fastCallEntry is.
    ScriptingDirectEntry bareEntry = nullptr;
    const managed::Method* frameMethod = nullptr;
    managed::ResultEntry resultEntry = nullptr;   // the same with a result; may be null
    bool isInstance = false; // takes a receiver
};
typedef ScriptingMethod* ScriptingMethodPtr;

// Method search flags of the registries (a method passes unless excluded).
enum ScriptingMethodSearchFlags
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodThisClassOnly = 8,
};
