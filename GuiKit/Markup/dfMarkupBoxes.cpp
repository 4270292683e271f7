/*
 * Measures and draws the text, sprite and texture boxes of a markup layout. A box is first given
 * its content, which sets Size and Baseline, and later fills its own buffer in OnRebuildRenderData
 * from that content and its Style. That buffer is returned as it is, so the caller holds the box's
 * own data, which the next rebuild overwrites. Text boxes are recycled through a shared queue, so
 * Release and Obtain together must remove what the last use left behind. A texture box also owns a
 * material, made on demand and destroyed on release.
 */
#include "GuiKit/Markup/dfMarkupBox.h"

#include "GuiKit/Controls/dfNineSliceSprite.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupElement.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfEngineFont.h"

#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Regex.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Shader.h"

#include <deque>

namespace GuiKit {

namespace markupboxes {

using VelmoEngine::prelude::Str;

using managed::Ref;
using VelmoEngine::Color32;
using VelmoEngine::Mathf;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

constexpr int32_t kBufferCapacity = 32;
// Not saved with the scene.
constexpr auto kDontSave = static_cast<VelmoEngine::HideFlags>(4);

std::deque<Ref<dfMarkupTextBox>>& TextBoxPool()
{
    static auto* pool = new std::deque<Ref<dfMarkupTextBox>>;
    return *pool;
}

const managed::Regex& WhitespacePattern()
{
    static const auto* pattern = new managed::Regex(KitTexts::kWhitespacePattern);
    return *pattern;
}

// A quad of the box's width and height from its top-left corner, y up.
void AppendBoxQuad(dfRenderData& data, const dfMarkupBox& box, Vector2 uvTopLeft, Vector2 uvTopRight,
                   Vector2 uvBottomRight, Vector2 uvBottomLeft, Color32 color)
{
    const float w = static_cast<float>(box.get_Width());
    const float h = static_cast<float>(box.get_Height());
    Vector3* v = data.Vertices->AppendSlots(4);
    v[0] = Vector3(0, 0, 0);
    v[1] = Vector3(w, 0, 0);
    v[2] = Vector3(w, -h, 0);
    v[3] = Vector3(0, -h, 0);
    // The indices carry no vertex offset, so this quad must be the first geometry in data: with
    // four vertices already there, 0 to 3 would draw the old quad again and not this one.
    int32_t* t = data.Triangles->AppendSlots(6);
    for (int32_t i = 0; i < 6; ++i)
        t[i] = dfMarkupBox::QuadIndices[i];
    Vector2* uv = data.UV->AppendSlots(4);
    uv[0] = uvTopLeft;
    uv[1] = uvTopRight;
    uv[2] = uvBottomRight;
    uv[3] = uvBottomLeft;
    Color32* c = data.Colors->AppendSlots(4);
    for (int32_t i = 0; i < 4; ++i)
        c[i] = color;
}

} // namespace markupboxes

// Corners are numbered clockwise from the top left. The triangles 0-1-3 and 3-1-2 share the
// diagonal between top right and bottom left and wind the same way, so both face the same side.
const int32_t dfMarkupBox::QuadIndices[6] = {0, 1, 3, 3, 1, 2};

// Paints the box as one flat quad. All four corners share the UV (0, 0), so the quad samples a
// single point of the texture. The buffer is not cleared here and gets no material; it must arrive
// empty.
void dfMarkupBox::RenderBackground(managed::Ref<dfRenderData> renderData)
{
    if (!renderData)
        managed::Throw(managed::New<managed::ArgumentNullException>("renderData"));
    const VelmoEngine::Vector2 none(0, 0);
    markupboxes::AppendBoxQuad(*renderData, *this, none, none, none, none,
                               VelmoEngine::Color32::op_Implicit(Style.BackgroundColor));
}

// ---- text box ------------------------------------------------------------------------------------------------

dfMarkupTextBox::dfMarkupTextBox(managed::Ref<dfMarkupElement> element, dfMarkupDisplay display, dfMarkupStyle style)
    : dfMarkupBox(std::move(element), display, style), renderData(managed::New<dfRenderData>(markupboxes::kBufferCapacity)),
      Text(markupboxes::Str(""))
{
}

// Hands out the box released longest ago, or makes one if the pool is empty. A reused box skips
// the constructor, so a new field that holds per-use state needs a reset here or in Release. Text
// and renderData are not reset here because Release has already emptied them.
managed::Ref<dfMarkupTextBox> dfMarkupTextBox::Obtain(managed::Ref<dfMarkupElement> element, dfMarkupDisplay display,
                                                      dfMarkupStyle style)
{
    std::deque<managed::Ref<dfMarkupTextBox>>& pool = markupboxes::TextBoxPool();
    if (pool.empty())
        return managed::New<dfMarkupTextBox>(std::move(element), display, style);
    managed::Ref<dfMarkupTextBox> box = std::move(pool.front());
    pool.pop_front();
    box->Element = std::move(element);
    box->Display = display;
    box->Style = style;
    box->Position = VelmoEngine::Vector2(0, 0);
    box->Size = VelmoEngine::Vector2(0, 0);
    box->Baseline = VelmoEngine::detail::SaturatingToInt32(static_cast<double>(static_cast<float>(style.FontSize) * 1.1f));
    box->Margins = dfMarkupBorders();
    box->Padding = dfMarkupBorders();
    box->EndsWithBreak = false;
    // A released box's flag would otherwise outlive its text when the next text is set without a font.
    box->IsWhitespace = false;
    return box;
}

int32_t dfMarkupTextBox::GetPooledCount() { return static_cast<int32_t>(markupboxes::TextBoxPool().size()); }

// Stores the text and measures it as a single line. Without a font the call ends after storing, so
// Size, Baseline and IsWhitespace keep their earlier values.
void dfMarkupTextBox::SetText(managed::Ref<managed::String> text)
{
    if (!text)
        managed::Throw(managed::New<managed::ArgumentNullException>("text"));
    Text = std::move(text);
    const managed::Ref<dfEngineFont> font = Style.Font;
    if (!font)
        return;
    IsWhitespace = markupboxes::WhitespacePattern().IsMatch(Text);
    const managed::Ref<managed::String> measured = Style.PreserveWhitespace || !IsWhitespace ? Text : markupboxes::Str(" ");
    const managed::Ref<dfEngineFont::CharacterInfoArray> glyphs =
        font->GetCharacters(measured, Style.FontSize, static_cast<int32_t>(Style.FontStyle));
    const std::u16string& chars = measured->GetChars();
    // The records are read in step with chars, one for each UTF-16 unit, so both must come from
    // the same string: measured, not Text.
    const VelmoEngine::CharacterInfo* records = glyphs->begin();
    const double spaceWidth = static_cast<double>(static_cast<float>(Style.FontSize) * 0.33f);
    double width = 0;
    for (size_t i = 0; i < chars.size(); ++i)
    {
        const VelmoEngine::CharacterInfo& g = records[i];
        double glyph = static_cast<double>(g.vert.x) + g.vert.width;
        // A space is at least 0.33 of the font size wide, 6.6 at size 20, even if its glyph
        // rectangle is empty. A tab adds three font sizes to its glyph's width, 60 at size 20.
        if (chars[i] == u' ')
            glyph = std::max(glyph, spaceWidth);
        else if (chars[i] == u'\t')
            glyph += 3.0 * Style.FontSize;
        width += glyph;
    }
    Size = VelmoEngine::Vector2(static_cast<float>(width), static_cast<float>(Style.get_LineHeight()));
    // Scales the font's baseline from its own size to the style's and rounds up: a baseline of 25
    // at font size 32 is 12.5 at size 16, hence 13.
    Baseline = VelmoEngine::Mathf::CeilToInt(static_cast<float>(static_cast<double>(font->get_Baseline()) *
                                                   Style.FontSize / font->get_FontSize()));
}

// Empties the box first and queues it last, so Obtain gets no leftovers. Call it once per Obtain:
// a box queued twice would be handed to two users, each overwriting the other's text.
void dfMarkupTextBox::Release()
{
    dfMarkupBox::Release();
    Text = markupboxes::Str("");
    renderData->Clear();
    markupboxes::TextBoxPool().push_back(managed::Ref<dfMarkupTextBox>(this));
}

managed::Ref<dfRenderData> dfMarkupTextBox::OnRebuildRenderData()
{
    renderData->Clear();
    const managed::Ref<dfEngineFont> font = Style.Font;
    if (!font)
        return nullptr;
    // Underline and the other decorations draw nothing.
    (void)Style.TextDecoration;
    renderData->Material = font->get_Material();

    const float size = static_cast<float>(Style.FontSize);
    const float fontSize = static_cast<float>(font->get_FontSize());
    const float scale = size / fontSize;
    const float descent = static_cast<float>(font->get_Descent()) * scale;
    const managed::Ref<managed::String> text = Text ? Text : markupboxes::Str("");
    const managed::Ref<dfEngineFont::CharacterInfoArray> glyphs =
        font->GetCharacters(text, Style.FontSize, static_cast<int32_t>(Style.FontStyle));
    const int32_t count = static_cast<int32_t>(text->GetChars().size());
    const VelmoEngine::CharacterInfo* records = glyphs->begin();
    const VelmoEngine::Color32 color = VelmoEngine::Color32::op_Implicit(Style.Color);
    dfRenderData& data = *renderData;
    data.EnsureCapacity(count * 4);
    float pen = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const VelmoEngine::CharacterInfo& g = records[i];
        // Read before this glyph's vertices are appended, so that the indices point at its own
        // corners: for the second glyph base is 4 and they become 4, 5, 7, 7, 5, 6.
        const int32_t base = data.Vertices->get_Count();
        int32_t* t = data.Triangles->AppendSlots(6);
        for (int32_t k = 0; k < 6; ++k)
            t[k] = base + QuadIndices[k];
        // Apart from vert.y the shift is the same for the whole run. With fontSize 32, size 16 and
        // a scaled descent of -3 it is 13, so a vert.y of -4 puts the top at 9.
        const float top = fontSize + g.vert.y - size + descent;
        const float left = pen + g.vert.x;
        const float right = left + g.vert.width;
        const float bottom = top + g.vert.height;
        VelmoEngine::Vector3* v = data.Vertices->AppendSlots(4);
        v[0] = VelmoEngine::Vector3(left, top, 0);
        v[1] = VelmoEngine::Vector3(right, top, 0);
        v[2] = VelmoEngine::Vector3(right, bottom, 0);
        v[3] = VelmoEngine::Vector3(left, bottom, 0);
        VelmoEngine::Color32* c = data.Colors->AppendSlots(4);
        for (int32_t k = 0; k < 4; ++k)
            c[k] = color;
        const float l = g.uv.x, r = g.uv.x + g.uv.width, tp = g.uv.y + g.uv.height, bt = g.uv.y;
        VelmoEngine::Vector2* uv = data.UV->AppendSlots(4);
        // A flipped glyph lies turned by a quarter in the font texture: along the quad's top edge
        // u stays at r while v climbs from bt to tp. This corner order turns it upright again.
        if (g.flipped)
        {
            uv[0] = VelmoEngine::Vector2(r, bt);
            uv[1] = VelmoEngine::Vector2(r, tp);
            uv[2] = VelmoEngine::Vector2(l, tp);
            uv[3] = VelmoEngine::Vector2(l, bt);
        }
        else
        {
            uv[0] = VelmoEngine::Vector2(l, tp);
            uv[1] = VelmoEngine::Vector2(r, tp);
            uv[2] = VelmoEngine::Vector2(r, bt);
            uv[3] = VelmoEngine::Vector2(l, bt);
        }
        // The pen moves in whole units: a vert.x of 0.5 and a width of 6.2 advance it by 7.
        pen += VelmoEngine::Mathf::Ceil(g.vert.x + g.vert.width);
    }
    return renderData;
}

