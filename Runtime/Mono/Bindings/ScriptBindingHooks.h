#pragma once
// What the bridge's bindings need of subsystems that come later (the
// player's level loading, the resource manager, the build settings),
// implemented by the subsystem that provides it. Each default is the
// binding's answer without that subsystem.
// Main thread; installed at start-up.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class AsyncOperation;

// One finger of the current frame as scripts read it (40 bytes, the managed
// Touch record): the first fields of the shell's touch table slot.
struct ScriptTouch
{
    SInt32 fingerId;
    float position[2];       // screen pixels, origin bottom left
    float rawPosition[2];    // points of the reference view, origin top left
    float positionDelta[2];
    float timeDelta;
    SInt32 tapCount;
    SInt32 phase;            // 0 Began, 1 Moved, 2 Stationary, 3 Ended, 4 Cancelled
};
static_assert(sizeof(ScriptTouch) == 40, "the managed Touch record");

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
    // The touch table of the current frame (the shell's). Default: no touches.
    virtual unsigned GetTouchCount() { return 0; }
    // Copies the index-th touch of the current frame; false, touch untouched,
    // when there is no such touch. Default: false.
    virtual bool GetTouch(unsigned index, ScriptTouch& touch) { return false; }

protected:
    ScriptBindingHooks() = default;
    ~ScriptBindingHooks() = default;
};

// Installs the implementation (null: the defaults); the caller keeps it alive.
void SetScriptBindingHooks(ScriptBindingHooks* hooks);
ScriptBindingHooks& GetScriptBindingHooks();
