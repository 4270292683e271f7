#pragma once
// Canvas (class 223): owns the UIRenderers at or below its game object for
// which it is the nearest enclosing canvas. Canvases nest: a canvas below
// another is its child, drawn at a placeholder item in the parent's list,
// multiplies its alpha by its ancestors' and takes its root's vertex options.
// A canvas without a parent canvas is a root, kept and drawn by the canvas
// manager (CanvasManager.h). Work is marked lazily: changes set the render
// data's two dirty flags and the items and batches are rebuilt when the canvas
// is next drawn. Main thread only.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/UI/CanvasItems.h"

class Camera;

namespace UI
{
class Canvas : public Behaviour
{
    DECLARE_OBJECT_CLASS(Canvas, Behaviour, kCanvasClassID)
public:
    enum RenderMode : int
    {
        kScreenSpaceOverlay = 0,
        kWorldSpace = 1,        // other values are never drawn
    };

    // Enabled, not in its manager; world space, alpha 1.
    Canvas(MemLabelId label, int mode);
    // Leaves the manager's lists and frees the items and batches.
    ~Canvas() override;

    // "OnTransformChanged" and the canvas manager's lifetime.
    static void InitializeClass();
    static void CleanupClass();

    // Behaviour::PostLoad, both flags dirty, the roots re-sorted.
    void PostLoad(int mode) override;
    // Alpha clamped to 0..1, scale factor at least 0.001, then
    // "OnRectTransformDimensionsChange" to the object and below.
    void CheckConsistency() override;
    // Joins the roots or its parent's children and lays itself out.
    void AddToManager() override;
    // Leaves its lists; its child canvases let go of it.
    void RemoveFromManager() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // "OnTransformChanged": 0x20 re-runs the hierarchy; the world-to-local always.
    void OnTransformChanged(int changeFlags);
    // The render data's world-to-local from the Transform.
    void UpdateWorldToLocal();
    // Own alpha times the ancestors'.
    float GetCumulativeAlpha() const;
    // Rebuilds what is dirty; true when there is a batch to draw.
    bool PrepareBatches();
    // The item list from the renderers, with masks and nested canvases (when itemsDirty).
    void RebuildItems();
    // Finds the parent canvas and joins its children or the roots.
    void UpdateHierarchy();
    // A root overlay canvas drives its RectTransform to the screen; children pass it on.
    void UpdateScreenLayout();
    // Both dirty flags.
    void SetDirty();

    CanvasRenderData& GetRenderData() { return m_RenderData; }
    const CanvasRenderData& GetRenderData() const { return m_RenderData; }
    CanvasBatches& GetBatches() { return m_Batches; }
    const CanvasBatches& GetBatches() const { return m_Batches; }
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    // A root: the world z it was last sorted by; a child: its placeholder index (-1 none).
    float GetOrder() const { return m_Order; }
    void SetOrder(float order) { m_Order = order; }
    // The child canvases, in placeholder order after a rebuild.
    const dynamic_array<Canvas*>& GetChildren() const { return m_Children; }

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    float GetAlpha() const { return m_Alpha; }
    void SetAlpha(float alpha) { m_Alpha = alpha; }
    bool GetNormals() const { return m_Normals; }
    void SetNormals(bool value) { m_Normals = value; }
    bool GetPositionUVs() const { return m_PositionUVs; }
    void SetPositionUVs(bool value) { m_PositionUVs = value; }
    bool GetPixelPerfect() const { return m_PixelPerfect; }
    void SetPixelPerfect(bool value) { m_PixelPerfect = value; }
    float GetScaleFactor() const { return m_ScaleFactor; }
    void SetScaleFactor(float value) { m_ScaleFactor = value; }
    PPtr<Camera> GetCamera() const { return m_Camera; }
    void SetCamera(PPtr<Camera> camera) { m_Camera = camera; }
    bool GetOverlayProjection() const { return m_OverlayProjection; }
    Matrix4x4f& GetOverlayMatrix() { return m_OverlayMatrix; }

    // Between AddToManager and RemoveFromManager.
    bool IsListed() const { return m_Listed; }

private:
    // The nearest canvas up the parents that is in its manager, or null.
    Canvas* FindListedParent() const;
    void RemoveFromParentOrRoots();
    void AppendPlaceholder(Canvas& nested);

    int m_RenderMode = kWorldSpace;
    PPtr<Camera> m_Camera;
    float m_Alpha = 1.0f;
    bool m_Normals = false;
    bool m_PositionUVs = false;
    bool m_OverlayProjection = true;
    Matrix4x4f m_OverlayMatrix;
    CanvasRenderData m_RenderData;
    CanvasBatches m_Batches;
    Canvas* m_ParentCanvas = nullptr;
    float m_Order = 0.0f;
    float m_ScaleFactor = 1.0f;
    bool m_PixelPerfect = true;
    dynamic_array<Canvas*> m_Children;
    bool m_Listed = false;
};

// The camera reference is remapped with this flag pushed.
constexpr UInt32 kCanvasCameraFieldFlags = 2048;

template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera", kCanvasCameraFieldFlags);
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_PositionUVs, "m_PositionUVs");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
}
} // namespace UI
