#pragma once
// What the object model needs of the persistent manager, which lives above
// Core (Runtime/Serialize) and installs itself here. With no manager
// installed, loads give null, availability is false and reference
// translation gives (0, 0) / 0.
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

// Modes of MakeObjectUnpersistent.
enum
{
    kDontDestroyFromFile = 0, // only the identifier's file mapping goes
    kDestroyFromFile = 1,     // the object also leaves its file's object table
};

class PersistentManagerInterface
{
public:
    virtual ~PersistentManagerInterface() {}

    // Main thread: the object of a positive identifier, read from its file
    // (or taken over from the loading thread), registered and post-loaded;
    // null when the identifier is unknown or its file is not open.
    virtual Object* ReadObject(SInt32 instanceID) = 0;
    // Any other thread: the object read on this thread and kept for the main
    // thread, which registers it later; not entered into the InstanceIDMap.
    virtual Object* ReadObjectThreaded(SInt32 instanceID) = 0;
    // True when the loading thread already read the object, or its file is
    // open, holds it and its class is registered and not abstract.
    virtual bool IsObjectAvailable(SInt32 instanceID) = 0;
    // Detaches the identifier from its file; the loaded object's persistent
    // bit is cleared. Called by DeleteObject before it takes the registry lock.
    virtual void MakeObjectUnpersistent(SInt32 instanceID, int mode) = 0;
    // (file ID, path ID) of an object relative to the file being written;
    // (0, 0) for 0 or an unknown identifier.
    virtual void InstanceIDToLocalIdentifier(SInt32 instanceID, SInt32& fileID, SInt32& pathID) = 0;
    // Instance ID of (file ID, path ID) of the file being read; the mapping is
    // created when new.
    virtual SInt32 LocalIdentifierToInstanceID(SInt32 fileID, SInt32 pathID) = 0;
};

// The installed manager (null: none). The caller keeps ownership and
// uninstalls it (null) before destroying it. Readable from any thread.
void SetPersistentManagerInterface(PersistentManagerInterface* manager);
PersistentManagerInterface* GetPersistentManagerInterface();
