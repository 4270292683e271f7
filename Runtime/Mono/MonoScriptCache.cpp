/*
 * Builds and shares one method table per script class, so that engine callbacks and messages can
 * be reached by slot number instead of by name. BuildScriptMethodCache hashes the class's identity
 * to a key and returns the registered cache for it, or makes a new one and has ClassifyAndCollect
 * decide the script type, gather the methods and check their signatures. Methods with a wrong
 * signature are reported and their slot stays null. Users hold the cache through Retain and
 * Release, and the scripting manager's registry holds a reference of its own. Building runs under
 * the scripting cache mutex.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "ScriptApi/ScriptMessages.h"

namespace
{
constexpr UInt32 kClassKeySeed = 0xd00dd00d;

// The managed side's list, so that a script class declares every method this table looks for.
using VelmoEngine::kCommonScriptMethodNames;
// The table's positions are the slot numbers of m_Methods, and message slots start right after
// them, so a length mismatch would shift or overrun slots.
static_assert(std::size(kCommonScriptMethodNames) == kCommonScriptMethodCount);

void ReportScriptError(const std::string& message, const Object* errorContext)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    // The manager's instance ID goes with the report as its identifier; 0 is used when there is no
    // manager.
    const SInt32 identifier = manager != nullptr ? manager->GetInstanceID() : 0;
    ReportMessage(message.c_str(), 0, "", 0, kLogModeScriptProblem, errorContext, identifier);
}

bool IsGenericClass(const managed::Class& klass)
{
    // The runtime names generic definitions and instances with a backquote ("List`1") or brackets.
    return klass.GetName().find_first_of("`<") != std::string::npos;
}

bool ReturnsEnumerator(const managed::Method& method, ScriptingClassPtr enumeratorClass)
{
    managed::Class* returnClass = method.GetReturnClass();
    if (returnClass == nullptr)
        return false;
    // The return class must be IEnumerator itself: a method declared to return a class that
    // implements it does not count as a coroutine. The name test below serves only when the common
    // class was not filled.
    if (enumeratorClass != nullptr)
        return ToScriptingClass(returnClass) == enumeratorClass;
    return returnClass->GetName() == "IEnumerator" && returnClass->GetNamespace() == "System.Collections";
}

// Each parameter must be System.Object or a class the expected class derives from.
bool CheckParameters(const managed::Method& method, const char* className, ScriptingClassPtr const* expected,
                     int count, const Object* errorContext)
{
    const std::string head = std::string("Script error (") + className + "): " + method.GetName() + ".\n";
    // The count is checked first, so the loop below can ask for each parameter index below count.
    if (method.GetParameterCount() != count)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "The function must have exactly %i parameters.\n", count);
        ReportScriptError(head + buffer + "The function will be ignored.", errorContext);
        return false;
    }
    const managed::Class* systemObject = managed::GetCoreClasses().object;
    for (int i = 0; i < count; ++i)
    {
        managed::Class* parameter = method.GetParameterClass(i);
        const managed::Class* expectedClass = ToManagedClass(expected[i]);
        // The test runs from the expected class up to the declared one, because the engine passes
        // an object of the expected class and a parameter of a base class can hold it. When the
        // expected class is null, only System.Object is accepted.
        const bool accepted = parameter != nullptr &&
                              (parameter == systemObject ||
                               (expectedClass != nullptr && expectedClass->IsSubclassOf(parameter, true)));
        if (!accepted)
        {
            std::string names;
            for (int j = 0; j < count; ++j)
            {
                if (j > 0)
                    names += " and ";
                names += expected[j] != nullptr ? GetScriptingClassName(expected[j]) : "";
            }
            ReportScriptError(std::string("Script error(") + className + "): " + method.GetName() + ".\n" +
                                  "The function parameters have to be of type: " + names + ".\n" +
                                  "The function will be ignored.",
                              errorContext);
            return false;
        }
    }
    return true;
}

// Whether a one-parameter message method accepts the message's argument.
bool MessageParameterAccepted(const MessageIdentifier& message, const managed::Class* parameter,
                              const CommonScriptingClasses& common)
{
    if (parameter == nullptr)
        return false;
    const int kind = message.parameterKind;
    const ScriptingClassPtr parameterClass = ToScriptingClass(parameter);
    if (message.parameterTypeName != nullptr && message.parameterTypeName[0] != '\0')
    {
        // The look-up is optional (true), so a type name the engine assembly lacks is not reported
        // and the other tests still get their turn.
        ScriptingClassPtr named = GetScriptingEngineClass(message.parameterTypeName, true);
        if (named != nullptr && named == parameterClass)
            return true;
    }
    if (parameter == managed::GetCoreClasses().object)
        return true;
    // A common class that was not found is null; the extra null test keeps a null parameter class
    // from matching it.
    if (kind == kMessageParameterCollision2D && parameterClass == common.collision2D && parameterClass != nullptr)
        return true;
    if (kind == kMessageParameterCollision && parameterClass == common.collision && parameterClass != nullptr)
        return true;
    if (kind == kMessageParameterControllerHit && parameterClass == common.controllerColliderHit &&
        parameterClass != nullptr)
        return true;
    // Kinds from 1 to 99999 are engine class IDs, so the parameter's class is mapped to its own ID
    // for the comparison. The result is -1 without a manager, and negative IDs are turned down
    // before the derivation test.
    if (kind > 0 && kind < 100000)
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        const int parameterClassID = manager != nullptr ? manager->ClassIDForScriptingClass(parameterClass) : -1;
        if (parameterClassID >= 0 && IsDerivedFromClassID(parameterClassID, kind))
            return true;
    }
    // This kind takes whatever parameter class the method declares, so the tests below matter only
    // for the other kinds.
    if (kind == kMessageParameterManagedObject)
        return true;
    const managed::CoreClasses& core = managed::GetCoreClasses();
    // Primitive types must match exactly: an int parameter is refused for a float message, as no
    // conversion is considered.
    if (parameter == core.boolean && kind == kMessageParameterBool)
        return true;
    if (parameter == core.single && kind == kMessageParameterFloat)
        return true;
    if (parameter == core.int32 && kind == kMessageParameterInt)
        return true;
    return false;
}

std::string MessageParameterTypeName(const MessageIdentifier& message)
{
    // Used only for the error text. The special kinds are named first, then class IDs, and last
    // the message's own type name, which may be empty.
    const int kind = message.parameterKind;
    if (kind == kMessageParameterCollision2D)
        return "Collision2D";
    if (kind == kMessageParameterCollision)
        return "Collision";
    if (kind == kMessageParameterControllerHit)
        return "ControllerColliderHit";
    if (kind > 0 && kind < 100000)
        return ClassIDToString(kind).c_str();
    return message.parameterTypeName != nullptr ? message.parameterTypeName : "";
}
} // namespace

UInt32 GetScriptClassKey(ScriptingClassPtr klass)
{
    std::string key;
    // Every unresolved class gets this one key, so all scripts whose class is missing share a
    // single cache.
    if (klass == nullptr)
        key = "ClassNotFound";
    else
        key = std::string(GetScriptingClassImageName(klass)) + ":" + GetScriptingClassNamespace(klass) + ":" +
              GetScriptingClassName(klass);
    return MurmurHash2A(key.data(), key.size(), kClassKeySeed);
}

EngineString GetScriptTypeMessage(int scriptType, const char* className)
{
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    const char* format = nullptr;
    switch (scriptType)
    {
    case kScriptTypeNotInitialized: format = "The class named '%s' is not yet initialized!"; break;
    case kScriptTypeClassNotDerivedFromMonoBehaviour:
        format = "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!";
        break;
    case kScriptTypeClassDoesNotExist: format = "The class named '%s' does not exist!"; break;
    case kScriptTypeClassIsAbstract: format = "The class named '%s' is abstract. The script class can't be abstract!"; break;
    case kScriptTypeClassIsInterface:
        format = "The class named '%s' is an interface. The script can't be an interface!";
        break;
    case kScriptTypeClassIsGeneric:
        format = "The class named '%s' is generic. Generic MonoBehaviours are not supported!";
        break;
    // This text has no "%s" to fill, so it returns before the replacement below.
    case kScriptTypeNothing: return "The referenced script on this Behaviour is missing!";
    default: return EngineString();
    }
    std::string text(format);
    // Every format that gets here must contain "%s": without it find gives npos and replace
    // throws. Replacing the two characters, instead of formatting, also leaves a percent sign in
    // the class name as it is.
    text.replace(text.find("%s"), 2, name);
    return text;
}

// Stores the class and key only; the type and method table are not set up until ClassifyAndCollect
// runs.
MonoScriptCache::MonoScriptCache(ScriptingClassPtr klass, UInt32 classKey) : m_Class(klass), m_ClassKey(classKey)
{
}

MonoScriptCache::~MonoScriptCache()
{
    // The map's keys are character arrays allocated in ClassifyAndCollect, which the map itself
    // does not free.
    for (auto& entry : m_MethodMap)
        delete[] entry.first;
    m_MethodMap.clear();
    // The exchange takes the field command table out of the atomic pointer in one step, so the
    // cache no longer offers it when it is freed.
    FreeScriptFieldCommandTable(scriptFieldCommands.exchange(nullptr, std::memory_order_acq_rel));
}

ScriptingMethodPtr MonoScriptCache::FindMethod(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto it = m_MethodMap.find(name);
    return it != m_MethodMap.end() ? it->second : nullptr;
}

void MonoScriptCache::Retain()
{
    // The count goes up before the cache is offered to the registry, so the caller's reference is
    // already counted when registration runs.
    m_RefCount.fetch_add(1, std::memory_order_acq_rel);
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->RegisterScriptCache(this);
}

void MonoScriptCache::Release()
{
    // fetch_sub returns the old count, hence the extra minus one. With one script and the registry
    // holding the cache, the count goes from 2 to 1, the registry is told to drop its entry, and
    // its own Release brings the count to 0 and deletes the cache.
    const SInt32 remaining = m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining > 1)
        return;
    if (remaining == 1)
    {
        // Only the registry's reference is left: the registry drops its entry, which releases again. A cache
        // that no registry holds (no scripting manager, as in the content builder) owns that reference itself.
        ScriptingManager* manager = GetScriptingManagerPtr();
        // Comparing with this matters because the registry may hold a different cache under the
        // same key, whose entry must stay.
        if (manager != nullptr && manager->FindScriptCache(m_ClassKey) == this)
        {
            manager->ReleaseScriptCache(m_ClassKey);
            // The nested release may already have deleted this object, so no member may be touched
            // from here on.
            return;
        }
    }
    delete this;
}

void MonoScriptCache::ClassifyAndCollect(const Object* errorContext)
{
    // Each early return in this method sets a script type but collects no methods, so m_Methods
    // must not be indexed for such a type.
    if (m_Class == nullptr)
    {
        m_ScriptType = kScriptTypeNothing;
        return;
    }
    const managed::Class& klass = *ToManagedClass(m_Class);
    // Abstractness is tested before genericness, so a class that is both gets the abstract type.
    if (klass.IsAbstract() || klass.IsInterface())
    {
        m_ScriptType = kScriptTypeClassIsAbstract;
        return;
    }
    if (IsGenericClass(klass))
    {
        m_ScriptType = kScriptTypeClassIsGeneric;
        return;
    }
    ScriptingManager* manager = GetScriptingManagerPtr();
    const CommonScriptingClasses* common = manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    // Without a manager common is null, both tests fail and the method returns. Past this point
    // manager and common are therefore known to be non-null, which the code below relies on.
    if (common != nullptr && common->monoBehaviour != nullptr &&
        ScriptingClassIsSubclassOf(m_Class, common->monoBehaviour))
        m_ScriptType = kScriptTypeMonoBehaviourDerived;
    else if (common != nullptr && common->scriptableObject != nullptr &&
             ScriptingClassIsSubclassOf(m_Class, common->scriptableObject))
        m_ScriptType = kScriptTypeScriptableObjectDerived;
    else
    {
        m_ScriptType = kScriptTypeClassNotDerivedFromMonoBehaviour;
        return;
    }

    // Every instance method of the class, then of each base: the first one of a name wins.
    std::vector<ScriptingMethodPtr> methods;
    manager->GetScriptingMethodRegistry().AllMethodsIn(m_Class, methods, kScriptingMethodInstanceOnly);
    for (ScriptingMethodPtr method : methods)
    {
        if (method == nullptr || method->method == nullptr)
            continue;
        const std::string& name = method->method->GetName();
        // A method that a derived class redeclares is met before the base's one and keeps the
        // entry. Overloads share one entry too, since the key is the bare name.
        if (m_MethodMap.find(name.c_str()) != m_MethodMap.end())
            continue;
        // The map keeps its own copy of the name, with one extra byte for the closing zero; the
        // destructor frees it.
        char* copy = new char[name.size() + 1];
        std::memcpy(copy, name.c_str(), name.size() + 1);
        m_MethodMap.emplace(copy, method);
    }

    MessageHandlerRegistry* messages = GetMessageHandlersPtr();
    const int messageCount = messages != nullptr ? messages->GetMessageCount() : 0;
    // Common methods come first and messages after them: message 3 sits at
    // kCommonScriptMethodCount + 3. Slots start as null, which means the class has no usable
    // method there.
    m_Methods.resize_initialized(kCommonScriptMethodCount + messageCount, nullptr);

    const std::string className = klass.GetName();
    const ScriptingClassPtr enumerator = common->iEnumerator;
    for (int index = 0; index < kCommonScriptMethodCount; ++index)
    {
        ScriptingMethodPtr method = FindMethod(kCommonScriptMethodNames[index]);
        if (method == nullptr)
            continue;
        const managed::Method& runtimeMethod = *method->method;
        // A refused method only leaves its slot null; it stays in m_MethodMap, so FindMethod still
        // returns it.
        bool keep = false;
        // The case numbers are positions in kCommonScriptMethodNames, so reordering that list
        // means changing them too.
        switch (index)
        {
        case 12:
        {
            ScriptingClassPtr expected[2] = {common->renderTexture, common->renderTexture};
            keep = CheckParameters(runtimeMethod, className.c_str(), expected, 2, errorContext);
            break;
        }
        case 16:
        {
            ScriptingClassPtr expected[2] = {common->bitStream, common->networkMessageInfo};
            // The second parameter may be left out: one parameter is checked against bitStream
            // alone, while any other count is checked against two, so 0 or 3 gets reported.
            const int count = runtimeMethod.GetParameterCount() == 1 ? 1 : 2;
            keep = CheckParameters(runtimeMethod, className.c_str(), expected, count, errorContext);
            break;
        }
        case 17:
        {
            ScriptingClassPtr expected[1] = {common->networkMessageInfo};
            keep = CheckParameters(runtimeMethod, className.c_str(), expected, 1, errorContext);
            break;
        }
        case 19:
        {
            ScriptingClassPtr expected[2] = {common->floatSingleArray, common->int32};
            keep = CheckParameters(runtimeMethod, className.c_str(), expected, 2, errorContext);
            break;
        }
        default:
            if (runtimeMethod.GetParameterCount() != 0)
            {
                ReportScriptError("Script error (" + className + "): " + runtimeMethod.GetName() +
                                      "() can not take parameters.",
                                  errorContext);
            }
            else if (ReturnsEnumerator(runtimeMethod, enumerator))
            {
                // A method returning an enumerator is kept only in the two coroutine slots. The
                // plain Start and Main slots stay null without a report, while in other slots it
                // is an error. A method that returns something else is kept in any of these slots,
                // the coroutine ones included.
                if (index == kMethodCoroutineStart || index == kMethodCoroutineMain)
                    keep = true;
                else if (index != kMethodStart && index != kMethodMain)
                    ReportScriptError("Script error (" + className + "): " + runtimeMethod.GetName() +
                                          "() can not be a coroutine.",
                                      errorContext);
            }
            else
                keep = true;
            break;
        }
        if (keep)
            m_Methods[index] = method;
    }

    for (int i = 0; i < messageCount; ++i)
    {
        const MessageIdentifier message = messages->GetMessageIdentifier(i);
        // Skipping a message leaves its slot null and does not close the gap, so slot numbers keep
        // matching the registry's message indices.
        if ((message.options & MessageIdentifier::kSendToScripts) == 0 || message.name == nullptr)
            continue;
        ScriptingMethodPtr method = FindMethod(message.name);
        if (method == nullptr)
            continue;
        const managed::Method& runtimeMethod = *method->method;
        const int parameterCount = runtimeMethod.GetParameterCount();
        const std::string head = std::string("Script error: ") + message.name + "\n";
        if (parameterCount >= 2)
        {
            ReportScriptError(head + "The message must have 0 or 1 parameters.\nThe message will be ignored.",
                              errorContext);
            continue;
        }
        // A method without parameters is accepted even when the message carries an argument; only
        // a declared parameter needs checking.
        if (parameterCount == 1)
        {
            if (message.parameterKind == kMessageParameterNone)
            {
                ReportScriptError(head + "The message may not have any parameters.\nThe message will be ignored.",
                                  errorContext);
                continue;
            }
            if (!MessageParameterAccepted(message, runtimeMethod.GetParameterClass(0), *common))
            {
                ReportScriptError(head + "This message parameter has to be of type: " +
                                      MessageParameterTypeName(message) + "\nThe message will be ignored.",
                                  errorContext);
                continue;
            }
        }
        m_Methods[kCommonScriptMethodCount + i] = method;
    }
}

MonoScriptCache* BuildScriptMethodCache(ScriptingClassPtr klass, bool, const Object* errorContext)
{
    // The key needs no shared state, so it is computed before the lock is taken.
    const UInt32 key = GetScriptClassKey(klass);
    MutexLock lock(GetScriptingCacheMutex());
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager != nullptr)
    {
        // The cache is returned without adding a reference, whether found or new, so the caller
        // must Retain it while still holding the mutex, as MonoScript::Rebuild does. Signature
        // errors are reported only when a cache is built, so a second script of the same class
        // does not repeat them.
        if (MonoScriptCache* existing = manager->FindScriptCache(key))
            return existing;
    }
    MonoScriptCache* cache = new MonoScriptCache(klass, key);
    cache->ClassifyAndCollect(errorContext);
    return cache;
}
