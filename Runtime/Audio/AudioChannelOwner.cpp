/*
 * Keeps a channel's owner in the kit's user data slot and routes drops through one atomic handler
 * pointer, which starts as a plain stop.
 */
#include "Runtime/Audio/AudioChannelOwner.h"

#include <atomic>

namespace audiochannelowner
{
void StopOnly(uintptr_t, soundkit::Channel channel) { channel.stop(); }
std::atomic<DropAudioChannelFunction> g_Drop{&StopOnly};
} // namespace audiochannelowner

uintptr_t GetAudioChannelOwner(soundkit::Channel channel)
{
    void* data = nullptr;
    if (channel.getUserData(&data) != soundkit::kOK)
        return 0;
    return reinterpret_cast<uintptr_t>(data);
}

void SetAudioChannelOwner(soundkit::Channel channel, uintptr_t owner)
{
    channel.setUserData(reinterpret_cast<void*>(owner));
}

void SetDropAudioChannelFunction(DropAudioChannelFunction function)
{
    // Null is swapped for the default here, so DropAudioChannel can call the pointer without a
    // check.
    audiochannelowner::g_Drop.store(function != nullptr ? function : &audiochannelowner::StopOnly);
}

void DropAudioChannel(uintptr_t owner, soundkit::Channel channel)
{
    audiochannelowner::g_Drop.load()(owner, channel);
}
