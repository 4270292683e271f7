#pragma once

#include "Platform/Managed/ClassBuilder.h"

#include <functional>
#include <memory>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

// Delegates and events. A delegate is immutable: Combine and Remove make new delegates and an empty result is
// null, as in the class library. A raise therefore runs over the delegate it started with: a handler that removes
// itself or adds another during the raise changes the event for the next raise only.
//
//   using LogCallback = Func<void(Ref<String>, Ref<String>, LogType)>;
//   EventField<void(Ref<Unit>)> m_OnDeath;
//   m_OnDeath.Add(Func<void(Ref<Unit>)>::Bind<&Hud::OnUnitDied>(hud));
//   m_OnDeath.Raise(self);
//
// Main thread only, like the managed code that uses them.

namespace managed {

// One entry of an invocation list: a managed method called on its target (null for a static method), a bound
// C++ function, or a C++ callable. Entries hold their target strongly.
struct DelegateEntry
{
    // A bound function's caller, of the typed delegate's signature (Func::Thunk): no std::function between the
    // raise and the handler.
    using Thunk = void (*)();

    Ref<Object> target;
    const Method* method = nullptr;
    // Callable entries: identity for equality (see operator==); Bind sets it per bound function.
    const void* key = nullptr;
    std::shared_ptr<const void> callable;  // the typed delegate's std::function
    Thunk thunk = nullptr;
    void* self = nullptr;  // the bound member function's object (the target, as its class)

    // Method entries: same method and target object. Callable entries: same key and target when a key is set,
    // otherwise the very same callable (a callable made once, passed around in combined delegates).
    bool operator==(const DelegateEntry& other) const;
};

// "System.Delegate": base of every delegate, holding the invocation list (never empty).
class Delegate : public Object
{
public:
    const std::vector<DelegateEntry>& GetInvocationList() const { return m_Entries; }
    // Target and method of the last entry, as the class library answers for a multicast delegate.
    Object* GetTarget() const;
    const Method* GetMethod() const;
    // True when both invocation lists have equal entries in the same order.
    bool Equals(const Delegate& other) const;

    // Calls every entry in adding order with one Value per parameter of the delegate's type, each converted as a
    // method's Invoke converts it (scalars by kind, objects by class, records and by-reference variables of
    // exactly the parameter's class, None for a null object); answers the last result (a record result boxed,
    // None for void). A wrong count or an argument that does not fit is reported and raises ArgumentException
    // before any entry runs; an exception from an entry ends the call and propagates. The kit's RaiseEvent calls
    // an event field's combined delegate so.
    Value DynamicInvoke(std::span<const Value> args) const;

    // The class trace of System.Delegate: the entries' targets. A C++ callable's own captures are opaque (what it
    // holds counts as held from outside, so it is kept); a broken delegate has no entries left.
    void TraceReferences(Tracer& tracer);

    // Untyped Delegate.Combine and Delegate.Remove on the entry rules above: the result is a new delegate of the
    // operands' class (null when empty); operands of different classes raise ArgumentException.
    static Ref<Delegate> Combine(const Ref<Delegate>& a, const Ref<Delegate>& b);
    static Ref<Delegate> Remove(const Ref<Delegate>& source, const Ref<Delegate>& value);

protected:
    // Reflection makes delegates of a declared class for a method (Reflection.h).
    friend Ref<Delegate> CreateDelegate(const Class* delegateClass, const Ref<Object>& target, const Method* method);

    // A new delegate of this one's C++ type and class holding entries (not empty): the untyped Combine and Remove
    // keep their operands' typed Invoke.
    virtual Ref<Delegate> MakeLike(std::vector<DelegateEntry> entries) const;

