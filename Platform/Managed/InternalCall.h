#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace managed {

// Script-callable engine methods ("internal calls"): the engine registers C++ functions by name
// ("VelmoEngine.GameObject::Find"); managed code reaches each through an InternalCall binding kept in a
// function-local static, bound by name on first use and checked against the signature recorded at registration.

namespace detail {
using AnyFunction = void (*)();
struct InternalCallEntry;
// A binding's state: the function it calls, kept by the registry (set when it binds, replaced when its name is
// registered again, cleared when unregistered), so a call costs one load; and its link in its entry's bindings.
struct InternalCallBinding
{
    std::atomic<AnyFunction> function{nullptr};
    InternalCallEntry* entry = nullptr;      // under the registry's lock
    InternalCallBinding* next = nullptr;     // the entry's next binding, under the registry's lock
};
// Binds binding to the entry registered under name with the given signature (once) and answers its function;
// raises MissingMethodException (never returns null) when the name is not registered, was registered with
// another signature, or was unregistered since binding.
AnyFunction BindInternalCall(const char* name, const std::type_info& signature, InternalCallBinding& binding);
void RegisterInternalCallEntry(std::string_view name, AnyFunction function, const std::type_info& signature);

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
// A signature as C++ writes it, "int (int, int)", for reports.
std::string GetSignatureText(const std::type_info& signature);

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

    // Inline: one load, one test and the call, under every engine-backed member of the API. An unbound binding
    // and one whose name was unregistered both hold no function, so they share the one test.
    template <class... Args>
    R operator()(Args&&... args) const
    {
        detail::AnyFunction function = m_Binding.function.load(std::memory_order_acquire);
        if (!function) [[unlikely]]
            function = Resolve();
        return reinterpret_cast<R (*)(A...)>(function)(std::forward<Args>(args)...);
    }

    const char* GetName() const { return m_Name; }

private:
    // Binds on first use; raises MissingMethodException when there is no function to call.
    [[gnu::noinline]] detail::AnyFunction Resolve() const
    {
        return detail::BindInternalCall(m_Name, typeid(R(A...)), m_Binding);
    }

    const char* m_Name;
    mutable detail::InternalCallBinding m_Binding;
};

} // namespace managed
