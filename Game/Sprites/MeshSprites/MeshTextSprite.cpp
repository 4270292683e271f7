/*
 * Turns a text and its settings into a mesh drawn with a bitmap font. Most setters store a value
 * and raise changed; those that alter the processed text raise shouldProcess too. LateUpdate acts
 * on both flags: ProcessText expands, wraps or masks and measures the text through the font, then
 * the geometry is rebuilt and uploaded. Initialize must come first in play, as it records the
 * defaults that a later 0 restores and picks the page and line height. The font is shared between
 * sprites and reads the line height from its owner, so a sprite registers itself there before a
 * layout.
 */
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "Game/Core/Language.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

#include <algorithm>
#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;

namespace {

// The engine's inequality instead of a pointer comparison, so that a destroyed object counts as
// none.
bool TextSpriteDiffers(VelmoEngine::Object* a, VelmoEngine::Object* b)
{
    return VelmoEngine::Object::op_Inequality(a, b);
}

// String equality: two nulls are equal, a null and a text are not.
bool TextSpriteSameText(const Ref<String>& a, const Ref<String>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->GetChars() == b->GetChars();
}

bool TextSpriteIsEmpty(const Ref<String>& s)
{
    return !s || s->GetLength() == 0;
}

} // namespace

MeshTextSprite::MeshTextSprite()
    : text(""_s),
      lastText(""_s),
      geometry(managed::New<MeshTextGeometry>()),
      geometryMatrix(Matrix4x4::get_identity()),
      vertexList(managed::New<Vector3List>()),
      normalList(managed::New<Vector3List>()),
      tangentList(managed::New<Vector4List>()),
      uvList(managed::New<Vector2List>()),
      colorList(managed::New<ColorList>())
{
}

// ----- The base's virtual operations

void MeshTextSprite::LoadMaterialByName()
{
    // Without a font the current material stays, unlike set_Font, which clears it.
    if (font)
        set_Material(font->material);
}

void MeshTextSprite::ClearDirty()
{
    // Lowering dirty still raises changed, so the next LateUpdate rebuilds the mesh.
    dirty = false;
    changed = true;
}

MeshTextSprite::Vector3 MeshTextSprite::ComputeSize(ArrayOf<Vector3> source)
{
    if (!source || source->GetLength() == 0)
        return Vector3();
    Ref<VelmoEngine::Mesh> temporary = VelmoEngine::Mesh::Create();
    temporary->set_vertices(source);
    temporary->RecalculateBounds();
    const VelmoEngine::Bounds box = temporary->get_bounds();
    // Made for the measurement only: gone at once rather than left to the unused-asset walk.
    VelmoEngine::Object::DestroyImmediate(temporary);
    // Extents are half sizes: corners from x -3 to 5 have an extent of 4 and give a width of 8.
    return Vector3::op_Multiply(box.extents, 2.0f);
}

void MeshTextSprite::Activate()
{
    // Does nothing if Initialize has already applied the correction, as both share the
    // aspectApplied flag.
    ApplyAspectCorrectionOnce();
    MeshSpriteBase::Activate();
}

void MeshTextSprite::Tick() {}

void MeshTextSprite::Relayout()
{
    UpdateLayout();
}

