#pragma once
// TextMesh (class 102, base Component): a string shown as 3D geometry. The
// shared text layout (TextLayoutHooks, installed by Runtime/IMGUI) lays the
// text out; the text mesh copies that mesh, placed by its anchor and
// alignment and scaled by its character size, into a mesh of its own and
// hands it to the MeshRenderer (exactly class 23) of its game object. It
// never touches the renderer's materials. Main thread only.
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Math/ColorRGBA32.h"

class Font;
class Mesh;

class TextMesh : public Component
{
    DECLARE_OBJECT_CLASS(TextMesh, Component, kTextMeshClassID)
public:
    TextMesh(MemLabelId label, int mode);
    // Destroys the owned mesh.
    ~TextMesh() override;

    // The "OnDidAddComponent" handler (a renderer added later gets the mesh).
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    // Component's; then, on an active game object, attach and rebuild.
    void PostLoad(int mode) override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Stores a different text and rebuilds; an equal text does nothing.
    void SetText(const EngineString& text);
    const EngineString& GetText() const { return m_Text; }

    // Regenerates the owned mesh from the current fields.
    void RebuildMesh();
    // On an active game object with a MeshRenderer (exact class), gives it the owned mesh.
    void AttachMeshToRenderer();
    // The owned mesh, made on first use (run time only, never saved).
    Mesh* GetMesh();
    // m_Font when it resolves, else the built-in "Arial.ttf" (null without one).
    Font* GetFont() const;

    // Rebuilds every live text mesh, active or not (the font calls it when its
    // glyphs change).
    static void RebuildAll();

    // Field access (changes take effect at the next rebuild).
    PPtr<Font> GetFontReference() const { return m_Font; }
    void SetFont(PPtr<Font> font) { m_Font = font; }
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float offset) { m_OffsetZ = offset; }
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size) { m_CharacterSize = size; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    SInt16 GetAnchor() const { return m_Anchor; }
    void SetAnchor(SInt16 anchor) { m_Anchor = anchor; }
    SInt16 GetAlignment() const { return m_Alignment; }
    void SetAlignment(SInt16 alignment) { m_Alignment = alignment; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText) { m_RichText = richText; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }

private:
    EngineString m_Text;
    float m_OffsetZ = 0.0f;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    SInt16 m_Anchor = 0;
    SInt16 m_Alignment = 0;
    float m_TabSize = 4.0f;
    SInt32 m_FontSize = 0;
    SInt32 m_FontStyle = 0;
    bool m_RichText = true;
    PPtr<Font> m_Font;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);

    // Run time only: the owned mesh, and whether a rebuild without a layout
    // was reported since the last one that had it.
    PPtr<Mesh> m_Mesh;
    bool m_ReportedNoLayout = false;
};

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}
