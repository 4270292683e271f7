// The base control's focus and input operations: who may take the focus, Tab navigation, a simulated click and
// the pointer-ray tests.
#include "GuiKit/Controls/dfControl.h"

#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRenderData.h"

#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Cast.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace GuiKit {

using namespace ControlMath;
using managed::Ref;

// Hands keyboard focus between controls and turns pointer rays into positions on a control. Focus
// state lives in dfGUIManager: Focus and Unfocus only ask it to change, and Tab handling ends in a
// Focus call on the chosen control. The ray tests all go through RaycastPlane, which meets the
// control's plane and applies its clipping planes. GetHitPosition then projects that hit on two
// edges to get pixels.
bool dfControl::get_CanFocus() { return canFocus && get_IsInteractive(); }
void dfControl::set_CanFocus(bool value) { canFocus = value; }
bool dfControl::get_HasFocus() { return dfGUIManager::HasFocus(Ref<dfControl>(this)); }
bool dfControl::get_ContainsFocus() { return dfGUIManager::ContainsFocus(Ref<dfControl>(this)); }

void dfControl::Focus()
{
    if (!get_CanFocus() || get_HasFocus() || !get_IsEnabled() || !get_IsVisible())
        return;
    dfGUIManager::SetFocus(Ref<dfControl>(this));
    Invalidate();
}

void dfControl::Unfocus()
{
    // Asks for contained focus, not only its own, so the focus is left alone when it lies
    // elsewhere in the interface.
    if (get_ContainsFocus())
        dfGUIManager::SetFocus(nullptr);
}

// Gathers the other focusable controls under the manager, sorts them by tabIndex and then
// renderOrder, and takes the nearest one in the Tab direction. With tabIndex 3 here and 1, 4 and 7
// elsewhere, Tab goes to 4 and Shift+Tab to 1. The event stays unused if there is no candidate.
void dfControl::OnTabKeyPressed(Ref<dfKeyEventArgs> args)
{
    Ref<dfGUIManager> manager = GetManager();
    if (!manager)
        return;
    Ref<VelmoEngine::ObjectArray> all = manager->get_gameObject()->GetComponentsInChildren<dfControl>();
    std::vector<Ref<dfControl>> candidates;
    const int32_t count = all ? all->GetLength() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<dfControl> c = managed::As<dfControl>(all->GetObjectAt(i));
        if (!c || c.Get() == this || c->tabIndex < 0 || !c->get_IsInteractive() || !c->get_CanFocus() ||
            !c->get_IsVisible())
            continue;
        candidates.push_back(c);
    }
    if (candidates.empty())
        return;
    std::stable_sort(candidates.begin(), candidates.end(), [](const Ref<dfControl>& a, const Ref<dfControl>& b) {
        if (a->tabIndex != b->tabIndex)
            return a->tabIndex < b->tabIndex;
        return a->renderOrder < b->renderOrder;
    });
    Ref<dfControl> next;
    if (!args->Shift)
    {
        for (const Ref<dfControl>& c : candidates)
            if (c->tabIndex >= tabIndex)
            {
                next = c;
                break;
            }
        // No index at or above this one: wrap round to the lowest.
        if (!next)
            next = candidates.front();
    }
    else
    {
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
            if ((*it)->tabIndex <= tabIndex)
            {
                next = *it;
                break;
            }
        if (!next)
            next = candidates.back();
    }
    next->Focus();
    args->Use();
}

void dfControl::DoClick()
{
    Ref<VelmoEngine::Camera> camera = GetCamera();
    if (!camera)
        return;
    // The centre goes to the screen and back as a ray, so handlers get a ray and a screen point
    // that agree.
    const Vector3 screen = camera->WorldToScreenPoint(GetCenter());
    const VelmoEngine::Ray ray = camera->ScreenPointToRay(screen);
    OnClick(managed::New<dfMouseEventArgs>(Ref<dfControl>(this), dfMouseButtons::Left, 1, ray,
                                           Vector2(screen.x, screen.y), 0.0f));
}

// The plane passes through the transform's position, facing the control's local -Z. A true result
// means that it was met and no clipping plane rejected the point; the control's own width and
// height are not compared.
bool dfControl::RaycastPlane(VelmoEngine::Ray ray, Vector3& hit)
{
    Ref<VelmoEngine::Transform> transform = get_transform();
    const VelmoEngine::Plane plane(transform->TransformDirection(Vector3(0.0f, 0.0f, -1.0f)), transform->get_position());
    float distance = 0.0f;
    if (!plane.Raycast(ray, distance))
        return false;
    hit = ray.origin + ray.direction * distance;
    if (clipChildren)
    {
        Ref<PlaneArray> planes = GetClippingPlanes();
        if (planes)
            for (int32_t i = 0; i < planes->GetLength(); ++i)
                if (!(*planes)[i].GetSide(hit))
                    return false;
    }
    return true;
}

bool dfControl::HitTest(VelmoEngine::Ray ray)
{
    Vector3 hit;
    return RaycastPlane(ray, hit);
}

bool dfControl::GetHitPosition(VelmoEngine::Ray ray, Vector2& position, bool clamp)
{
    // This far-off value is what the caller keeps when the ray misses.
    position = Vector2(-3.4028235e38f, -3.4028235e38f);
    Vector3 hit;
    if (!RaycastPlane(ray, hit))
        return false;
    Ref<Vector3Array> corners = GetCorners();
    const Vector3 c0 = (*corners)[0], c1 = (*corners)[1], c2 = (*corners)[2];
    // Distance along the top edge as a share of its world length, scaled to pixels: a quarter of
    // the way along a 200 wide control gives 50.
    const float x = Magnitude(ClosestPointOnSegment(c0, c1, hit, clamp) - c0) / Magnitude(c1 - c0) * size.x;
    const float y = Magnitude(ClosestPointOnSegment(c0, c2, hit, clamp) - c0) / Magnitude(c2 - c0) * size.y;
    position = Vector2(x, y);
    return true;
}

dfControl::Vector2 dfControl::GetHitPosition(VelmoEngine::Ray ray)
{
    Vector2 position;
    GetHitPosition(ray, position, false);
    return position;
}

dfControl::Vector2 dfControl::GetHitPosition(Ref<dfMouseEventArgs> args)
{
    Vector2 position;
    GetHitPosition(args->Ray, position, true);
    return position;
}

dfControl::Vector3 dfControl::ClosestPointOnSegment(Vector3 start, Vector3 end, Vector3 point, bool clamp)
{
    const Vector3 along = end - start;
    const float length = Magnitude(along);
    // A segment of no length gets a zero direction, so t is 0 and start comes back without a
    // division by zero.
    const Vector3 d = length > 0.0f ? along / length : Vector3();
    const float t = Dot(d, point - start);
    if (clamp)
    {
        if (t < 0.0f)
            return start;
        if (t > length)
            return end;
    }
    return start + d * t;
}

float dfControl::DistanceToSegment(Vector3 end, Vector3 start, Vector3 point)
{
    const Vector3 v = end - start, w = point - start;
    const float c1 = Dot(w, v);
    // Also catches start equal to end, where c2 would be 0 in the division below.
    if (c1 <= 0.0f)
        return Magnitude(point - start);
    const float c2 = Dot(v, v);
    if (c2 <= c1)
        return Magnitude(point - end);
    return Magnitude(point - (start + v * (c1 / c2)));
}

} // namespace GuiKit
