#pragma once

#include <cstddef>

// Collection of the managed heap. Memory is reference counted, so a collection has no sweeping of its own to do:
// it runs the finalizers of unreferenced objects, which were queued when their last reference went, on the main
// thread. Reference cycles are not broken.
namespace managed {

// Finalizes and deletes every queued object (and those that their finalizers release in turn). Runs only on the
// runtime's main thread (Runtime.h SetMainThread), or on any thread while no main thread is marked; elsewhere it
// does nothing. Returns the number of objects finalized.
size_t RunPendingFinalizers();

// GC.Collect: a full collection; runs what is pending, with the same thread rule.
void CollectGarbage();

// Number of objects waiting for their finalizer; safe from any thread.
size_t GetPendingFinalizerCount();

} // namespace managed
