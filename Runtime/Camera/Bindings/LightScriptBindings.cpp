// The "VelmoEngine.Light::..." calls: colour and intensity, through the
// light's setters (they refresh the light; the intensity is clamped there).
#include "Runtime/Camera/Bindings/Internal/CameraBindingsSupport.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "ScriptApi/Rendering/LightCalls.h"

namespace
{
void Light_INTERNAL_get_color(managed::Object* self, VelmoEngine::Color* value)
{
    // The receiver is checked before the result pointer, so a dead light raises first whatever the
    // pointer is.
    const ColorRGBAf& color = ScriptingObjectToObjectChecked<Light>(self).GetColor();
    *CheckNotNull(value) = VelmoEngine::Color(color.r, color.g, color.b, color.a);
}

void Light_INTERNAL_set_color(managed::Object* self, const VelmoEngine::Color* value)
{
    Light& light = ScriptingObjectToObjectChecked<Light>(self);
    // Both checks are done before SetColor runs, so a call that raises leaves the light's colour
    // as it was.
    const VelmoEngine::Color& in = *CheckNotNull(value);
    light.SetColor(ColorRGBAf(in.r, in.g, in.b, in.a));
}

float Light_get_intensity(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<Light>(self).GetIntensity();
}

void Light_set_intensity(managed::Object* self, float value)
{
    // The value goes on as given and the setter limits it: 10 is stored as 8 and -1 as 0.
    ScriptingObjectToObjectChecked<Light>(self).SetIntensity(value);
}
} // namespace

namespace camerabindings
{
void RegisterLightCalls()
{
    // The tests compare each registered signature with its row in LightCalls.h, so a changed
    // parameter here needs the same change there.
    VELMO_BIND(Light, INTERNAL_get_color, &Light_INTERNAL_get_color);
    VELMO_BIND(Light, INTERNAL_set_color, &Light_INTERNAL_set_color);
    VELMO_BIND(Light, get_intensity, &Light_get_intensity);
    VELMO_BIND(Light, set_intensity, &Light_set_intensity);
}
} // namespace camerabindings
