/*
 * Answers Core's scene queries from one static object whose two flags switch its parts on and off.
 * The install functions all go through TurnPart, which changes a flag and then decides whether the
 * object stays in Core's slot. A part that is off gives neutral answers (null, 0 or no action), so
 * the other part can stay installed alone.
 */
#include "Runtime/Scene/SceneHooksInstall.h"

#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/SceneHooks.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"
#include "Runtime/Scene/Transform.h"

namespace
{
class SceneRuntimeHooks final : public SceneHooks
{
public:
    bool transformHierarchy = false;
    bool componentRules = false;

    // The transform methods cast without a type check: the caller must pass a component that
    // really is a Transform.
    Component* GetTransformParent(Component& transform) override
    {
        return transformHierarchy ? static_cast<Transform&>(transform).GetParent() : nullptr;
    }
    int GetTransformChildCount(Component& transform) override
    {
        return transformHierarchy ? static_cast<Transform&>(transform).GetChildrenCount() : 0;
    }
    Component* GetTransformChild(Component& transform, int index) override
    {
        return transformHierarchy ? static_cast<Transform&>(transform).GetChild(index) : nullptr;
    }
    void DetachTransformKeepingWorldPose(Component& transform) override
    {
        if (transformHierarchy)
            static_cast<Transform&>(transform).SetParent(nullptr, Transform::kWorldPositionStays);
    }

    void GetConflictingClasses(int classID, dynamic_array<SInt32>& out) override
    {
        if (!componentRules)
            return;
        // Conflicts are appended; entries already in out stay.
        for (SInt32 conflict : GetComponentConflicts(classID))
            out.push_back(conflict);
    }
    Component* AddComponentForClass(GameObject& gameObject, int classID) override
    {
        if (!componentRules)
            return nullptr;
        EngineString error;
        Component* component = AddComponentInternal(gameObject, classID, nullptr, nullptr, &error);
        // A refused add is logged with the game object as context, and the caller gets null.
        if (component == nullptr)
            ErrorStringObject(error.c_str(), &gameObject);
        return component;
    }

    // Depends on neither flag: the scripting bridge is asked whenever this object is installed.
    int GetScriptExecutionOrder(Object& object) override
    {
        return GetScriptingBridgeHooks().GetScriptExecutionOrder(object);
    }
};
constinit SceneRuntimeHooks s_Hooks;

// With both parts on, turning the hierarchy off leaves componentRules true, so the object is set
// again. Turning the rules off as well then clears the slot.
void TurnPart(bool& part, bool on)
{
    part = on;
    if (s_Hooks.transformHierarchy || s_Hooks.componentRules)
        SetSceneHooks(&s_Hooks);
    else if (&GetSceneHooks() == &s_Hooks)
        SetSceneHooks(nullptr);
}
} // namespace

void InstallTransformHierarchyHooks() { TurnPart(s_Hooks.transformHierarchy, true); }
void UninstallTransformHierarchyHooks() { TurnPart(s_Hooks.transformHierarchy, false); }
void InstallComponentRuleHooks() { TurnPart(s_Hooks.componentRules, true); }
void UninstallComponentRuleHooks() { TurnPart(s_Hooks.componentRules, false); }
