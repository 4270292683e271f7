#pragma once
// Translation of object references between instance IDs and the (file ID,
// path ID) pairs of the serialized file being written or read. Declared here,
// beneath the object model, for the stream backends; implemented in
// Runtime/Core/BaseClasses/Object.cpp, which forwards to the persistent
// manager interface (no manager: (0, 0) and 0).
#include "Runtime/Core/Misc/BaseTypes.h"

// instance ID -> (file ID, path ID) relative to the file being written; (0, 0)
// for 0 or an unknown ID.
void InstanceIDToLocalIdentifier(SInt32 instanceID, SInt32& fileID, SInt32& pathID);
// (file ID, path ID) of the file being read -> instance ID; 0 for path ID 0.
SInt32 LocalIdentifierToInstanceID(SInt32 fileID, SInt32 pathID);
