#pragma once
// Unloading unused assets: a mark-and-sweep collection over the engine's
// objects. The roots are the components of scene game objects, the game
// managers, asset bundles, objects with hide flag 4 (not saved) and, when
// managed references are walked, every engine object the scripts hold. What
// the marking does not reach is deleted in one batch; then the persistent
// manager drops the files of which nothing is loaded, and two console lines
// report the counts and the time of each phase. Run-time game objects and
// transforms are never deleted here. Main thread.
//
// Callers: the script call Resources.UnloadUnusedAssets (through
// UnloadUnusedAssetsOperation) and the player, which collects at the end of
// every level load, after the new level's managers are set up, with
// UnloadUnusedAssets(true) (see README.md).
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Scene/PreloadManagerHooks.h"

class Object;
class GenericSlowGarbageCollector;

// Deletes every unreferenced candidate and prints the two console lines.
void UnloadUnusedAssets(bool walkManagedReferences);

// For the class shortcuts below: marks the object of that instance ID when
// it is a candidate of the running collection (0, roots and IDs without an
// entry are ignored); MarkObject does nothing for null.
void MarkObjectByID(SInt32 instanceID, GenericSlowGarbageCollector& collector);
void MarkObject(const Object* object, GenericSlowGarbageCollector& collector);

// A class's shortcut: marks what object (of exactly that class) refers to,
// instead of running its reference-remap transfer. Modules fill them at
// start-up for their frequent classes (mesh renderer 23, mesh filter 33,
// mesh collider 64, box collider 65). Null restores the transfer. Class IDs
// outside the registry's range and the built-in shortcuts (1, 4, 114) are
// refused with an error.
typedef void (*UnloadMarkDependenciesFunction)(Object& object, GenericSlowGarbageCollector& collector);
void SetUnloadMarkDependenciesFunction(int classID, UnloadMarkDependenciesFunction function);

// The operation behind Resources.UnloadUnusedAssets: nothing on the preload
// thread; its main-thread step collects (walking managed references), then
// progress 1 and done.
class UnloadUnusedAssetsOperation final : public PreloadManagerOperation
{
public:
    void Perform() override {}
    bool IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }
    bool MustCompleteNextFrame() override { return false; }
};

// A new operation (reference count 1, the caller's), handed to the preload
// manager's queue (GetPreloadManagerHooks).
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation();
