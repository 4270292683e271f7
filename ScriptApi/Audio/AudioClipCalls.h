#pragma once

// Engine calls of VelmoEngine.AudioClip (rows: EngineCallTable.h); the audio module's bindings bind them.

#include "ScriptApi/EngineCallTable.h"

#define VELMO_AUDIOCLIP_CALLS(CALL, LATER) LATER(AudioClip, get_length, float(Obj* self))

VELMO_DECLARE_ENGINE_CALLS(VELMO_AUDIOCLIP_CALLS, kAudioClipCalls)
