// The base control's render data: versions, invalidation, the buffer rebuilt only after Invalidate, render order,
// the clipping planes and the controls' fall-back to the root's default atlas.
#include "GuiKit/Controls/dfControl.h"

#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRenderData.h"

#include "ScriptApi/Core/BehaviourRenderQuery.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Math/Matrix4x4.h"

namespace GuiKit {

using namespace ControlMath;
using managed::Ref;

namespace ControlRenderDetail {
// Shared by every control; wraps in 32 bits.
uint32_t s_ControlVersionCounter = 0;
// What a control that draws nothing answers (constant-initialised: no guard test per call).
const Ref<dfRenderData> s_NoRenderData;
} // namespace ControlRenderDetail
using namespace ControlRenderDetail;

int32_t dfControl::GetVersionCounter() { return static_cast<int32_t>(s_ControlVersionCounter); }
void dfControl::SetVersionCounter(int32_t value) { s_ControlVersionCounter = static_cast<uint32_t>(value); }

void dfControl::UpdateVersion()
{
    ++s_ControlVersionCounter;
    version = static_cast<int32_t>(s_ControlVersionCounter);
}

void dfControl::Invalidate()
{
    if (shutdownInProgress)
        return;
    UpdateVersion();
    isControlInvalidated = true;
    if (Ref<dfGUIManager> manager = GetManager())
        manager->Invalidate();
}

void dfControl::OnRebuildRenderData() {}

const Ref<dfRenderData>& dfControl::GetRenderData()
{
    if (rendering)
        return renderData;
    if (!isVisible)
    {
        isControlInvalidated = false;
        return s_NoRenderData;
    }
    rendering = true;
    struct Clear
    {
        dfControl& control;
        ~Clear()
        {
            control.rendering = false;
            control.isControlInvalidated = false;
        }
    } clear{*this};
    // One engine call answers enabled and the game object's own flag, and for a buffer kept as it is the matrix
    // too; a rebuild reads the matrix after it, as always.
    const bool kept = renderData && !isControlInvalidated;
    if (!VelmoEngine::GetDrawnAndLocalToWorld(*this, kept ? &renderData->Transform : nullptr))
        return s_NoRenderData;
    if (kept)
        return renderData;
    if (!renderData)
    {
        renderData = dfRenderData::Obtain();
        isControlInvalidated = true;
    }
    if (isControlInvalidated)
    {
        renderData->Clear();
        OnRebuildRenderData();
        UpdateCollider();
    }
    renderData->Transform = OwnTransform()->get_localToWorldMatrix();
    return renderData;
}

void dfControl::AssignRenderOrder(int32_t& counter)
{
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
    renderOrder = counter;
    if (!controls)
        return;
    // Counted in a local: a store to a child's number could alias counter, which would cost a load and a store
    // per child.
    uint32_t next = static_cast<uint32_t>(counter);
    // Over the backing array: numbering changes no list, and a copied Ref per child costs the count twice. A bound
    // child is alive without the virtual test (Object::IsAlive answers a set native pointer so); a child without
    // children of its own is numbered here, saving the call.
    for (const Ref<dfControl>& ref : *controls)
    {
        dfControl* child = ref.Get();
        if (child == nullptr || (child->m_CachedPtr == nullptr && !child->IsAlive()))
            continue;
        const dfList<Ref<dfControl>>* grandchildren = child->controls.Get();
        if (grandchildren == nullptr || grandchildren->get_Count() == 0)
        {
            child->renderOrder = static_cast<int32_t>(++next);
        }
        else
        {
            counter = static_cast<int32_t>(next);
            child->AssignRenderOrder(counter);
            next = static_cast<uint32_t>(counter);
        }
    }
    counter = static_cast<int32_t>(next);
}

void dfControl::set_ClipChildren(bool value)
{
    if (value == clipChildren)
        return;
    clipChildren = value;
    Invalidate();
}

dfAtlas* dfControl::AtlasOrDefault(Ref<dfAtlas>& atlas)
{
    if (atlas)
        return atlas.Get();
    if (Ref<dfGUIManager> manager = GetManager())
        atlas = manager->get_DefaultAtlas();
    return atlas ? atlas.Get() : nullptr;
}

Ref<dfControl::PlaneArray> dfControl::GetClippingPlanes()
{
    if (!cachedClippingPlanes)
        cachedClippingPlanes = PlaneArray::Create(4);
    Ref<Vector3Array> corners = GetCorners();
    Ref<VelmoEngine::Transform> transform = get_transform();
    const Vector3 right = transform->TransformDirection(Vector3(1.0f, 0.0f, 0.0f));
    const Vector3 left = transform->TransformDirection(Vector3(-1.0f, 0.0f, 0.0f));
    const Vector3 up = transform->TransformDirection(Vector3(0.0f, 1.0f, 0.0f));
    const Vector3 down = transform->TransformDirection(Vector3(0.0f, -1.0f, 0.0f));
    (*cachedClippingPlanes)[0] = VelmoEngine::Plane(right, (*corners)[0]);
    (*cachedClippingPlanes)[1] = VelmoEngine::Plane(left, (*corners)[1]);
    (*cachedClippingPlanes)[2] = VelmoEngine::Plane(up, (*corners)[2]);
    (*cachedClippingPlanes)[3] = VelmoEngine::Plane(down, (*corners)[0]);
    return cachedClippingPlanes;
}

float dfControl::TextScaleMultiplier(dfTextScaleMode mode, Vector2 startSize, bool sizesItself)
{
    if (mode == dfTextScaleMode::None || !VelmoEngine::Application::get_isPlaying())
        return 1.0f;
    if (mode == dfTextScaleMode::ScreenResolution)
    {
        managed::Ref<dfGUIManager> manager = GetManager();
        if (!manager || manager->get_FixedHeight() == 0)
            return 1.0f;
        return static_cast<float>(VelmoEngine::Screen::get_height()) / static_cast<float>(manager->get_FixedHeight());
    }
    if (sizesItself || startSize.y == 0.0f)
        return 1.0f;
    return size.y / startSize.y;
}

} // namespace GuiKit
