/*
 * Keeps the tree of listed canvases in step with the transform hierarchy and turns each canvas's
 * renderers into batched meshes. AddToManager, RemoveFromManager and parent-change messages all
 * relink through UpdateHierarchy, which puts a listed canvas either in its parent's m_Children or
 * among the roots. PrepareBatches then runs RebuildItems and BuildBatchedMesh, each only when its
 * dirty flag or a changed input asks for it. A nested canvas stands in its parent's item list as a
 * placeholder. m_Order has two meanings: the z position for a root, the placeholder index for a
 * child.
 */
#include "Runtime/UI/Canvas.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIRenderer.h"

namespace UI
{
IMPLEMENT_OBJECT_CLASS(Canvas)

namespace
{
// UpdateScreenLayout divides the screen size by the scale factor, so CheckConsistency keeps it
// above zero.
constexpr float kMinimumScaleFactor = 0.001f;
// A root is re-sorted only when its z moved further than this.
constexpr float kOrderTolerance = 0.0001f;

void OnTransformChangedMessage(Object& receiver, int, MessageData& data)
{
    // The cast relies on InitializeClass registering this handler under the Canvas class ID.
    static_cast<Canvas&>(receiver).OnTransformChanged(data.GetInt());
}

// ancestor lies on descendant's parent chain (not descendant itself).
bool IsStrictAncestor(const Transform* ancestor, const Transform* descendant)
{
    if (ancestor == nullptr || descendant == nullptr)
        return false;
    for (const Transform* t = descendant->GetParent(); t != nullptr; t = t->GetParent())
        if (t == ancestor)
            return true;
    return false;
}

void EraseFirst(dynamic_array<Canvas*>& list, const Canvas* canvas)
{
    auto at = std::find(list.begin(), list.end(), canvas);
    if (at != list.end())
        list.erase(at);
}
} // namespace

Canvas::Canvas(MemLabelId label, int mode) : Behaviour(label, mode) { m_OverlayMatrix.SetIdentity(); }

Canvas::~Canvas()
{
    // Deleted while listed (no deactivation first): nothing may keep pointing here.
    if (m_Listed)
        RemoveFromManager();
}

void Canvas::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
    InitializeCanvasManager();
}

void Canvas::CleanupClass() { CleanupCanvasManager(); }

void Canvas::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    SetDirty();
    SortRoots();
}

void Canvas::CheckConsistency()
{
    m_Alpha = std::clamp(m_Alpha, 0.0f, 1.0f);
    m_ScaleFactor = std::max(m_ScaleFactor, kMinimumScaleFactor);
    // The notice goes out on every call, whether or not one of the values above was changed.
    if (Transform* transform = TransformOfComponent(*this))
    {
        MessageData data;
        transform->BroadcastMessageAny(kOnRectTransformDimensionsChange, data);
    }
}

// itemsDirty makes RebuildItems collect the renderers again; batchesDirty makes PrepareBatches
// build the mesh again.
void Canvas::SetDirty()
{
    m_RenderData.batchesDirty = true;
    m_RenderData.itemsDirty = true;
}

void Canvas::AddToManager()
{
    // Must be set first, because UpdateHierarchy returns at once for an unlisted canvas and
    // FindListedParent passes over one.
    m_Listed = true;
    // Every listed canvas must be in exactly one list. It starts as a root because UpdateHierarchy
    // moves it only when the parent differs from the current null; with no listed ancestor it
    // would otherwise end up in no list.
    InsertRootSorted(*this);
    UpdateHierarchy();
    // Comes after the hierarchy update, since only a canvas without a parent is fitted to the
    // screen.
    UpdateScreenLayout();
    UpdateWorldToLocal();
    SetDirty();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetDirty();
    // Listed canvases below now find this one as their parent.
    if (GameObject* gameObject = GetGameObjectOrNull())
    {
        dynamic_array<Component*> below(kMemTempAlloc);
        GetComponentsInChildrenUnchecked(*gameObject, kClassID, below);
        for (Component* component : below)
            if (component != this)
                static_cast<Canvas*>(component)->UpdateHierarchy();
    }
}

