// Fills the scene runtime's scripting-bridge hooks and the scripting part of
// SceneHooks with this bridge's script components, scripts and classes.
#include "Platform/Managed/Array.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/SceneHooks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"

void InstallScriptingBridgeHooks();
void UninstallScriptingBridgeHooks();

namespace
{
MonoBehaviour* AsBehaviour(Component& component)
{
    if (!IsDerivedFromClassID(component.GetCachedClassID(), MonoBehaviour::kClassID) &&
        component.GetClassID() != MonoBehaviour::kClassID)
        return nullptr;
    return static_cast<MonoBehaviour*>(&component);
}

// The scene runtime's statuses: the unusable script types become the
// refusal it reports; a missing or unresolved class reads as not compiled.
int ScriptTypeToStatus(int scriptType)
{
    switch (scriptType)
    {
    case kScriptTypeMonoBehaviourDerived: return kScriptStatusBehaviour;
    case kScriptTypeScriptableObjectDerived: return 1;
    case kScriptTypeClassIsAbstract: return kScriptStatusAbstract;
    case kScriptTypeClassIsInterface: return kScriptStatusInterface;
    case kScriptTypeClassIsGeneric: return kScriptStatusGeneric;
    case kScriptTypeClassNotDerivedFromMonoBehaviour: return -2;
    case kScriptTypeNotInitialized:
    case kScriptTypeClassDoesNotExist:
    case kScriptTypeNothing:
    default: return kScriptStatusNotCompiled;
    }
}

ScriptingClassPtr ComponentClass(Component& component)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr ? behaviour->GetClass() : nullptr;
}
MonoScript* ComponentScript(Component& component)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr ? behaviour->GetScript() : nullptr;
}
bool ComponentHasInstance(Component& component)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr && behaviour->GetInstance() != nullptr;
}
bool ComponentBeingDestroyed(Component& component)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr && behaviour->IsDestroying();
}
void SetComponentScript(Component& component, MonoScript* script)
{
    if (MonoBehaviour* behaviour = AsBehaviour(component))
        behaviour->SetScript(script, nullptr);
}
void SetComponentScriptClass(Component& component, ScriptingClassPtr klass)
{
    if (MonoBehaviour* behaviour = AsBehaviour(component))
        behaviour->SetScriptClass(klass, nullptr);
}
void CopyScript(Component& clone, Component& source)
{
    MonoBehaviour* to = AsBehaviour(clone);
    MonoBehaviour* from = AsBehaviour(source);
    if (to != nullptr && from != nullptr)
        to->CopyScriptFrom(*from);
}
EngineString ComponentScriptClassName(Component& component)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr ? behaviour->GetScriptClassName() : EngineString();
}
EngineString ComponentScriptFullClassName(Component& component)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr ? behaviour->GetScriptFullClassName() : EngineString();
}

MonoScript* FindScriptForClass(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->FindScriptForClass(klass) : nullptr;
}
MonoScript* FindScriptByClassName(const EngineString& name)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->FindScriptByClassName(name.c_str()) : nullptr;
}
ScriptingClassPtr ScriptClass(MonoScript& script) { return script.GetClass(); }
int StatusOfScript(MonoScript& script) { return ScriptTypeToStatus(script.GetScriptType()); }
bool EditorScript(MonoScript& script) { return script.IsEditorScript(); }
const char* ScriptClassName(MonoScript& script) { return script.GetScriptClassName().c_str(); }
const char* ScriptName(MonoScript& script) { return script.GetName(); }

ScriptingClassPtr ClassForClassID(int classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->ClassIDToScriptingClass(classID) : nullptr;
}

ScriptingClassPtr ParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingMethodPtr method =
        manager != nullptr ? manager->GetCommonClasses().getParentTypeDisallowingMultipleInclusion : nullptr;
    if (method == nullptr || klass == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(GetScriptingTypeObject(klass));
    managed::Value result = invocation.Invoke();
    return result.kind == managed::ValueKind::Object ? GetClassFromSystemType(result.object.Get()) : nullptr;
}

bool RequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    managed::Ref<managed::Object> result = GetRequiredComponentTypes(klass);
    auto* array = dynamic_cast<managed::ArrayBase*>(result.Get());
    if (array == nullptr)
        return false;
    if (array->HoldsReferences())
    {
        for (int32_t i = 0; i < array->GetLength(); ++i)
            out.push_back(GetClassFromSystemType(array->GetObjectAt(i).Get()));
    }
    return true;
}

void RaiseException(const char* message)
{
    RaiseEngineException("%s", message != nullptr ? message : "");
}

int ScriptExecutionOrder(Object& object)
{
    if (!IsDerivedFromClassID(object.GetCachedClassID(), MonoBehaviour::kClassID))
        return 0;
    MonoScript* script = static_cast<MonoBehaviour&>(object).GetScript();
    return script != nullptr ? script->GetExecutionOrder() : 0;
}
} // namespace

void InstallScriptingBridgeHooks()
{
    ScriptingBridgeHooks hooks = {};
    hooks.getComponentClass = &ComponentClass;
    hooks.getComponentScript = &ComponentScript;
    hooks.componentHasInstance = &ComponentHasInstance;
    hooks.isComponentBeingDestroyed = &ComponentBeingDestroyed;
    hooks.setComponentScript = &SetComponentScript;
    hooks.setComponentScriptClass = &SetComponentScriptClass;
    hooks.copyScriptFrom = &CopyScript;
    hooks.getComponentScriptClassName = &ComponentScriptClassName;
    hooks.getComponentScriptFullClassName = &ComponentScriptFullClassName;
    hooks.findScriptForClass = &FindScriptForClass;
    hooks.findScriptByClassName = &FindScriptByClassName;
    hooks.getScriptClass = &ScriptClass;
    hooks.getScriptStatus = &StatusOfScript;
    hooks.isEditorScript = &EditorScript;
    hooks.getScriptClassName = &ScriptClassName;
    hooks.getScriptName = &ScriptName;
    hooks.classIDToScriptingClass = &ClassForClassID;
    hooks.scriptingClassIsSubclassOf = &ScriptingClassIsSubclassOf;
    hooks.getScriptingClassName = &GetScriptingClassName;
    hooks.getScriptingClassNamespace = &GetScriptingClassNamespace;
    hooks.getParentTypeDisallowingMultipleInclusion = &ParentTypeDisallowingMultipleInclusion;
    hooks.getRequiredComponents = &RequiredComponents;
    hooks.raiseEngineException = &RaiseException;
    SetScriptingBridgeHooks(&hooks);

    SceneHooks sceneHooks = GetSceneHooks();
    sceneHooks.getScriptExecutionOrder = &ScriptExecutionOrder;
    SetSceneHooks(&sceneHooks);
}

void UninstallScriptingBridgeHooks()
{
    SetScriptingBridgeHooks(nullptr);
    SceneHooks sceneHooks = GetSceneHooks();
    sceneHooks.getScriptExecutionOrder = nullptr;
    SetSceneHooks(&sceneHooks);
}
