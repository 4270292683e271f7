#pragma once
// What the bridge's bindings need of subsystems that come later (the
// player's level loading, the resource manager, the build settings). Each
// member may be null; the binding then applies the fallback given beside it.
// Main thread; set at start-up by the subsystem that provides it.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

struct ScriptBindingHooks
{
    // Marks the object to survive level loads. Null: nothing happens.
    void (*dontDestroyOnLoad)(Object& object);
    // The resource manager's entries registered under the path (already in
    // lower case; the manager may lower it again), in its path order, as
    // instance IDs. Null: no resource is found.
    void (*findResourcesAtPath)(const char* lowerCasePath, dynamic_array<SInt32>& instanceIDs);
    // Loads the object's dependencies and theirs, each once. Null: nothing.
    void (*preloadResourceDependencies)(Object& object);
    // The build settings' "isDebugBuild" flag. Null: false.
    bool (*isDebugBuild)();
};

// Copies the hooks (null clears them).
void SetScriptBindingHooks(const ScriptBindingHooks* hooks);
const ScriptBindingHooks& GetScriptBindingHooks();
