/*
 * Runs the kit's input once per frame. Start prepares the dispatchers and the adapter; Update then
 * tries touch first and falls back to mouse, keyboard and joystick only when there are no touches.
 * For the mouse, a ray from the camera is cast, its hits are sorted, and the shared hit selection
 * picks a control using the opacity, hierarchy and clipping tests at the end.
 */
#include "GuiKit/Input/dfInputManager.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Input/IDFInputAdapter.h"
#include "GuiKit/Input/IDFTouchInputSource.h"
#include "GuiKit/Input/dfDefaultInputAdapter.h"
#include "GuiKit/Input/dfDeviceTouchInputSource.h"
#include "GuiKit/Input/dfHitSelection.h"
#include "GuiKit/Input/dfMouseInputManager.h"
#include "GuiKit/Input/dfTouchInputManager.h"
#include "GuiKit/Input/dfTouchInputSourceComponent.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfGUIManager.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Device/Device.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Type.h"

#include <algorithm>
#include <vector>

namespace GuiKit {

using managed::Ref;
using VelmoEngine::RaycastHit;

// Static, so all managers share one value, and the last to process the mouse sets it.
managed::Ref<dfControl> dfInputManager::ControlUnderMouse;

dfInputManager::dfInputManager()
{
    horizontalAxis = VelmoEngine::prelude::Str(KitTexts::kDefaultHorizontalAxis);
    verticalAxis = VelmoEngine::prelude::Str(KitTexts::kDefaultVerticalAxis);
}

// ---- Settings -------------------------------------------------------------------------------------------------

Ref<VelmoEngine::Camera> dfInputManager::get_RenderCamera() { return renderCamera; }
void dfInputManager::set_RenderCamera(Ref<VelmoEngine::Camera> value) { renderCamera = std::move(value); }

Ref<IDFTouchInputSource> dfInputManager::get_TouchInputSource() { return touchInputSource; }
void dfInputManager::set_TouchInputSource(Ref<IDFTouchInputSource> value) { touchInputSource = std::move(value); }

Ref<IDFInputAdapter> dfInputManager::get_Adapter() { return adapter; }
void dfInputManager::set_Adapter(Ref<IDFInputAdapter> value)
{
    // Null brings back the default adapter, as ProcessMouseInput uses the adapter without a check.
    adapter = value ? std::move(value) : Ref<IDFInputAdapter>(managed::New<dfDefaultInputAdapter>());
}

int32_t dfInputManager::get_TouchClickRadius() { return touchClickRadius; }
// A negative radius becomes 0.
void dfInputManager::set_TouchClickRadius(int32_t value) { touchClickRadius = std::max(value, 0); }

Ref<dfControl> dfInputManager::get_ControlUnderMouse() { return ControlUnderMouse; }

// ---- Start and the frame --------------------------------------------------------------------------------------

void dfInputManager::Start()
{
    mouseInputManager = managed::New<MouseInputManager>();
    if (useTouch)
        CreateTouchDispatcher();
    if (!adapter)
    {
        // An adapter set before Start is kept; otherwise the first behaviour on this object that
        // implements the interface wins.
        Ref<VelmoEngine::ObjectArray> behaviours =
            get_gameObject()->GetComponents(managed::TypeOf<VelmoEngine::MonoBehaviour>());
        for (int32_t i = 0; behaviours && i < behaviours->GetLength() && !adapter; ++i)
            adapter = managed::As<IDFInputAdapter>(behaviours->GetItemObject(i));
        if (!adapter)
            adapter = managed::New<dfDefaultInputAdapter>();
    }
    // With touch handled here, the engine must not also turn touches into mouse input, or one
    // finger would act twice.
    VelmoEngine::Input::set_simulateMouseWithTouches(!useTouch);
}

void dfInputManager::CreateTouchDispatcher()
{
    touchInputManager = managed::New<TouchInputManager>(Ref<dfInputManager>(this));
}

void dfInputManager::Update()
{
    // Without a mouse dispatcher Start has not run yet, and the adapter may still be null.
    if (!VelmoEngine::Application::get_isPlaying() || !renderCamera || !mouseInputManager)
        return;
    // Touch turned on after the start: its dispatcher and the engine's mouse simulation now.
    if (useTouch && !touchInputManager)
    {
        CreateTouchDispatcher();
        VelmoEngine::Input::set_simulateMouseWithTouches(false);
    }
    // Read before the pointer steps, so the test below goes by the focus at the start of the frame
    // even if they change it.
    const Ref<dfControl> focused = dfGUIManager::get_FocusedControl();
    if (useTouch && ProcessTouchInput())
        return;
    ProcessMouseInput();
    if (!focused || VelmoEngine::TouchScreenKeyboard::get_visible())
        return;
    if (ProcessKeyboard() || !useJoystick)
        return;
    // A navigation key held, pressed or released in this frame keeps the joystick out, so one key
    // cannot also count as a stick movement.
    for (int32_t key : kNavigationKeys)
        if (VelmoEngine::Input::GetKey(key) || VelmoEngine::Input::GetKeyDown(key) || VelmoEngine::Input::GetKeyUp(key))
            return;
    ProcessJoystick();
}

// ---- Touch and mouse steps ------------------------------------------------------------------------------------

void dfInputManager::ChooseTouchSource()
{
    Ref<VelmoEngine::ObjectArray> found =
        get_gameObject()->GetComponents(managed::TypeOf<dfTouchInputSourceComponent>());
    std::vector<Ref<dfTouchInputSourceComponent>> components;
    for (int32_t i = 0; found && i < found->GetLength(); ++i)
        if (Ref<dfTouchInputSourceComponent> component = managed::As<dfTouchInputSourceComponent>(found->GetItemObject(i)))
            components.push_back(component);
    // Highest Priority first, and equal ones keep their component order: 1, 5, 5 becomes second,
    // third, first.
    std::stable_sort(components.begin(), components.end(),
                     [](const auto& a, const auto& b) { return a->Priority > b->Priority; });
    for (const Ref<dfTouchInputSourceComponent>& component : components)
    {
        if (!component->get_enabled())
            continue;
        // An enabled component may still offer no source; the search then goes on to the next.
        if (Ref<IDFTouchInputSource> source = component->get_Source())
        {
            touchInputSource = source;
            return;
        }
    }
    touchInputSource = managed::New<dfDeviceTouchInputSource>();
}

bool dfInputManager::ProcessTouchInput()
{
    // Chosen only while none is set, so setting TouchInputSource to null makes the next call
    // choose again.
    if (!touchInputSource)
        ChooseTouchSource();
    const Ref<IDFTouchInputSource> source = touchInputSource;
    // Must come before the count and the dispatch, which rely on this frame's touches.
    source->Update();
    if (source->get_TouchCount() == 0)
        return false;
    // Update has created the dispatcher by now, as it does so whenever useTouch is on.
    touchInputManager->Process(get_transform(), renderCamera, source, retainFocus);
    return true;
}

Ref<dfInputManager::HitArray> dfInputManager::CastSorted(VelmoEngine::Camera& camera, const VelmoEngine::Ray& ray)
{
    // The depth of the view: planes at 0.3 and 1000 give a ray of 999.7. The culling mask leaves
    // out layers the camera does not draw.
    const float distance = camera.get_farClipPlane() - camera.get_nearClipPlane();
    Ref<HitArray> hits = VelmoEngine::Physics::RaycastAll(ray, distance, camera.get_cullingMask());
    // Nearest first; SelectControl walks from the end, so it meets the farthest hit first.
    if (hits)
        std::stable_sort(hits->begin(), hits->end(),
                         [](const RaycastHit& a, const RaycastHit& b) { return CompareHits(a, b) < 0; });
    return hits;
}

void dfInputManager::ProcessMouseInput()
{
    const VelmoEngine::Vector2 pointer = adapter->GetMousePosition();
    const VelmoEngine::Ray ray = renderCamera->ScreenPointToRay(VelmoEngine::Vector3(pointer.x, pointer.y, 0.0f));
    const Ref<dfControl> pick = FindControl(CastSorted(*renderCamera, ray));
    if (pick && !IsUnderManager(pick))
        return;
    // A null pick is stored and passed on too, so the dispatcher learns that the pointer is over
    // no control.
    ControlUnderMouse = pick;
    mouseInputManager->ProcessInput(Ref<dfInputManager>(this), adapter, ray, pick, retainFocus);
}

// ---- Hit selection --------------------------------------------------------------------------------------------

bool dfInputManager::IsUnderManager(const Ref<dfControl>& control)
{
    if (!control)
        return false;
    const Ref<VelmoEngine::Transform> own = get_transform();
    const Ref<VelmoEngine::Transform> transform = control->get_transform();
    // The manager's own object counts as under it, as does any descendant.
    return transform && (transform == own || transform->IsChildOf(own));
}

int32_t dfInputManager::CompareHits(RaycastHit lhs, RaycastHit rhs)
{
    const float a = lhs.m_Distance;
    const float b = rhs.m_Distance;
    return a < b ? -1 : (b < a ? 1 : 0);
}

Ref<dfControl> dfInputManager::FindControl(Ref<HitArray> hits)
{
    return hitselection::SelectControl(hits, [this](const Ref<dfControl>& control, const Ref<VelmoEngine::Transform>&) {
        // Nearly transparent controls let the pointer through: an alpha of 2 gives 0.008 and is
        // refused, 3 gives 0.012 and passes.
        return CalculateOpacity(control) > 0.01f && IsUnderManager(control);
    });
}

bool dfInputManager::IsInsideClippingRegion(const RaycastHit& hit, const Ref<dfControl>& control)
{
    const VelmoEngine::Vector3 point = hit.m_Point;
    // Starts at the control itself and climbs to the root, so every clipping ancestor has its say.
    for (Ref<dfControl> level = control; level; level = level->get_Parent())
    {
        if (!level->get_ClipChildren())
            continue;
        const Ref<dfControl::PlaneArray> planes = level->GetClippingPlanes();
        if (!planes)
            continue;
        for (const VelmoEngine::Plane& plane : *planes)
        {
            const float side = plane.normal.x * point.x + plane.normal.y * point.y + plane.normal.z * point.z +
                               plane.distance;
            // The point must lie strictly in front: with normal (1, 0, 0) and distance -10, x = 12
            // gives 2 and passes, x = 10 gives 0 and is outside. The negated test also refuses
            // NaN.
            if (!(side > 0.0f))
                return false;
        }
    }
    return true;
}

float dfInputManager::CalculateOpacity(const Ref<dfControl>& control)
{
    float opacity = 1.0f;
    // Alphas multiply up the parents: 128 under a parent of 128 gives about 0.25, and one fully
    // transparent ancestor makes the result 0.
    for (Ref<dfControl> level = control; level; level = level->get_Parent())
        opacity *= static_cast<float>(level->get_Color().a) / 255.0f;
    return opacity;
}

} // namespace GuiKit
