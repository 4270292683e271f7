#include "GuiKit/Render/dfGUIManager.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfAbstractFont.h"
#include "GuiKit/Render/dfAtlas.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Rendering/Camera.h"

namespace GuiKit {

using managed::Ref;
using VelmoEngine::Plane;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

Ref<dfControl> dfGUIManager::FocusedControl;
Ref<dfGUIManager::PlaneArray> dfGUIManager::clipPlanes;

dfGUIManager::dfGUIManager() : corners(Vector3Array::Create(4)) {}

dfGUIManager::~dfGUIManager() = default;

Ref<VelmoEngine::Camera> dfGUIManager::get_RenderCamera() { return renderCamera; }
void dfGUIManager::set_RenderCamera(Ref<VelmoEngine::Camera> value) { renderCamera = std::move(value); }
Ref<dfAtlas> dfGUIManager::get_DefaultAtlas() { return defaultAtlas; }
void dfGUIManager::set_DefaultAtlas(Ref<dfAtlas> value) { defaultAtlas = std::move(value); }
Ref<dfAbstractFont> dfGUIManager::get_DefaultFont() { return defaultFont; }
void dfGUIManager::set_DefaultFont(Ref<dfAbstractFont> value) { defaultFont = std::move(value); }

// ---- Virtual screen -------------------------------------------------------------------------------------------

Vector2 dfGUIManager::GetScreenSize()
{
    if (VelmoEngine::Application::get_isPlaying() && renderCamera)
    {
        const float width = renderCamera->get_pixelWidth();
        const float height = renderCamera->get_pixelHeight();
        const float scale = pixelPerfect ? 1.0f : height / static_cast<float>(fixedHeight) * uiScale;
        return Vector2(VelmoEngine::Mathf::Ceil(width / scale), VelmoEngine::Mathf::Ceil(height / scale));
    }
    return Vector2(static_cast<float>(fixedWidth), static_cast<float>(fixedHeight));
}

float dfGUIManager::PixelsToUnits()
{
    return 2.0f / static_cast<float>(fixedHeight) * uiScale;
}

Ref<dfGUIManager::Vector3Array> dfGUIManager::GetCorners()
{
    const Vector2 screen = GetScreenSize();
    const float units = PixelsToUnits();
    const Vector2 size(screen.x * units, screen.y * units);
    const Vector3 upperLeft(-size.x * 0.5f, size.y * 0.5f, 0.0f);
    const Vector3 upperRight(upperLeft.x + size.x, upperLeft.y, 0.0f);
    const Vector3 bottomLeft(upperLeft.x, upperLeft.y - size.y, 0.0f);
    const Vector3 bottomRight(upperRight.x, upperRight.y - size.y, 0.0f);
    const VelmoEngine::Matrix4x4 matrix = get_transform()->get_localToWorldMatrix();
    Vector3Array& out = *corners;
    out[0] = matrix.MultiplyPoint(upperLeft);
    out[1] = matrix.MultiplyPoint(upperRight);
    out[2] = matrix.MultiplyPoint(bottomRight);
    out[3] = matrix.MultiplyPoint(bottomLeft);
    return corners;
}

Ref<dfGUIManager::PlaneArray> dfGUIManager::GetClippingPlanes()
{
    Ref<Vector3Array> surface = GetCorners();
    Ref<VelmoEngine::Transform> transform = get_transform();
    const Vector3 right = transform->TransformDirection(Vector3::get_right());
    const Vector3 left = transform->TransformDirection(Vector3::get_left());
    const Vector3 up = transform->TransformDirection(Vector3::get_up());
    const Vector3 down = transform->TransformDirection(Vector3::get_down());
    if (!clipPlanes)
        clipPlanes = PlaneArray::Create(4);
    PlaneArray& planes = *clipPlanes;
    planes[0] = Plane(right, (*surface)[0]);
    planes[1] = Plane(left, (*surface)[1]);
    planes[2] = Plane(up, (*surface)[2]);
    planes[3] = Plane(down, (*surface)[0]);
    return clipPlanes;
}

} // namespace GuiKit
