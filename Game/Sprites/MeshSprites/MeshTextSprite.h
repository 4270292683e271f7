#pragma once
// The game's text component: a text in a bitmap font (MeshTextFont) as one mesh on its own object. Writing a
// drawing property only raises flags; the rebuild runs at most once per frame, in LateUpdate, after the other
// scripts have written that frame's properties: the text is processed (escape, wrap or mask, measure), its glyph
// quads emitted with a shadow or an outline, uploaded with 16-bit indices (fewer than 65000 vertices), centred on
// the object's origin, an anchored left or right edge kept, and the box collider sized to the text.
//
// Processing (wrap, measure) needs the font's owner to be this sprite, which the per-frame update sets; a caller
// reading ProcessedText or PrintedSize outside that update gets the line height of the sprite that used the font
// last.

#include "Game/Sprites/Kit/BetterList.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"
#include "Game/Sprites/MeshSprites/MeshTextFont.h"
#include "Game/Sprites/MeshSprites/MeshTextGeometry.h"

#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class MeshTextSprite : public MeshSpriteBase, public IMeshTextFontUser
{
    VELMO_SCRIPT("Game", MeshTextSprite, MeshSpriteBase)
    VELMO_INTERFACES(IMeshTextFontUser)
    VELMO_FIELDS(managed::kFieldPublic, font, defaultFont, text)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, processedText)
    VELMO_FIELDS(managed::kFieldPublic, lineWidth, defaultLineWidth, legacyLineWidth, supportEncoding, multiLine,
        password, showLastPasswordChar, symbolTint, alignment, lineHeight, defaultLineHeight, color, effect,
        effectColor, glyphScale, baseGlyphScale)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, printedSize)
    VELMO_FIELDS(managed::kFieldPublic, generateNormals, aspectCorrect)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, aspectApplied)
    VELMO_FIELDS(managed::kFieldPublic, rightEdgeX, leftEdgeX)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, changed, shouldProcess, lastText,
        lastLineWidth, lastSupportEncoding, lastMultiLine, lastPassword, lastShowLastPasswordChar, lastEffect,
        lastEffectColor, geometry, geometryMatrix, vertexList, normalList, tangentList, uvList, colorList, indices,
        colorArray, tangentArray, meshFilter, meshRenderer, meshA, meshB, useMeshA, followedPage)
    VELMO_PROPERTIES(Font, DefaultFont, Text, SupportEncoding, MultiLine, Password, ShowLastPasswordChar, SymbolTint,
        EffectStyle, EffectColor, LineWidth, Color)
    VELMO_SETTERS(LineHeight)
    VELMO_GETTERS(DefaultLineWidth)
    VELMO_PROPERTIES(HasChanged)
    VELMO_GETTERS(ProcessedText, PrintedSize)
    VELMO_METHODS(GetLayoutLineHeight, ExtraFlag, MarkAsChanged, ProcessText, SetCharacterScale,
        SetLineWidthAndRefresh, SetLocalizedText, ReapplyAspectCorrection, ApplyAspectCorrectionOnce,
        UpgradeLegacyLineWidth, Fill, ApplyShadow, WriteGeometry, UpdateGeometry, FillAndUpload, UploadBuffers,
        ApplyMeshAndCenter, MaxX, MinX, NextMesh, AlignToPoint, MakePixelPerfect, OnEditorChange, IsPlaying)

    // "MeshTextSprite+Effect": any value but None and Outline draws a shadow.
    enum class Effect : int32_t
    {
        None = 0,
        Shadow = 1,
        Outline = 2,
    };

    using Vector4 = VelmoEngine::Vector4;
    using Color = VelmoEngine::Color;
    using Matrix4x4 = VelmoEngine::Matrix4x4;
    using Vector3List = BetterList<Vector3>;
    using Vector2List = BetterList<Vector2>;
    using Vector4List = BetterList<Vector4>;
    using ColorList = BetterList<Color>;
    using LineAlignment = MeshTextFont::LineAlignment;
    using SymbolTint = MeshTextFont::SymbolTint;

    // The layout's "no width" for a single line.
    static constexpr float kUnlimitedWidth = 100000.0f;
    // The reference aspect ratio the screens were authored for.
    static constexpr float kReferenceAspect = 4.0f / 3.0f;

    // Empty text, encoding and multi-line on, white text, black effect, Plain symbols, centred, processing
    // requested, identity matrix, no default line width; new lists and a new geometry buffer.
    MeshTextSprite();

    // The base's virtual operations the text replaces.
    // The font's material (nothing without a font).
    void LoadMaterialByName() override;
    // dirty := false; changed := true.
    void ClearDirty() override;
    // The full size of the box around every vertex (a temporary mesh's bounds, destroyed again); zero for none.
    Vector3 ComputeSize(ArrayOf<Vector3> vertices) override;
    // The one-time aspect correction, then the base's enable hook.
    void Activate() override;
    // Nothing: the text's own update is LateUpdate.
    void Tick() override;
    void Relayout() override;
    void Initialize() override;
    // On the base's mesh: vertices, the base's triangles and uvs, tangentArray, colorArray; bounds and normals.
    void UploadVertices(ArrayOf<Vector3> vertices) override;
    // The text's index order (q, q+1, q+2, q+2, q+3, q) with a font, the base's without.
    void BuildTriangles() override;
    // One diagnostic line: texts are not laid out by the screen layout.
    void UpdateLayout() override;
    // Answers false; nothing calls it.
    virtual bool ExtraFlag();

    // Properties (a setter finding the value unchanged does nothing).
    managed::Ref<MeshTextFont> get_Font() override { return font; }
    void set_Font(managed::Ref<MeshTextFont> value) override;
    managed::Ref<MeshTextFont> get_DefaultFont() const { return defaultFont; }
    void set_DefaultFont(managed::Ref<MeshTextFont> value);
    managed::Ref<managed::String> get_Text() const { return text; }
    // None is ignored.
    void set_Text(managed::Ref<managed::String> value);
    bool get_SupportEncoding() const { return supportEncoding; }
    void set_SupportEncoding(bool value);
    bool get_MultiLine() const { return multiLine; }
    void set_MultiLine(bool value);
    bool get_Password() const { return password; }
    // Whatever the value, multi-line and encoding go off.
    void set_Password(bool value);
    bool get_ShowLastPasswordChar() const { return showLastPasswordChar; }
    void set_ShowLastPasswordChar(bool value);
    SymbolTint get_SymbolTint() const { return symbolTint; }
    void set_SymbolTint(SymbolTint value);
    Effect get_EffectStyle() const { return effect; }
    void set_EffectStyle(Effect value);
    Color get_EffectColor() const { return effectColor; }
    // Requests processing only when an effect is drawn.
    void set_EffectColor(Color value);
    int32_t get_LineWidth() const { return lineWidth; }
    // 0 stores defaultLineWidth when there is one.
    void set_LineWidth(int32_t value);
    Color get_Color() const { return color; }
    // A colour change rebuilds without processing.
    void set_Color(Color value);
    // 0 stores defaultLineHeight.
    void set_LineHeight(int32_t value);
    int32_t get_DefaultLineWidth() const { return defaultLineWidth; }
    // Whether the text must be processed again: requested, or a tracked value differs from its last processing.
    bool get_HasChanged() const;
    // True requests processing; false records the tracked values as processed.
    void set_HasChanged(bool value);
    managed::Ref<managed::String> get_ProcessedText();
    // In font pixels; (1, 1) without a font.
    Vector2 get_PrintedSize();

    // IMeshTextFontUser: the line height the font's layout steps by.
    int32_t GetLayoutLineHeight() override { return lineHeight; }

    // Operations.
    void MarkAsChanged() { set_HasChanged(true); }
    // Escape expansion, then password mask, wrap at the line width, first line only or as it is; then measured.
    void ProcessText();
    // Thousandths of a unit per font pixel; 0 restores the base glyph scale. Aspect-corrected when set.
    void SetCharacterScale(float scale);
    void SetLineWidthAndRefresh(int32_t width);
    // Text, character scale and line width of a localisation entry.
    void SetLocalizedText(managed::Ref<managed::String> key, managed::Ref<managed::String> section);
    void ReapplyAspectCorrection();
    // Once while playing: glyph scale, vertical position and the anchored edge (or the centre) by the main
    // camera's aspect over 4:3.
    void ApplyAspectCorrectionOnce();
    // A legacy float line width above 0 becomes lineWidth (rounded) and is cleared.
    void UpgradeLegacyLineWidth();

    // Mesh building (MeshTextSpriteMesh.cpp).
    // Appends the text's glyph quads, then the shadow or outline copies, and broadcasts the text-filled message.
    void Fill(managed::Ref<Vector3List> verts, managed::Ref<Vector2List> uvs, managed::Ref<ColorList> cols);
    // For each entry in [start, end): the entry is appended again (the glyph) and the one in place moved by
    // (x, y) and painted in the effect colour (the copy behind).
    void ApplyShadow(managed::Ref<Vector3List> verts, managed::Ref<Vector2List> uvs, managed::Ref<ColorList> cols,
                     int32_t start, int32_t end, float x, float y);
    void WriteGeometry(managed::Ref<Vector3List> verts, managed::Ref<Vector2List> uvs, managed::Ref<ColorList> cols,
                       managed::Ref<Vector3List> norms, managed::Ref<Vector4List> tans);
    // Refills the geometry when changed (clearing it), else only transforms it again; nothing without a material.
    void UpdateGeometry(Matrix4x4 matrix, bool generate);
    // Uploads the lists, centres the mesh and sizes the collider; an empty text with a font clears the mesh.
    void FillAndUpload(managed::Ref<VelmoEngine::Material> unused);
    // Whole quads with as many uvs and colours and fewer than 65000 vertices go into the mesh; 65000 or more clear
    // it with one error. Answers whether the mesh took them.
    bool UploadBuffers(managed::Ref<Vector3List> verts, managed::Ref<Vector3List> norms,
                       managed::Ref<Vector4List> tans, managed::Ref<Vector2List> uvs, managed::Ref<ColorList> cols);
    // The lists into the mesh, the box centred on centre, the anchored edge kept, the collider sized.
    void ApplyMeshAndCenter(Vector3 centre);
    // Largest and smallest x; an empty or absent array raises IndexOutOfRangeException / NullReferenceException.
    float MaxX(ArrayOf<Vector3> verts);
    float MinX(ArrayOf<Vector3> verts);
    // The double buffer: flips useMeshA and hands out that mesh, made or cleared as needed (rebuild set then).
    managed::Ref<VelmoEngine::Mesh> NextMesh(bool& rebuild, int32_t vertexCount);
    void AlignToPoint(Vector3 point, float a, float b);

    // The component's two empty operations and its play-mode question.
    void MakePixelPerfect() {}
    void OnEditorChange(bool) {}
    bool IsPlaying();

    // Engine message: the base's late hook, then the text's per-frame update.
    void LateUpdate();

    // Fields, in this order. Text and font.
    managed::Ref<MeshTextFont> font;
    managed::Ref<MeshTextFont> defaultFont;
    managed::Ref<managed::String> text;
    managed::Ref<managed::String> processedText;
    int32_t lineWidth = 0;
    int32_t defaultLineWidth = -1;
    float legacyLineWidth = 0.0f;
    bool supportEncoding = true;
    bool multiLine = true;
    bool password = false;
    bool showLastPasswordChar = false;
    SymbolTint symbolTint = SymbolTint::Plain;
    LineAlignment alignment = LineAlignment::Center;
    int32_t lineHeight = 0;
    int32_t defaultLineHeight = 0;
    // Drawing.
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    Effect effect = Effect::None;
    Color effectColor{0.0f, 0.0f, 0.0f, 1.0f};
    Vector2 glyphScale;
    Vector2 baseGlyphScale;
    Vector3 printedSize;
    bool generateNormals = false;
    // Aspect correction and anchoring.
    bool aspectCorrect = false;
    bool aspectApplied = false;
    float rightEdgeX = 0.0f;
    float leftEdgeX = 0.0f;
    // Change tracking.
    bool changed = false;
    bool shouldProcess = true;
    managed::Ref<managed::String> lastText;
    int32_t lastLineWidth = 0;
    bool lastSupportEncoding = true;
    bool lastMultiLine = true;
    bool lastPassword = false;
    bool lastShowLastPasswordChar = false;
    Effect lastEffect = Effect::None;
    Color lastEffectColor{0.0f, 0.0f, 0.0f, 1.0f};
    // Buffers and mesh.
    managed::Ref<MeshTextGeometry> geometry;
    Matrix4x4 geometryMatrix;
    managed::Ref<Vector3List> vertexList;
    managed::Ref<Vector3List> normalList;
    managed::Ref<Vector4List> tangentList;
    managed::Ref<Vector2List> uvList;
    managed::Ref<ColorList> colorList;
    ArrayOf<int32_t> indices;
    ArrayOf<Color> colorArray;
    ArrayOf<Vector4> tangentArray;
    managed::Ref<VelmoEngine::MeshFilter> meshFilter;
    managed::Ref<VelmoEngine::MeshRenderer> meshRenderer;
    managed::Ref<VelmoEngine::Mesh> meshA;
    managed::Ref<VelmoEngine::Mesh> meshB;
    bool useMeshA = true;
    // The font's page the sprite last followed (its material's main texture): the update follows a new page, so
    // the high-quality page the start-up put in its place stays until the font's page changes.
    managed::Ref<VelmoEngine::Texture> followedPage;

private:
    // Main camera aspect over 4:3; 1 without a main camera.
    float AspectFactor();
    // The main texture of the font's material; none without either.
    managed::Ref<VelmoEngine::Texture> FontPage();
    // The font's character size; 0 without a font or its data.
    int32_t FontSize();
    // Local units of one font pixel at the default glyph scale; 0 for a font without a character size.
    float FontPixel();
    void RequestProcessing();
    void CacheMeshComponents();
};

} // namespace Game
