#include "Runtime/Camera/Content/CameraContentClasses.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Tools/ContentBuilder/ContentClass.h"

namespace
{
// After the field list: a value under the field's former name wins (and is
// not reported as unknown). The names are the builder's own: the serialization
// registry's renames go with each persistent manager, descriptions do not.
template<class T> void ReadFormerName(JsonTransferReader& reader, T& value, const char* formerName)
{
    reader.Transfer(value, formerName);
}

void ReadCamera(Object& object, JsonTransferReader& reader)
{
    Camera& camera = static_cast<Camera&>(object);
    camera.Transfer(reader);
    bool orthographic = camera.GetOrthographic();
    ReadFormerName(reader, orthographic, "is ortho graphic");
    camera.SetOrthographic(orthographic);
}

void WriteCamera(Object& object, JsonTransferWriter& writer) { static_cast<Camera&>(object).Transfer(writer); }

void ReadRenderSettings(Object& object, JsonTransferReader& reader)
{
    RenderSettings& settings = static_cast<RenderSettings&>(object);
    settings.Transfer(reader);
    ReadFormerName(reader, settings.m_AmbientLight, "m_Ambient");
}

void WriteRenderSettings(Object& object, JsonTransferWriter& writer)
{
    static_cast<RenderSettings&>(object).Transfer(writer);
}
} // namespace

void RegisterCameraContentClasses()
{
    RegisterContentClass<GraphicsSettings>();
    RegisterContentClass<HaloManager>();
    RegisterContentClassFunctions(Camera::kClassID, &ReadCamera, &WriteCamera);
    RegisterContentClass<Light>();
    RegisterContentClassFunctions(RenderSettings::kClassID, &ReadRenderSettings, &WriteRenderSettings);
    RegisterContentClass<SceneSettings>();
}
