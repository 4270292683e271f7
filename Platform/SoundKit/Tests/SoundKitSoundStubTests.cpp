// The system side the sounds call, stood in until the kit's system lands:
// plain heap, no call log, a record of the sounds handed over and stopped.
// Weak, so the system's own definitions win once it links in.

#include "Platform/SoundKit/Tests/SoundKitSoundTestSupport.h"

#include <cstdlib>

namespace soundkit
{
[[gnu::weak]] Result EnterCall(const char*)
{
    return kOK;
}
[[gnu::weak]] void* KitAlloc(size_t size, uint32_t)
{
    return std::aligned_alloc(16, (size + 15) & ~static_cast<size_t>(15));
}
[[gnu::weak]] void* KitRealloc(void* pointer, size_t size, uint32_t)
{
    return std::realloc(pointer, size);
}
[[gnu::weak]] void KitFree(void* pointer, uint32_t)
{
    std::free(pointer);
}
[[gnu::weak]] int SystemSampleRate(System*)
{
    return 44100;
}
[[gnu::weak]] void RegisterSound(System*, KitSound* sound)
{
    soundtest::SystemEvents().push_back({"register", sound});
}
[[gnu::weak]] void UnregisterSound(System*, KitSound* sound)
{
    soundtest::SystemEvents().push_back({"unregister", sound});
}
[[gnu::weak]] void StopChannelsPlaying(System*, KitSound* sound)
{
    soundtest::SystemEvents().push_back({"stop", sound});
}
} // namespace soundkit

namespace soundtest
{
std::vector<SystemEvent>& SystemEvents()
{
    static std::vector<SystemEvent> events;
    return events;
}

soundkit::System* TestSystem()
{
    struct StubSystem : soundkit::System
    {
    };
    static StubSystem system;
    return &system;
}
} // namespace soundtest
