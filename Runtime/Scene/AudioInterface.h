#pragma once
// The audio module as the player and the bridge see it, in the module's
// order. The module installs it at its registration and clears it at
// shutdown, on the main thread; every reader tests for null first.
#include <cstddef>
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class AudioClip;
class AudioDownload;
namespace soundkit
{
class DSP;
}

class IAudio
{
public:
    virtual ~IAudio() {}

    // True pauses every source (player paused), false resumes.
    virtual void SetPause(bool pause) = 0;
    // Once per fixed step.
    virtual void FixedUpdate() = 0;
    // Once per frame: sources, listeners, reverb zones, the sound kit.
    virtual void Update() = 0;
    virtual void StopVideoTextures() = 0;
    virtual void UpdateVideoTextures() = 0;
    virtual void PauseVideoTextures() = 0;

    // The rest: the audio module's; the defaults answer as without it.
    // A clip from a download (AudioDownload, declared by the module); null on failure.
    virtual AudioClip* CreateAudioClipFromDownload(AudioDownload& /*download*/, bool /*threeD*/, bool /*stream*/,
                                                   int /*type*/)
    {
        return nullptr;
    }
    // A clip from a named file's bytes (named by the last path component); null on failure.
    virtual AudioClip* CreateAudioClipFromFile(const char* /*name*/, const UInt8* /*bytes*/, size_t /*size*/)
    {
        return nullptr;
    }
    // The file extension names a format the module plays.
    virtual bool IsAudioFormatSupported(const char* /*extension*/) { return false; }
    // The script filter of a behaviour: its DSP (made on demand), a new filter,
    // its existing DSP (or null), and switching a DSP's bypass.
    virtual soundkit::DSP* GetScriptFilterDSP(void* /*filter*/) { return nullptr; }
    virtual void* CreateScriptFilter(Object& /*behaviour*/) { return nullptr; }
    virtual soundkit::DSP* GetExistingScriptFilterDSP(void* /*filter*/) { return nullptr; }
    virtual void SetScriptFilterBypass(soundkit::DSP* /*dsp*/, bool /*bypass*/) {}
    // Applies the audio settings again (the manager's PostLoad with mode).
    virtual void ApplyAudioSettings(int /*mode*/) {}
};

// The installed interface or null; the setter stores its argument as it is
// (null clears). The slot does not own the object: the installer does.
IAudio* GetIAudio();
void SetIAudio(IAudio* audio);
