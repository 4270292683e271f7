#pragma once
// The managed side of audio, reached from the kit's threads: a script clip's
// reader and position callbacks, a script filter's OnAudioFilterRead and a
// behaviour's script filter. The audio bindings install the real hooks; the
// defaults make readers answer nothing and filters pass their input. Each
// call attaches a kit thread to the scripting runtime for its duration and
// uses the pinned sample arrays, so nothing allocates on the mixer thread.
#include "Platform/SoundKit/SoundKit.h"

#include <cstdint>

class Object;
class AudioClip;

class AudioScriptingHooks
{
public:
    virtual ~AudioScriptingHooks() = default;

    // The calling thread's scripting domain (recorded by script clips and
    // filters when they are made).
    virtual void* CurrentScriptingDomain() { return nullptr; }

    // The sample-array pool: made on first use with the filter array's
    // capacity (DSP buffer length x channels), dropped when audio closes.
    virtual void CreateSampleArrayPool(uint32_t /*filterCapacity*/) {}
    virtual void DropSampleArrayPool() {}

    // A script clip's reader: fills samples floats of out through the clip's
    // managed reader. False (nothing written) without a reader or on a script
    // exception, which the hook logs with its stack trace.
    virtual bool ReadClipSamples(AudioClip& /*clip*/, void* /*domain*/, float* /*out*/, uint32_t /*samples*/) { return false; }
    virtual void SetClipPosition(AudioClip& /*clip*/, void* /*domain*/, int /*position*/) {}

    // OnAudioFilterRead of behaviour over count interleaved floats of data
    // (changed in place). False leaves the block as it was (no script, or an
    // exception, logged).
    virtual bool FilterRead(Object& /*behaviour*/, void* /*domain*/, float* /*data*/, uint32_t /*count*/, int /*channels*/) { return false; }

    // The script filter DSP of a behaviour component, if it has one; create:
    // make it when the behaviour's script has OnAudioFilterRead.
    virtual soundkit::DSP* GetBehaviourFilterDSP(Object& /*behaviour*/, bool /*create*/) { return nullptr; }
};

// The installed hooks (the defaults until the bindings install theirs).
AudioScriptingHooks& GetAudioScriptingHooks();
void SetAudioScriptingHooks(AudioScriptingHooks* hooks);
