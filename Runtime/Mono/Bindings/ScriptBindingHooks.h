#pragma once
// What the bridge's bindings need of the player (its level loading, resource
// manager and build settings), implemented by the player alone
// (PlayerScriptBindingHooks). Each default is the binding's answer without a
// player. Main thread; installed at start-up.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class AsyncOperation;

class ScriptBindingHooks
{
public:
    // Marks the object to survive level loads. Default: nothing happens.
    virtual void DontDestroyOnLoad(Object& object) {}
    // The resource manager's entries registered under the path (already in
    // lower case; the manager may lower it again), in its path order, as
    // instance IDs. Default: no resource is found.
    virtual void FindResourcesAtPath(const char* lowerCasePath, dynamic_array<SInt32>& instanceIDs) {}
    // Loads the object's dependencies and theirs, each once. Default: nothing.
    virtual void PreloadResourceDependencies(Object& object) {}
    // The build settings' "isDebugBuild" flag. Default: false.
    virtual bool IsDebugBuild() { return false; }
    // Resources.UnloadUnusedAssets: a new queued operation (reference count
    // 1, the caller's), or null. Default: the scene's operation, which the
    // preload hooks run (without a player, at once).
    virtual AsyncOperation* CreateUnloadUnusedAssetsOperation();

protected:
    ScriptBindingHooks() = default;
    ~ScriptBindingHooks() = default;
};

// Installs the implementation (null: the defaults); the caller keeps it alive.
void SetScriptBindingHooks(ScriptBindingHooks* hooks);
ScriptBindingHooks& GetScriptBindingHooks();
