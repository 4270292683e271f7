/*
 * Keeps the root canvases and turns their batches into draws. The overlay hook draws each batch on
 * the spot through SetupOverlayMatrices and DrawBatch, while the world-space hook hands each batch
 * to AddBatchRenderer for the cameras to draw later. Both call PrepareBatches before reading a
 * canvas's batches and share WalkBatches, which steps into nested canvases at their place in the
 * parent's order. The root list exists between InitializeCanvasManager and CleanupCanvasManager,
 * and the functions that walk, sort or edit it do nothing while it is null.
 */
#include "Runtime/UI/CanvasManager.h"
#include <algorithm>
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Mesh/DrawMesh.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"

namespace UI
{
namespace
{
// Holds plain pointers and owns none of the canvases. A canvas has to leave through RemoveRoot
// before it is destroyed, or the next hook would follow a dangling pointer.
dynamic_array<Canvas*>* s_Roots = nullptr;

// The overlay projection's depth range.
constexpr float kOverlayNear = -1000.0f;
constexpr float kOverlayFar = 1000.0f;

// The value is global, so it holds for all UI shaders until the next call. The world-space hook
// only queues renderers, so its value must still stand when the cameras draw them.
void SetGUIZTestMode(float mode)
{
    static FastPropertyName name("velmo_GUIZTestMode");
    if (ShaderKit::g_GlobalProperties != nullptr)
        ShaderKit::g_GlobalProperties->SetFloat(name.index, mode);
}

// The light mode of the material's active pass p, "ALWAYS" (0) without a runtime form.
int PassLightMode(Material& material, int pass)
{
    Shader* shader = material.GetShader();
    ShaderKit::ParsedShader* parsed = shader != nullptr ? shader->GetShaderKitShader() : nullptr;
    // A negative index means no subshader is active, so it must be ruled out before
    // GetActiveSubShader.
    if (parsed == nullptr || parsed->activeSubShader < 0)
        return ShaderKit::kLightModeAlways;
    ShaderKit::SubShader& sub = parsed->GetActiveSubShader();
    return pass < sub.GetPassCount() ? sub.GetPass(pass)->GetLightMode() : ShaderKit::kLightModeAlways;
}

// Every root of the render mode, in roots order.
void VisitRoots(int renderMode, void (*visit)(Canvas&))
{
    // A visit must not insert or remove roots, because that would invalidate the iterators of this
    // loop.
    if (s_Roots == nullptr)
        return;
    for (Canvas* root : *s_Roots)
        if (root->GetRenderMode() == renderMode)
            visit(*root);
}

// Hands the canvas's children out at its placeholder batches; the rest of
// the batches go to draw.
template<class Nested, class Draw>
void WalkBatches(Canvas& canvas, Nested nested, Draw draw)
{
    // Placeholders and children are paired by position: the first placeholder takes the first
    // child, and so on. With flags 0, 1, 0 and one child the calls are draw(0), nested(child 0),
    // draw(2).
    const dynamic_array<Canvas*>& children = canvas.GetChildren();
    size_t child = 0;
    const CanvasBatches& batches = canvas.GetBatches();
    // The materials set the count, because the placeholder flags can outlive them when the batches
    // are cleared.
    const int count = static_cast<int>(batches.materials.size());
    for (int i = 0; i < count; ++i)
    {
        const bool placeholder = size_t(i) < batches.nestedFlags.size() && batches.nestedFlags[i] == 1;
        // The child index moves on only when a child is handed out. A placeholder with no child
        // left goes to draw under its own index.
        if (placeholder && child < children.size())
            nested(*children[child++]);
        else
            draw(i);
    }
}
} // namespace

void InitializeCanvasManager()
{
    // A second call keeps the existing roots and only installs the hooks again.
    if (s_Roots == nullptr)
        s_Roots = new dynamic_array<Canvas*>(kMemRenderer);
    ModuleHookTable& hooks = GetModuleHookTable();
    hooks.CanvasBeforeRendering = &RenderWorldSpaceCanvases;
    hooks.CanvasRenderOverlays = &RenderOverlayCanvases;
    hooks.CanvasLayoutUpdate = &UpdateCanvasLayouts;
}

void CleanupCanvasManager()
{
    delete s_Roots;
    s_Roots = nullptr;
}

dynamic_array<Canvas*>* GetCanvasRootsPtr() { return s_Roots; }

// Relies on the list being sorted already, so a canvas whose order changes later needs SortRoots.
// Inserting order 3 into 5, 3, 1 gives 5, 3, 3, 1 with the new one second among the equals.
// Nothing filters duplicates: a canvas inserted twice is visited twice.
void InsertRootSorted(Canvas& canvas)
{
    if (s_Roots == nullptr)
        return;
    auto at = std::find_if(s_Roots->begin(), s_Roots->end(),
                           [&canvas](const Canvas* root) { return root->GetOrder() < canvas.GetOrder(); });
    s_Roots->insert(at, &canvas);
}

// Searches by address, so it also works when the canvas's order has changed since it was inserted.
// An unknown canvas leaves the list as it is.
void RemoveRoot(Canvas& canvas)
{
    if (s_Roots == nullptr)
        return;
    auto at = std::find(s_Roots->begin(), s_Roots->end(), &canvas);
    if (at != s_Roots->end())
        s_Roots->erase(at);
}

void SortRoots()
{
    if (s_Roots != nullptr)
        std::sort(s_Roots->begin(), s_Roots->end(), [](const Canvas* a, const Canvas* b) { return a->GetOrder() > b->GetOrder(); });
}

void UpdateCanvasLayouts()
{
    if (s_Roots == nullptr)
        return;
    for (Canvas* root : *s_Roots)
        root->UpdateScreenLayout();
}

void RenderOverlayCanvases()
{
    SetGUIZTestMode(kGUIZTestAlways);
    VisitRoots(Canvas::kScreenSpaceOverlay, &RenderOverlay);
}

// When PrepareBatches returns false, the nested canvases below are skipped as well.
void RenderOverlay(Canvas& canvas)
{
    if (!canvas.PrepareBatches())
        return;
    WalkBatches(canvas, [](Canvas& child) { RenderOverlay(child); },
                [&canvas](int i) {
                    // Set again for each batch, because a nested canvas drawn in between leaves
                    // its own matrices in the device.
                    SetupOverlayMatrices(canvas);
                    DrawBatch(canvas, i);
                });
}

void SetupOverlayMatrices(Canvas& canvas)
{
    if (canvas.GetOverlayProjection())
    {
        const float width = static_cast<float>(GetScreenManager().GetWidth());
        const float height = static_cast<float>(GetScreenManager().GetHeight());
        Matrix4x4f projection;
        // One unit is one pixel with the origin at a corner: on a 1920 by 1080 screen the point
        // (960, 540) lands in the middle.
        projection.SetOrtho(0.0f, width, 0.0f, height, kOverlayNear, kOverlayFar);
        const Transform* transform = TransformOfComponent(canvas);
        Matrix4x4f localToWorld;
        localToWorld.SetIdentity();
        if (transform != nullptr)
            localToWorld = transform->GetLocalToWorldMatrix();
        MultiplyMatrices4x4(projection, localToWorld, canvas.GetOverlayMatrix());
    }
    // The overlay matrix already contains the canvas's placement when it is built above, so world
    // and view stay identity; otherwise the placement would be applied twice.
    Matrix4x4f identity;
    identity.SetIdentity();
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(canvas.GetOverlayMatrix().GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
    device.SetViewMatrix(identity.GetPtr());
}

void DrawBatch(Canvas& canvas, int batchIndex)
{
    // One index selects the material, the property block and the submesh, so these must stay
    // parallel.
    CanvasBatches& batches = canvas.GetBatches();
    if (batchIndex < 0 || size_t(batchIndex) >= batches.materials.size() || batches.mesh == nullptr)
        return;
    Material* material = PPtr<Material>(batches.materials[batchIndex]);
    if (material == nullptr)
        return;
    const MaterialPropertyBlock* block =
        size_t(batchIndex) < batches.propertyBlocks.size() ? batches.propertyBlocks[batchIndex] : nullptr;
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        if (PassLightMode(*material, pass) != ShaderKit::kLightModeAlways)
            continue;
        const ChannelAssigns* binding = material->SetPass(pass, 0);
        if (binding == nullptr)
            continue;
        // Applied after SetPass and again for each pass, so the batch's own values are the last
        // ones set before the draw.
        if (block != nullptr)
            GetGfxDevice().SetMaterialProperties(*block);
        DrawMeshSubset(*binding, *batches.mesh, batchIndex);
    }
}

void RenderWorldSpaceCanvases()
{
    SetGUIZTestMode(kGUIZTestLessEqual);
    VisitRoots(Canvas::kWorldSpace, &QueueWorldSpace);
}

void QueueWorldSpace(Canvas& canvas)
{
    if (!canvas.PrepareBatches())
        return;
    GameObject* gameObject = canvas.GetGameObjectOrNull();
    const int layer = gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
    // Computed once per canvas and captured by reference, which holds because WalkBatches finishes
    // before this function returns. A nested canvas works out its own matrix and layer.
    Matrix4x4f localToWorld;
    localToWorld.SetIdentity();
    if (const Transform* transform = TransformOfComponent(canvas))
        localToWorld = transform->GetLocalToWorldMatrix();
    WalkBatches(canvas, [](Canvas& child) { QueueWorldSpace(child); },
                [&](int i) { AddBatchRenderer(canvas, localToWorld, i, layer); });
}

void AddBatchRenderer(Canvas& canvas, const Matrix4x4f& matrix, int batchIndex, int layer)
{
    CanvasBatches& batches = canvas.GetBatches();
    if (batchIndex < 0 || size_t(batchIndex) >= batches.materials.size())
        return;
    MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(
        matrix, batches.mesh, PPtr<Material>(batches.materials[batchIndex]), layer, false, false, batchIndex, nullptr);
    if (renderer == nullptr)
        return;
    if (size_t(batchIndex) < batches.propertyBlocks.size() && batches.propertyBlocks[batchIndex] != nullptr)
    {
        // The renderer is drawn after this call returns, so it gets a copy of the block's
        // contents. The rehash follows the copy because it must see the new contents.
        const MaterialPropertyBlock& block = *batches.propertyBlocks[batchIndex];
        MaterialPropertyBlock& own = renderer->GetEmbeddedProperties();
        own.properties.assign(block.properties.begin(), block.properties.end());
        own.values.assign(block.values.begin(), block.values.end());
        renderer->UseEmbeddedProperties();
        renderer->RehashPropertyBlock();
    }
    // Sorting layer = batch index, so a canvas's batches sort in batch order.
    renderer->SetSortingKey(UInt32(batchIndex) << 16);
}
} // namespace UI
