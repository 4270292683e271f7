/*
 * Answers questions about managed classes, methods and fields, converting between the engine's
 * handles and the runtime's own types on the way. Queries that test for null answer it with null,
 * false, 0 or an empty string, so their results can be passed on without a check in between.
 * Functions that need registered types or method handles go through the ScriptingManager's
 * registries and hold GetScriptingCacheMutex() meanwhile. A switch, off at the start, decides
 * whether direct native entries are handed out at all.
 */
#include "Runtime/Mono/ScriptingRuntime.h"
#include <cstdio>
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Type.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/MonoManager.h"

// --- Classes, methods, fields -----------------------------------------------------------

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    return ToManagedClass(klass)->IsSubclassOf(ToManagedClass(base), true);
}

ScriptingClassPtr GetScriptingClassOfObject(ScriptingObjectPtr object)
{
    return object != nullptr ? ToScriptingClass(object->GetClass()) : nullptr;
}

ScriptingClassPtr GetParentScriptingClass(ScriptingClassPtr klass)
{
    return klass != nullptr ? ToScriptingClass(ToManagedClass(klass)->GetParent()) : nullptr;
}

const char* GetScriptingClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? ToManagedClass(klass)->GetName().c_str() : "";
}

const char* GetScriptingClassNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? ToManagedClass(klass)->GetNamespace().c_str() : "";
}

const char* GetScriptingClassImageName(ScriptingClassPtr klass)
{
    // A class without an image is answered like a null class, with an empty name.
    if (klass == nullptr || ToManagedClass(klass)->GetImage() == nullptr)
        return "";
    return ToManagedClass(klass)->GetImage()->GetName().c_str();
}

bool IsScriptingClassEnum(ScriptingClassPtr klass)
{
    return klass != nullptr && ToManagedClass(klass)->IsEnum();
}

ScriptingObjectPtr GetScriptingTypeObject(ScriptingClassPtr klass)
{
    return managed::GetTypeObject(ToManagedClass(klass)).Get();
}

ScriptingClassPtr GetClassFromSystemType(ScriptingObjectPtr systemType)
{
    // By its class, as managed casts go: the C++ cast only for an object of no declared class.
    const managed::Type* type = managed::AsPointer<managed::Type>(systemType);
    return ToScriptingClass(managed::GetClassFromType(type));
}

ScriptingClassPtr GetScriptingFieldClass(const managed::Field* field)
{
    return field != nullptr ? ToScriptingClass(field->GetTypeClass()) : nullptr;
}

bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return klass != nullptr && attributeClass != nullptr && ToManagedClass(klass)->HasAttribute(ToManagedClass(attributeClass));
}

bool ScriptingFieldHasAttribute(const managed::Field* field, ScriptingClassPtr attributeClass)
{
    return field != nullptr && attributeClass != nullptr && field->HasAttribute(ToManagedClass(attributeClass));
}

bool ScriptingMethodHasAttribute(const ScriptingMethod* method, ScriptingClassPtr attributeClass)
{
    // The handle and the runtime method inside it are tested separately, since a handle with a
    // null method would otherwise be dereferenced.
    return method != nullptr && method->method != nullptr && attributeClass != nullptr &&
           method->method->HasAttribute(ToManagedClass(attributeClass));
}

bool IsScriptingGenericList(ScriptingClassPtr klass)
{
    return klass != nullptr && managed::IsGenericListClass(ToManagedClass(klass));
}

bool IsScriptingPublicField(UInt32 fieldAttributes)
{
    // The low bits of CLI field attributes hold the access level, and 6 is public. A public static
    // field has 0x16, and 0x16 & 0xF is 6, so it passes; a private static one has 0x11, which
    // leaves 1 and fails.
    return (fieldAttributes & 0xF) == 6;
}

const char* GetScriptingMethodName(const ScriptingMethod* method)
{
    return method != nullptr && method->method != nullptr ? method->method->GetName().c_str() : "";
}

int GetScriptingMethodParameterCount(const ScriptingMethod* method)
{
    return method != nullptr && method->method != nullptr ? method->method->GetParameterCount() : 0;
}

bool IsScriptingMethodInstance(const ScriptingMethod* method)
{
    // Uses the flag stored in the handle, so this answer does not need the runtime method.
    return method != nullptr && method->isInstance;
}

ScriptingClassPtr GetScriptingMethodReturnClass(const ScriptingMethod* method)
{
    if (method == nullptr || method->method == nullptr)
        return nullptr;
    managed::Class* klass = method->method->GetReturnClass();
    // A void method is reported as null, the same answer as for a null handle: callers read null
    // as no result class.
    if (klass == managed::GetCoreClasses().voidType)
        return nullptr;
    return ToScriptingClass(klass);
}

