#pragma once

#include "Platform/Managed/CycleCollector.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"

#include <coroutine>
#include <cstddef>
#include <exception>
#include <type_traits>

// Coroutines as managed iterator methods: any function or member function returning Ref<IEnumerator> whose body
// uses co_yield / co_return is one.
//
//   Ref<IEnumerator> Spawner::Spawn(int count)
//   {
//       for (int i = 0; i < count; ++i)
//       {
//           SpawnOne();
//           co_yield New<WaitForSeconds>(1.f);
//       }
//   }
//
// The body is lazy: nothing runs until the first MoveNext. co_yield takes nullptr, any Ref<T> or T* of a managed
// type (a nested enumerator simply becomes Current). An exception escaping the body propagates out of MoveNext as
// the exception it is, and the routine is done. The returned Routine object owns the coroutine frame: its last
// Ref destroys the frame with its locals, also when the body is suspended in the middle. When the first parameter
// (for member functions: the object) is a managed object owned by Refs, the frame holds a Ref to it, so an object
// stays alive while one of its coroutines does. Parameters are copied into the frame as usual for coroutines:
// a reference parameter must outlive the routine.

namespace managed {

class RoutinePromise;

// The enumerator of a coroutine; class "System.<Routine>", implementing IEnumerator and IDisposable.
class Routine final : public Object, public IEnumerator, public IDisposable
{
    VELMO_MEMBERS(Routine)
    VELMO_INTERFACES(IEnumerator, IDisposable)
    VELMO_METHODS(MoveNext)
    VELMO_PROPERTY_AS("Current", &VelmoListsOwner::Current, nullptr)
    VELMO_METHODS(Reset, Dispose)

public:
    using Handle = std::coroutine_handle<RoutinePromise>;

    // Runs the body up to its next co_yield; false once it has finished (also after an exception or Dispose).
    // A MoveNext from inside the body's own step is refused with an error and answers false.
    bool MoveNext() override;
    // The last yielded object (null for co_yield nullptr and before the first MoveNext); kept after the end.
    Ref<Object> Current() const override { return m_Current; }
    // Routines cannot restart: throws a managed NotSupportedException.
    void Reset() override;
    // Destroys the frame now (its locals go); later MoveNext calls answer false. Refused while the body runs.
    void Dispose() override;

    bool IsFinished() const { return !m_Handle; }

    // The class trace: the current object and the receiver the frame keeps. The frame's locals are opaque, so
    // what they hold counts as held from outside and is kept while the routine lives.
    void TraceReferences(Tracer& tracer);

    // Made by the promise only; takes ownership of the frame.
    explicit Routine(Handle handle) : m_Handle(handle) {}
    ~Routine() override;

private:
    void DestroyFrame();

    Handle m_Handle;
    Ref<Object> m_Current;
    bool m_Running = false;
};

// Promise type of coroutines returning Ref<IEnumerator> (see std::coroutine_traits below).
class RoutinePromise
{
public:
    RoutinePromise() = default;
    // The first coroutine argument (the object of a member function) is kept alive when it is a managed object.
    template <class First, class... Rest>
    explicit RoutinePromise(First& first, Rest&...)
    {
        KeepAlive(first);
    }

    Ref<IEnumerator> get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { m_Exception = std::current_exception(); }

    std::suspend_always yield_value(std::nullptr_t) noexcept
    {
        m_Current.Reset();
        return {};
    }
    template <class T>
        requires(std::is_base_of_v<Object, T> || detail::IsInterfaceType<T>)
    std::suspend_always yield_value(Ref<T> value) noexcept
    {
        m_Current = Ref<Object>(std::move(value));
        return {};
    }
    template <class T>
        requires(std::is_base_of_v<Object, T> || detail::IsInterfaceType<std::remove_cv_t<T>>)
    std::suspend_always yield_value(T* value) noexcept
    {
        m_Current = Ref<Object>(const_cast<Object*>(ObjectOf(value)));
        return {};
    }

private:
    friend class Routine;

    template <class F>
    void KeepAlive(F& first)
    {
        using D = std::remove_cv_t<F>;
        const Object* object = nullptr;
        using P = std::remove_cv_t<std::remove_pointer_t<D>>;
        if constexpr (std::is_base_of_v<Object, D> || detail::IsInterfaceType<D>)
            object = ObjectOf(&first);
        else if constexpr (std::is_pointer_v<D> && (std::is_base_of_v<Object, P> || detail::IsInterfaceType<P>))
            object = ObjectOf(first);
        // An object nobody owns through a Ref (count 0) is not adopted: the frame's Ref would delete it.
        if (object && object->GetRefCount() > 0)
            m_Self = Ref<Object>(const_cast<Object*>(object));
    }

    Ref<Object> m_Current;
    Ref<Object> m_Self;
    std::exception_ptr m_Exception;
};

} // namespace managed

template <class... Args>
struct std::coroutine_traits<managed::Ref<managed::IEnumerator>, Args...>
{
    using promise_type = managed::RoutinePromise;
};
