/*
 * Keeps one UI element's drawing data and mirrors it into the entries a canvas holds for it.
 * Setters store the new value, then refresh the linked entries through ForEachItem, which also
 * flags the list's batches. Changes to what is listed, such as the mask flag or a new parent, flag
 * the canvas's item list instead, and RegisterWithCanvas fills entries when the list is rebuilt.
 * Entries point straight at the vertex buffer owned here, so they must be unlinked or refreshed
 * whenever it is freed. Materials and textures are held by instance ID, with 0 for none.
 */
#include "Runtime/UI/UIRenderer.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"

namespace UI
{
namespace
{
// Hide and don't save: the copies are the renderer's alone.
constexpr int kMaskMaterialHideFlags = 13;
// Stencil operations of the two copies: replace, then restore.
constexpr float kStencilOpWrite = 3.0f;
constexpr float kStencilOpRestore = 4.0f;

void UIRendererOnTransformChanged(Object& receiver, int, MessageData& data)
{
    static_cast<UIRenderer&>(receiver).OnTransformChanged(data.GetInt());
}

// A component without a game object has no canvas. Callers treat null as having nobody to notify.
Canvas* EnclosingCanvas(const Component& component)
{
    GameObject* go = component.GetGameObjectOrNull();
    return go != nullptr ? static_cast<Canvas*>(FindComponentInParents(*go, kCanvasClassID)) : nullptr;
}

// Leaves the ID at 0 whatever happens. The lookup can give null when the copy is already gone, and
// the class check keeps an ID that names another kind of object from being destroyed.
void DestroyMaterialCopy(SInt32& id)
{
    Object* object = PPtr<Object>::Dereference(id);
    if (object != nullptr && IsDerivedFromClassID(object->GetCachedClassID(), kMaterialClassID))
        DestroyObjectChecked(object);
    id = 0;
}

// The item's bounds carried into canvas space by their eight corners, with
// the sums of TransformBoundsByCorners in its order, so the same floats; each
// product is formed once (every listed renderer runs this on each rebuild).
Rectf CanvasRectOfBounds(const CanvasItem& item)
{
    const Vector3f c = (item.boundsMin + item.boundsMax) * 0.5f, e = (item.boundsMax - item.boundsMin) * 0.5f;
    const float xs[2] = {c.x - e.x, c.x + e.x}, ys[2] = {c.y - e.y, c.y + e.y}, zs[2] = {c.z - e.z, c.z + e.z};
    const Matrix4x4f& m = item.matrix;
    // Only x and y make the rect.
    float lo[2], hi[2];
    for (int row = 0; row < 2; ++row)
    {
        const float px[2] = {m.Get(row, 0) * xs[0], m.Get(row, 0) * xs[1]};
        const float py[2] = {m.Get(row, 1) * ys[0], m.Get(row, 1) * ys[1]};
        const float pz[2] = {m.Get(row, 2) * zs[0], m.Get(row, 2) * zs[1]};
        const float t = m.Get(row, 3);
        lo[row] = INFINITY;
        hi[row] = -INFINITY;
        for (int k = 0; k < 8; ++k)
        {
            // The three low bits of k pick the corner: k = 5 (binary 101) takes the high x, low y
            // and high z products. With an unrotated, unscaled matrix, t = 10 and x from 0 to 100,
            // row 0 ends with lo 10 and hi 110.
            const float v = px[k & 1] + py[(k >> 1) & 1] + pz[(k >> 2) & 1] + t;
            lo[row] = std::min(lo[row], v);
            hi[row] = std::max(hi[row], v);
        }
    }
    const float cx = (hi[0] + lo[0]) * 0.5f, cy = (hi[1] + lo[1]) * 0.5f;
    const float ex = (hi[0] - lo[0]) * 0.5f, ey = (hi[1] - lo[1]) * 0.5f;
    // Sizes are differences of the computed edges. In the example above, cx = 60 and ex = 50 give
    // x = 10 and width = 110 - 10 = 100.
    return Rectf(cx - ex, cy - ey, (cx + ex) - (cx - ex), (cy + ey) - (cy - ey));
}

SInt32 InstanceIDOf(const Object* object) { return object != nullptr ? object->GetInstanceID() : 0; }
} // namespace

UIRenderer::UIRenderer(MemLabelId label, int mode) : Component(label, mode), m_Color(255, 255, 255, 255) {}

// The handles go first, so that no canvas entry still points at the vertex buffer when it is
// freed. The setters then run with nothing linked and serve as cleanup: a count of 0 frees the
// buffer, and a null material destroys both copies.
UIRenderer::~UIRenderer()
{
    if (m_MainHandle.list != nullptr)
        RemoveCanvasItem(m_MainHandle, *m_MainHandle.list);
    if (m_MaskEndHandle.list != nullptr)
        RemoveCanvasItem(m_MaskEndHandle, *m_MaskEndHandle.list);
    SetVertices(nullptr, 0);
    SetColor(ColorRGBA32(255, 255, 255, 255));
    SetMaterial(nullptr, nullptr);
}

IMPLEMENT_OBJECT_CLASS(UIRenderer)

void UIRenderer::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &UIRendererOnTransformChanged, kMessageParameterInt);
}

