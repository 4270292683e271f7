#pragma once

// The sound asset's script side (rows: AudioCalls.h). Length, sample frames, channels and frequency, sample data
// in and out (interleaved floats, every channel of a frame in turn), and clips made by scripts: `Create` checks
// its arguments, makes the engine's clip and gives it up to two callbacks that the audio module invokes by name
// from its stream thread: one fills an array the module owns (its length is the request), one moves the read
// position.

#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <mutex>

namespace VelmoEngine {

class AudioClip : public Object
{
    VELMO_MEMBERS(AudioClip)
    VELMO_FIELDS(0, m_PCMReaderCallback, m_PCMSetPositionCallback)
    VELMO_GETTERS(length, samples, channels, frequency, isReadyToPlay)
    VELMO_METHODS(GetData, SetData)
    VELMO_OVERLOADS(Create, managed::Ref<AudioClip>(managed::Ref<managed::String>, int32_t, int32_t, int32_t, bool, bool),
        managed::Ref<AudioClip>(managed::Ref<managed::String>, int32_t, int32_t, int32_t, bool, bool, managed::Ref<AudioClip::PCMReaderCallback>),
        managed::Ref<AudioClip>(managed::Ref<managed::String>, int32_t, int32_t, int32_t, bool, bool, managed::Ref<AudioClip::PCMReaderCallback>,
                       managed::Ref<AudioClip::PCMSetPositionCallback>))
    VELMO_EVENTS(m_PCMReaderCallback, m_PCMSetPositionCallback)
    VELMO_METHODS(InvokePCMReaderCallback_Internal, InvokePCMSetPositionCallback_Internal, Construct_Internal,
        Init_Internal)
public:
    using PCMReaderCallback = managed::Func<void(managed::Ref<managed::Array<float>>)>;
    using PCMSetPositionCallback = managed::Func<void(int32_t)>;

    // Seconds of sound; 0 for a clip without sound.
    float get_length();
    // Sample frames (one sample of every channel).
    int32_t get_samples();
    int32_t get_channels();
    int32_t get_frequency();
    bool get_isReadyToPlay();
    // Copies samples from offsetSamples (frames) on into data, as many whole frames as it holds.
    void GetData(managed::Ref<managed::Array<float>> data, int32_t offsetSamples);
    // Writes data's whole frames at offsetSamples; the engine checks the arguments.
    void SetData(managed::Ref<managed::Array<float>> data, int32_t offsetSamples);

    // A script clip of lengthSamples frames. Raises NullReferenceException for a null name and
    // ArgumentException for a length, channel count or frequency not above 0 (in that order).
    static managed::Ref<AudioClip> Create(managed::Ref<managed::String> name, int32_t lengthSamples, int32_t channels,
                                          int32_t frequency, bool _3D, bool stream);
    static managed::Ref<AudioClip> Create(managed::Ref<managed::String> name, int32_t lengthSamples, int32_t channels,
                                          int32_t frequency, bool _3D, bool stream,
                                          managed::Ref<PCMReaderCallback> pcmreadercallback);
    static managed::Ref<AudioClip> Create(managed::Ref<managed::String> name, int32_t lengthSamples, int32_t channels,
                                          int32_t frequency, bool _3D, bool stream,
                                          managed::Ref<PCMReaderCallback> pcmreadercallback,
                                          managed::Ref<PCMSetPositionCallback> pcmsetpositioncallback);

    // The two callbacks' events (private in the class library's sense: the class's own accessors).
    void add_m_PCMReaderCallback(managed::Ref<PCMReaderCallback> value);
    void remove_m_PCMReaderCallback(managed::Ref<PCMReaderCallback> value);
    void add_m_PCMSetPositionCallback(managed::Ref<PCMSetPositionCallback> value);
    void remove_m_PCMSetPositionCallback(managed::Ref<PCMSetPositionCallback> value);

    // Called by the audio module by name, on its stream thread: each invokes its callbacks when any are set.
    void InvokePCMReaderCallback_Internal(managed::Ref<managed::Array<float>> data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);

    // The engine's new clip, bound to a new twin (not this one).
    static managed::Ref<AudioClip> Construct_Internal();
    void Init_Internal(managed::Ref<managed::String> name, int32_t lengthSamples, int32_t channels,
                       int32_t frequency, bool _3D, bool stream);

    // The combined callbacks, declared as the class's fields. Written on the main thread, read on the module's
    // stream thread: both go through m_CallbackLock (a Ref is not an atomic word).
    managed::Ref<PCMReaderCallback> m_PCMReaderCallback;
    managed::Ref<PCMSetPositionCallback> m_PCMSetPositionCallback;

private:
    managed::Ref<PCMReaderCallback> ReaderCallback();
    managed::Ref<PCMSetPositionCallback> PositionCallback();
    std::mutex m_CallbackLock;
};

} // namespace VelmoEngine
