#pragma once

// The high-pass filter component's script side (rows: AudioCalls.h): the cutoff frequency in Hz, which the engine
// stores and applies to the filter's unit at once.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class AudioHighPassFilter : public Behaviour
{
    VELMO_MEMBERS(AudioHighPassFilter)
    VELMO_SETTERS(cutoffFrequency)

public:
    void set_cutoffFrequency(float value);
};

} // namespace VelmoEngine
