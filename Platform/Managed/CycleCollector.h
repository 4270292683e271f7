#pragma once

#include "Platform/Managed/Object.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>

// Tracing of managed references and the collector of reference cycles (see README.md, Cycle collection).
//
// Objects of classes that hold traced references (declared Ref/event fields, container elements, delegate
// targets) are listed by the collector from the moment their class is set. A collection explains each listed
// object's count by the traced references other listed objects hold; an object with references left over (a
// stack local, a coroutine frame, a static, a GC handle, an untraced holder) is a root. What no root reaches is
// garbage: its traced references are taken out and counting frees it.
namespace managed {

class String;
template <class T>
class Array;

// Walks the references an object holds, one call per reference slot. A visiting tracer (the collector's counting
// and marking passes, the reachability walk) gets Visit for each non-null reference. The collector's breaking
// tracer takes references out instead: a mutable slot is emptied into the tracer, and a container hands over its
// storage whole (TakeOver); both are released only after the collection, so nothing is freed while it runs.
class Tracer
{
public:
    template <class T>
    void operator()(Ref<T>& ref)
    {
        Object* target = ObjectOf(ref);
        if (!target)
            return;
        if (!m_Breaking)
        {
            Visit(target);
            return;
        }
        Take(Ref<Object>(target));
        ref.Reset();
    }
    // A slot that cannot be emptied (a hash key): visited only; its container takes over its storage instead.
    template <class T>
    void operator()(const Ref<T>& ref)
    {
        if (Object* target = ObjectOf(ref); target && !m_Breaking)
            Visit(target);
    }

    bool IsBreaking() const { return m_Breaking; }

    // While breaking: moves the storage out (it is destroyed after the collection) and leaves it empty.
    template <class S>
    void TakeOver(S& storage)
    {
        if (!m_Breaking)
            return;
        Keep(std::make_shared<S>(std::move(storage)));
        storage = S();
    }

protected:
    explicit Tracer(bool breaking = false) : m_Breaking(breaking) {}
    virtual ~Tracer() = default;

    virtual void Visit(Object* target) = 0;
    virtual void Take(Ref<Object> reference) { (void)reference; }
    virtual void Keep(std::shared_ptr<void> storage) { (void)storage; }

private:
    template <class T>
    static Object* ObjectOf(const Ref<T>& ref)
    {
        return managed::ObjectOf(ref.Get());
    }

    const bool m_Breaking;
};

// Traces the references an object holds beyond its declared fields; set on a container class (Class::SetTrace).
using TraceFunction = void (*)(Object* self, Tracer& tracer);
// Traces the references a value holds, given its address (a record, or a static field's variable).
using RecordTraceFunction = void (*)(void* address, Tracer& tracer);

// The class trace of a type with a member TraceReferences(Tracer&).
template <class T>
void TraceObject(Object* self, Tracer& tracer)
{
    static_cast<T*>(self)->TraceReferences(tracer);
}

namespace detail {
// False for reference types whose objects never hold traced references, so a Ref field of such a type is not
// traced (nor does it make its class traced). A wrong true only costs time; a type listed here must stay so.
template <class T>
struct MayHoldTracedReferences
{
    static constexpr bool value = true;
};
template <>
struct MayHoldTracedReferences<String>
{
    static constexpr bool value = false;
};
template <class T>
struct MayHoldTracedReferences<Array<T>>
{
    // Scalars and plain records never hold references; a record with a Ref member is not trivially copyable.
    static constexpr bool value = !std::is_trivially_copyable_v<T>;
};
template <class U>
struct MayHoldTracedReferences<Array<Ref<U>>>
{
    static constexpr bool value = true;
};
} // namespace detail

// The collector's lock. A collection holds it throughout; setting the class of an object of a traced class and
// freeing one wait at it, so other threads never list, unlist or free a traced object under a collection. Whoever
// holds it must not free a traced object (that would wait for itself). The reachability walk (Liveness.h) holds
// it from its begin to its end: there every object creation and thread attach of other threads waits at it, and
// on the walking thread itself the lock is already held, so CollectorLock takes nothing there.
class CollectorLock
{
public:
    CollectorLock();
    CollectorLock(const CollectorLock&) = delete;
    CollectorLock& operator=(const CollectorLock&) = delete;

private:
    std::unique_lock<std::mutex> m_Lock;
};

// Collects the reference cycles no root holds, now; returns the number of objects found garbage (freed by the
// time it returns, or queued for their finalizers). Same thread rule as RunPendingFinalizers (GC.h); does
// nothing inside another collection or a finalizer pass.
size_t CollectCycles();

// Releases of traced objects that left them referenced (a cycle may remain) after which the per-frame finalizer
// pass collects cycles: at least this many (default 10000), and at least as many as there are traced objects.
void SetCycleCollectionThreshold(size_t releases);
size_t GetCycleCollectionThreshold();

// Number of objects of traced classes alive now.
size_t GetTracedObjectCount();

} // namespace managed