void MeshTextSprite::Initialize()
{
    if (!IsPlaying())
    {
        // Editing: the shared material shows the font's page.
        if (!font)
            return;
        Ref<VelmoEngine::Texture> page = font->get_texture();
        Ref<VelmoEngine::Renderer> renderer = VelmoEngine::As<VelmoEngine::Renderer>(get_renderer());
        if (IsNone(renderer))
            return;
        Ref<VelmoEngine::Material> shared = renderer->get_sharedMaterial();
        if (IsNone(shared))
            return;
        Ref<VelmoEngine::Texture> shown = shared->get_mainTexture();
        // Pages are compared by name, and none on both sides counts as equal. The shared material
        // is therefore written only when it shows another page.
        const Ref<String> pageName = IsNone(page) ? Ref<String>() : page->get_name();
        const Ref<String> shownName = IsNone(shown) ? Ref<String>() : shown->get_name();
        if (!TextSpriteSameText(pageName, shownName))
        {
            shared->set_mainTexture(page);
            set_Texture(page);
        }
        return;
    }

    // Without a main camera the aspect equals the reference, so neither WhenNarrower nor WhenWider
    // applies.
    float aspect = kReferenceAspect;
    if (Ref<VelmoEngine::Camera> main = VelmoEngine::Camera::get_main(); IsSome(main))
        aspect = main->get_aspect();
    // The flag is only raised here, so a value of true set beforehand survives every mode.
    if (aspectMode == AspectMode::Always || (aspectMode == AspectMode::WhenNarrower && aspect < kReferenceAspect) ||
        (aspectMode == AspectMode::WhenWider && aspect > kReferenceAspect))
        aspectCorrect = true;
    if (!defaultFont)
        defaultFont = font;
    // Zero marks a base scale not recorded yet. SetCharacterScale(0) returns to this value.
    if (Vector2::op_Equality(baseGlyphScale, Vector2::get_zero()))
        baseGlyphScale = glyphScale;
    // -1 marks a default not recorded yet; 0 can't serve, since it is a valid line width meaning
    // no width limit.
    if (defaultLineWidth == -1)
        defaultLineWidth = lineWidth;
    if (font)
    {
        Ref<VelmoEngine::Renderer> renderer = VelmoEngine::As<VelmoEngine::Renderer>(get_renderer());
        if (IsSome(renderer))
        {
            // A missing high-quality page keeps the texture the material has.
            Ref<VelmoEngine::Texture> page = font->LoadTexture();
            Ref<VelmoEngine::Material> own = renderer->get_material();
            if (IsSome(page) && IsSome(own))
            {
                own->set_mainTexture(page);
                set_Texture(own->get_mainTexture());
                normalTexture = texture;
                // Shown in place of the font's page: the update must not put that page back.
                followedPage = FontPage();
            }
        }
    }
    // A height of 0 is derived from the font: size 20 with spacing 4 gives 24. The sum is unsigned
    // because signed overflow would be undefined.
    if (lineHeight == 0 && font)
        lineHeight = static_cast<int32_t>(static_cast<uint32_t>(FontSize()) + static_cast<uint32_t>(font->spacingY));
    // Must follow the derivation above, or the default would be recorded as 0.
    if (defaultLineHeight == 0)
        defaultLineHeight = lineHeight;
    // Raises changed, so the first LateUpdate builds the mesh.
    ClearDirty();
    ApplyAspectCorrectionOnce();
    UpgradeLegacyLineWidth();
}

void MeshTextSprite::UploadVertices(ArrayOf<Vector3> source)
{
    if (!FindMeshFilter())
        return;
    Ref<VelmoEngine::Mesh> target = get_Mesh();
    if (IsNone(target))
        return;
    // Vertices go in first, because the triangle indices and the per-vertex arrays refer to them.
    target->set_vertices(source);
    target->set_triangles(triangles);
    target->set_uv(uvs);
    target->set_tangents(tangentArray);
    target->set_colors(colorArray);
    // ApplyAspectCorrectionOnce reads the mesh's bounds to find the text's left or right edge.
    target->RecalculateBounds();
    target->RecalculateNormals();
    AssignSharedMesh();
}

void MeshTextSprite::UpdateLayout()
{
    VelmoEngine::Debug::Log(SpriteStrings::kTextSpriteLayoutNotice);
}

bool MeshTextSprite::ExtraFlag()
{
    return false;
}

// ----- Properties

void MeshTextSprite::RequestProcessing()
{
    set_HasChanged(true);
}

void MeshTextSprite::set_Font(Ref<MeshTextFont> value)
{
    // The same font is ignored. That is why the font's refresh sets none first: both of its calls
    // then differ and each requests a rebuild.
    if (!TextSpriteDiffers(value.Get(), font.Get()))
        return;
    font = value;
    set_Material(font ? font->material : Ref<VelmoEngine::Material>());
    changed = true;
    RequestProcessing();
}

void MeshTextSprite::set_DefaultFont(Ref<MeshTextFont> value)
{
    if (TextSpriteDiffers(value.Get(), defaultFont.Get()))
        defaultFont = value;
}

void MeshTextSprite::set_Text(Ref<String> value)
{
    // Null leaves the old text in place, and an equal text costs no rebuild.
    if (!value || TextSpriteSameText(value, text))
        return;
    text = value;
    RequestProcessing();
}

