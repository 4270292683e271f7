#pragma once

// The light behaviour's script side: colour and intensity, both the engine's (LightCalls.h). Setting either
// refreshes the light; the intensity is kept within 0..8.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/MathTypes.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class Light : public Behaviour
{
    VELMO_MEMBERS(Light)
    VELMO_PROPERTIES(color, intensity)

public:
    Color get_color();
    void set_color(Color value);
    float get_intensity();
    void set_intensity(float value);
};

} // namespace VelmoEngine
