// The UI root's render pass: every visible control's buffers, clipped by its ancestors' regions, batched into
// draw calls by material, merged into the shared master buffer and handed to one of the root's two meshes.
#include "GuiKit/Render/dfGUIManager.h"

#include "GuiKit/Controls/IDFMultiBufferControl.h"
#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfChecksum.h"
#include "GuiKit/Render/dfClipRegion.h"
#include "GuiKit/Render/dfMaterialCache.h"
#include "GuiKit/Render/dfRenderData.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"

#include "ScriptApi/Core/BehaviourRenderQuery.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/Rendering/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace GuiKit {

namespace rootrender {

using managed::Ref;
using VelmoEngine::Vector3;

constexpr int32_t kMasterCapacity = 4096;
// 0.005 as a float: an opacity at or below it hides the subtree.
constexpr float kOpacityFloor = 0.005f;

// Both null, or both set with the same name (ordinal).
bool SameShader(const Ref<VelmoEngine::Shader>& a, const Ref<VelmoEngine::Shader>& b)
{
    if (!a || !b)
        return !a && !b;
    Ref<managed::String> first = a->get_name();
    Ref<managed::String> second = b->get_name();
    if (!first || !second)
        return !first && !second;
    return first->ToUtf8() == second->ToUtf8();
}

bool SameObject(VelmoEngine::Object* a, VelmoEngine::Object* b)
{
    return VelmoEngine::Object::op_Equality(a, b);
}

// A length of 1e-5 or less gives the zero vector, so a collapsed transform leads to no division by
// almost nothing.
Vector3 Normalized(const Vector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-5f ? Vector3(v.x / length, v.y / length, v.z / length) : Vector3(0.0f, 0.0f, 0.0f);
}

} // namespace rootrender

// Runs one RenderPass between the two events. A managed error is swallowed and marks the root
// dirty; anything else is rethrown. AfterRender is raised either way, so a handler can undo there
// what it did in BeforeRender.
void dfGUIManager::Render()
{
    if (!meshRenderer)
        return;
    ++framesRendered;
    managed::Ref<dfGUIManager> self(this);
    BeforeRender.Raise(self);
    try
    {
        RenderPass();
    }
    catch (const managed::ThrownException&)
    {
        // Every managed error: the previous mesh stays and the next LateUpdate tries again.
        isDirty = true;
    }
    catch (...)
    {
        AfterRender.Raise(self);
        throw;
    }
    AfterRender.Raise(self);
}

