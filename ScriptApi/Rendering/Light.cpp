/*
 * Reads and writes a light's colour and intensity through the engine, keeping no copy on the
 * script side. Intensity travels as a plain float, while the colour getter supplies a local for
 * the engine to fill.
 */
#include "ScriptApi/Rendering/Light.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/LightCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

namespace ec = EngineCall;

Color Light::get_color()
{
    Color value;
    ec::Light_INTERNAL_get_color(this, &value);
    return value;
}

void Light::set_color(Color value) { ec::Light_INTERNAL_set_color(this, &value); }
float Light::get_intensity() { return ec::Light_get_intensity(this); }
void Light::set_intensity(float value) { ec::Light_set_intensity(this, value); }

void DeclareLight(managed::Image& image)
{
    managed::ClassBuilder<Light>(image, kNs, "Light")
        .Parent<Behaviour>().Members();
}

} // namespace VelmoEngine
