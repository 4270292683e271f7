#pragma once
// What the scene runtime needs of the scripting bridge (script components,
// scripts and managed classes), declared here because the bridge sits above
// Scene. The bridge fills ScriptingBridgeHooks at start-up; every function
// may be null, and with none installed the process has no scripting: script
// components cannot be added, no script is found by name, managed classes
// are all null. Callers go through the ScriptingBridge functions below,
// which apply each fallback, rather than through the struct.
// Main thread only; set at start-up and shutdown.
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Component;

// A managed class; owned by the scripting runtime, opaque here.
struct ScriptingClass;
typedef ScriptingClass* ScriptingClassPtr;
// A script asset (class 115); owned by the scripting bridge, opaque here.
class MonoScript;

// Script statuses (kind of a script's compiled class).
enum ScriptStatus : int
{
    kScriptStatusBehaviour = 0,          // derives from MonoBehaviour
    kScriptStatusNotCompiled = -1,       // no compiled class yet
    kScriptStatusNameMismatch = -3,      // file name differs from the class name
    kScriptStatusAbstract = -4,
    kScriptStatusInterface = -5,
    kScriptStatusGeneric = -6,
    // 1 and 2: other script object kinds; other negative values: derives from neither.
};

// "component" below is always a script component (class derived from
// MonoBehaviour, 114).
struct ScriptingBridgeHooks
{
    // --- Script components ---------------------------------------------------
    // The component's managed class (MonoBehaviour::GetClass), or null.
    ScriptingClassPtr (*getComponentClass)(Component& component);
    // Its script (null when it has none).
    MonoScript* (*getComponentScript)(Component& component);
    // Its managed instance exists.
    bool (*componentHasInstance)(Component& component);
    // The being-destroyed flag its WillDestroy sets.
    bool (*isComponentBeingDestroyed)(Component& component);
    // SetScript / SetScriptClass on a newly added component: stores the
    // script (or finds the class's script) and creates the managed instance.
    // The script's Awake may destroy the component meanwhile.
    void (*setComponentScript)(Component& component, MonoScript* script);
    void (*setComponentScriptClass)(Component& component, ScriptingClassPtr scriptClass);
    // CopyScriptFrom: the clone takes the source's script (or its class).
    void (*copyScriptFrom)(Component& clone, Component& source);
    // The script class name (the script's m_ClassName, else the managed class
    // name) and the full name ("Namespace.Name", or "Name" without namespace).
    EngineString (*getComponentScriptClassName)(Component& component);
    EngineString (*getComponentScriptFullClassName)(Component& component);

    // --- Scripts -------------------------------------------------------------
    MonoScript* (*findScriptForClass)(ScriptingClassPtr scriptClass);
    MonoScript* (*findScriptByClassName)(const EngineString& className);
    ScriptingClassPtr (*getScriptClass)(MonoScript& script);  // compiled class or null
    int (*getScriptStatus)(MonoScript& script);               // ScriptStatus
    bool (*isEditorScript)(MonoScript& script);
    const char* (*getScriptClassName)(MonoScript& script);    // m_ClassName
    const char* (*getScriptName)(MonoScript& script);         // the asset's name

    // --- Managed classes -------------------------------------------------------
    // The managed class mapped to an engine class ID (0: the engine object base).
    ScriptingClassPtr (*classIDToScriptingClass)(int classID);
    // klass equals base, derives from it or implements it.
    bool (*scriptingClassIsSubclassOf)(ScriptingClassPtr klass, ScriptingClassPtr base);
    const char* (*getScriptingClassName)(ScriptingClassPtr klass);
    const char* (*getScriptingClassNamespace)(ScriptingClassPtr klass);

    // --- AttributeHelperEngine -------------------------------------------------
    // The class (klass or a base) that disallows multiple inclusion, or null.
    ScriptingClassPtr (*getParentTypeDisallowingMultipleInclusion)(ScriptingClassPtr klass);
    // Appends the classes of the required-component types (entries may be
    // null: a type without a class); false when the managed result is null.
    bool (*getRequiredComponents)(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);

    // --- Exceptions --------------------------------------------------------------
    // Raises the managed engine exception with the text; in the real bridge
    // it does not return (the exception unwinds to the script call boundary).
    void (*raiseEngineException)(const char* message);
};

// Copies the hooks (null clears them all). The caller keeps nothing alive.
void SetScriptingBridgeHooks(const ScriptingBridgeHooks* hooks);
// The installed hooks (all null when none are installed).
const ScriptingBridgeHooks& GetScriptingBridgeHooks();

// The bridge's operations with the fallback of a process without scripting.
struct ScriptingBridge
{
    // Null / nullptr / false / "" when the hook is missing or an argument is null.
    static ScriptingClassPtr GetComponentClass(Component& component);
    static MonoScript* GetComponentScript(Component& component);
    static bool ComponentHasInstance(Component& component);
    static bool IsComponentBeingDestroyed(Component& component);
    static void SetComponentScript(Component& component, MonoScript* script);
    static void SetComponentScriptClass(Component& component, ScriptingClassPtr scriptClass);
    static void CopyScriptFrom(Component& clone, Component& source);
    // Fallback: "MonoBehaviour".
    static EngineString GetComponentScriptClassName(Component& component);
    static EngineString GetComponentScriptFullClassName(Component& component);

    static MonoScript* FindScriptForClass(ScriptingClassPtr scriptClass);
    static MonoScript* FindScriptByClassName(const EngineString& className);
    static ScriptingClassPtr GetScriptClass(MonoScript* script);
    // Fallback: kScriptStatusNotCompiled.
    static int GetScriptStatus(MonoScript* script);
    static bool IsEditorScript(MonoScript* script);
    static const char* GetScriptClassName(MonoScript* script);   // never null
    static const char* GetScriptName(MonoScript* script);        // never null

    static ScriptingClassPtr ClassIDToScriptingClass(int classID);
    // Without the hook: klass == base (both non-null).
    static bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
    static const char* GetClassName(ScriptingClassPtr klass);      // never null
    static const char* GetClassNamespace(ScriptingClassPtr klass); // never null

    static ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass);
    // False (nothing appended) when there is no result.
    static bool GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);

    // Hands the text to the bridge's raiseEngineException, which does not
    // return in a real bridge. Without the hook the text is logged as an
    // error instead. When the call comes back (no hook, or a test fake), the
    // caller answers its failure value.
    static void RaiseEngineException(const char* message);
};
