#pragma once

// The echo filter component's script side (rows: AudioCalls.h): the wet mix, which the engine stores and applies
// to the filter's unit at once.

#include "ScriptApi/Core/MonoBehaviour.h"

namespace VelmoEngine {

class AudioEchoFilter : public Behaviour
{
public:
    void set_wetMix(float value);
};

} // namespace VelmoEngine