void Canvas::RemoveFromManager()
{
    // Cleared before the children are relinked, so their search for a parent passes over this
    // canvas.
    m_Listed = false;
    // Picks the list by m_ParentCanvas, so it has to run before that link is cleared below.
    RemoveFromParentOrRoots();
    if (m_ParentCanvas != nullptr)
    {
        m_ParentCanvas->SetDirty();
        m_ParentCanvas = nullptr;
    }
    // The children find their next listed ancestor, or become roots, so none
    // keeps a link to this canvas once it is gone.
    dynamic_array<Canvas*> children(kMemTempAlloc);
    // Works on a copy, because each child erases itself from m_Children while it is relinked. With
    // A above B above C, removing B takes C out of B's list and appends it to A's.
    children.assign(m_Children.begin(), m_Children.end());
    for (Canvas* child : children)
        child->UpdateHierarchy();
    m_Children.clear();
    ClearCanvasBatches(m_Batches);
    DestroyCanvasRenderData(m_RenderData);
}

void Canvas::OnTransformChanged(int changeFlags)
{
    if ((changeFlags & kParentChanged) != 0)
        UpdateHierarchy();
    UpdateWorldToLocal();
}

void Canvas::UpdateWorldToLocal()
{
    if (Transform* transform = TransformOfComponent(*this))
        m_RenderData.worldToLocal = transform->GetWorldToLocalMatrix();
}

// Multiplies up the parent chain: a canvas at 0.5 inside one at 0.5 inside a root at 1 gives 0.25.
float Canvas::GetCumulativeAlpha() const
{
    return m_ParentCanvas != nullptr ? m_Alpha * m_ParentCanvas->GetCumulativeAlpha() : m_Alpha;
}

// Climbs from the parent transform, so another canvas on the same game object is not considered.
// The nearest listed canvas wins; unlisted ones and transforms without a game object are passed
// over.
Canvas* Canvas::FindListedParent() const
{
    Transform* transform = TransformOfComponent(*this);
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr; t = t->GetParent())
    {
        GameObject* gameObject = t->GetGameObjectOrNull();
        if (gameObject == nullptr)
            continue;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component != nullptr && IsDerivedFromClassID(component->GetClassID(), kClassID) && static_cast<Canvas*>(component)->m_Listed)
                return static_cast<Canvas*>(component);
        }
    }
    return nullptr;
}

// Valid only while m_ParentCanvas still names the list this canvas is in.
void Canvas::RemoveFromParentOrRoots()
{
    if (m_ParentCanvas != nullptr)
        EraseFirst(m_ParentCanvas->m_Children, this);
    else
        RemoveRoot(*this);
}

// Relinks this canvas when its nearest listed ancestor has changed, then refreshes its place in
// the order. It may be called at any time; an unchanged parent leaves the lists as they are.
void Canvas::UpdateHierarchy()
{
    // A canvas out of its manager is in no list and keeps no parent.
    if (!m_Listed)
        return;
    Canvas* newParent = FindListedParent();
    if (newParent != m_ParentCanvas)
    {
        // The old parent loses this canvas's placeholder.
        if (m_ParentCanvas != nullptr)
            m_ParentCanvas->SetDirty();
        // Leaves the old list before m_ParentCanvas is overwritten, since that field tells which
        // list to leave.
        RemoveFromParentOrRoots();
        if (newParent != nullptr)
            newParent->m_Children.push_back(this);
        else
            InsertRootSorted(*this);
        m_ParentCanvas = newParent;
    }
    if (m_ParentCanvas != nullptr)
    {
        // A child stops here because its m_Order is an index assigned by the parent's
        // RebuildItems, not a z. Dirtying the parent, even an unchanged one, makes it assign the
        // indices again.
        m_ParentCanvas->SetDirty();
        return;
    }
    Transform* transform = TransformOfComponent(*this);
    const float z = transform != nullptr ? transform->GetPosition().z : 0.0f;
    // A move from z 5 to 6 is stored, one from 5 to 5.00005 is not. The new value is kept in every
    // render mode, but only an overlay root triggers a sort here.
    if (std::fabs(m_Order - z) > kOrderTolerance)
    {
        m_Order = z;
        if (m_RenderMode == kScreenSpaceOverlay)
            SortRoots();
    }
}