void UIRenderer::PostLoad(int mode)
{
    Component::PostLoad(mode);
    GameObject* go = GetGameObjectOrNull();
    if (go == nullptr || !go->IsActive() || m_MainHandle.list != nullptr || (mode & 1) != 0)
        return;
    // Nothing is linked here. The flag only requests a rebuild, and the handle is filled later in
    // RegisterWithCanvas.
    if (Canvas* canvas = EnclosingCanvas(*this))
        canvas->GetRenderData().itemsDirty = true;
}

void UIRenderer::SetVertices(const CanvasVertex* vertices, int count)
{
    if (count < 0)
    {
        ErrorStringObject(FormatString("UIRenderer.SetVertices: a vertex count of %d is refused", count).c_str(), this);
        return;
    }
    if (vertices == nullptr && count > 0)
    {
        ErrorStringObject(FormatString("UIRenderer.SetVertices: no vertex data for a count of %d", count).c_str(), this);
        return;
    }
    if (count % 4 != 0)
    {
        WarningString(FormatString("UIRenderer.SetVertices: %d vertices are not whole quads; the last %d are dropped",
                                   count, count % 4)
                          .c_str());
        // For a count of 10 the remainder is 2, leaving 8. A count of 3 becomes 0, which clears
        // the element's vertices.
        count -= count % 4;
    }
    // The block is replaced only when the count differs, so an update of the same size is a plain
    // copy into the existing buffer.
    if (count != m_VertexCount)
    {
        if (m_Vertices != nullptr)
            VELMO_FREE(GetMemoryLabel(), m_Vertices);
        m_Vertices = nullptr;
        if (count > 0)
            m_Vertices = static_cast<CanvasVertex*>(
                VELMO_MALLOC_ALIGNED(GetMemoryLabel(), size_t(count) * sizeof(CanvasVertex), 16));
        // A null allocation is recorded as zero vertices, so neither the copy below nor the
        // entries see a count without a buffer.
        m_VertexCount = m_Vertices != nullptr ? count : 0;
    }
    if (m_VertexCount > 0)
        std::memcpy(m_Vertices, vertices, size_t(m_VertexCount) * sizeof(CanvasVertex));
    const int flags = GetRegistrationFlags();
    // Vertices go first because linked entries may still hold the freed buffer's address. The
    // rectangle goes last because it is computed from the bounds stored just before it.
    UpdateItemVertices(flags);
    UpdateItemBounds(flags);
    UpdateItemRect(flags);
}

void UIRenderer::SetColor(ColorRGBA32 color)
{
    if (color == m_Color)
        return;
    m_Color = color;
    UpdateItemTint(GetRegistrationFlags());
}

