#pragma once
// The installed implementation of a hook interface: an abstract class a
// lower folder declares, whose virtual members default to the answer of a
// process without the higher folder that implements it. The slot holds the
// interface's defaults and a pointer to the installed object.
// Declare the slot constinit at namespace scope, so the defaults answer even
// during static initialisation. Install at start-up; the pointer is atomic,
// so an object installed before other threads start is seen by them.
#include <atomic>

template<class Interface>
class HookSlot
{
public:
    constexpr HookSlot() : m_Installed(&m_Defaults) {}
    HookSlot(const HookSlot&) = delete;
    HookSlot& operator=(const HookSlot&) = delete;

    // Null puts the defaults back. The caller keeps the object alive until it is replaced.
    void Set(Interface* hooks) { m_Installed.store(hooks != nullptr ? hooks : &m_Defaults, std::memory_order_release); }
    Interface& Get() const { return *m_Installed.load(std::memory_order_acquire); }

private:
    struct Defaults final : Interface
    {
    };
    Defaults m_Defaults;
    std::atomic<Interface*> m_Installed;
};