ScriptingClassPtr GetScriptingMethodFirstParameterClass(const ScriptingMethod* method)
{
    // The parameter count is tested because index 0 is read below and does not exist on a method
    // without parameters.
    if (method == nullptr || method->method == nullptr || method->method->GetParameterCount() == 0)
        return nullptr;
    ScriptingClassPtr klass = ToScriptingClass(method->method->GetParameterClass(0));
    ScriptingManager* manager = GetScriptingManagerPtr();
    // Without a manager there is no type registry to ask, so the class is returned as the runtime
    // gives it.
    if (manager == nullptr)
        return klass;
    // Held until the function returns, because the registry's lookup works on state shared under
    // this mutex.
    MutexLock lock(GetScriptingCacheMutex());
    return manager->GetScriptingTypeRegistry().GetType(klass);
}

void CollectScriptingMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || klass == nullptr)
        return;
    MutexLock lock(GetScriptingCacheMutex());
    // Appends to out without clearing it. The flag leaves the base classes out, so a caller that
    // wants inherited methods has to repeat the call for each parent class.
    manager->GetScriptingMethodRegistry().AllMethodsIn(klass, out, kScriptingMethodThisClassOnly);
}

// Looks for the method that the object's own class offers under the same name and parameter count.
// If method is Update() of a base class and the lookup finds Update() in the derived class, the
// derived handle is returned. Where no lookup is possible or it finds nothing, the given method
// comes back, so the result is null only when method was null.
ScriptingMethodPtr GetVirtualScriptingMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    if (object == nullptr || method == nullptr || method->method == nullptr || object->GetClass() == nullptr)
        return method;
    ScriptingManager* manager = GetScriptingManagerPtr();
    const managed::Method* runtimeMethod = method->method;
    const managed::Method* override = object->GetClass()->FindMethod(runtimeMethod->GetName(),
                                                                     runtimeMethod->GetParameterCount(), 0);
    if (override == nullptr || manager == nullptr)
        return method;
    MutexLock lock(GetScriptingCacheMutex());
    // The registry makes one handle per runtime method and owns it, so repeated calls do not pile
    // up handles and the caller must not free the result.
    ScriptingMethodPtr handle = manager->GetScriptingMethodRegistry().GetMethod(override);
    return handle != nullptr ? handle : method;
}

bool IsScriptingMethodSignatureReadable(const managed::Method& method)
{
    // Compiled-in methods always carry their signature (out records may have
    // no class of their own, so a null parameter class is no sign of a fault).
    (void)method;
    return true;
}

// --- Direct native entries ------------------------------------------------------------------

namespace
{
// While this is false both entry getters below answer null, so their callers need another way to
// invoke the method.
bool s_DirectNativeEntries = false;
}

void SetDirectNativeEntriesEnabled(bool enabled)
{
    s_DirectNativeEntries = enabled;
}

bool GetDirectNativeEntriesEnabled()
{
    return s_DirectNativeEntries;
}

ScriptingDirectEntry GetDirectNativeEntry(const managed::Method* method)
{
    // Only instance methods without parameters can have an entry: Update() on an object passes
    // this test, while Update(int) and a static Update() get null even with the switch on.
    if (!s_DirectNativeEntries || method == nullptr || method->IsStatic() || method->GetParameterCount() != 0)
        return nullptr;
    return method->GetDirectEntry();
}

managed::ResultEntry GetDirectResultEntry(const managed::Method* method)
{
    // The same conditions as in GetDirectNativeEntry, so a method is ruled out by both getters or
    // by neither; only the kind of entry differs.
    if (!s_DirectNativeEntries || method == nullptr || method->IsStatic() || method->GetParameterCount() != 0)
        return nullptr;
    return method->GetResultEntry();
}

// --- Field messages ----------------------------------------------------------------------------------

EngineString FormatUnsupportedEnumTypeMessage(const char* underlyingType, const char* fieldName, const char* className)
{
    char message[1024];
    // Null arguments become empty text, because passing a null pointer for %s is undefined; a
    // missing field name thus prints as ''. The result is cut after 1023 characters.
    snprintf(message, sizeof(message), "Unsupported enum type '%s' used for field '%s' in class '%s'",
             underlyingType != nullptr ? underlyingType : "", fieldName != nullptr ? fieldName : "",
             className != nullptr ? className : "");
    return message;
}
