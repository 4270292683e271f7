#pragma once
// What the scene runtime needs of the scripting bridge (script components,
// scripts and managed classes), declared here because the bridge sits above
// Scene. The bridge derives from ScriptingBridgeHooks and installs itself at
// start-up; the defaults are a process without scripting: script components
// cannot be added, no script is found by name, managed classes are all null.
// Callers call GetScriptingBridgeHooks() directly; pointer arguments may be
// null and every implementation answers them as the default does.
// Main thread only; set at start-up and shutdown.
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class Component;
class ReferenceRemapper;
namespace managed { class Object; }

// A managed class; owned by the scripting runtime, opaque here.
struct ScriptingClass;
typedef ScriptingClass* ScriptingClassPtr;
// A script asset (class 115); owned by the scripting bridge, opaque here.
class MonoScript;

// The unused-asset collection's walk over managed objects (the bridge's
// state, opaque here) and its report: values are managed objects, bit 0 set
// on instances of classes registered for asset collection.
struct ScriptingReferenceWalk;
typedef void (*ScriptingReferenceReport)(void* const* values, int count, void* userData);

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
class ScriptingBridgeHooks
{
public:
    // --- Script components ---------------------------------------------------
    // The component's managed class (MonoBehaviour::GetClass), or null.
    virtual ScriptingClassPtr GetComponentClass(Component& component) { return nullptr; }
    // Its script (null when it has none).
    virtual MonoScript* GetComponentScript(Component& component) { return nullptr; }
    // Its managed instance exists.
    virtual bool ComponentHasInstance(Component& component) { return false; }
    // The being-destroyed flag its WillDestroy sets.
    virtual bool IsComponentBeingDestroyed(Component& component) { return false; }
    // SetScript / SetScriptClass on a newly added component: stores the
    // script (or finds the class's script) and creates the managed instance.
    // The script's Awake may destroy the component meanwhile.
    virtual void SetComponentScript(Component& component, MonoScript* script) {}
    virtual void SetComponentScriptClass(Component& component, ScriptingClassPtr scriptClass) {}
    // CopyScriptFrom: the clone takes the source's script (or its class).
    virtual void CopyScriptFrom(Component& clone, Component& source) {}
    // The script class name (the script's m_ClassName, else the managed class
    // name) and the full name ("Namespace.Name", or "Name" without namespace).
    virtual EngineString GetComponentScriptClassName(Component& component) { return "MonoBehaviour"; }
    virtual EngineString GetComponentScriptFullClassName(Component& component) { return "MonoBehaviour"; }
    // The execution order of the script of a script component (0 for any
    // other object, or without a script).
    virtual int GetScriptExecutionOrder(Object& object) { return 0; }

    // --- Scripts (script may be null) -----------------------------------------
    virtual MonoScript* FindScriptForClass(ScriptingClassPtr scriptClass) { return nullptr; }
    virtual MonoScript* FindScriptByClassName(const EngineString& className) { return nullptr; }
    virtual ScriptingClassPtr GetScriptClass(MonoScript* script) { return nullptr; } // compiled class or null
    virtual int GetScriptStatus(MonoScript* script) { return kScriptStatusNotCompiled; } // ScriptStatus
    virtual bool IsEditorScript(MonoScript* script) { return false; }
    // m_ClassName and the asset's name; never null.
    virtual const char* GetScriptClassName(MonoScript* script) { return ""; }
    virtual const char* GetScriptName(MonoScript* script) { return ""; }

    // --- Managed classes (klass may be null) -----------------------------------
    // The managed class mapped to an engine class ID (0: the engine object base).
    virtual ScriptingClassPtr ClassIDToScriptingClass(int classID) { return nullptr; }
    // klass equals base, derives from it or implements it; false when either is null.
    virtual bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
    {
        return klass != nullptr && klass == base;
    }
    // Never null.
    virtual const char* GetClassName(ScriptingClassPtr klass) { return ""; }
    virtual const char* GetClassNamespace(ScriptingClassPtr klass) { return ""; }

    // --- AttributeHelperEngine -------------------------------------------------
    // The class (klass or a base) that disallows multiple inclusion, or null.
    virtual ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) { return nullptr; }
    // Appends the classes of the required-component types (entries may be
    // null: a type without a class); false (nothing appended) when there is
    // no managed result.
    virtual bool GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) { return false; }

    // --- Unused-asset collection (UnloadUnusedAssets) ---------------------------
    // One walk over the managed objects at a time: begin (filter: the managed
    // class of engine objects; null when there is nothing to walk), then from
    // the statics of every script class and from single roots, each managed
    // object reported at most once, then end (no mark left). A null walk or
    // root does nothing.
    virtual ScriptingReferenceWalk* BeginReferenceWalk(UInt32 capacityHint, ScriptingReferenceReport report, void* userData)
    {
        return nullptr;
    }
    virtual void WalkReferencesFromStatics(ScriptingReferenceWalk* walk) {}
    virtual void WalkReferencesFromRoot(managed::Object* root, ScriptingReferenceWalk* walk) {}
    virtual void EndReferenceWalk(ScriptingReferenceWalk* walk) {}
    // Appends the roots of a script component's walk: its managed instance,
    // then the enumerator of each running coroutine (borrowed).
    virtual void GetComponentWalkRoots(Component& component, dynamic_array<managed::Object*>& out) {}
    // Its script's instance ID (0 without one); nothing is loaded.
    virtual SInt32 GetComponentScriptInstanceID(Component& component) { return 0; }
    // One reported value: untagged, the instance ID its twin names; tagged,
    // the wrapper's native GUI style (when it has one) runs its references
    // through remapper, and the answer is 0.
    virtual SInt32 ResolveReportedReference(void* value, ReferenceRemapper& remapper) { return 0; }
    // Of the candidates (objects with twins), those whose twins managed code
    // holds beyond the engine's handles and beyond what the candidates' twins
    // hold of each other (a frame, a stack local, a holder the walk cannot
    // see): their indices are appended to held.
    virtual void FindTwinsHeldElsewhere(Object* const* candidates, int count, dynamic_array<int>& held) {}
    // Before a script object without a game object is deleted: its disable
    // callbacks (WillUnloadScriptableObject), which may destroy objects.
    virtual void WillUnloadScriptObject(Component& component) {}

    // --- Exceptions --------------------------------------------------------------
    // Raises the managed engine exception with the text (never null); the
    // real bridge does not return (the exception unwinds to the script call
    // boundary). The default logs the text as an error. When the call comes
    // back (the default, or a test fake), the caller answers its failure value.
    virtual void RaiseEngineException(const char* message);

protected:
    ScriptingBridgeHooks() = default;
    ~ScriptingBridgeHooks() = default;
};

// Installs the implementation (null: the defaults). The caller keeps it alive
// until it is replaced.
void SetScriptingBridgeHooks(ScriptingBridgeHooks* hooks);
// The installed implementation (the defaults when none is installed).
ScriptingBridgeHooks& GetScriptingBridgeHooks();