    // a's entries followed by b's (either may be null).
    static std::vector<DelegateEntry> CombineEntries(const Delegate* a, const Delegate* b);
    // source's entries without the last occurrence of value's whole list; false when value's list does not occur.
    static bool RemoveEntries(const Delegate& source, const Delegate& value, std::vector<DelegateEntry>& out);
    // Calls a method entry with converted arguments; a managed exception it raises is thrown on as a
    // ThrownException. False (reported) when the arguments do not fit the method.
    static bool InvokeMethodEntry(const DelegateEntry& entry, std::span<const Value> args, Value* result);
    // Checks a managed method against a delegate's parameter count; reports and answers false when unusable.
    static bool CheckMethod(const Object* target, const Method* method, int parameterCount);
    // The class of a new delegate: its declared class, else System.MulticastDelegate.
    static Class* DelegateClass(Class* declared);
    // DynamicInvoke's typed conversion and call; this base, without parameter types, passes the values to each
    // method entry's Invoke and refuses C++ callables.
    virtual Value InvokeValues(std::span<const Value> args) const;
    [[noreturn]] static void RaiseArgumentMismatch(size_t expected, size_t given);

    std::vector<DelegateEntry> m_Entries;
};

// "System.MulticastDelegate": the parent class of every delegate type.
class MulticastDelegate : public Delegate
{
};

// Declares System.Delegate and System.MulticastDelegate in corlib. Idempotent and thread-safe; start-up calls it,
// and making a delegate calls it too.
void RegisterDelegateClasses();

template <class Sig>
class Func;

// A delegate type with the signature R(A...). A managed delegate type is either this type itself or declared
// with ClassBuilder<Func<...>>(image, ns, name).Parent<MulticastDelegate>(); undeclared ones get the class
// System.MulticastDelegate.
template <class R, class... A>
class Func<R(A...)> : public MulticastDelegate
{
    static_assert((!std::is_rvalue_reference_v<A> && ...), "each handler gets the arguments as lvalues");

public:
    using Function = std::function<R(A...)>;

    // A delegate over a C++ callable. With a key (and optionally a target) two delegates made separately from
    // the same key and target are equal, so either removes the other; without a key only this delegate (or a
    // combination containing it) matches. The target is held strongly. Null for an empty function.
    static Ref<Func> FromCallable(Function function, Ref<Object> target = nullptr, const void* key = nullptr)
    {
        if (!function)
            return Ref<Func>();
        DelegateEntry entry;
        entry.target = std::move(target);
        entry.key = key;
        entry.callable = std::make_shared<const Function>(std::move(function));
        return MakeOne(std::move(entry));
    }

    // A delegate calling the member function F on target (held strongly); equal to any other Bind<F> of the
    // same target. Null for a null target.
    template <auto F, class T>
    static Ref<Func> Bind(Ref<T> target)
    {
        using C = typename detail::FunctionTraits<decltype(F)>::Self;
        static_assert(!std::is_void_v<C>, "Bind<F>(target) takes a member function; free functions use Bind<F>()");
        C* object = target.Get();
        if (!object)
            return Ref<Func>();
        DelegateEntry entry;
        entry.self = object;
        entry.thunk = reinterpret_cast<DelegateEntry::Thunk>(&MemberThunk<F, C>);
        entry.key = &kBindKey<F>;
        entry.target = Ref<Object>(std::move(target));
        return MakeOne(std::move(entry));
    }
    // A delegate calling the free function F; equal to any other Bind<F>().
    template <auto F>
    static Ref<Func> Bind()
    {
        DelegateEntry entry;
        entry.thunk = reinterpret_cast<DelegateEntry::Thunk>(&FreeThunk<F>);
        entry.key = &kBindKey<F>;
        return MakeOne(std::move(entry));
    }

    // A delegate calling a declared managed method on target (null for a static method). Null, with an error,
    // when the method is null, its parameter count differs, or an instance method has no target.
    static Ref<Func> FromMethod(Ref<Object> target, const Method* method)
    {
        if (!CheckMethod(target.Get(), method, static_cast<int>(sizeof...(A))))
            return Ref<Func>();
        DelegateEntry entry;
        entry.target = std::move(target);
        entry.method = method;
        return MakeOne(std::move(entry));
    }

