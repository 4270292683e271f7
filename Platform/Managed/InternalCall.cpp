/*
 * Keeps a process-wide table from names to type-erased C++ functions and pushes each change out to
 * the bindings that call them. Registering creates or refills an entry; a binding's first call
 * looks its name up, checks the signature and links the binding into the entry's list. From then
 * on callers read only their own atomic copy, and the table is touched again just when that copy
 * is null. One mutex guards the map, the entries and the binding lists.
 */
#include "Platform/Managed/InternalCall.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace managed {

namespace detail {

// Entries are never removed (unregistering clears the function), so bindings may keep pointers to them.
struct InternalCallEntry
{
    AnyFunction function = nullptr;
    const std::type_info* signature = nullptr;
    // Head of an intrusive list linked through InternalCallBinding::next. Nothing unlinks a
    // binding, so each one must outlive every later SetFunction on its entry, as a function-local
    // static does.
    InternalCallBinding* bindings = nullptr;  // every binding bound to this entry

    // Under the registry's lock: the function for the entry and the copies its bindings call.
    void SetFunction(AnyFunction f)
    {
        function = f;
        // The release store pairs with the acquire load in InternalCall::operator(). Storing null
        // sends the next call of each binding back through BindInternalCall.
        for (InternalCallBinding* binding = bindings; binding != nullptr; binding = binding->next)
            binding->function.store(f, std::memory_order_release);
    }
};

namespace {
struct InternalCallRegistry
{
    std::mutex mutex;
    // The transparent std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, std::unique_ptr<InternalCallEntry>, std::less<>> entries;
};
InternalCallRegistry& GetRegistry()
{
    // Never destroyed: managed code running during static destruction may still call through its bindings.
    static InternalCallRegistry* registry = new InternalCallRegistry;
    return *registry;
}
} // namespace

void RegisterInternalCallEntry(std::string_view name, AnyFunction function, const std::type_info& signature)
{
    if (name.empty() || !function)
    {
        ReportError("Internal call '%.*s': %s", static_cast<int>(name.size()), name.data(),
                    name.empty() ? "a registration needs a name" : "null function");
        return;
    }
    InternalCallRegistry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.entries.find(name);
    if (it == registry.entries.end())
    {
        auto entry = std::make_unique<InternalCallEntry>();
        // Keeping the address is enough, since type_info objects last until the program ends.
        entry->signature = &signature;
        it = registry.entries.emplace(std::string(name), std::move(entry)).first;
    }
    else if (*it->second->signature != signature)
    {
        // Bindings made earlier keep the entry and trust its signature: a name keeps its first signature.
        ReportError("Internal call '%s' is registered as '%s'; not replaced by '%s'", it->first.c_str(),
                    GetSignatureText(*it->second->signature).c_str(), GetSignatureText(signature).c_str());
        // Unregistering does not lift this: after int(int) is registered and removed, registering
        // void() under that name still ends here.
        return;
    }
    it->second->SetFunction(function);
}

AnyFunction BindInternalCall(const char* name, const std::type_info& signature, InternalCallBinding& binding)
{
    // Failures only fill in the message under the lock; a failed first bind leaves the binding
    // unlinked, so a later call tries the lookup again.
    std::string message;
    {
        InternalCallRegistry& registry = GetRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        if (binding.entry != nullptr)
        {
            // Bound before (or by another thread meanwhile): its entry answers, the signature checked then.
            if (AnyFunction function = binding.entry->function)
            {
                binding.function.store(function, std::memory_order_release);
                return function;
            }
            message = std::string("Internal call '") + name + "' is not registered";
        }
        else
        {
            auto it = registry.entries.find(std::string_view(name));
            if (it == registry.entries.end() || !it->second->function)
                message = std::string("Internal call '") + name + "' is not registered";
            else if (*it->second->signature != signature)
                message = std::string("Internal call '") + name + "' is registered as '" +
                          GetSignatureText(*it->second->signature) + "' but called as '" + GetSignatureText(signature) +
                          "'";
            else
            {
                InternalCallEntry& entry = *it->second;
                binding.entry = &entry;
                // Runs once per binding, as entry is tested under the same lock. Pushing the
                // list's head a second time would make its next point to itself, and SetFunction
                // would loop forever.
                binding.next = entry.bindings;
                entry.bindings = &binding;
                binding.function.store(entry.function, std::memory_order_release);
                return entry.function;
            }
        }
    }
    // Raised after the inner block has released the mutex, which is not recursive, so creating the
    // exception may itself use the registry.
    Raise(New<MissingMethodException>(message));
}

} // namespace detail

// Entry, signature and linked bindings stay, so registering the name again revives those bindings.
// A call that has already loaded the pointer still runs the old function.
void UnregisterInternalCall(std::string_view name)
{
    detail::InternalCallRegistry& registry = detail::GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.entries.find(name);
    if (it != registry.entries.end())
        it->second->SetFunction(nullptr);
}

bool IsInternalCallRegistered(std::string_view name)
{
    detail::InternalCallRegistry& registry = detail::GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.entries.find(name);
    return it != registry.entries.end() && it->second->function != nullptr;
}

std::string GetSignatureText(const std::type_info& signature)
{
    int status = 0;
    // Returns a malloc'ed buffer, hence std::free once the text is copied. On failure the mangled
    // name is used, and freeing null does nothing.
    char* demangled = abi::__cxa_demangle(signature.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : signature.name();
    std::free(demangled);
    return name;
}

const std::type_info* GetInternalCallSignature(std::string_view name)
{
    detail::InternalCallRegistry& registry = detail::GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.entries.find(name);
    // An unregistered entry still holds its signature, so the function is tested as well.
    return it != registry.entries.end() && it->second->function != nullptr ? it->second->signature : nullptr;
}

} // namespace managed
