#pragma once

// The legacy emitter component's script side (rows: ParticleEmitterCalls.h): the emit switch, the engine's. No
// emitter kind exists in this build, so the engine never makes a twin of this class.

#include "ScriptApi/Core/Component.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class ParticleEmitter : public Component
{
    VELMO_MEMBERS(ParticleEmitter)
    VELMO_PROPERTIES(emit)

public:
    ParticleEmitter() = default;

    bool get_emit();
    void set_emit(bool value);
};

} // namespace VelmoEngine