void MeshTextSprite::set_SupportEncoding(bool value)
{
    supportEncoding = value;
    // Colour codes and password masking exclude each other. Turning encoding off leaves the
    // password setting as it is.
    if (value)
        password = false;
    RequestProcessing();
}

void MeshTextSprite::set_MultiLine(bool value)
{
    multiLine = value;
    if (value)
        password = false;
    RequestProcessing();
}

void MeshTextSprite::set_Password(bool value)
{
    password = value;
    // Both are cleared whichever value is set, so turning the password off does not bring them
    // back.
    multiLine = false;
    supportEncoding = false;
    RequestProcessing();
}

void MeshTextSprite::set_ShowLastPasswordChar(bool value)
{
    showLastPasswordChar = value;
    RequestProcessing();
}

void MeshTextSprite::set_SymbolTint(SymbolTint value)
{
    symbolTint = value;
    RequestProcessing();
}

void MeshTextSprite::set_EffectStyle(Effect value)
{
    effect = value;
    RequestProcessing();
}

void MeshTextSprite::set_EffectColor(Color value)
{
    if (!Color::op_Inequality(value, effectColor))
        return;
    effectColor = value;
    // Without an effect a new effect colour asks for no rebuild; the stored value is there once an
    // effect is chosen.
    if (effect != Effect::None)
        RequestProcessing();
}

void MeshTextSprite::set_LineWidth(int32_t value)
{
    if (value == lineWidth)
        return;
    // 0 asks for the default: with 300 recorded, 300 is stored. Before Initialize has recorded
    // one, 0 itself is stored and means no width limit.
    lineWidth = value == 0 && defaultLineWidth != -1 ? defaultLineWidth : value;
    RequestProcessing();
}

void MeshTextSprite::set_Color(Color value)
{
    if (!Color::op_Inequality(value, color))
        return;
    color = value;
    // Only the quads depend on the colour, so the text is not wrapped and measured again.
    changed = true;
}

void MeshTextSprite::set_LineHeight(int32_t value)
{
    lineHeight = value == 0 ? defaultLineHeight : value;
    changed = true;
}

bool MeshTextSprite::get_HasChanged() const
{
    // Comparing with the last processed values also catches fields written without their setters.
    // symbolTint has no such copy, so its setter reports a change through shouldProcess.
    return shouldProcess || !TextSpriteSameText(text, lastText) || lineWidth != lastLineWidth ||
           supportEncoding != lastSupportEncoding || multiLine != lastMultiLine || password != lastPassword ||
           showLastPasswordChar != lastShowLastPasswordChar || effect != lastEffect ||
           Color::op_Inequality(effectColor, lastEffectColor);
}

void MeshTextSprite::set_HasChanged(bool value)
{
    if (value)
    {
        changed = true;
        shouldProcess = true;
        return;
    }
    // Lowering the flag records the current settings as processed; changed is left alone, since
    // the mesh may still need its rebuild.
    shouldProcess = false;
    lastText = text;
    lastLineWidth = lineWidth;
    lastSupportEncoding = supportEncoding;
    lastMultiLine = multiLine;
    lastPassword = password;
    lastShowLastPasswordChar = showLastPasswordChar;
    lastEffect = effect;
    lastEffectColor = effectColor;
}

Ref<String> MeshTextSprite::get_ProcessedText()
{
    // Processed on demand, so a caller that has just set the text need not wait for LateUpdate.
    if (get_HasChanged())
        ProcessText();
    return processedText;
}

MeshTextSprite::Vector2 MeshTextSprite::get_PrintedSize()
{
    if (!font)
        return Vector2(1.0f, 1.0f);
    if (get_HasChanged())
        ProcessText();
    return Vector2(printedSize.x, printedSize.y);
}

// ----- Operations

