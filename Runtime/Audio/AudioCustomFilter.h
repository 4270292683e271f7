#pragma once
// Script audio filters: a record per MonoBehaviour whose script reads audio
// blocks (OnAudioFilterRead). Its kit DSP calls back on the mixer thread;
// the block goes to the script through AudioScriptingHooks::FilterRead and
// the script's changes become the block's output. The same DSP may also be
// the sound a source plays. The functions below are the module interface's
// script filter slots; all but the read callback run on the main thread.
#include <cstdint>
#include "Platform/SoundKit/SoundKit.h"

class Object;

// A new record for behaviour (never null); its DSP is made now when a sound
// system runs (bypassed), else on the first GetAudioCustomFilterDSP.
void* CreateAudioCustomFilter(Object& behaviour);
// The source playing the DSP stops first, then the DSP is released (no read
// callback runs after this returns) and the record freed. Null does nothing.
void DestroyAudioCustomFilter(void* filter);
// The DSP, made when missing (null without a sound system or on a kit
// failure, logged).
soundkit::DSP* GetAudioCustomFilterDSP(void* filter);
// The DSP if it exists, else null.
soundkit::DSP* GetExistingAudioCustomFilterDSP(void* filter);
// Bypasses the DSP (or not) and sets the enabled copy the read callback reads.
void SetAudioCustomFilterBypass(soundkit::DSP* dsp, bool bypass);

// The source that plays the DSP as its sound (0: none); set and cleared by
// that source.
void SetAudioCustomFilterPlayingSource(void* filter, uintptr_t source);
uintptr_t GetAudioCustomFilterPlayingSource(void* filter);
// Stops everything the source plays; installed by the source's module
// (none by default).
typedef void (*AudioCustomFilterStopSourceHook)(uintptr_t source);
void SetAudioCustomFilterStopSourceHook(AudioCustomFilterStopSourceHook hook);

// Audio close: every record releases its DSP (the kit's objects go with the
// system). A record made again later keeps its enabled state.
void ReleaseAllAudioCustomFilterDSPs();

// The DSP's read callback (the kit's mixer thread), exposed for tests.
soundkit::Result AudioCustomFilterRead(soundkit::DSPState* state, float* inBuffer, float* outBuffer, uint32_t length,
                                       int inChannels, int outChannels);
