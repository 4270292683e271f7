/*
 * Lists the audio engine calls once, as a macro, and has the call table machinery turn that list
 * into declarations. Each row gives the managed class, the call's name and its C++ signature.
 * Instance calls take the object as their first parameter, self, and objects cross as general Obj
 * references, so the signatures alone do not tell a clip from a source.
 */
#pragma once

// Engine calls of VelmoEngine.AudioClip, AudioSource, AudioEchoFilter and AudioHighPassFilter (rows:
// EngineCallTable.h); the audio module's bindings bind them. Sample arrays go in as Obj*; counts are sample frames
// on the engine's side, the bindings divide an array's length by the clip's channels. Play's delay is the older
// count of samples at 44100 Hz; PlayDelayed's is seconds. AudioSource.get_playOnAwake is beside the setter for
// the managed property.

#include "ScriptApi/EngineCallTable.h"

#include <cstdint>

// Every row goes through LATER and none through CALL, which the gradient and application lists
// use. Construct_Internal has no self and returns an object; Init_Internal needs one to work on.
// Two units are easy to confuse: Play with a delay of 22050 waits as long as PlayDelayed with 0.5,
// and an array of 2048 samples for a two-channel clip is 1024 frames. Each row but the last must
// end in a backslash, and a line comment inside the list would swallow the rows after it.
#define VELMO_AUDIO_CALLS(CALL, LATER)                                                                              \
    LATER(AudioClip, get_length, float(Obj* self))                                                                  \
    LATER(AudioClip, get_samples, int32_t(Obj* self))                                                               \
    LATER(AudioClip, get_channels, int32_t(Obj* self))                                                              \
    LATER(AudioClip, get_frequency, int32_t(Obj* self))                                                             \
    LATER(AudioClip, get_isReadyToPlay, bool(Obj* self))                                                            \
    LATER(AudioClip, GetData, void(Obj* self, Obj* data, int32_t offsetSamples))                                    \
    LATER(AudioClip, SetData, void(Obj* self, Obj* data, int32_t offsetSamples))                                    \
    LATER(AudioClip, Construct_Internal, Ref<Obj>())                                                                \
    LATER(AudioClip, Init_Internal,                                                                                 \
          void(Obj* self, const String* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool _3D,  \
               bool stream))                                                                                        \
    LATER(AudioSource, get_volume, float(Obj* self))                                                                \
    LATER(AudioSource, set_volume, void(Obj* self, float value))                                                    \
    LATER(AudioSource, get_pitch, float(Obj* self))                                                                 \
    LATER(AudioSource, set_pitch, void(Obj* self, float value))                                                     \
    LATER(AudioSource, get_time, float(Obj* self))                                                                  \
    LATER(AudioSource, set_time, void(Obj* self, float value))                                                      \
    LATER(AudioSource, get_clip, Ref<Obj>(Obj* self))                                                               \
    LATER(AudioSource, set_clip, void(Obj* self, Obj* clip))                                                        \
    LATER(AudioSource, Play, void(Obj* self, uint64_t delay))                                                       \
    LATER(AudioSource, PlayDelayed, void(Obj* self, float delay))                                                   \
    LATER(AudioSource, Stop, void(Obj* self))                                                                       \
    LATER(AudioSource, INTERNAL_CALL_Pause, void(Obj* self))                                                        \
    LATER(AudioSource, get_isPlaying, bool(Obj* self))                                                              \
    LATER(AudioSource, PlayOneShot, void(Obj* self, Obj* clip, float volumeScale))                                  \
    LATER(AudioSource, set_loop, void(Obj* self, bool value))                                                       \
    LATER(AudioSource, get_playOnAwake, bool(Obj* self))                                                            \
    LATER(AudioSource, set_playOnAwake, void(Obj* self, bool value))                                                \
    LATER(AudioHighPassFilter, set_cutoffFrequency, void(Obj* self, float value))                                   \
    LATER(AudioEchoFilter, set_wetMix, void(Obj* self, float value))

// The list is passed by name, without arguments, so the declaring macro decides what CALL and
// LATER expand to. A signature changed in a row changes the declaration made here, and the
// function bound to it has to match.
VELMO_DECLARE_ENGINE_CALLS(VELMO_AUDIO_CALLS, kAudioCalls)
