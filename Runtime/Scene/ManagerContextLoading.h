#pragma once
// Filling the manager context: the global managers from the main data file
// at start-up, the level managers at each scene integration. The player
// start-up and the level loader decide when; see GameManager.h for the
// slots. Main thread only.
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class GameManager;
class ObjectAwakeQueue;

// One global manager of a file.
struct FileManagerEntry
{
    SInt32 classID;
    SInt32 instanceID;
};
typedef dynamic_array<FileManagerEntry> FileManagerList;

// Appends (class ID, instance ID) of every object of the path's serialized
// file whose class derives from GlobalGameManager, then sorts the list by
// class ID (instance ID second). Holds the persistent manager's lock while it
// reads the object table. Nothing when the path has no file (or there is no
// persistent manager).
void CollectGlobalManagersInFile(const EngineString& path, FileManagerList& managers);
// The instance ID of the first entry of classID in a sorted list, or 0.
SInt32 FindManagerInFileList(const FileManagerList& managers, int classID);

// Loads the early managers (player settings, input manager, build, graphics
// and quality settings, in this order) into their slots. Empty on success,
// else "Could..... not preload global game manager #<slot>   i=<position>"
// for the first one missing or of the wrong class.
EngineString LoadEarlyGlobalManagers(const EngineString& path);

// Fills the global slots 0-16 from the file; a manager the file lacks is made
// from code (with a console line). Then rebuilds every slot from the loaded
// objects; on success the instance-ID counters skip the reserved range.
// Empty on success, else "PlayerLoadGlobalManagers: <missing/too many>\n".
EngineString PlayerLoadGlobalManagers(const EngineString& path);

// Empties and rebuilds all 22 slots: a slot takes the one loaded object that
// derives from its class. For global slots, none appends " Missing <class>"
// and several " Too many instances of <class>" to the returned text; the
// slot then stays empty.
EngineString CollectManagersFromLoadedObjects();

// Wakes the queue's game managers (PostLoad 3, by instance ID) and empties
// that bucket, then fills every slot whose class is registered with the one
// loaded object of exactly that class: none makes one from code, several
// report "Multiple managers are loaded of type: <class>" and take the first.
void SetupLevelManagers(ObjectAwakeQueue& awakeQueue);

// Destroys the level managers in the context (each empties its slot).
void DestroyLevelManagers();

// Appends, in slot order, the instance ID of every manager in the context
// that derives from LevelGameManager.
void CollectLevelManagerInstanceIDs(dynamic_array<SInt32>& instanceIDs);

// Made from code the way a missing manager of the main data file is: reset,
// woken as if loaded, named after its class. Null for classes that are not
// concrete managers. The caller places it in its slot.
GameManager* CreateManagerFromCode(int classID);
// Every empty global slot whose class is registered gets a manager made from
// code (a start without a main data file; InitializeClassIDs first).
void CreateMissingGlobalManagersFromCode();
