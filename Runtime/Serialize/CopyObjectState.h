#pragma once
// In-memory serialization of one object: its fields written to a byte array
// and read back, and the copy of one object's serialized state into another
// of the same class built on both.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

// Empties bytes and writes the object's fields into it; bytes then holds
// exactly what was written. Reports "Error while writing serialized data."
// when the writer cannot finish or the size disagrees.
void WriteObjectToArray(Object& object, dynamic_array<UInt8>& bytes, UInt32 transferFlags);
// Reads the object's fields from the whole array (the caller keeps it).
// Reports "Error while reading serialized data." when the read ran past it.
void ReadObjectFromArray(Object& object, const dynamic_array<UInt8>& bytes, UInt32 transferFlags);
// Copies source's serialized state into destination with the cloning flag,
// so a component keeps its own game object, then PostLoad(4). Refused with
// "Source and Destination Types do not match" (destination unchanged) when
// the classes differ or, for per-instance layouts, the type trees differ.
void CopyObjectState(Object& source, Object& destination);