void Canvas::AppendPlaceholder(Canvas& nested)
{
    CanvasItem item;
    item.nested = true;
    item.matrix.SetIdentity();
    if (Transform* transform = TransformOfComponent(nested))
        MultiplyMatrices3x4(nested.m_RenderData.worldToLocal, transform->GetLocalToWorldMatrix(), item.matrix);
    if (RectTransform* rectTransform = RectTransformOfComponent(nested))
    {
        const Vector2f& p = rectTransform->GetAnchoredPosition();
        const Vector2f& s = rectTransform->GetSizeDelta();
        // Taking the minimum and maximum copes with negative sizes: a position of 10 with a size
        // of -4 spans 6 to 10.
        item.boundsMin = Vector3f(std::min(p.x, p.x + s.x), std::min(p.y, p.y + s.y), 0.0f);
        item.boundsMax = Vector3f(std::max(p.x, p.x + s.x), std::max(p.y, p.y + s.y), 0.0f);
        // AABB is built from centre and half size, hence the two factors of 0.5.
        const AABB bounds((item.boundsMin + item.boundsMax) * 0.5f, (item.boundsMax - item.boundsMin) * 0.5f);
        AABB moved;
        TransformBoundsByCorners(bounds, item.matrix, moved);
        const Vector3f lo = moved.GetMin(), hi = moved.GetMax();
        item.rect = Rectf(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    }
    m_RenderData.items.push_back(item);
    // The null handle goes in together with the item, so that both lists grow by one.
    m_RenderData.handles.push_back(nullptr);
    SetDirty();
}

// Collects the renderers below this canvas into a flat item list, with a closing entry for each
// mask and one placeholder for each direct child canvas in which a renderer was found.
void Canvas::RebuildItems()
{
    if (!m_RenderData.itemsDirty)
        return;
    dynamic_array<Component*> renderers(kMemTempAlloc);
    if (GameObject* gameObject = GetGameObjectOrNull())
        GetComponentsInChildrenUnchecked(*gameObject, kUIRendererClassID, renderers);
    ClearCanvasItems(m_RenderData);
    // -1 marks a child that has no placeholder yet; real indices start at 0.
    for (Canvas* child : m_Children)
        child->m_Order = -1.0f;

    // A stack of the masks still open, innermost last. If the renderers come as mask A, its child
    // X, mask B, its child Y, the entries are A, X, end of A, B, Y, end of B.
    dynamic_array<UIRenderer*> masks(kMemTempAlloc);
    auto closeMasksOutside = [&](UIRenderer* renderer) {
        while (!masks.empty())
        {
            // Stops at the first open mask that contains the renderer. A null renderer never stops
            // the loop, so it closes all masks.
            if (renderer != nullptr && IsStrictAncestor(TransformOfComponent(*masks.back()), TransformOfComponent(*renderer)))
                break;
            masks.back()->RegisterWithCanvas(this, kCanvasItemMaskEnd);
            masks.pop_back();
        }
    };
    int placeholders = 0;
    for (Component* component : renderers)
    {
        UIRenderer* renderer = static_cast<UIRenderer*>(component);
        // Masks this renderer is not inside close before it opens its own, so sibling masks do not nest.
        closeMasksOutside(renderer);
        Canvas* found = renderer->RegisterWithCanvas(this, renderer->IsMask() ? kCanvasItemMask : kCanvasItemNormal);
        // A mask that registered with another canvas is not opened here, so no end entry is
        // written for it in this canvas.
        if (renderer->IsMask() && found == this)
            masks.push_back(renderer);
        // The first renderer found in a direct child canvas places that child; later ones see an
        // order other than -1 and add nothing. Canvases nested deeper fail the parent test.
        if (found != nullptr && found != this && found->m_ParentCanvas == this && found->m_Order == -1.0f)
        {
            AppendPlaceholder(*found);
            found->m_Order = static_cast<float>(placeholders++);
        }
    }
    closeMasksOutside(nullptr);

    // Puts the children in placeholder order: if renderers of C2 are met before those of C1, C2
    // gets 0, C1 gets 1 and C2 goes first. Children still at -1 sort ahead of both.
    std::sort(m_Children.begin(), m_Children.end(), [](const Canvas* a, const Canvas* b) { return a->m_Order < b->m_Order; });
    m_RenderData.batchesDirty = true;
    // Has to come after the loop, because AppendPlaceholder calls SetDirty and would raise the
    // flag again.
    m_RenderData.itemsDirty = false;
}

bool Canvas::PrepareBatches()
{
    const float alpha = GetCumulativeAlpha();
    // The negated test also rejects NaN. Leaving before RebuildItems keeps the dirty flags set, so
    // the pending work is done once the canvas becomes visible.
    if (!(alpha > 0.0f))
        return false;
    RebuildItems();
    const Canvas* root = this;
    while (root->m_ParentCanvas != nullptr)
        root = root->m_ParentCanvas;
    // A child always follows its root's vertex options.
    if (m_Normals != root->m_Normals || m_PositionUVs != root->m_PositionUVs)
    {
        m_Normals = root->m_Normals;
        m_PositionUVs = root->m_PositionUVs;
        m_RenderData.batchesDirty = true;
    }
    // Alpha goes into the mesh build, so a change in it is enough to rebuild. This also catches a
    // fade on a parent, which does not dirty the child.
    if (m_RenderData.batchesDirty || alpha != m_Batches.alpha)
    {
        BuildBatchedMesh(m_RenderData.items.data(), static_cast<int>(m_RenderData.items.size()), alpha, m_Normals,
                         m_PositionUVs, m_Batches);
        m_RenderData.batchesDirty = false;
    }
    return !m_Batches.materials.empty();
}

void Canvas::UpdateScreenLayout()
{
    // Only an overlay root is fitted to the screen; in other cases the pointer stays null and the
    // block is skipped.
    RectTransform* rectTransform = m_RenderMode == kScreenSpaceOverlay && m_ParentCanvas == nullptr ? RectTransformOfComponent(*this) : nullptr;
    if (rectTransform != nullptr)
    {
        const float width = static_cast<float>(GetScreenManager().GetWidth());
        const float height = static_cast<float>(GetScreenManager().GetHeight());
        const float k = m_ScaleFactor;
        // Writes and refreshes only when the value differs, so a repeated call with the same
        // screen size and scale leaves the rectangle untouched.
        auto drive = [rectTransform](const Vector2f& value, const Vector2f& (RectTransform::*get)() const,
                                     void (RectTransform::*set)(const Vector2f&)) {
            if ((rectTransform->*get)() != value)
            {
                (rectTransform->*set)(value);
                rectTransform->Refresh();
            }
        };
        drive(Vector2f(0.0f, 0.0f), &RectTransform::GetAnchorMin, &RectTransform::SetAnchorMin);
        drive(Vector2f(0.0f, 0.0f), &RectTransform::GetAnchorMax, &RectTransform::SetAnchorMax);
        drive(Vector2f(0.5f, 0.5f), &RectTransform::GetPivot, &RectTransform::SetPivot);
        // The size is divided by the scale that is applied below, so the two cancel out: at
        // 1920x1080 with a scale of 2 the rectangle is 960x540, scaled by 2, with its central
        // pivot at (960, 540).
        drive(Vector2f(width / k, height / k), &RectTransform::GetSizeDelta, &RectTransform::SetSizeDelta);
        drive(Vector2f(width * 0.5f, height * 0.5f), &RectTransform::GetAnchoredPosition, &RectTransform::SetAnchoredPosition);
        // Set only when it differs: every change notice dirties the renderers' items.
        Transform* transform = TransformOfComponent(*this);
        if (transform != nullptr && transform->GetLocalScale() != Vector3f(k, k, k))
            transform->SetLocalScale(Vector3f(k, k, k));
    }
    for (Canvas* child : m_Children)
        child->UpdateScreenLayout();
}
} // namespace UI
