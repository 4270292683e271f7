#pragma once

// Engine calls of VelmoEngine.AudioSource (rows: EngineCallTable.h); the audio module's bindings bind them.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_AUDIOSOURCE_CALLS(CALL, LATER)                                                                        \
    LATER(AudioSource, get_volume, float(Obj* self))                                                                \
    LATER(AudioSource, set_volume, void(Obj* self, float value))                                                    \
    LATER(AudioSource, get_pitch, float(Obj* self))                                                                 \
    LATER(AudioSource, set_pitch, void(Obj* self, float value))                                                     \
    LATER(AudioSource, get_clip, Ref<Obj>(Obj* self))                                                               \
    LATER(AudioSource, set_clip, void(Obj* self, Obj* clip))                                                        \
    LATER(AudioSource, get_playOnAwake, bool(Obj* self))                                                            \
    LATER(AudioSource, set_playOnAwake, void(Obj* self, bool value))                                                \
    LATER(AudioSource, PlayOneShot, void(Obj* self, Obj* clip, float volumeScale))

VELMO_DECLARE_ENGINE_CALLS(VELMO_AUDIOSOURCE_CALLS, kAudioSourceCalls)
