#pragma once

// The sound asset's script side: its length in seconds, the engine's (AudioClipCalls.h).

#include "ScriptApi/Core/Object.h"

namespace VelmoEngine {

class AudioClip : public Object
{
public:
    // Seconds of sound; 0 for a clip without sound.
    float get_length();
};

} // namespace VelmoEngine
