#pragma once
// The per-class method table shared by every script component and script
// asset of one script class: the class's script type, the 21 common script
// methods followed by one method per engine message, and a name map of all
// instance methods of the class and its bases. Built once per class key
// (image, namespace and name) and registered with the scripting manager;
// reference counted: the registry holds one reference, each user another.
// Built on whichever thread binds a script, under the bridge mutex.
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Object;
struct ScriptFieldCommandTable;

// Script types (negative: no instance can be made).
enum MonoScriptType : int
{
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNotDerivedFromMonoBehaviour = -2,
    kScriptTypeClassDoesNotExist = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeNothing = -7,  // no class
};

// The indices of the common methods in a method table (MonoScriptCache);
// engine message i is at kMessageMethodsStart + i.
enum CommonScriptMethodIndex
{
    kMethodUpdate = 0,
    kMethodLateUpdate = 1,
    kMethodFixedUpdate = 2,
    kMethodAwake = 3,
    kMethodStart = 4,             // not a coroutine
    kMethodMain = 5,              // not a coroutine
    kMethodOnRenderObject = 6,
    kMethodOnEnable = 7,
    kMethodOnDisable = 8,
    kMethodOnDisableInternal = 9,
    kMethodCoroutineStart = 10,   // may return an enumerator
    kMethodCoroutineMain = 11,    // may return an enumerator
    kMethodOnRenderImage = 12,
    kMethodOnDrawGizmos = 13,
    kMethodOnGUI = 14,
    kMethodOnValidate = 15,
    kMethodOnSerializeNetworkView = 16,
    kMethodOnNetworkInstantiate = 17,
    kMethodOnDestroy = 18,
    kMethodOnAudioFilterRead = 19,
    kMethodOnDidApplyAnimationProperties = 20,
    kMessageMethodsStart = 21,
};

constexpr int kCommonScriptMethodCount = kMessageMethodsStart;

class MonoScriptCache
{
public:
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    typedef std::map<const char*, ScriptingMethodPtr, NameLess> MethodMap;

    // Count 1 (the registry's), type -1.
    MonoScriptCache(ScriptingClassPtr klass, UInt32 classKey);
    ~MonoScriptCache();
    MonoScriptCache(const MonoScriptCache&) = delete;
    MonoScriptCache& operator=(const MonoScriptCache&) = delete;

    // Adds a reference and registers the entry under its key unless one is
    // registered there already.
    void Retain();
    // Gives a reference back; the registry drops the entry when only its own
    // reference remains; the last reference destroys it.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    ScriptingClassPtr GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    UInt32 GetClassKey() const { return m_ClassKey; }
    // 21 + message count entries; null where the script has no usable method.
    ScriptingMethodPtr const* GetMethods() const { return m_Methods.data(); }
    size_t GetMethodCount() const { return m_Methods.size(); }
    ScriptingMethodPtr GetMethod(size_t index) const { return index < m_Methods.size() ? m_Methods[index] : nullptr; }
    // The first instance method of that name in the class or its bases, or null.
    ScriptingMethodPtr FindMethod(const char* name) const;

    // The script-field command lists of the class: null until the first
    // transfer, then published once by compare-and-swap (ScriptFieldCommands.cpp)
    // and never changed; freed with the entry.
    std::atomic<ScriptFieldCommandTable*> scriptFieldCommands{nullptr};

private:
    friend MonoScriptCache* BuildScriptMethodCache(ScriptingClassPtr, bool, const Object*);
    void ClassifyAndCollect(const Object* errorContext);

    std::atomic<SInt32> m_RefCount{1};
    ScriptingClassPtr m_Class;
    dynamic_array<ScriptingMethodPtr> m_Methods;
    MethodMap m_MethodMap;
    int m_ScriptType = kScriptTypeNotInitialized;
    UInt32 m_ClassKey;
};

// The registered entry for the class's key, else a new one, classified and
// filled (script errors reported once, with errorContext's instance ID).
// The caller gets no reference: it takes one with Retain. editorScript is
// not consulted. Takes the bridge mutex.
MonoScriptCache* BuildScriptMethodCache(ScriptingClassPtr klass, bool editorScript, const Object* errorContext);
// The class key: MurmurHash2A (seed 0xd00dd00d) of "image:namespace:name",
// or of "ClassNotFound" for null.
UInt32 GetScriptClassKey(ScriptingClassPtr klass);
// The message for an unusable script type ("Unknown" for an empty name);
// empty for the usable types.
EngineString GetScriptTypeMessage(int scriptType, const char* className);
