#pragma once
// Calls from the object model up into the scene runtime (the transform
// hierarchy, the component rules and component adding, the scripts'
// execution order), which lives in a folder above Core and installs its
// implementation here. Each default answers as a process without a scene
// runtime: root transforms without children, no conflicts, nothing added.
// Set on the main thread during start-up; read on the main thread.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class Component;
class GameObject;

class SceneHooks
{
public:
    // Transform hierarchy. "transform" is the game object's Transform
    // component (exact class 4). The child is resolved by the implementation.
    virtual Component* GetTransformParent(Component& transform) { return nullptr; } // null: a root
    virtual int GetTransformChildCount(Component& transform) { return 0; }
    virtual Component* GetTransformChild(Component& transform, int index) { return nullptr; }
    // Removes the transform from its parent keeping its world pose
    // (SetParent with no parent and option 1).
    virtual void DetachTransformKeepingWorldPose(Component& transform) {}

    // Component rules: appends the classes that conflict with classID.
    virtual void GetConflictingClasses(int classID, dynamic_array<SInt32>& out) {}
    // Adds a component of classID to the game object through the
    // component-adding rules; null when refused.
    virtual Component* AddComponentForClass(GameObject& gameObject, int classID) { return nullptr; }

    // The execution order of a script component's script (0 when the object
    // is no script component or has no script).
    virtual int GetScriptExecutionOrder(Object& object) { return 0; }

protected:
    SceneHooks() = default;
    ~SceneHooks() = default;
};

// Installs the implementation (null: the defaults). The caller keeps it alive
// until it is replaced.
void SetSceneHooks(SceneHooks* hooks);
// The installed implementation (the defaults when none is installed).
SceneHooks& GetSceneHooks();