// ---- sprite box ----------------------------------------------------------------------------------------------

dfMarkupSpriteBox::dfMarkupSpriteBox(managed::Ref<dfMarkupElement> element, dfMarkupDisplay display,
                                     dfMarkupStyle style)
    : dfMarkupBox(std::move(element), display, style),
      renderData(managed::New<dfRenderData>(markupboxes::kBufferCapacity))
{
}

// Both checks come before the first assignment, so a failed load leaves the previous image and
// size in place. A null source is reported like an unknown sprite, with no name in the message.
void dfMarkupSpriteBox::LoadImage(managed::Ref<dfAtlas> atlas, managed::Ref<managed::String> source)
{
    if (!atlas)
        managed::Throw(managed::New<managed::ArgumentNullException>("atlas"));
    const managed::Ref<dfAtlas::ItemInfo> item = source ? atlas->get_Item(source) : nullptr;
    if (!item)
        managed::Throw(managed::New<managed::Exception>(std::string(KitTexts::kMissingMarkupSprite) +
                                                        (source ? source->ToUtf8() : std::string())));
    Atlas = std::move(atlas);
    Source = std::move(source);
    Size = item->SizeInPixels;
    Baseline = VelmoEngine::detail::SaturatingToInt32(item->SizeInPixels.y);
}