void UIRenderer::SetMaterial(Material* material, Texture* texture)
{
    const SInt32 oldMaterial = m_Material, oldTexture = m_Texture;
    const SInt32 newMaterial = InstanceIDOf(material);
    // The copies are tied to the material's ID: passing the same material with another texture
    // keeps both copies and changes only the texture.
    if (newMaterial != m_Material)
    {
        DestroyMaterialCopy(m_MaskMaterial);
        DestroyMaterialCopy(m_MaskEndMaterial);
        if (material != nullptr)
        {
            static FastPropertyName stencilOp("_StencilOp"), colorMask("_ColorMask"), stencil("_Stencil");
            Material* write = Material::CreateCopy(*material, kMaskMaterialHideFlags);
            write->SetFloat(stencilOp.index, kStencilOpWrite);
            Material* restore = Material::CreateCopy(*material, kMaskMaterialHideFlags);
            restore->SetFloat(stencilOp.index, kStencilOpRestore);
            restore->SetFloat(colorMask.index, 0.0f);
            // Only a material that has the property gets the raised value. With 1 in the source,
            // the restoring copy holds 2 while the writing copy keeps 1.
            if (material->HasProperty(stencil.index))
                restore->SetFloat(stencil.index, material->GetFloat(stencil.index) + 1.0f);
            m_MaskMaterial = InstanceIDOf(write);
            m_MaskEndMaterial = InstanceIDOf(restore);
        }
        m_Material = newMaterial;
    }
    m_Texture = InstanceIDOf(texture);
    if (m_Material != oldMaterial || m_Texture != oldTexture)
        UpdateItemMaterial(GetRegistrationFlags());
}

void UIRenderer::SetMask(bool mask)
{
    if (mask == m_Mask)
        return;
    m_Mask = mask;
    // The canvas lists masks differently: only a rebuild shows the change.
    if (m_MainHandle.list != nullptr)
        m_MainHandle.list->itemsDirty = true;
    else if (Canvas* canvas = EnclosingCanvas(*this))
        canvas->GetRenderData().itemsDirty = true;
}

// When the enclosing canvas is a different one, it is returned without linking anything, so the
// caller can compare the result with its own canvas.
Canvas* UIRenderer::RegisterWithCanvas(Canvas* canvas, int flags)
{
    Canvas* found = EnclosingCanvas(*this);
    if (found == nullptr || found != canvas)
        return found;
    AddCanvasItem((flags & 2) != 0 ? m_MaskEndHandle : m_MainHandle, canvas->GetRenderData());
    // Read after the add so that the new handle is included. Adding a mask end while the main
    // handle is linked gives 1 | 2 = 3, and both entries are refilled. Mode must precede material,
    // which reads item.mode, and the rectangle needs the matrix and bounds already stored.
    const int linked = GetRegistrationFlags();
    UpdateItemMode(linked);
    UpdateItemMaterial(linked);
    UpdateItemTint(linked);
    UpdateItemVertices(linked);
    UpdateItemMatrix(linked);
    UpdateItemBounds(linked);
    UpdateItemRect(linked);
    return found;
}

int UIRenderer::GetRegistrationFlags() const
{
    return (m_MainHandle.list != nullptr ? kUIRendererMainHandle : 0) |
           (m_MaskEndHandle.list != nullptr ? kUIRendererMaskEndHandle : 0);
}

// The linked items named in flags, with their lists, for the refreshes below.
template<class Function>
static void ForEachItem(CanvasItemHandle& main, CanvasItemHandle& maskEnd, int flags, Function&& function)
{
    // A handle not named in flags becomes null, and a named but unlinked one is skipped below, so
    // callers may pass either bit freely. Slot 1 is the mask end, which is how h == 1 tells the
    // callback which entry it has.
    CanvasItemHandle* handles[2] = {(flags & kUIRendererMainHandle) != 0 ? &main : nullptr,
                                    (flags & kUIRendererMaskEndHandle) != 0 ? &maskEnd : nullptr};
    for (int h = 0; h < 2; ++h)
    {
        CanvasItemHandle* handle = handles[h];
        if (handle == nullptr || handle->list == nullptr)
            continue;
        CanvasRenderData& list = *handle->list;
        function(list.items[size_t(handle->index)], list, h == 1);
        list.batchesDirty = true;
    }
}

