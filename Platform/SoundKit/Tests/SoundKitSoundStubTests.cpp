// The system side the sounds call, stood in until the kit's system lands:
// plain heap, no call log, a record of the sounds handed over and stopped.

#include "Platform/SoundKit/Tests/SoundKitSoundTestSupport.h"

#include <cstdlib>

namespace soundkit
{
Result EnterCall(const char*)
{
    return kOK;
}
void* KitAlloc(size_t size, uint32_t)
{
    return std::aligned_alloc(16, (size + 15) & ~static_cast<size_t>(15));
}
void* KitRealloc(void* pointer, size_t size, uint32_t)
{
    return std::realloc(pointer, size);
}
void KitFree(void* pointer, uint32_t)
{
    std::free(pointer);
}
int SystemSampleRate(System*)
{
    return 44100;
}
void RegisterSound(System*, KitSound* sound)
{
    soundtest::SystemEvents().push_back({"register", sound});
}
void UnregisterSound(System*, KitSound* sound)
{
    soundtest::SystemEvents().push_back({"unregister", sound});
}
void StopChannelsPlaying(System*, KitSound* sound)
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
