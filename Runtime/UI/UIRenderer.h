#pragma once
// UI::UIRenderer (class 222, base Component): quads, a tint, a material, a
// texture and a mask flag for the nearest UI::Canvas at or above its game
// object to draw. It never draws itself: the canvas lists it as an item on
// its item-list rebuild (RegisterWithCanvas) and between rebuilds the setters
// update the listed items in place. A mask is listed twice, with two material
// copies the renderer owns: one writing the stencil, one restoring it after
// the renderers inside the mask. No serialized fields of its own.
// Main thread only.
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/UI/CanvasItems.h"

class Material;
class Texture;

namespace UI
{
class Canvas;

// Bits of a registration flag set: which handles are linked.
enum UIRendererHandleFlags
{
    kUIRendererMainHandle = 1,
    kUIRendererMaskEndHandle = 2,
};

class UIRenderer : public Component
{
    DECLARE_OBJECT_CLASS(UIRenderer, Component, kUIRendererClassID)
public:
    // White, no vertices, no material or texture, not a mask, unregistered.
    UIRenderer(MemLabelId label, int mode);
    // Unlinks both handles, frees the vertices and destroys the material copies.
    ~UIRenderer() override;

    // The "OnTransformChanged" handler.
    static void InitializeClass();
    // Component's; an active, unregistered renderer asks its canvas for a
    // rebuild unless mode has bit 0.
    void PostLoad(int mode) override;

    // Copies count vertices (whole quads: a remainder is dropped with a
    // warning; a negative count, or null data with a count, is refused with
    // an error) and refreshes the listed items.
    void SetVertices(const CanvasVertex* vertices, int count);
    // Only a different colour touches the items.
    void SetColor(ColorRGBA32 color);
    // A new material makes its two stencil copies; either argument may be null.
    void SetMaterial(Material* material, Texture* texture);
    // The mask flag takes effect on the canvas's next item-list rebuild.
    void SetMask(bool mask);
    bool IsMask() const { return m_Mask; }

    // The canvas enclosing the renderer (null for none). Only when that is
    // canvas: adds the main entry (flags 0 or 1, the mask flag) or the
    // mask-end entry (flags 2) to its items and fills it.
    Canvas* RegisterWithCanvas(Canvas* canvas, int flags);
    // kUIRendererMainHandle / kUIRendererMaskEndHandle for the linked handles.
    int GetRegistrationFlags() const;

    // Item refreshes for the handles named in flags; each marks their batches dirty.
    void UpdateItemMode(int flags);
    void UpdateItemMaterial(int flags);
    void UpdateItemTint(int flags);
    void UpdateItemVertices(int flags);
    void UpdateItemMatrix(int flags);
    void UpdateItemBounds(int flags);
    void UpdateItemRect(int flags);

    // "OnTransformChanged" with its change flags (0x20: the parent changed).
    void OnTransformChanged(int changeFlags);

    ColorRGBA32 GetColor() const { return m_Color; }
    const CanvasVertex* GetVertices() const { return m_Vertices; }
    int GetVertexCount() const { return m_VertexCount; }
    SInt32 GetMaterialID() const { return m_Material; }
    SInt32 GetMaskMaterialID() const { return m_MaskMaterial; }
    SInt32 GetMaskEndMaterialID() const { return m_MaskEndMaterial; }
    SInt32 GetTextureID() const { return m_Texture; }
    const CanvasItemHandle& GetMainHandle() const { return m_MainHandle; }
    const CanvasItemHandle& GetMaskEndHandle() const { return m_MaskEndHandle; }

private:
    ColorRGBA32 m_Color;
    CanvasVertex* m_Vertices = nullptr; // owned, the component's label, 16-byte aligned
    SInt32 m_VertexCount = 0;
    SInt32 m_Material = 0;
    SInt32 m_MaskMaterial = 0;
    SInt32 m_MaskEndMaterial = 0;
    SInt32 m_Texture = 0;
    bool m_Mask = false;
    CanvasItemHandle m_MainHandle;
    CanvasItemHandle m_MaskEndHandle;
};
} // namespace UI