    // a's invocation list followed by b's; a null side gives the other.
    static Ref<Func> Combine(const Ref<Func>& a, const Ref<Func>& b)
    {
        if (!a.Get())
            return b;
        if (!b.Get())
            return a;
        return Make(CombineEntries(a.Get(), b.Get()));
    }
    // source without the last occurrence of value's invocation list; source itself when it does not occur,
    // null when nothing remains.
    static Ref<Func> Remove(const Ref<Func>& source, const Ref<Func>& value)
    {
        if (!source.Get() || !value.Get())
            return source;
        std::vector<DelegateEntry> entries;
        if (!RemoveEntries(*source, *value, entries))
            return source;
        return entries.empty() ? Ref<Func>() : Make(std::move(entries));
    }

    // Calls every entry in order and returns the last result. An exception from an entry ends the call and
    // propagates (a managed exception as the runtime's exception type).
    R Invoke(A... args) const
    {
        // Hold the list: an entry may drop the last outside reference to this delegate.
        Ref<const Func> keep(this);
        return InvokeEntries(args...);
    }

    Func() = default;

protected:
    Value InvokeValues(std::span<const Value> args) const override
    {
        return InvokeValuesAt(args, std::index_sequence_for<A...>());
    }
    Ref<Delegate> MakeLike(std::vector<DelegateEntry> entries) const override
    {
        Ref<Func> made = Make(std::move(entries));
        made->SetClass(GetClass());
        return made;
    }

private:
    template <size_t... I>
    Value InvokeValuesAt(std::span<const Value> args, std::index_sequence<I...>) const
    {
        if (args.size() != sizeof...(A))
            RaiseArgumentMismatch(sizeof...(A), args.size());
        std::tuple<typename detail::ArgHolder<A>::Storage...> storage{};
        if (!(detail::FromValue<std::remove_cvref_t<A>>(args[I], std::get<I>(storage),
                                                        detail::Where("delegate argument")) && ...))
            RaiseArgumentMismatch(sizeof...(A), args.size());
        using D = std::remove_cvref_t<R>;
        if constexpr (std::is_void_v<R>)
        {
            Invoke(detail::PassOn<A>(std::get<I>(storage))...);
            return Value();
        }
        else if constexpr (detail::kIsRecord<D>)
        {
            const D out = Invoke(detail::PassOn<A>(std::get<I>(storage))...);
            return Value::FromObject(BoxRecord(ClassOf<D>(), &out));
        }
        else
            return detail::ToValue<D>(Invoke(detail::PassOn<A>(std::get<I>(storage))...));
    }

    template <class>
    friend class EventField;

    // A bound function's caller: each parameter as the handler's std::function would pass it (a value parameter
    // as an rvalue of its own copy, a reference as itself).
    using Thunk = R (*)(void* self, A&&... args);

    template <auto F, class C>
    static R MemberThunk(void* self, A&&... args)
    {
        return (static_cast<C*>(self)->*F)(std::forward<A>(args)...);
    }
    template <auto F>
    static R FreeThunk(void*, A&&... args)
    {
        return F(std::forward<A>(args)...);
    }

    // Invoke for a caller that holds this delegate for the call (an event's raise).
    R InvokeHeld(A... args) const { return InvokeEntries(args...); }

    // args are the call's own copies: every entry but the last gets a copy of each value, the last gets the
    // values themselves, so a single handler taking its arguments by value copies nothing more.
    R InvokeEntries(A&... args) const
    {
        const size_t count = m_Entries.size();
        if (count == 0)  // only an instance made reflectively, without entries
            return R();
        for (size_t i = 0; i + 1 < count; ++i)
            Call(m_Entries[i], args...);
        return CallLast(m_Entries[count - 1], args...);
    }

    template <auto F>
    static inline char kBindKey = 0;  // its address is the key

