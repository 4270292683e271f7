#pragma once
// The kit's inner seams: the system and mixer (SoundKitSystem*.cpp), the
// sounds and their decoders (SoundKitSound*.cpp) and the effect algorithms
// (SoundKitEffects.cpp) meet only here.

#include "Platform/SoundKit/SoundKit.h"

#include <cstdint>
#include <memory>

namespace soundkit
{

// ---- calls, memory, log (the system side implements these) ----

// Every public call starts with this: it logs the call when logging is on
// and answers the injected failure for that name, if any (else kOK).
Result EnterCall(const char* callName);

// The kit's heap: the Memory_Initialize callbacks where their type flags
// match, else malloc. Blocks are 16-byte aligned.
void* KitAlloc(size_t size, uint32_t memoryType);
void* KitRealloc(void* pointer, size_t size, uint32_t memoryType);
void KitFree(void* pointer, uint32_t memoryType);

// ---- what a voice plays ----

// One playing voice's view of its sound. Interleaved float frames.
class VoiceSource
{
public:
    virtual ~VoiceSource() = default;
    virtual int Channels() const = 0;
    virtual float Frequency() const = 0;        // the sound's default frequency
    virtual uint64_t LengthFrames() const = 0;  // 0: not known (an endless or unsized stream)
    // Samples: any frame at any time (backwards play, loops).
    virtual bool RandomAccess() const = 0;
    // Random access: frames [frame, frame + count); frames outside the sound read as 0.
    virtual void ReadAt(uint64_t frame, uint32_t count, float* out) = 0;
    // Sequential (streams): up to count frames from the decode buffer;
    // *ended is set once the data is exhausted. Answers the frames written;
    // fewer than count without *ended means the buffer ran dry (silence).
    virtual uint32_t ReadNext(float* out, uint32_t count, bool* ended) = 0;
    // Moves the cursor (streams: through their decoder on the stream thread).
    virtual bool Seek(uint64_t frame) = 0;
};

// The sound side. The system keeps every live sound of its own; playSound
// opens a voice source on it.
class KitSound : public Sound
{
public:
    virtual bool IsStream() const = 0;
    // A new voice source (samples: any number; a stream: its one cursor,
    // reset to the start; null when it is already playing or failed).
    virtual VoiceSource* OpenVoice() = 0;
    virtual void CloseVoice(VoiceSource* voice) = 0;
    // Stream thread (real-time clock) or advance (manual clock): decode
    // ahead into the buffer, reading the file or calling the user reader.
    virtual void FillAhead() = 0;
    // Frees the sound's data; the system has stopped its channels.
    virtual void Destroy() = 0;

    System* owner = nullptr;
    uint32_t mode = 0;
};

// The system side offers the sounds these.
int SystemSampleRate(System* system);
void RegisterSound(System* system, KitSound* sound);   // createSound's result
void UnregisterSound(System* system, KitSound* sound); // before Destroy
// Stops every channel that plays sound; returns once the mixer is done with them.
void StopChannelsPlaying(System* system, KitSound* sound);

// Implemented by the sound side: build a sound for System::createSound.
Result CreateKitSound(System* system, const char* nameOrData, uint32_t mode, CreateSoundExInfo* exinfo, KitSound** sound);

// ---- effects ----

// A built-in DSP's algorithm. Parameters by the DSP type's indices; values
// are limited to their ranges inside (setParameter never fails on range).
class EffectUnit
{
public:
    virtual ~EffectUnit() = default;
    virtual int ParameterCount() const = 0;
    virtual void SetParameter(int index, float value) = 0;
    virtual float GetParameter(int index) const = 0;
    // frames x channels interleaved; in and out do not overlap.
    virtual void Process(const float* in, float* out, uint32_t frames, int channels) = 0;
    virtual void Reset() = 0;
};
// Null for a type the kit does not build.
std::unique_ptr<EffectUnit> MakeEffect(DSPType type, int sampleRate);

// The 3D reverb behind every Reverb object: one instance a system, fed by
// the channels' reverb sends, set to the listener-weighted blend of the
// active 3D reverbs.
class ReverbUnit
{
public:
    virtual ~ReverbUnit() = default;
    virtual void SetProperties(const ReverbProperties& properties) = 0;
    // Adds the reverb's output for a mono-summed or interleaved send to out
    // (frames x channels, interleaved).
    virtual void Process(const float* send, float* out, uint32_t frames, int channels) = 0;
    virtual void Reset() = 0;
};
std::unique_ptr<ReverbUnit> MakeReverbUnit(int sampleRate);

// Millibels to a linear gain (-10000 and below: 0).
float MillibelsToGain(float millibels);

} // namespace soundkit