void MeshTextSprite::ProcessText()
{
    changed = true;
    // Lowered before the work starts, so reading get_ProcessedText or get_PrintedSize during it
    // would not start it again.
    set_HasChanged(false);
    lastText = text;

    const Ref<String> source = text ? text : ""_s;
    processedText = source->Replace(SpriteStrings::kTextSpriteEscape, SpriteStrings::kTextSpriteEscapeExpansion);
    // Wrapping and measuring are the font's; without one the text stays as expanded.
    const bool hasFont = static_cast<bool>(font);
    // The layout reads the line height of the font's owner: a sprite processed before any update took the font
    // takes it now.
    if (hasFont && !font->owner)
        font->owner = Ref<IMeshTextFontUser>(this);
    const float scaleX = get_transform()->get_localScale().x;
    if (password)
    {
        // Encoding and symbols are off, so colour codes are masked like other characters. With
        // multiline off only the first line is kept.
        Ref<String> line = hasFont ? font->WrapText(processedText, kUnlimitedWidth, false, false, SymbolTint::None)
                                   : processedText;
        const std::u16string& chars = line ? line->GetChars() : std::u16string();
        std::u16string masked;
        // For "abc" with the last character shown there are two masks followed by c; otherwise
        // three masks.
        const size_t masks = showLastPasswordChar && !chars.empty() ? chars.size() - 1 : chars.size();
        for (size_t i = 0; i < masks; ++i)
            masked += SpriteStrings::kTextSpritePasswordMask;
        if (showLastPasswordChar && !chars.empty())
            masked += chars.back();
        processedText = Str(std::move(masked));
    }
    else if (lineWidth > 0)
    {
        // WrapText counts its width in character sizes, so the transform's scale is divided out: a
        // line width of 300 at scale 20 allows 15.
        if (hasFont)
            processedText = font->WrapText(processedText, static_cast<float>(lineWidth) / scaleX, multiLine,
                                           supportEncoding, symbolTint);
    }
    else if (!multiLine)
    {
        // With the width unlimited, the wrap only cuts the text to its first line.
        if (hasFont)
            processedText = font->WrapText(processedText, kUnlimitedWidth, false, supportEncoding, symbolTint);
    }

    // A missing font or an empty text reports 1 by 1 rather than zero.
    Vector2 size(1.0f, 1.0f);
    if (hasFont && !TextSpriteIsEmpty(processedText))
        size = font->MeasureText(processedText, supportEncoding, symbolTint);
    printedSize = Vector3(size.x, size.y, 0.0f);
    const float least = hasFont && scaleX > 1.0f ? static_cast<float>(lineWidth) / scaleX : 1.0f;
    printedSize.x = std::max(printedSize.x, least);
    printedSize.y = std::max(printedSize.y, 1.0f);
}

void MeshTextSprite::SetCharacterScale(float scale)
{
    // The scale comes in thousandths: 50 gives 0.05. It starts from a fresh value each time, so
    // the aspect factor below never accumulates over calls.
    glyphScale = scale == 0.0f ? baseGlyphScale : Vector2(scale / 1000.0f, scale / 1000.0f);
    if (aspectCorrect)
        glyphScale = Vector2::op_Multiply(glyphScale, AspectFactor());
    changed = true;
}

void MeshTextSprite::SetLineWidthAndRefresh(int32_t width)
{
    set_LineWidth(width);
    // Raised even when set_LineWidth returns early on an equal width.
    changed = true;
}

void MeshTextSprite::SetLocalizedText(Ref<String> key, Ref<String> section)
{
    set_Text(Language::GetText(key, section));
    // A scale of 0 falls back to the base glyph scale, as a width of 0 below does to the default
    // line width.
    SetCharacterScale(Language::GetFloat(key, section));
    SetLineWidthAndRefresh(Language::GetInt(key, section));
}

void MeshTextSprite::ReapplyAspectCorrection()
{
    aspectApplied = false;
    ApplyAspectCorrectionOnce();
}

void MeshTextSprite::ApplyAspectCorrectionOnce()
{
    // The position is multiplied in place, so a second pass would move the sprite again; the flag
    // prevents that. While editing, the flag stays down and the scene's position is untouched.
    if (!IsPlaying() || aspectApplied)
        return;
    const float factor = AspectFactor();
    meshFilter = FindMeshFilter();
    if (aspectCorrect && Vector2::op_Equality(glyphScale, Vector2::get_zero()))
        glyphScale = Vector2::op_Multiply(baseGlyphScale, factor);
    Ref<VelmoEngine::Transform> place = get_transform();
    Vector3 position = place->get_position();
    if (aspectCorrect && verticalAspectCorrection)
        position.y *= factor;
    const float applied = aspectCorrect ? factor : 1.0f;
    // An anchored text keeps its x and records its edge instead. With position 10, box centre 2
    // and extent 3, the right edge is 15 and the left edge 9, each times the applied factor.
    // Without a mesh the box is empty and the edge is the position itself.
    if (alignment == LineAlignment::Right || alignment == LineAlignment::Left)
    {
        VelmoEngine::Bounds box;
        if (meshFilter)
            if (Ref<VelmoEngine::Mesh> shown = get_Mesh(); IsSome(shown))
                box = shown->get_bounds();
        if (alignment == LineAlignment::Right)
            rightEdgeX = (position.x + box.center.x + box.extents.x) * applied;
        else
            leftEdgeX = (position.x + box.center.x - box.extents.x) * applied;
    }
    else if (aspectCorrect)
        position.x *= factor;
    place->set_position(position);
    aspectApplied = true;
}