void dfGUIManager::RenderPass()
{
    // Reset ahead of the early returns, so a disabled root or one without a camera reports no
    // controls, occluders or triangles from the pass before.
    controlsRendered = 0;
    renderedControls->Clear();
    drawCallIndices->Clear();
    occluders->Clear();
    drawCalls = 0;
    triangles = 0;

    if (!renderCamera || !get_enabled())
    {
        meshRenderer->set_enabled(false);
        return;
    }
    if (!meshRenderer->get_enabled())
        meshRenderer->set_enabled(true);
    if (!meshes || meshes->GetLength() == 0)
    {
        VelmoEngine::Debug::LogError(KitTexts::kRootWithoutMeshes);
        return;
    }

    ResetDrawCalls();
    // The open draw call. It travels by reference through the whole walk, so a control can append
    // to the call its predecessor left open, even one in another subtree.
    managed::Ref<dfRenderData> buffer;
    // An exception during the walk skips closeClipStack, so entries of an aborted pass may still
    // lie here. The base region pushed next is what RenderControl finds on top for the top-level
    // controls.
    clipStack.clear();
    clipStack.push_back(dfClipRegion::Obtain());
    const uint32_t seed = dfChecksum::InitialValue;

    managed::Ref<ControlList> list = GetTopLevelControls();
    try
    {
        UpdateRenderOrder(list);
        for (int32_t i = 0; i < list->get_Count(); ++i)
            RenderControl(buffer, list->get_Item(i), seed, 1.0f);
    }
    catch (...)
    {
        list->Release();
        throw;
    }
    list->Release();

    // Draw calls that took no geometry are dropped (not pooled).
    drawCallBuffers->RemoveAll([](const managed::Ref<dfRenderData>& call) { return call->Vertices->get_Count() == 0; });
    drawCallCount = drawCallBuffers->get_Count();
    drawCalls = drawCallCount;

    // The clip stack is balanced again whatever the rest of the pass does.
    auto closeClipStack = [this] {
        if (clipStack.size() != 1)
            VelmoEngine::Debug::LogError(KitTexts::kClipStackUnbalanced);
        if (!clipStack.empty())
            clipStack.back()->Release();
        clipStack.clear();
    };

    if (drawCallCount == 0)
    {
        // With nothing visible the mesh on show is emptied, or the last geometry would stay on
        // screen. meshIndex does not move.
        if (managed::Ref<VelmoEngine::Mesh> shared = meshFilter ? meshFilter->get_sharedMesh() : nullptr)
            shared->Clear();
        closeClipStack();
        return;
    }

    // The mesh refuses 65 536 vertices and more: the previous mesh and materials stay.
    int64_t total = 0;  // summed wide: many full draw calls would pass the 32-bit range
    for (int32_t i = 0; i < drawCallCount; ++i)
        total += drawCallBuffers->get_Item(i)->Vertices->get_Count();
    if (total > dfRenderData::kMaxVertices)
    {
        // The flag limits the message to the first oversized pass; this method does not lower it
        // when a later pass fits.
        if (!reportedOversize)
            VelmoEngine::Debug::LogError(KitTexts::kMasterBufferTooLarge);
        reportedOversize = true;
        closeClipStack();
        return;
    }

    // Material i is drawn with submesh i. Both come from drawCallBuffers in the same order, and
    // ProcessRenderData lets no data without a material open a call, so the counts agree.
    meshRenderer->set_sharedMaterials(GatherMaterials());
    managed::Ref<dfRenderData> master = CompileMasterBuffer();
    const int32_t indexCount = master->Triangles->get_Count();
    triangles = indexCount / 3;

    // The two meshes take turns, 0 to 1 and 1 to 0, so the one rewritten now is not the one filled
    // by the previous upload.
    meshIndex = meshIndex == 1 ? 0 : 1;
    managed::Ref<VelmoEngine::Mesh> mesh = (*meshes)[meshIndex];
    meshFilter->set_sharedMesh(mesh);
    mesh->Clear();
    // The lists' backing arrays as they are: vertices past the count belong to no triangle.
    mesh->set_vertices(master->Vertices->get_Items());
    mesh->set_uv(master->UV->get_Items());
    mesh->set_colors32(master->Colors->get_Items());
    // Whole backing arrays are uploaded, so it is their lengths, not the element counts, that must
    // agree for the normals to match the vertices.
    if (emitNormals && master->Normals->get_Items()->GetLength() == master->Vertices->get_Items()->GetLength())
    {
        mesh->set_normals(master->Normals->get_Items());
        mesh->set_tangents(master->Tangents->get_Items());
    }

    const int32_t submeshes = submeshStarts->GetCount();
    mesh->set_subMeshCount(submeshes);
    const int32_t* indices = master->Triangles->data();
    for (int32_t i = 0; i < submeshes; ++i)
    {
        // A submesh ends where the next one starts, and the last at indexCount: starts 0, 6 and 18
        // with 30 indices give 0 to 5, 6 to 17 and 18 to 29.
        const int32_t start = (*submeshStarts)[i];
        const int32_t end = i + 1 < submeshes ? (*submeshStarts)[i + 1] : indexCount;
        managed::Ref<managed::Array<int32_t>> part = managed::Array<int32_t>::Create(end - start);
        if (end > start)
            std::memcpy(part->begin(), indices + start, sizeof(int32_t) * static_cast<size_t>(end - start));
        mesh->SetTriangles(part, i);
    }
    closeClipStack();
}

