#pragma once
// Calls from the object model up into the scene runtime (the transform
// hierarchy, the component rules and component adding) and the scripting
// bridge, which live in folders above Core and install themselves here.
// Every hook may be null; the fallback of each is given beside it, so a
// process without a scene runtime sees root transforms without children.
// Set on the main thread during start-up; read on the main thread.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class Component;
class GameObject;

struct SceneHooks
{
    // Transform hierarchy. "transform" is the game object's Transform
    // component (exact class 4). The child is resolved by the hook.
    Component* (*getTransformParent)(Component& transform);             // null: a root
    int (*getTransformChildCount)(Component& transform);                // null: 0
    Component* (*getTransformChild)(Component& transform, int index);   // null: none
    // Removes the transform from its parent keeping its world pose
    // (SetParent with no parent and option 1). Null: nothing.
    void (*detachTransformKeepingWorldPose)(Component& transform);

    // Component rules: appends the classes that conflict with classID.
    // Null: no conflicts.
    void (*getConflictingClasses)(int classID, dynamic_array<SInt32>& out);
    // Adds a component of classID to the game object through the
    // component-adding rules; null result when refused. Null: nothing added.
    Component* (*addComponentForClass)(GameObject& gameObject, int classID);

    // Scripting bridge: the execution order of a script component's script
    // (0 when the object is no script component or has no script). Null: 0.
    int (*getScriptExecutionOrder)(Object& object);
};

// Copies the hooks (null clears them all). The caller keeps nothing alive.
void SetSceneHooks(const SceneHooks* hooks);
// The installed hooks (all null when none are installed).
const SceneHooks& GetSceneHooks();
