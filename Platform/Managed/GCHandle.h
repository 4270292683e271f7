#pragma once

#include <cstdint>

namespace managed {

class Object;

// A garbage-collector handle: a strong, pinned reference held by the runtime on behalf of native code (the engine
// keeps each managed twin alive through one). 0 is no handle. The 32-bit value packs a slot index and a reuse
// counter, so a handle used after its free is recognised and refused rather than aliasing a newer one.
using GCHandle = uint32_t;

// A new handle holding a reference to target (null is allowed: the handle then has no target). Any thread.
GCHandle NewGCHandle(Object* target, bool pinned = true);

// Releases the handle's reference. 0 does nothing; a freed or unknown handle is reported and ignored.
void FreeGCHandle(GCHandle handle);

// The handle's object (borrowed: valid while the handle is held), or null for 0 or an invalid handle (reported).
Object* GetGCHandleTarget(GCHandle handle);

// True for a handle that was made and not yet freed.
bool IsGCHandleValid(GCHandle handle);

// Number of live handles holding object (each holds one reference to it); 0 for null.
uint32_t GetObjectGCHandleCount(const Object* object);

// Number of live handles, for leak checks.
uint32_t GetGCHandleCount();

} // namespace managed