// Draws the control and then its children, depth first, so children are submitted after their
// parent. An early return drops the entire subtree. checksum and opacity arrive as the accumulated
// values of the ancestors and go on with this control's share included.
void dfGUIManager::RenderControl(managed::Ref<dfRenderData>& buffer, const managed::Ref<dfControl>& control,
                                 uint32_t checksum, float opacity)
{
    // Enabled and its game object's own flag in one engine call.
    if (!VelmoEngine::GetDrawnAndLocalToWorld(*control, nullptr) || !control->get_IsVisible())
        return;
    // Opacity multiplies down the tree: 0.5 from the parents and an alpha of 128 give about 0.25.
    // Under full opacity an alpha of 1 is 0.0039 and hidden, 2 is 0.0078 and drawn. Here the
    // product just decides visibility and goes on to the children.
    const float alpha = opacity * (static_cast<float>(control->get_Color().a) / 255.0f);
    if (alpha <= rootrender::kOpacityFloor)
        return;

    // Taken before the control pushes a region of its own, so ClipChildren cuts the children but
    // not the control itself.
    managed::Ref<dfClipRegion> region = clipStack.back();
    // Folding in the version of each ancestor lets a change higher up show in the checksum handed
    // to PerformClipping.
    const uint32_t path = dfChecksum::Update(checksum, control->get_Version());
    // Only a region with planes reads the bounds (without any, every box is inside); a collider's are costly.
    const VelmoEngine::Bounds bounds = region->planes->get_Count() > 0 ? control->GetBounds() : VelmoEngine::Bounds();

    bool drawn = false;
    if (auto* multi = dynamic_cast<IDFMultiBufferControl*>(control.Get()))
    {
        managed::Ref<BufferList> buffers = multi->RenderBuffers();
        for (int32_t i = 0; buffers && i < buffers->get_Count(); ++i)
            if (ProcessRenderData(buffer, buffers->get_Item(i), bounds, path, region))
                drawn = true;
    }
    else
    {
        // Missing data ends the subtree here, whereas data for which ProcessRenderData answers
        // false still lets the children be visited.
        const managed::Ref<dfRenderData>& data = control->GetRenderData();
        if (!data)
            return;
        drawn = ProcessRenderData(buffer, data, bounds, path, region);
    }

    if (drawn)
    {
        ++controlsRendered;
        // The three lists grow together, so entry i of each belongs to the same control.
        occluders->Add(GetOccluderRect(control));
        renderedControls->Add(control);
        drawCallIndices->Add(drawCallBuffers->get_Count() - 1);
    }

    const bool clips = control->get_ClipChildren();
    if (clips)
        clipStack.push_back(dfClipRegion::Obtain(region, control));
    managed::Ref<ControlList> children = control->get_Controls();
    for (int32_t i = 0; children && i < children->get_Count(); ++i)
        RenderControl(buffer, children->get_Item(i), path, alpha);
    if (clips)
    {
        managed::Ref<dfClipRegion> own = clipStack.back();
        clipStack.pop_back();
        own->Release();
    }
}

// Appends one buffer's clipped geometry to the open call, or to another one when material, texture
// or shader differ. Without shader overrides, materials A, A, B, A make three calls, or two with
// mergeByMaterial. The call is opened before clipping, so it can stay empty until RenderPass
// removes it.
bool dfGUIManager::ProcessRenderData(managed::Ref<dfRenderData>& buffer, const managed::Ref<dfRenderData>& data,
                                     const VelmoEngine::Bounds& bounds, uint32_t checksum,
                                     const managed::Ref<dfClipRegion>& region)
{
    if (!data || !data->Material || !data->IsValid())
        return false;
    const managed::Ref<VelmoEngine::Material>& material = data->Material;
    bool newCall = !buffer;
    if (!newCall)
    {
        const managed::Ref<VelmoEngine::Material>& current = buffer->Material;
        newCall = !rootrender::SameObject(material.Get(), current.Get()) ||
                  !rootrender::SameObject(material->get_mainTexture().Get(), current->get_mainTexture().Get()) ||
                  !rootrender::SameShader(buffer->Shader, data->Shader);
    }
    if (newCall)
    {
        buffer = ObtainDrawCallBuffer(material);
        buffer->Material = material;
        // In place: a buffer's shader override becomes its material's shader. Without one the material keeps its
        // own (reading it back would store the error shader for a material that has none).
        if (data->Shader)
            buffer->Material->set_shader(data->Shader);
    }
    return region->PerformClipping(buffer, bounds, checksum, data);
}

// With mergeByMaterial a later control joins an earlier call and is drawn ahead of the calls
// opened in between: A, B, A draws both A parts before B. Otherwise a new call is appended at the
// end.
managed::Ref<dfRenderData> dfGUIManager::ObtainDrawCallBuffer(const managed::Ref<VelmoEngine::Material>& material)
{
    if (mergeByMaterial && material)
        for (int32_t i = 0; i < drawCallCount; ++i)
            if (managed::Ref<dfRenderData> call = drawCallBuffers->get_Item(i);
                rootrender::SameObject(call->Material.Get(), material.Get()))
                return call;
    managed::Ref<dfRenderData> call = dfRenderData::Obtain();
    call->Material = material;
    drawCallBuffers->Add(call);
    ++drawCallCount;
    return call;
}

