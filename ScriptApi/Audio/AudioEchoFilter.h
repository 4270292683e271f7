#pragma once

// The echo filter component's script side (rows: AudioCalls.h): the wet mix, which the engine stores and applies
// to the filter's unit at once.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class AudioEchoFilter : public Behaviour
{
    VELMO_MEMBERS(AudioEchoFilter)
    VELMO_SETTERS(wetMix)

public:
    void set_wetMix(float value);
};

} // namespace VelmoEngine
