// The UI root's virtual screen, its resolution changes and the placement of its camera.
#include "GuiKit/Render/dfGUIManager.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/KitTexts.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Device/Device.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/String.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

namespace GuiKit {

namespace rootscreen {

using managed::Ref;

// Engine platform codes of the Windows player, web player and editor.
constexpr int32_t kWindowsPlayer = 2;
constexpr int32_t kWindowsWebPlayer = 5;
constexpr int32_t kWindowsEditor = 7;
constexpr int32_t kClearSolidColor = 2;
constexpr int32_t kClearDepthOnly = 3;
constexpr int32_t kSortOrthographic = 2;

// The main camera for screen conversions, the render camera when the scene has none.
Ref<VelmoEngine::Camera> ScreenCamera(const Ref<VelmoEngine::Camera>& renderCamera)
{
    Ref<VelmoEngine::Camera> main = VelmoEngine::Camera::get_main();
    return main ? main : renderCamera;
}

} // namespace rootscreen

// ---- Virtual screen -------------------------------------------------------------------------------------------

VelmoEngine::Vector2 dfGUIManager::GetScreenSize()
{
    // Playing with a camera, the size is the camera's pixels in GUI units, rounded up: 1920 x 1080
    // with fixedHeight 720 and uiScale 1 has scale 1.5 and gives 1280 x 720. Pixel perfect keeps
    // 1920 x 1080 and leaves uiScale out. Otherwise the design size is answered.
    if (VelmoEngine::Application::get_isPlaying() && renderCamera)
    {
        const float width = renderCamera->get_pixelWidth();
        const float height = renderCamera->get_pixelHeight();
        const float scale = pixelPerfect ? 1.0f : height / static_cast<float>(fixedHeight) * uiScale;
        return VelmoEngine::Vector2(VelmoEngine::Mathf::Ceil(width / scale), VelmoEngine::Mathf::Ceil(height / scale));
    }
    return VelmoEngine::Vector2(static_cast<float>(fixedWidth), static_cast<float>(fixedHeight));
}

// World units per GUI pixel: fixedHeight pixels span 2 units at uiScale 1, which fits the
// orthographic size of 1 set in UpdateRenderSettings.
float dfGUIManager::PixelsToUnits()
{
    return 2.0f / static_cast<float>(fixedHeight) * uiScale;
}

// The corners in world space, in the order upper left, upper right, bottom right, bottom left;
// callers index by it. The answer is the shared corners array, overwritten by the next call.
managed::Ref<dfGUIManager::Vector3Array> dfGUIManager::GetCorners()
{
    const VelmoEngine::Vector2 screen = GetScreenSize();
    const float units = PixelsToUnits();
    const VelmoEngine::Vector2 size(screen.x * units, screen.y * units);
    const VelmoEngine::Vector3 upperLeft(-size.x * 0.5f, size.y * 0.5f, 0.0f);
    const VelmoEngine::Vector3 upperRight(upperLeft.x + size.x, upperLeft.y, 0.0f);
    const VelmoEngine::Vector3 bottomLeft(upperLeft.x, upperLeft.y - size.y, 0.0f);
    const VelmoEngine::Vector3 bottomRight(upperRight.x, upperRight.y - size.y, 0.0f);
    const VelmoEngine::Matrix4x4 matrix = get_transform()->get_localToWorldMatrix();
    Vector3Array& out = *corners;
    out[0] = matrix.MultiplyPoint(upperLeft);
    out[1] = matrix.MultiplyPoint(upperRight);
    out[2] = matrix.MultiplyPoint(bottomRight);
    out[3] = matrix.MultiplyPoint(bottomLeft);
    return corners;
}

// The normals point inward, so the visible area is on the positive side of all four planes: right
// through the left edge, left through the right, up through the bottom, down through the top.
// Later calls refill the same array.
managed::Ref<dfGUIManager::PlaneArray> dfGUIManager::GetClippingPlanes()
{
    managed::Ref<Vector3Array> surface = GetCorners();
    managed::Ref<VelmoEngine::Transform> transform = get_transform();
    const VelmoEngine::Vector3 right = transform->TransformDirection(VelmoEngine::Vector3::get_right());
    const VelmoEngine::Vector3 left = transform->TransformDirection(VelmoEngine::Vector3::get_left());
    const VelmoEngine::Vector3 up = transform->TransformDirection(VelmoEngine::Vector3::get_up());
    const VelmoEngine::Vector3 down = transform->TransformDirection(VelmoEngine::Vector3::get_down());
    if (!clipPlanes)
        clipPlanes = PlaneArray::Create(4);
    PlaneArray& planes = *clipPlanes;
    planes[0] = VelmoEngine::Plane(right, (*surface)[0]);
    planes[1] = VelmoEngine::Plane(left, (*surface)[1]);
    planes[2] = VelmoEngine::Plane(up, (*surface)[2]);
    planes[3] = VelmoEngine::Plane(down, (*surface)[0]);
    return clipPlanes;
}

// Screen y grows upward and GUI y downward, hence the flip. With a 1280 x 720 GUI on a 1920 x 1080
// camera, (960, 270) becomes (640, 720 - 180 = 540). Without a camera the position comes back
// unchanged.
VelmoEngine::Vector2 dfGUIManager::ScreenToGui(VelmoEngine::Vector2 position)
{
    const VelmoEngine::Vector2 size = GetScreenSize();
    managed::Ref<VelmoEngine::Camera> camera = rootscreen::ScreenCamera(renderCamera);
    if (!camera)
        return position;
    return VelmoEngine::Vector2(size.x * (position.x / camera->get_pixelWidth()),
                   size.y - size.y * (position.y / camera->get_pixelHeight()));
}

VelmoEngine::Vector2 dfGUIManager::WorldPointToGui(VelmoEngine::Vector3 position)
{
    managed::Ref<VelmoEngine::Camera> camera = rootscreen::ScreenCamera(renderCamera);
    if (!camera)
        return VelmoEngine::Vector2(position.x, position.y);
    const VelmoEngine::Vector3 screen = camera->WorldToScreenPoint(position);
    return ScreenToGui(VelmoEngine::Vector2(screen.x, screen.y));
}

// ---- Resolution -----------------------------------------------------------------------------------------------

void dfGUIManager::RefreshResolution()
{
    if (!renderCamera)
        return;
    // When not playing, old and new height are equal, so this just runs the layout passes at the
    // design size.
    const int32_t height = VelmoEngine::Application::get_isPlaying()
                               ? VelmoEngine::detail::SaturatingToInt32(renderCamera->get_pixelHeight())
                               : fixedHeight;
    ResizeFromHeights(fixedHeight, height);
}

void dfGUIManager::ResizeFromHeights(int32_t oldHeight, int32_t newHeight)
{
    if (!renderCamera)
        return;
    const float aspect = renderCamera->get_aspect();
    const float oldY = static_cast<float>(oldHeight);
    const float newY = static_cast<float>(newHeight);
    OnResolutionChanged(VelmoEngine::Vector2(oldY * aspect, oldY), VelmoEngine::Vector2(newY * aspect, newY));
}

// Brings the controls to a new size in three passes: resize from highest render order to lowest,
// layout in rising order, then pixel alignment of the top-level controls. Layout waits until each
// control has had its resize, and alignment comes last since layout may move them again.
void dfGUIManager::OnResolutionChanged(VelmoEngine::Vector2 oldSize, VelmoEngine::Vector2 newSize)
{
    if (quitting || !renderCamera)
        return;
    cachedScreenSize = newSize;
    halfPixelDecision.reset();
    const float aspect = renderCamera->get_aspect();
    // Widths are rebuilt from the current aspect; of the sizes passed in, the controls see just
    // the heights.
    const VelmoEngine::Vector2 before(oldSize.y * aspect, oldSize.y);
    const VelmoEngine::Vector2 after(newSize.y * aspect, newSize.y);
    std::vector<managed::Ref<dfControl>> controls = ControlsBelow();
    auto byRenderOrder = [](const managed::Ref<dfControl>& a, const managed::Ref<dfControl>& b) {
        return a->get_RenderOrder() < b->get_RenderOrder();
    };
    std::stable_sort(controls.begin(), controls.end(), byRenderOrder);
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
    {
        if (pixelPerfect && !(*it)->get_Parent())
            (*it)->MakePixelPerfect(true);
        (*it)->OnResolutionChanged(before, after);
    }
    for (const managed::Ref<dfControl>& control : controls)
        control->PerformLayout();
    if (pixelPerfect)
        for (const managed::Ref<dfControl>& control : controls)
            if (!control->get_Parent())
                control->MakePixelPerfect(true);
}

// ---- Camera ---------------------------------------------------------------------------------------------------

void dfGUIManager::UpdateRenderSettings()
{
    managed::Ref<VelmoEngine::Camera> camera = renderCamera;
    if (!camera)
        return;
    // manualCamera leaves position, orthographic size and field of view untouched; the sort mode
    // below is set regardless.
    if (!manualCamera)
        UpdateRenderCamera(camera);
    managed::Ref<VelmoEngine::Transform> transform = get_transform();
    if (transform->get_hasChanged())
    {
        const VelmoEngine::Vector3 scale = transform->get_localScale();
        // The root is held to one positive scale for all axes: (2, 1, 1) becomes (2, 2, 2), and an
        // x of 0 or less becomes 0.001 throughout.
        if (scale.x < kSmallestFloat || !VelmoEngine::Mathf::Approximately(scale.y, scale.x) ||
            !VelmoEngine::Mathf::Approximately(scale.z, scale.x))
        {
            const float s = std::max(scale.x, 0.001f);
            transform->set_localScale(VelmoEngine::Vector3(s, s, s));
        }
    }
    if (!manualCamera)
    {
        if (VelmoEngine::Application::get_isPlaying() && pixelPerfect)
        {
            // A pixel perfect GUI outgrows the design height with the window: at uiScale 1, 1080
            // pixels over a fixedHeight of 720 span 3 units, and the size of 1.5, half of that,
            // shows them all.
            const float ratio = camera->get_pixelHeight() / static_cast<float>(fixedHeight);
            camera->set_orthographicSize(ratio);
            camera->set_fieldOfView(60.0f * ratio);
        }
        else
        {
            camera->set_orthographicSize(1.0f);
            camera->set_fieldOfView(60.0f);
        }
    }
    camera->set_transparencySortMode(rootscreen::kSortOrthographic);
    // With no size cached yet, the design size stands in until OnResolutionChanged delivers one.
    if (cachedScreenSize.get_sqrMagnitude() <= kSmallestFloat)
        cachedScreenSize = VelmoEngine::Vector2(static_cast<float>(fixedWidth), static_cast<float>(fixedHeight));
    // Cleared after the scale correction, so a change flagged by that write is not handled again
    // next time.
    transform->set_hasChanged(false);
}

// Puts the camera on the root's local -Z side, at the distance where the surface's height fills
// the field of view, then adds the pixel offset and the half-pixel corrections.
void dfGUIManager::UpdateRenderCamera(managed::Ref<VelmoEngine::Camera> camera)
{
    if (!camera)
        return;
    const bool playing = VelmoEngine::Application::get_isPlaying();
    if (playing && camera->get_targetTexture())
    {
        // Transparent black, so a target texture keeps alpha 0 where no control is drawn. On
        // screen just the depth is cleared, which leaves the pictures of earlier cameras in place.
        camera->set_clearFlags(rootscreen::kClearSolidColor);
        camera->set_backgroundColor(VelmoEngine::Color(0.0f, 0.0f, 0.0f, 0.0f));
    }
    else
    {
        camera->set_clearFlags(rootscreen::kClearDepthOnly);
    }
    const float units = PixelsToUnits();
    using VelmoEngine::Vector3;
    // Negated because moving the camera left shifts the GUI right.
    const Vector3 offset = playing ? Vector3(-pixelOffset.x * units, -pixelOffset.y * units, 0.0f) : Vector3(0, 0, 0);
    if (camera->get_orthographic())
    {
        // Widened if needed but not narrowed, so the range from -1 to 1 around the camera is
        // included.
        camera->set_nearClipPlane(std::min(camera->get_nearClipPlane(), -1.0f));
        camera->set_farClipPlane(std::max(camera->get_farClipPlane(), 1.0f));
    }
    const float fovRadians = camera->get_fieldOfView() * 0.0174532924f;
    managed::Ref<Vector3Array> surface = GetCorners();
    const VelmoEngine::Vector3 top = (*surface)[0];
    const VelmoEngine::Vector3 bottom = (*surface)[3];
    const VelmoEngine::Vector3 edge(top.x - bottom.x, top.y - bottom.y, top.z - bottom.z);
    const float height = std::sqrt(edge.x * edge.x + edge.y * edge.y + edge.z * edge.z);
    // Height 2 and a field of view of 60 degrees give 2 / (2 x 0.577) = 1.73.
    const float distance = height / (2.0f * std::tan(fovRadians * 0.5f));
    const VelmoEngine::Vector3 back = get_transform()->TransformDirection(VelmoEngine::Vector3(0.0f, 0.0f, -1.0f));
    VelmoEngine::Vector3 position(back.x * distance, back.y * distance, back.z * distance);
    camera->set_farClipPlane(std::max(2.0f * distance, camera->get_farClipPlane()));
    position = VelmoEngine::Vector3(offset.x + position.x / uiScale, offset.y + position.y / uiScale,
                       offset.z + position.z / uiScale);
    const float pixelHeight = camera->get_pixelHeight();
    // pixelHeight cancels out, leaving 2 / fixedHeight: one design pixel in units at uiScale 1,
    // 0.00278 for 720.
    const float pixel = 2.0f / pixelHeight * (pixelHeight / static_cast<float>(fixedHeight));
    if (playing && ShouldOffsetHalfPixel())
    {
        position.x += pixel * 0.5f;
        position.y += pixel * -0.5f;
    }
    // An odd size puts the screen's centre in the middle of a pixel, so half a pixel is added. In
    // y this cancels the device shift above; in x the two add up.
    if (VelmoEngine::Screen::get_width() % 2 != 0)
        position.x += pixel * 0.5f;
    if (VelmoEngine::Screen::get_height() % 2 != 0)
        position.y += pixel * 0.5f;
    managed::Ref<VelmoEngine::Transform> cameraTransform = camera->get_transform();
    const VelmoEngine::Vector3 current = cameraTransform->get_localPosition();
    const VelmoEngine::Vector3 moved(current.x - position.x, current.y - position.y, current.z - position.z);
    if (moved.x * moved.x + moved.y * moved.y + moved.z * moved.z > kSmallestFloat)
        cameraTransform->set_localPosition(position);
    cameraTransform->set_hasChanged(false);
}

// Decides once and answers from halfPixelDecision after that; OnResolutionChanged empties it.
bool dfGUIManager::ShouldOffsetHalfPixel()
{
    if (halfPixelDecision.has_value())
        return *halfPixelDecision;
    const int32_t platform = VelmoEngine::Application::get_platform();
    bool windowsDevice = false;
    if (pixelPerfect && (platform == rootscreen::kWindowsPlayer || platform == rootscreen::kWindowsWebPlayer ||
                         platform == rootscreen::kWindowsEditor))
    {
        managed::Ref<managed::String> version = VelmoEngine::SystemInfo::get_graphicsDeviceVersion();
        std::string text = version ? version->ToUtf8() : std::string();
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Position 0 as the last possible start makes this a prefix test. The text was lowered
        // first, so capitals in the device's version do not matter.
        windowsDevice = text.rfind(KitTexts::kHalfPixelDevicePrefix, 0) == 0;
    }
    const bool highShaderLevel = VelmoEngine::SystemInfo::get_graphicsShaderLevel() >= 40;
    // In the editor the shift applies whatever the device version says; a shader level of 40 or
    // more rules it out everywhere.
    const bool decision = (VelmoEngine::Application::get_isEditor() || windowsDevice) && !highShaderLevel;
    halfPixelDecision = decision;
    return decision;
}

} // namespace GuiKit