managed::Ref<dfGUIManager::MaterialArray> dfGUIManager::GatherMaterials()
{
    int32_t count = 0;
    for (int32_t i = 0; i < drawCallBuffers->get_Count(); ++i)
        if (drawCallBuffers->get_Item(i)->Material)
            ++count;
    managed::Ref<MaterialArray> materials = MaterialArray::Create(count);
    // The queue rises by one per call so that draw order follows call order: a base of 3000 gives
    // three calls 3000, 3001 and 3002.
    int32_t queue = baseRenderQueue;
    int32_t k = 0;
    for (int32_t i = 0; i < drawCallBuffers->get_Count(); ++i)
    {
        const managed::Ref<dfRenderData>& call = drawCallBuffers->get_Item(i);
        if (!call->Material)
            continue;
        managed::Ref<VelmoEngine::Material> instance = dfMaterialCache::Lookup(call->Material);
        instance->set_mainTexture(call->Material->get_mainTexture());
        if (call->Shader)
            instance->set_shader(call->Shader);
        instance->set_renderQueue(queue++);
        (*materials)[k++] = instance;
    }
    return materials;
}

managed::Ref<dfRenderData> dfGUIManager::CompileMasterBuffer()
{
    submeshStarts->Clear();
    if (!masterBuffer)
        masterBuffer = managed::New<dfRenderData>(rootrender::kMasterCapacity);
    masterBuffer->Clear();
    int32_t total = 0;
    for (int32_t i = 0; i < drawCallCount; ++i)
        total += drawCallBuffers->get_Item(i)->Vertices->get_Count();
    masterBuffer->EnsureCapacity(total);
    for (int32_t i = 0; i < drawCallCount; ++i)
    {
        const managed::Ref<dfRenderData>& call = drawCallBuffers->get_Item(i);
        // Recorded before the merge, so it is the call's first index: calls with 6, 12 and 12
        // indices store 0, 6 and 18.
        submeshStarts->Add(masterBuffer->Triangles->get_Count());
        if (emitNormals && call->Normals->get_Count() == 0)
            GenerateNormals(*call);
        masterBuffer->Merge(call, false);
    }
    // Applied once, after the last merge, so a vertex goes from world space to the root's own
    // space a single time.
    masterBuffer->ApplyTransform(get_transform()->get_worldToLocalMatrix());
    return masterBuffer;
}

// Gives each vertex the same flat normal, local -Z, and a tangent along local +X, both turned by
// the buffer's transform; the identity yields (0, 0, -1) and (1, 0, 0, -1). It appends, so both
// lists must be empty or they outgrow the vertices.
void dfGUIManager::GenerateNormals(dfRenderData& buffer)
{
    using VelmoEngine::Vector3;
    const Vector3 normal = rootrender::Normalized(buffer.Transform.MultiplyVector(Vector3(0.0f, 0.0f, -1.0f)));
    const Vector3 along = rootrender::Normalized(buffer.Transform.MultiplyVector(Vector3(1.0f, 0.0f, 0.0f)));
    const VelmoEngine::Vector4 tangent(along.x, along.y, along.z, -1.0f);
    for (int32_t i = 0; i < buffer.Vertices->get_Count(); ++i)
    {
        buffer.Normals->Add(normal);
        buffer.Tangents->Add(tangent);
    }
}

VelmoEngine::Rect dfGUIManager::GetOccluderRect(const managed::Ref<dfControl>& control)
{
    // The empty rectangle still takes a place in occluders, which keeps that list in step with
    // renderedControls.
    if (!control->get_IsInteractive())
        return VelmoEngine::Rect(0.0f, 0.0f, 0.0f, 0.0f);
    const VelmoEngine::Rect r = control->GetScreenRect();
    const VelmoEngine::Vector2 zone = control->get_HotZoneScale();
    // Scaled about the centre: x 10, width 100 and a zone of 1.5 give width 150 and x 10 - 25 =
    // -15.
    const float width = r.width * zone.x;
    const float height = r.height * zone.y;
    return VelmoEngine::Rect(r.x - (width - r.width) / 2.0f, r.y - (height - r.height) / 2.0f, width, height);
}

void dfGUIManager::ResetDrawCalls()
{
    drawCallCount = 0;
    for (int32_t i = 0; i < drawCallBuffers->get_Count(); ++i)
        drawCallBuffers->get_Item(i)->Release();
    drawCallBuffers->Clear();
}

} // namespace GuiKit