managed::Ref<dfRenderData> dfMarkupSpriteBox::OnRebuildRenderData()
{
    renderData->Clear();
    // Looked up again on each rebuild. If nothing is loaded or the name no longer resolves, the
    // result is an empty buffer, whereas the text and texture boxes return null when they cannot
    // draw.
    const managed::Ref<dfAtlas::ItemInfo> item = Atlas && Source ? Atlas->get_Item(Source) : nullptr;
    if (!item)
        return renderData;
    dfSprite::RenderOptions options;
    options.Atlas = Atlas;
    options.SpriteInfo = item;
    options.Color = VelmoEngine::Color32::op_Implicit(Style.Color);
    options.PixelsToUnits = 1.0f;
    options.Size = Size;
    options.FillAmount = 1.0f;
    dfNineSliceSprite::RenderSprite(renderData, options);
    renderData->Material = Atlas->get_Material();
    renderData->Transform = VelmoEngine::Matrix4x4::get_identity();
    return renderData;
}

// ---- texture box ---------------------------------------------------------------------------------------------

dfMarkupTextureBox::dfMarkupTextureBox(managed::Ref<dfMarkupElement> element, dfMarkupDisplay display,
                                       dfMarkupStyle style)
    : dfMarkupBox(std::move(element), display, style),
      renderData(managed::New<dfRenderData>(markupboxes::kBufferCapacity))
{
}

