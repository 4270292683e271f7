#pragma once

#include <atomic>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace managed {

// Script-callable engine methods ("internal calls"): the engine registers C++ functions by name
// ("VelmoEngine.GameObject::Find"); managed code reaches each through an InternalCall binding kept in a
// function-local static, bound by name on first use and checked against the signature recorded at registration.

namespace detail {
using AnyFunction = void (*)();
// Entries are never removed (unregistering clears the function), so bindings may keep pointers to them.
struct InternalCallEntry
{
    std::atomic<AnyFunction> function{nullptr};
    const std::type_info* signature = nullptr;
};
// Where every binding points before it is bound: an entry without a function.
inline constinit InternalCallEntry g_UnboundInternalCall;
void RegisterInternalCallEntry(std::string_view name, AnyFunction function, const std::type_info& signature);
// The entry registered under name with the given signature; raises MissingMethodException (never returns null)
// when the name is not registered or was registered with another signature.
const InternalCallEntry* BindInternalCall(const char* name, const std::type_info& signature);
// Raises MissingMethodException for a binding whose name was unregistered since binding.
[[noreturn]] void RaiseUnregisteredInternalCall(const char* name);

template <class F>
struct PlainSignature;
template <class R, class... A>
struct PlainSignature<R(A...)>
{
    using type = R(A...);
};
template <class R, class... A>
struct PlainSignature<R(A...) noexcept>
{
    using type = R(A...);
};
} // namespace detail

// Registers function (any C++ function; a noexcept function counts as its plain signature) under name. A name
// registered again with the same signature replaces the function, also for bindings made before (tests swap fakes
// that way, also after UnregisterInternalCall); a name keeps its first signature: another one fails with an
// error and the old function stays.
template <class F>
void RegisterInternalCall(std::string_view name, F* function)
{
    using Plain = typename detail::PlainSignature<F>::type;
    detail::RegisterInternalCallEntry(name, reinterpret_cast<detail::AnyFunction>(function), typeid(Plain));
}

// Removes the function registered under name; bound callers then raise MissingMethodException. Unknown: nothing.
void UnregisterInternalCall(std::string_view name);

// True when a function is registered under name.
bool IsInternalCallRegistered(std::string_view name);
// The signature of the function registered under name; null when none is.
const std::type_info* GetInternalCallSignature(std::string_view name);

// A binding of managed code to one internal call, e.g.
//   static managed::InternalCall<int32_t(Object*)> s_GetInstanceID("VelmoEngine.Object::GetInstanceID");
//   return s_GetInstanceID(this);
// The first call binds it; a call raises MissingMethodException in the caller when the name is not registered
// or its registered signature is not Signature. name must stay valid (a literal).
template <class Signature>
class InternalCall;

template <class R, class... A>
class InternalCall<R(A...)>
{
public:
    explicit constexpr InternalCall(const char* name) : m_Name(name) {}

    // Inline: two loads, one test and the call, under every engine-backed member of the API. An unbound binding
    // points at an entry without a function, so binding and the unregistered case share the one test.
    template <class... Args>
    R operator()(Args&&... args) const
    {
        const detail::InternalCallEntry* entry = m_Entry.load(std::memory_order_acquire);
        detail::AnyFunction function = entry->function.load(std::memory_order_acquire);
        if (!function) [[unlikely]]
            function = Resolve();
        return reinterpret_cast<R (*)(A...)>(function)(std::forward<Args>(args)...);
    }

    const char* GetName() const { return m_Name; }

private:
    // Binds on first use; raises MissingMethodException when there is no function to call.
    [[gnu::noinline]] detail::AnyFunction Resolve() const
    {
        const detail::InternalCallEntry* entry = m_Entry.load(std::memory_order_acquire);
        if (entry == &detail::g_UnboundInternalCall)
        {
            entry = detail::BindInternalCall(m_Name, typeid(R(A...)));
            m_Entry.store(entry, std::memory_order_release);
        }
        const detail::AnyFunction function = entry->function.load(std::memory_order_acquire);
        if (!function)
            detail::RaiseUnregisteredInternalCall(m_Name);
        return function;
    }

    const char* m_Name;
    mutable std::atomic<const detail::InternalCallEntry*> m_Entry{&detail::g_UnboundInternalCall};
};

} // namespace managed
