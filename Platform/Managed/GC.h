#pragma once

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstddef>

// Collection of the managed heap. Memory is reference counted, so most objects go the moment their last reference
// does; a collection runs the finalizers of unreferenced objects, which were queued when their last reference
// went, on the main thread, and frees the reference cycles that nothing outside them holds (CycleCollector.h).
namespace managed {

// Finalizes and deletes every queued object (and those that their finalizers release in turn). Runs only on the
// runtime's main thread (Runtime.h SetMainThread), or on any thread while no main thread is marked; elsewhere it
// does nothing. Returns the number of objects finalized. The per-frame pass: first it collects cycles when enough
// releases may have left some (SetCycleCollectionThreshold).
size_t RunPendingFinalizers();

// GC.Collect: a full collection, with the same thread rule: what is pending, the cycles, then the finalizers of
// what the cycles held.
void CollectGarbage();

// Number of objects waiting for their finalizer; safe from any thread.
size_t GetPendingFinalizerCount();

// "System.GC", as managed code calls it.
class GC final : public Object
{
    VELMO_MEMBERS(GC)
    VELMO_METHODS(Collect)

public:
    static void Collect() { CollectGarbage(); }
};

} // namespace managed
