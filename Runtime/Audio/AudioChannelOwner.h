#pragma once
// Who a kit channel belongs to. A channel's user data is a uintptr_t: the
// playing source, or a one-shot record with bit 0 set (records are at least
// 2-aligned). A clip that takes back a finished stream instance still
// owned by someone drops it through DropAudioChannel; sources install the
// real handler (default: just stop the channel).
#include <cstdint>
#include "Platform/SoundKit/SoundKit.h"

constexpr uintptr_t kAudioChannelOneShotBit = 1;

inline bool IsOneShotChannelOwner(uintptr_t owner) { return (owner & kAudioChannelOneShotBit) != 0; }
// The one-shot record's address (bit 0 cleared).
inline uintptr_t OneShotRecordOfOwner(uintptr_t owner) { return owner & ~kAudioChannelOneShotBit; }

// 0 when the channel has no owner or is gone.
uintptr_t GetAudioChannelOwner(soundkit::Channel channel);
void SetAudioChannelOwner(soundkit::Channel channel, uintptr_t owner);

typedef void (*DropAudioChannelFunction)(uintptr_t owner, soundkit::Channel channel);
// Null restores the default.
void SetDropAudioChannelFunction(DropAudioChannelFunction function);
// The owner gives the channel up (main thread).
void DropAudioChannel(uintptr_t owner, soundkit::Channel channel);
