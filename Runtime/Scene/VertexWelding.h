#pragma once
// Merging of vertices with exactly equal positions, for collision meshes.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// Merges vertices whose positions compare equal as floats and renumbers the
// triangle indices. remap receives the new number of every input vertex
// (numbers in order of first occurrence).
// True when duplicates were found: positions shrinks to the distinct ones and
// indices are renumbered. False when all positions are distinct: positions
// and indices stay as they are and remap is the identity.
// Invalid input (an index beyond the positions, or more positions than 16-bit
// numbers can name) is reported; the result is false, positions and indices
// are unchanged and remap is emptied.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<UInt16>& indices, dynamic_array<UInt16>& remap);