void dfMarkupTextureBox::LoadTexture(managed::Ref<VelmoEngine::Texture2D> texture)
{
    if (!texture)
        managed::Throw(managed::New<managed::Exception>());
    // The dimensions are read before the move below empties the parameter. An existing material is
    // left alone here; the next rebuild gives it the new texture.
    Size = VelmoEngine::Vector2(static_cast<float>(texture->get_width()), static_cast<float>(texture->get_height()));
    Baseline = texture->get_height();
    Texture = std::move(texture);
}

// Makes the material at the first rebuild that has a texture and keeps it until Release. If the
// shader is not found, material stays null, so each later rebuild tries, and logs, again.
void dfMarkupTextureBox::EnsureMaterial()
{
    if (material || !Texture)
        return;
    const managed::Ref<VelmoEngine::Shader> shader = VelmoEngine::Shader::Find(markupboxes::Str(KitTexts::kTextureSpriteShader));
    if (!shader)
    {
        VelmoEngine::Debug::LogError(managed::Ref<managed::Object>(markupboxes::Str(KitTexts::kTextureSpriteShaderMissing)));
        return;
    }
    managed::Ref<VelmoEngine::Material> made = VelmoEngine::Material::Create(shader);
    made->set_name(markupboxes::Str(KitTexts::kTextureSpriteMaterialName));
    made->set_hideFlags(markupboxes::kDontSave);
    made->set_mainTexture(Texture);
    material = std::move(made);
}

managed::Ref<dfRenderData> dfMarkupTextureBox::OnRebuildRenderData()
{
    renderData->Clear();
    EnsureMaterial();
    // Without the shader (or a texture) there is no material to draw with.
    if (!material)
        return nullptr;
    renderData->Material = material;
    // EnsureMaterial sets the texture only when it creates the material, so one loaded since then
    // has to be set here.
    material->set_mainTexture(Texture);
    markupboxes::AppendBoxQuad(*renderData, *this, VelmoEngine::Vector2(0, 1), VelmoEngine::Vector2(1, 1), VelmoEngine::Vector2(1, 0), VelmoEngine::Vector2(0, 0),
                               VelmoEngine::Color32::op_Implicit(Style.Color));
    return renderData;
}

void dfMarkupTextureBox::Release()
{
    dfMarkupBox::Release();
    // Each layout makes new boxes: a kept material would pile up, one per image and layout.
    if (material)
        VelmoEngine::Object::DestroyImmediate(material);
    // Without this, EnsureMaterial would take the destroyed material for a usable one; now a later
    // rebuild makes a new one.
    material = nullptr;
    renderData->Clear();
}

} // namespace GuiKit
