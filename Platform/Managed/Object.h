#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace managed {

class Class;
class Object;

namespace detail {
// Queues an object whose count reached zero and whose finalizer is still registered (GC.cpp).
void QueueForFinalization(const Object* object) noexcept;
// Unlists an object of a traced class whose count reached zero, under the collector's lock, and deletes it
// (CycleCollector.cpp).
void DeleteTracedObject(const Object* object);
// Releases of traced objects that left them referenced (a cycle may be left), since the last cycle collection:
// counted per thread and added to the shared count in batches, so a release pays no shared write.
inline std::atomic<uint32_t> g_TracedReleases{0};
inline thread_local uint32_t t_TracedReleases = 0;
inline constexpr uint32_t kTracedReleaseBatch = 256;
inline void NoteTracedRelease()
{
    if (++t_TracedReleases == kTracedReleaseBatch)
    {
        t_TracedReleases = 0;
        g_TracedReleases.fetch_add(kTracedReleaseBatch, std::memory_order_relaxed);
    }
}
} // namespace detail

// Base of every managed reference type: its class and an intrusive reference count. Objects are created with a
// count of zero and owned by the Refs that point at them; the last Ref to go deletes the object at once, unless
// the object has a finalizer: then it is queued (from any thread) and finalized, then deleted, on the main thread
// by RunPendingFinalizers or CollectGarbage (GC.h). An object whose class holds traced references is listed for
// the cycle collector while it lives (CycleCollector.h).
class Object
{
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // The object's managed class; set once by Class::CreateInstance or New, null for undeclared types. Setting
    // it counts the object in its class's live count and lists it for the cycle collector when the class holds
    // traced references; set it before the object is shared with other threads.
    Class* GetClass() const { return m_Class; }
    void SetClass(Class* klass);

    // Null hook for managed twins of engine objects: a twin whose native object is gone overrides this to answer
    // false, and every Ref to it then tests false and equals nullptr. Ref::Get still returns the object, so its
    // remaining state (an instance identifier) stays readable.
    virtual bool IsAlive() const { return true; }

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            if (m_FinalizerRegistered.load(std::memory_order_acquire))
                detail::QueueForFinalization(this);
            else if (m_Traced)
                detail::DeleteTracedObject(this);
            else
                delete this;
        }
        else if (m_Traced)
            detail::NoteTracedRelease();
    }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // True while the finalizer will run when the object becomes unreferenced.
    bool HasFinalizer() const { return m_FinalizerRegistered.load(std::memory_order_relaxed); }
    // GC.SuppressFinalize: the object is deleted at once when unreferenced, without its finalizer.
    void SuppressFinalize() { m_FinalizerRegistered.store(false, std::memory_order_release); }

protected:
    // A class with a finalizer overrides Finalize and calls RegisterForFinalization() in its constructor (also
    // GC.ReRegisterForFinalize). Finalize runs once, on the main thread, before the object is deleted; it may
    // take new references to the object (the object then lives on, without finalizer).
    virtual void Finalize() {}
    void RegisterForFinalization() { m_FinalizerRegistered.store(true, std::memory_order_release); }

private:
    friend struct FinalizerAccess;
    friend struct CollectorAccess;
    friend struct HandleAccess;
    friend struct LivenessAccess;
    Class* m_Class = nullptr;
    mutable std::atomic<int32_t> m_RefCount{0};
    uint32_t m_TraceSlot = 0;  // index in the collector's list while m_Traced; both change under its lock
    std::atomic<bool> m_FinalizerRegistered{false};
    bool m_Traced = false;
    bool m_WalkMark = false;  // reached by the open reachability walk; only the walking thread touches it
    std::atomic<uint32_t> m_HandleCount{0};  // GC handles holding the object (GCHandle.h)
};

namespace detail {
// An interface: a polymorphic C++ class of pure virtual members, not a managed object. A managed class implements
// it by deriving from it after its managed base, so an object reaches it without a managed cast.
template <class T>
concept IsInterfaceType = std::is_class_v<T> && std::is_polymorphic_v<T> && !std::is_base_of_v<Object, T>;
} // namespace detail

// The managed object behind a pointer to it or to one of its interfaces (null for null). Object is the first base
// of every managed type (the class builder checks it), so an interface's complete object is the Object: one load
// of the offset the vtable keeps, no search.
template <class T>
const Object* ObjectOf(const T* pointer) noexcept
{
    if constexpr (std::is_base_of_v<Object, T>)
        return pointer;
    else
    {
        static_assert(detail::IsInterfaceType<T>, "not a managed object or interface type");
        return static_cast<const Object*>(dynamic_cast<const void*>(pointer));
    }
}
template <class T>
Object* ObjectOf(T* pointer) noexcept
{
    return const_cast<Object*>(ObjectOf(static_cast<const T*>(pointer)));
}

// Strong pointer to a managed object, or to an interface a managed object implements (one pointer either way:
// calls through it cast nothing, the count is the object's). Tests false and equals nullptr when empty or when the object is not alive
// (see Object::IsAlive); two Refs are equal when both are null in that sense or both point at the same object.
template <class T>
class Ref
{
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    explicit Ref(T* object) noexcept : m_Ptr(object)
    {
        if (m_Ptr)
            ObjectOf(m_Ptr)->AddRef();
    }
    Ref(const Ref& other) noexcept : Ref(other.m_Ptr) {}
    Ref(Ref&& other) noexcept : m_Ptr(std::exchange(other.m_Ptr, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) noexcept : Ref(other.Get())
    {
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept : m_Ptr(other.Detach())
    {
    }
    // An interface reference as a reference to its object.
    template <class U>
        requires(std::is_same_v<std::remove_cv_t<T>, Object> && detail::IsInterfaceType<U>)
    Ref(const Ref<U>& other) noexcept : Ref(ObjectOf(other.Get()))
    {
    }
    template <class U>
        requires(std::is_same_v<std::remove_cv_t<T>, Object> && detail::IsInterfaceType<U>)
    Ref(Ref<U>&& other) noexcept : m_Ptr(ObjectOf(other.Detach()))
    {
    }
    ~Ref()
    {
        if (m_Ptr)
            ObjectOf(m_Ptr)->Release();
    }

    Ref& operator=(Ref other) noexcept
    {
        std::swap(m_Ptr, other.m_Ptr);
        return *this;
    }

    // The raw object, even when it is not alive; null only when empty.
    T* Get() const noexcept { return m_Ptr; }
    T* operator->() const noexcept { return m_Ptr; }
    T& operator*() const noexcept { return *m_Ptr; }

    explicit operator bool() const noexcept { return m_Ptr != nullptr && ObjectOf(m_Ptr)->IsAlive(); }

    void Reset() noexcept { Ref().Swap(*this); }
    void Swap(Ref& other) noexcept { std::swap(m_Ptr, other.m_Ptr); }
    // Gives up ownership without releasing; the caller takes over the reference.
    T* Detach() noexcept { return std::exchange(m_Ptr, nullptr); }

    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return !a; }

private:
    T* m_Ptr = nullptr;
};

template <class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b) noexcept
{
    const bool aNull = !a, bNull = !b;
    if (aNull || bNull)
        return aNull == bNull;
    return ObjectOf(a.Get()) == ObjectOf(b.Get());
}

} // namespace managed
