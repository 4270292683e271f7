#pragma once
// GUIText (class 132, base GUIElement): a string on the screen of every
// camera with a GUILayer, placed in viewport coordinates by its transform's
// position, sized by the font's pixel size (pixel correct) or the transform's
// scale, laid out through the text mesh cache. Main thread only.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/IMGUI/GUIElement.h"

class Font;
class Material;
struct CachedTextMesh;

class GUIText : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement, kGUITextClassID)
public:
    GUIText(MemLabelId label, int mode);
    ~GUIText() override;

    // Pixel correct, anchor 0, alignment 0, line spacing 1, tab 4, offset 0.
    void Reset() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    struct FontAndMaterial
    {
        Font* font = nullptr;
        Material* material = nullptr;
    };
    // m_Font / m_Material (else the font's default material), the built-in
    // "Arial.ttf" and its material filling what is missing; both null when
    // the default font or its material cannot be had.
    FontAndMaterial GetFontAndMaterial();

    // The scripts' material: the effective material (or the built-in
    // "Font.mat"), copied into a material this GUIText owns and stored in
    // m_Material; that copy on later calls. Null when there is none.
    Material* GetMaterial();
    void SetMaterial(Material* material);
    // m_Material as stored (the scripts' material row reads the element's own).
    PPtr<Material> GetMaterialReference() const { return m_Material; }

    const EngineString& GetText() const { return m_Text; }
    void SetText(const EngineString& text) { m_Text = text; }
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor) { m_Anchor = static_cast<SInt16>(anchor); }
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment) { m_Alignment = static_cast<SInt16>(alignment); }
    Vector2f GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    PPtr<Font> GetFontReference() const { return m_Font; }
    void SetFont(PPtr<Font> font) { m_Font = font; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool value) { m_PixelCorrect = value; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool value) { m_RichText = value; }

    // Forgets the built-in font kept for every GUIText (tests that change
    // the resources).
    static void ResetDefaultFont();

private:
    EngineString m_Text;
    SInt16 m_Alignment = 0; // before the anchor in memory, after it in the stream
    SInt16 m_Anchor = 0;
    Vector2f m_PixelOffset = Vector2f(0.0f, 0.0f);
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    SInt32 m_FontSize = 0;
    SInt32 m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    bool m_PixelCorrect = true;
    bool m_RichText = true;
};

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Text, "m_Text", 0x800);
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor", 0x800);
    transfer.Transfer(m_Alignment, "m_Alignment", 0x800);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", 0x200000);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
    // What follows the two bools starts aligned.
    transfer.Align();
}
