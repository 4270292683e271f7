#pragma once

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

// The reachability walk over managed objects, for the unused-asset collection (see README.md, Reachability
// walk): from the static fields of the script images, or from one object, it follows every traced reference (the
// cycle collector's tracing: declared Ref and event fields, records holding Refs, container elements, delegate
// targets), marks each object it reaches once per walk, and hands the newly reached objects of a filter class to
// a callback, 64 at most per call.
namespace managed {

struct LivenessState;

// Receives a batch of reported objects (count <= 64): Object pointers, with bit 0 set for objects of a class that
// reports to the asset collection. Runs on the walking thread while the walk is open: it must not create managed
// objects.
using LivenessCallback = void (*)(void* const* values, int count, void* userData);

// Opens a walk: objects of filterClass or a subclass are reported (every reached object without a filter), the
// arrays are sized for capacityHint engine objects, and the collector's lock is held until LivenessEnd. Meanwhile
// other threads that create managed objects or attach wait; the calling thread must not create managed objects
// (reported, not waited for). Null, reported, for a null callback or a walk already open on the thread.
LivenessState* LivenessBegin(Class* filterClass, uint32_t capacityHint, LivenessCallback callback, void* userData);
// Walks from every static field of the classes of every registered image but the core library, then reports the
// objects this call reached first.
void LivenessFromStatics(LivenessState* state);
// Walks from what root holds (root itself is neither marked nor reported), then reports as above.
void LivenessFromRoot(Object* root, LivenessState* state);
// Clears every mark, releases the collector's lock and frees the state. On the thread that began the walk.
void LivenessEnd(LivenessState* state);
// 2 for an object of a class that reports to the asset collection, else 1 without a filter or for an object of
// the filter class or a subclass, else 0 (also for null).
int LivenessFilterTest(Object* object, LivenessState* state);

// Class::ReportsToAssetCollection's mark (declared in Class.h).
void SetReportToAssetCollection(Class* klass);

// What holds the object beyond the runtime: its count minus the GC handles holding it (an engine twin always has
// one, from its native object), and minus the open walk's own hold on an object it reached. 0 for null.
int32_t GetUnexplainedReferenceCount(Object* object);

// Class queries of the script-field serialization. This runtime has no generic parameters: the first is the
// interface test. False for null.
bool ClassIsInterfaceOrGenericParameter(const Class* klass);
bool ClassIsAbstract(const Class* klass);

} // namespace managed