    static Ref<Func> Make(std::vector<DelegateEntry> entries)
    {
        Ref<Func> d(new Func());
        d->SetClass(DelegateClass(ClassOf<Func>()));
        d->m_Entries = std::move(entries);
        return d;
    }
    static Ref<Func> MakeOne(DelegateEntry&& entry)
    {
        std::vector<DelegateEntry> entries;
        entries.push_back(std::move(entry));
        return Make(std::move(entries));
    }

    static R CallLast(const DelegateEntry& entry, A&... args)
    {
        if (entry.thunk)
            return reinterpret_cast<Thunk>(entry.thunk)(entry.self, std::forward<A>(args)...);
        if (entry.callable)
            return (*static_cast<const Function*>(entry.callable.get()))(std::forward<A>(args)...);
        return Call(entry, args...);
    }

    // An entry before the last: it may not take the values away (a bound function gets copies, a callable's
    // std::function copies), so every entry of the list sees the same values.
    static R Call(const DelegateEntry& entry, A&... args)
    {
        if (entry.thunk)
            return reinterpret_cast<Thunk>(entry.thunk)(entry.self, static_cast<A>(args)...);
        if (entry.callable)
            return (*static_cast<const Function*>(entry.callable.get()))(args...);
        // A T& parameter passes the caller's variable, so a handler's write reaches the raiser.
        Value values[sizeof...(A) + 1] = {ArgumentValue<A>(args)...};
        using D = std::remove_cvref_t<R>;
        if constexpr (detail::kIsRecord<D>)
        {
            D out{};
            Value result = Value::Record(&out, ClassOf<D>());
            InvokeMethodEntry(entry, std::span<const Value>(values, sizeof...(A)), &result);
            return out;
        }
        else
        {
            Value result;
            const bool called = InvokeMethodEntry(entry, std::span<const Value>(values, sizeof...(A)), &result);
            if constexpr (!std::is_void_v<R>)
            {
                if (!called)
                    return R();
                typename detail::ArgHolder<D>::Storage out{};
                detail::FromValue<D>(result, out, "delegate result");
                return static_cast<R>(out);
            }
        }
    }

    template <class P>
    static Value ArgumentValue(std::remove_reference_t<P>& arg)
    {
        if constexpr (detail::kIsByRef<P>)
            return Value::ByRef(&arg, ClassOf<std::remove_cvref_t<P>>());
        else
            return detail::ToValue<std::remove_cvref_t<P>>(arg);
    }
};

// The storage of an event of a managed class: the class's add_/remove_ methods call Add/Remove (and the class
// builder's Event declares them as the event's metadata); Raise runs the delegate held at the start of the raise.
// A null handler changes nothing.
template <class Sig>
class EventField
{
public:
    using Handler = Func<Sig>;

    void Add(const Ref<Handler>& handler) { m_Handlers = Handler::Combine(m_Handlers, handler); }
    void Remove(const Ref<Handler>& handler) { m_Handlers = Handler::Remove(m_Handlers, handler); }
    void Clear() { m_Handlers.Reset(); }
    // The combined delegate, or null without handlers.
    const Ref<Handler>& GetHandlers() const { return m_Handlers; }
    bool HasHandlers() const { return m_Handlers.Get() != nullptr; }

    // As a declared field of its class (ClassBuilder::Field) an event reads and writes as its combined delegate,
    // and is traced.
    using FieldValue = Ref<Handler>;
    const Ref<Handler>& GetFieldValue() const { return m_Handlers; }
    void SetFieldValue(Ref<Handler> handlers) { m_Handlers = std::move(handlers); }
    void TraceReferences(Tracer& tracer) { tracer(m_Handlers); }

    // Invokes the handlers held now; exceptions propagate like Invoke's.
    template <class... X>
    void Raise(X&&... args) const
    {
        const Handler* handlers = m_Handlers.Get();
        if (!handlers)
            return;
        // Held for the raise: a handler may remove itself, dropping the list this raise walks.
        const Ref<const Handler> held(handlers);
        held->InvokeHeld(std::forward<X>(args)...);
    }

private:
    Ref<Handler> m_Handlers;
};

} // namespace managed
