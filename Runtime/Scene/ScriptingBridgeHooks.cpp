#include "Runtime/Scene/ScriptingBridgeHooks.h"

#include "Runtime/Core/Log/Log.h"

namespace
{
ScriptingBridgeHooks s_Hooks = {};
}

void SetScriptingBridgeHooks(const ScriptingBridgeHooks* hooks)
{
    s_Hooks = hooks != nullptr ? *hooks : ScriptingBridgeHooks{};
}

const ScriptingBridgeHooks& GetScriptingBridgeHooks() { return s_Hooks; }

ScriptingClassPtr ScriptingBridge::GetComponentClass(Component& component)
{
    return s_Hooks.getComponentClass != nullptr ? s_Hooks.getComponentClass(component) : nullptr;
}

MonoScript* ScriptingBridge::GetComponentScript(Component& component)
{
    return s_Hooks.getComponentScript != nullptr ? s_Hooks.getComponentScript(component) : nullptr;
}

bool ScriptingBridge::ComponentHasInstance(Component& component)
{
    return s_Hooks.componentHasInstance != nullptr && s_Hooks.componentHasInstance(component);
}

bool ScriptingBridge::IsComponentBeingDestroyed(Component& component)
{
    return s_Hooks.isComponentBeingDestroyed != nullptr && s_Hooks.isComponentBeingDestroyed(component);
}

void ScriptingBridge::SetComponentScript(Component& component, MonoScript* script)
{
    if (s_Hooks.setComponentScript != nullptr)
        s_Hooks.setComponentScript(component, script);
}

void ScriptingBridge::SetComponentScriptClass(Component& component, ScriptingClassPtr scriptClass)
{
    if (s_Hooks.setComponentScriptClass != nullptr)
        s_Hooks.setComponentScriptClass(component, scriptClass);
}

void ScriptingBridge::CopyScriptFrom(Component& clone, Component& source)
{
    if (s_Hooks.copyScriptFrom != nullptr)
        s_Hooks.copyScriptFrom(clone, source);
}

EngineString ScriptingBridge::GetComponentScriptClassName(Component& component)
{
    return s_Hooks.getComponentScriptClassName != nullptr ? s_Hooks.getComponentScriptClassName(component)
                                                          : EngineString("MonoBehaviour");
}

EngineString ScriptingBridge::GetComponentScriptFullClassName(Component& component)
{
    return s_Hooks.getComponentScriptFullClassName != nullptr ? s_Hooks.getComponentScriptFullClassName(component)
                                                              : EngineString("MonoBehaviour");
}

MonoScript* ScriptingBridge::FindScriptForClass(ScriptingClassPtr scriptClass)
{
    if (scriptClass == nullptr || s_Hooks.findScriptForClass == nullptr)
        return nullptr;
    return s_Hooks.findScriptForClass(scriptClass);
}

MonoScript* ScriptingBridge::FindScriptByClassName(const EngineString& className)
{
    return s_Hooks.findScriptByClassName != nullptr ? s_Hooks.findScriptByClassName(className) : nullptr;
}

ScriptingClassPtr ScriptingBridge::GetScriptClass(MonoScript* script)
{
    if (script == nullptr || s_Hooks.getScriptClass == nullptr)
        return nullptr;
    return s_Hooks.getScriptClass(*script);
}

int ScriptingBridge::GetScriptStatus(MonoScript* script)
{
    if (script == nullptr || s_Hooks.getScriptStatus == nullptr)
        return kScriptStatusNotCompiled;
    return s_Hooks.getScriptStatus(*script);
}

bool ScriptingBridge::IsEditorScript(MonoScript* script)
{
    return script != nullptr && s_Hooks.isEditorScript != nullptr && s_Hooks.isEditorScript(*script);
}

namespace
{
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }
}

const char* ScriptingBridge::GetScriptClassName(MonoScript* script)
{
    if (script == nullptr || s_Hooks.getScriptClassName == nullptr)
        return "";
    return OrEmpty(s_Hooks.getScriptClassName(*script));
}

const char* ScriptingBridge::GetScriptName(MonoScript* script)
{
    if (script == nullptr || s_Hooks.getScriptName == nullptr)
        return "";
    return OrEmpty(s_Hooks.getScriptName(*script));
}

ScriptingClassPtr ScriptingBridge::ClassIDToScriptingClass(int classID)
{
    return s_Hooks.classIDToScriptingClass != nullptr ? s_Hooks.classIDToScriptingClass(classID) : nullptr;
}

bool ScriptingBridge::IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    if (s_Hooks.scriptingClassIsSubclassOf == nullptr)
        return klass == base;
    return s_Hooks.scriptingClassIsSubclassOf(klass, base);
}

const char* ScriptingBridge::GetClassName(ScriptingClassPtr klass)
{
    if (klass == nullptr || s_Hooks.getScriptingClassName == nullptr)
        return "";
    return OrEmpty(s_Hooks.getScriptingClassName(klass));
}

const char* ScriptingBridge::GetClassNamespace(ScriptingClassPtr klass)
{
    if (klass == nullptr || s_Hooks.getScriptingClassNamespace == nullptr)
        return "";
    return OrEmpty(s_Hooks.getScriptingClassNamespace(klass));
}

ScriptingClassPtr ScriptingBridge::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    if (klass == nullptr || s_Hooks.getParentTypeDisallowingMultipleInclusion == nullptr)
        return nullptr;
    return s_Hooks.getParentTypeDisallowingMultipleInclusion(klass);
}

bool ScriptingBridge::GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    if (klass == nullptr || s_Hooks.getRequiredComponents == nullptr)
        return false;
    return s_Hooks.getRequiredComponents(klass, out);
}

void ScriptingBridge::RaiseEngineException(const char* message)
{
    if (s_Hooks.raiseEngineException != nullptr)
    {
        s_Hooks.raiseEngineException(message);
        return;
    }
    ErrorString(message != nullptr ? message : "");
}
