// Test hooks (call log, injected failures), the process-wide driver list and
// the registries of live systems and objects.
#include "Platform/SoundKit/SoundKitSystemImpl.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace soundkit
{

namespace
{
// One mutex guards all three fields. It is separate from the registries' mutex, so EnterCall never
// waits on a registry lookup.
struct KitTestHooks
{
    std::mutex mutex;
    bool logging = false;
    std::vector<std::string> log;
    // Holds at most one pending result a call name; injecting again under the same name replaces
    // it.
    std::map<std::string, Result> failures;
};
KitTestHooks& KitTestHookState()
{
    // Built on first use, so a call made while other statics are still being constructed finds it
    // ready.
    static KitTestHooks hooks;
    return hooks;
}

struct KitRegistries
{
    std::mutex mutex;
    std::vector<DriverInfo> drivers;
    std::vector<SystemImpl*> systems;
    // Keyed by address. A system is entered here too, mapped to itself.
    std::unordered_map<const void*, SystemImpl*> objects;
};
KitRegistries& KitRegistryState()
{
    static KitRegistries registries;
    return registries;
}
} // namespace

// Logs before looking for a failure, so a call that is made to fail still appears in the log. A
// failure is spent by the call that meets it: after InjectFailure("Debug_SetLevel", 33) the next
// Debug_SetLevel returns 33 and the one after it kOK.
Result EnterCall(const char* callName)
{
    KitTestHooks& hooks = KitTestHookState();
    std::lock_guard<std::mutex> lock(hooks.mutex);
    if (hooks.logging)
        hooks.log.emplace_back(callName);
    // The usual case leaves here, before find has to build a std::string from the name.
    if (hooks.failures.empty())
        return kOK;
    auto found = hooks.failures.find(callName);
    if (found == hooks.failures.end())
        return kOK;
    const Result result = found->second;
    hooks.failures.erase(found);
    return result;
}

void SetCallLogging(bool on)
{
    KitTestHooks& hooks = KitTestHookState();
    std::lock_guard<std::mutex> lock(hooks.mutex);
    hooks.logging = on;
    // Switching off drops entries not yet taken; pending failures stay.
    if (!on)
        hooks.log.clear();
}

std::vector<std::string> TakeCallLog()
{
    KitTestHooks& hooks = KitTestHookState();
    std::lock_guard<std::mutex> lock(hooks.mutex);
    std::vector<std::string> taken;
    // The swap empties the log but leaves logging as it was.
    taken.swap(hooks.log);
    return taken;
}

void InjectFailure(const std::string& callName, Result result)
{
    KitTestHooks& hooks = KitTestHookState();
    std::lock_guard<std::mutex> lock(hooks.mutex);
    hooks.failures[callName] = result;
}

void ClearInjectedFailures()
{
    KitTestHooks& hooks = KitTestHookState();
    std::lock_guard<std::mutex> lock(hooks.mutex);
    hooks.failures.clear();
}

Result Debug_SetLevel(uint32_t)
{
    SOUNDKIT_ENTER("Debug_SetLevel");
    return kOK; // the kit keeps no debug log
}

void RegisterObject(const void* object, SystemImpl* system)
{
    KitRegistries& r = KitRegistryState();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Assignment, not insert: an address that is registered again takes the new system.
    r.objects[object] = system;
}

void UnregisterObject(const void* object)
{
    KitRegistries& r = KitRegistryState();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.objects.erase(object);
}

// The lock is gone once this returns, so the answer can go stale; that is why ObjectCall asks
// again under the system's own lock.
SystemImpl* FindObjectSystem(const void* object)
{
    KitRegistries& r = KitRegistryState();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto found = r.objects.find(object);
    return found == r.objects.end() ? nullptr : found->second;
}

void RegisterSystem(SystemImpl* system)
{
    KitRegistries& r = KitRegistryState();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.systems.push_back(system);
    r.objects[system] = system;
}

void UnregisterSystem(SystemImpl* system)
{
    KitRegistries& r = KitRegistryState();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.systems.erase(std::remove(r.systems.begin(), r.systems.end(), system), r.systems.end());
    r.objects.erase(system);
}

std::vector<SystemImpl*> LiveSystems()
{
    KitRegistries& r = KitRegistryState();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.systems;
}

std::vector<DriverInfo> DriversSnapshot()
{
    KitRegistries& r = KitRegistryState();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.drivers;
}

std::vector<DriverInfo> GetDrivers()
{
    return DriversSnapshot();
}

// The list is stored before any event is queued, so a callback that calls GetDrivers already sees
// the new drivers.
void SetDrivers(const std::vector<DriverInfo>& drivers)
{
    {
        KitRegistries& r = KitRegistryState();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.drivers = drivers;
    }
    // Each started system with a callback hears of it on its mixer thread;
    // we wait for all of them.
    std::vector<std::pair<SystemImpl*, std::shared_ptr<SystemImpl::DeviceEvent>>> waits;
    {
        KitRegistries& r = KitRegistryState();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (SystemImpl* system : r.systems)
        {
            // Lock order is registry first, then jobMutex; taking the registry lock while holding
            // a jobMutex could deadlock with this loop.
            std::lock_guard<std::mutex> jobLock(system->jobMutex);
            if (!system->mixerThread.joinable() || system->quit || system->callback == nullptr)
                continue;
            // Shared by the queue and the wait list, so it lives until both have let go.
            auto event = std::make_shared<SystemImpl::DeviceEvent>();
            system->deviceEvents.push_back(event);
            system->jobCondition.notify_all();
            waits.emplace_back(system, event);
        }
    }
    // The registry lock is released by now; a callback that needs it, as GetDrivers does, would
    // otherwise block while we wait for it.
    for (auto& wait : waits)
    {
        SystemImpl* system = wait.first;
        if (system->OnMixerThread())
            continue; // raised from inside a callback: it runs after this one
        std::unique_lock<std::mutex> jobLock(system->jobMutex);
        // Quit ends the wait as well, so a system that stops before raising the event does not
        // hold us here.
        system->jobDone.wait(jobLock, [&] { return wait.second->done || system->quit; });
    }
}

} // namespace soundkit