void MeshTextSprite::UpgradeLegacyLineWidth()
{
    if (legacyLineWidth > 0.0f)
    {
        lineWidth = VelmoEngine::Mathf::RoundToInt(legacyLineWidth);
        // Zeroed so that the conversion happens once and later line widths are not overwritten;
        // 299.6 becomes 300.
        legacyLineWidth = 0.0f;
    }
}

bool MeshTextSprite::IsPlaying()
{
    return VelmoEngine::Application::get_isPlaying();
}

float MeshTextSprite::AspectFactor()
{
    Ref<VelmoEngine::Camera> main = VelmoEngine::Camera::get_main();
    if (IsNone(main))
        return 1.0f;
    return main->get_aspect() / kReferenceAspect;
}

Ref<VelmoEngine::Texture> MeshTextSprite::FontPage()
{
    Ref<VelmoEngine::Material> fontMaterial = font ? font->material : Ref<VelmoEngine::Material>();
    Ref<VelmoEngine::Texture> page =
        IsNone(fontMaterial) ? Ref<VelmoEngine::Texture>() : fontMaterial->get_mainTexture();
    // Returns a plain null for a destroyed texture, so LateUpdate never stores a dead page.
    return IsNone(page) ? Ref<VelmoEngine::Texture>() : page;
}

int32_t MeshTextSprite::FontSize()
{
    // The font's get_size raises without bitmap data, so the data is tested first.
    return font && font->bitmapFont ? font->get_size() : 0;
}

float MeshTextSprite::FontPixel()
{
    const int32_t size = FontSize();
    // The size of one font pixel in characters: size 20 gives 0.05. 0 stands for no usable size,
    // which LateUpdate tests.
    return size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
}

// ----- The per-frame update

void MeshTextSprite::LateUpdate()
{
    MeshSpriteBase::LateUpdate();
    if (font)
    {
        // A font without a character size leaves the glyph scale alone: its quads would be infinite.
        if (Vector2::op_Equality(glyphScale, Vector2::get_zero()) && FontPixel() > 0.0f)
            glyphScale = Vector2(FontPixel(), FontPixel());
        // A new page of the font; the first one is taken unless the start-up showed its high-quality page.
        Ref<VelmoEngine::Texture> page = FontPage();
        // The second test decides only when there is neither a followed nor a current page: a
        // texture left in normalTexture is then cleared.
        if (TextSpriteDiffers(followedPage.Get(), page.Get()) ||
            (IsNone(followedPage) && TextSpriteDiffers(normalTexture.Get(), page.Get())))
        {
            set_Texture(page);
            normalTexture = page;
            followedPage = page;
        }
        // Taken again every frame, because another sprite on the same font may have become owner
        // since, and the layout below must step by this sprite's line height.
        font->owner = Ref<IMeshTextFontUser>(this);
    }
    if (!changed)
        return;
    // Processed first, so that the glyph emission finds the text processed and the processing's own change
    // flag does not ask for a second rebuild in the next frame.
    if (font && get_HasChanged())
        ProcessText();
    // Read anew for each rebuild, since the transform may have changed since the last one.
    geometryMatrix = get_transform()->get_worldToLocalMatrix();
    UpdateGeometry(geometryMatrix, generateNormals);
    FillAndUpload(get_Material());
}

// ----- Declaration

void DeclareMeshTextSprite(managed::Image& image)
{
    using E = MeshTextSprite::Effect;
    managed::ClassBuilder<E>(image, kSpritesNamespace, "MeshTextSprite+Effect")
        .EnumValue("None", E::None)
        .EnumValue("Shadow", E::Shadow)
        .EnumValue("Outline", E::Outline);
    managed::DeclareScriptClasses<MeshTextSprite>(image);
}

} // namespace Game
