#pragma once
// GUITexture (class 131, base GUIElement): a texture in a rectangle on the
// screen of every camera with a GUILayer. The rectangle follows the
// transform's world position and scale as viewport fractions, widened by a
// pixel inset; four borders make it a nine-slice image. Draws with the
// shared GUI texture material and a property sheet of its own. Main thread
// only.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/IMGUI/GUIElement.h"

class Texture;
namespace ShaderKit {
class PropertySheet;
}

class GUITexture : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUITexture, GUIElement, kGUITextureClassID)
public:
    // Texture null, inset zero, no sheet; the recorded limit is the current
    // texture quality limit.
    GUITexture(MemLabelId label, int mode);
    // Releases the property sheet.
    ~GUITexture() override;

    // The clean-up forgets the shared GUI texture material.
    static void InitializeClass() {}
    static void CleanupClass();

    // Colour (0.5, 0.5, 0.5, 0.5), borders 0, inset zero; the texture stays.
    void Reset() override;
    // Behaviour's, then the property sheet is built.
    void PostLoad(int mode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // m_Texture resolved (null when it does not resolve).
    Texture* GetTexture() const;
    // Records the texture's size and limit (null: only the limit) and
    // rebuilds the sheet; a null texture leaves the old sheet.
    void SetTexture(Texture* texture);
    ColorRGBAf GetColor() const { return m_Color; }
    // Stores the colour and rebuilds the sheet.
    void SetColor(const ColorRGBAf& color);
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }

    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }
    void SetBorders(int left, int right, int top, int bottom)
    {
        m_LeftBorder = left;
        m_RightBorder = right;
        m_TopBorder = top;
        m_BottomBorder = bottom;
    }

    // The sheet the element draws with (null until a texture is set).
    ShaderKit::PropertySheet* GetPropertySheet() const { return m_PropertySheet; }

private:
    void BuildPropertySheet();
    void ReleasePropertySheet();
    void DrawQuad(const Rectf& rect);

    SInt32 m_LeftBorder = 0;
    SInt32 m_RightBorder = 0;
    SInt32 m_TopBorder = 0;
    SInt32 m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    Rectf m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);

    // Run time only.
    ShaderKit::PropertySheet* m_PropertySheet = nullptr; // owned: one reference
    SInt32 m_RecordedWidth = 0;
    SInt32 m_RecordedHeight = 0;
    SInt32 m_RecordedLimit = 0;
};

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800 | 0x200000);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}
