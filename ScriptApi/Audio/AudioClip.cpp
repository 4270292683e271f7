/*
 * Forwards a script's sound asset to the engine and holds the two stream callbacks on the script
 * side. Reads, sample copies and initialisation pass straight through to engine calls with this
 * object as the first argument. Creating a clip runs in a fixed order: check the arguments, have
 * the engine construct the clip, attach the callbacks, then initialise it. The callback fields are
 * shared between threads, so they are changed under one lock, and the invoke methods copy a field
 * under that lock before they call it.
 */
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioCalls.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/Exception.h"

#include <utility>

namespace VelmoEngine {

namespace ec = EngineCall;
using managed::Array;
using managed::Ref;
using managed::String;

// The getters keep no copy on this side, so each read is a new engine call.
float AudioClip::get_length() { return ec::AudioClip_get_length(this); }
int32_t AudioClip::get_samples() { return ec::AudioClip_get_samples(this); }
int32_t AudioClip::get_channels() { return ec::AudioClip_get_channels(this); }
int32_t AudioClip::get_frequency() { return ec::AudioClip_get_frequency(this); }
bool AudioClip::get_isReadyToPlay() { return ec::AudioClip_get_isReadyToPlay(this); }

void AudioClip::GetData(Ref<Array<float>> data, int32_t offsetSamples)
{
    // The array is neither checked nor copied here: a null reference goes on as a null pointer.
    // The by-value Ref keeps the array alive until the engine call returns.
    ec::AudioClip_GetData(this, data.Get(), offsetSamples);
}

void AudioClip::SetData(Ref<Array<float>> data, int32_t offsetSamples)
{
    ec::AudioClip_SetData(this, data.Get(), offsetSamples);
}

Ref<AudioClip> AudioClip::Create(Ref<String> name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                                 bool _3D, bool stream)
{
    // The shorter forms end in the eight-argument form with null callbacks, so the checks and the
    // creation order exist once.
    return Create(std::move(name), lengthSamples, channels, frequency, _3D, stream, nullptr, nullptr);
}

Ref<AudioClip> AudioClip::Create(Ref<String> name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                                 bool _3D, bool stream, Ref<PCMReaderCallback> pcmreadercallback)
{
    return Create(std::move(name), lengthSamples, channels, frequency, _3D, stream, std::move(pcmreadercallback),
                  nullptr);
}

Ref<AudioClip> AudioClip::Create(Ref<String> name, int32_t lengthSamples, int32_t channels, int32_t frequency,
                                 bool _3D, bool stream, Ref<PCMReaderCallback> pcmreadercallback,
                                 Ref<PCMSetPositionCallback> pcmsetpositioncallback)
{
    // Only a null reference is refused; an empty name passes this test.
    if (!name.Get())
        ThrowNullReference();
    // The checks run before Construct_Internal, so a refused argument leaves no engine clip
    // behind. The limit is exact: 1 passes, 0 and -1 raise. No upper limit is applied here.
    if (lengthSamples <= 0)
        detail::ThrowNew<managed::ArgumentException>("AudioClip.Create: lengthSamples must be greater than 0");
    if (channels <= 0)
        detail::ThrowNew<managed::ArgumentException>("AudioClip.Create: channels must be greater than 0");
    if (frequency <= 0)
        detail::ThrowNew<managed::ArgumentException>("AudioClip.Create: frequency must be greater than 0");
    Ref<AudioClip> clip = Construct_Internal();
    if (!clip.Get())  // the engine made none: using it is a null reference
        ThrowNullReference();
    // Callbacks are attached before Init_Internal so that the clip already holds them when the
    // engine initialises it. A null callback is skipped and its field stays null.
    if (pcmreadercallback.Get())
        clip->add_m_PCMReaderCallback(std::move(pcmreadercallback));
    if (pcmsetpositioncallback.Get())
        clip->add_m_PCMSetPositionCallback(std::move(pcmsetpositioncallback));
    // The name is moved only here, after its last other use; the Ref parameter of Init_Internal
    // then owns it for the engine call.
    clip->Init_Internal(std::move(name), lengthSamples, channels, frequency, _3D, stream);
    return clip;
}

// The replaced delegate is released after the lock: its release may run any target's destructor.
void AudioClip::add_m_PCMReaderCallback(Ref<PCMReaderCallback> value)
{
    // Declared before the lock on purpose: locals die in reverse order, so the lock is released
    // first and this reference second. While old holds the delegate, overwriting the field below
    // cannot drop its last reference under the lock.
    Ref<PCMReaderCallback> old;
    std::lock_guard<std::mutex> lock(m_CallbackLock);
    old = m_PCMReaderCallback;
    m_PCMReaderCallback = PCMReaderCallback::Combine(old, value);
}

void AudioClip::remove_m_PCMReaderCallback(Ref<PCMReaderCallback> value)
{
    // Same order as in the add method: old must outlive the lock.
    Ref<PCMReaderCallback> old;
    std::lock_guard<std::mutex> lock(m_CallbackLock);
    old = m_PCMReaderCallback;
    // The read, the removal and the store form one locked step, so a concurrent add or remove
    // cannot be lost between them.
    m_PCMReaderCallback = PCMReaderCallback::Remove(old, value);
}

void AudioClip::add_m_PCMSetPositionCallback(Ref<PCMSetPositionCallback> value)
{
    // The position callback shares m_CallbackLock with the reader callback and needs the same
    // order of declarations.
    Ref<PCMSetPositionCallback> old;
    std::lock_guard<std::mutex> lock(m_CallbackLock);
    old = m_PCMSetPositionCallback;
    m_PCMSetPositionCallback = PCMSetPositionCallback::Combine(old, value);
}

void AudioClip::remove_m_PCMSetPositionCallback(Ref<PCMSetPositionCallback> value)
{
    Ref<PCMSetPositionCallback> old;
    std::lock_guard<std::mutex> lock(m_CallbackLock);
    old = m_PCMSetPositionCallback;
    m_PCMSetPositionCallback = PCMSetPositionCallback::Remove(old, value);
}

// Returns a counted copy. It is built before the lock is released, so the caller's delegate stays
// alive even if the field is replaced right afterwards.
Ref<AudioClip::PCMReaderCallback> AudioClip::ReaderCallback()
{
    std::lock_guard<std::mutex> lock(m_CallbackLock);
    return m_PCMReaderCallback;
}

Ref<AudioClip::PCMSetPositionCallback> AudioClip::PositionCallback()
{
    std::lock_guard<std::mutex> lock(m_CallbackLock);
    return m_PCMSetPositionCallback;
}

// The raise runs over the delegate held when it starts, outside the lock: a callback may change the events.
void AudioClip::InvokePCMReaderCallback_Internal(Ref<Array<float>> data)
{
    // The local reference lives for the whole if statement and so keeps the delegate alive through
    // the call. With no callback set, the array is left untouched.
    if (Ref<PCMReaderCallback> callback = ReaderCallback(); callback.Get())
        callback->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    if (Ref<PCMSetPositionCallback> callback = PositionCallback(); callback.Get())
        callback->Invoke(position);
}

Ref<AudioClip> AudioClip::Construct_Internal() { return As<AudioClip>(ec::AudioClip_Construct_Internal()); }

void AudioClip::Init_Internal(Ref<String> name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool _3D,
                              bool stream)
{
    // The name goes to the engine as a borrowed pointer, valid while the parameter lives.
    ec::AudioClip_Init_Internal(this, name.Get(), lengthSamples, channels, frequency, _3D, stream);
}

} // namespace VelmoEngine
