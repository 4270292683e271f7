#pragma once

// The light behaviour's script side: colour and intensity, both the engine's (LightCalls.h). Setting either
// refreshes the light; the intensity is kept within 0..8.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/MathTypes.h"

namespace VelmoEngine {

class Light : public Behaviour
{
public:
    Color get_color();
    void set_color(Color value);
    float get_intensity();
    void set_intensity(float value);
};

} // namespace VelmoEngine