void UIRenderer::UpdateItemMode(int flags)
{
    ForEachItem(m_MainHandle, m_MaskEndHandle, flags, [this](CanvasItem& item, CanvasRenderData&, bool maskEnd) {
        // The mask-end entry takes its mode from its handle alone; m_Mask decides only the main
        // entry's mode.
        item.mode = maskEnd ? kCanvasItemMaskEnd : (m_Mask ? kCanvasItemMask : kCanvasItemNormal);
    });
}

void UIRenderer::UpdateItemMaterial(int flags)
{
    ForEachItem(m_MainHandle, m_MaskEndHandle, flags, [this](CanvasItem& item, CanvasRenderData&, bool) {
        // Chosen by the mode stored in the entry and not by m_Mask. After SetMask and before the
        // rebuild, an entry therefore keeps the material that matches how it is currently listed.
        item.material = item.mode == kCanvasItemMaskEnd ? m_MaskEndMaterial
                        : item.mode == kCanvasItemMask  ? m_MaskMaterial
                                                        : m_Material;
        item.texture = m_Texture;
    });
}

void UIRenderer::UpdateItemTint(int flags)
{
    ForEachItem(m_MainHandle, m_MaskEndHandle, flags,
                [this](CanvasItem& item, CanvasRenderData&, bool) { item.tint = m_Color; });
}

void UIRenderer::UpdateItemVertices(int flags)
{
    ForEachItem(m_MainHandle, m_MaskEndHandle, flags, [this](CanvasItem& item, CanvasRenderData&, bool) {
        item.vertices = m_Vertices;
        item.vertexCount = m_VertexCount;
    });
}

void UIRenderer::UpdateItemMatrix(int flags)
{
    Matrix4x4f localToWorld;
    if (Transform* transform = TransformOfComponent(*this))
        localToWorld = transform->GetLocalToWorldMatrix();
    ForEachItem(m_MainHandle, m_MaskEndHandle, flags, [&](CanvasItem& item, CanvasRenderData& list, bool) {
        // The world matrix is shared by both entries, but worldToLocal belongs to the list, so the
        // product is formed per entry. It carries the renderer's local points into canvas space.
        MultiplyMatrices3x4(list.worldToLocal, localToWorld, item.matrix);
    });
}

void UIRenderer::UpdateItemBounds(int flags)
{
    // The box starts inverted so that the first vertex sets both ends: for x values 3 then -1,
    // lo.x goes to 3 then -1 while hi.x stays at 3. With no vertices it is stored still inverted.
    Vector3f lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
    for (int v = 0; v < m_VertexCount; ++v)
    {
        const Vector3f& p = m_Vertices[v].position;
        lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    ForEachItem(m_MainHandle, m_MaskEndHandle, flags, [&](CanvasItem& item, CanvasRenderData&, bool) {
        item.boundsMin = lo;
        item.boundsMax = hi;
    });
}

// Reads the matrix and bounds stored in each entry, so it must run after whichever of them
// changed.
void UIRenderer::UpdateItemRect(int flags)
{
    ForEachItem(m_MainHandle, m_MaskEndHandle, flags,
                [](CanvasItem& item, CanvasRenderData&, bool) { item.rect = CanvasRectOfBounds(item); });
}

void UIRenderer::OnTransformChanged(int changeFlags)
{
    if ((changeFlags & kParentChanged) != 0)
    {
        // The new canvas is flagged so it lists the renderer. A move under the same canvas flags
        // just that one list, because the second test then finds the handle already in it.
        Canvas* found = EnclosingCanvas(*this);
        if (found != nullptr)
            found->GetRenderData().itemsDirty = true;
        // The canvas it was listed by must let it go.
        if (m_MainHandle.list != nullptr && (found == nullptr || m_MainHandle.list != &found->GetRenderData()))
            m_MainHandle.list->itemsDirty = true;
    }
    // Bounds are in the renderer's own space and do not depend on the transform, so only the
    // matrix and rectangle are redone, for every kind of change. After a change of parent, entries
    // still linked to the old list are refreshed too.
    const int flags = GetRegistrationFlags();
    UpdateItemMatrix(flags);
    UpdateItemRect(flags);
}
} // namespace UI
