/*
 * Draws one atlas sprite as a single textured quad, which can be flipped and partly filled.
 * Property setters store a change and call Invalidate; OnRebuildRenderData later collects the
 * current state into RenderOptions, and the static RenderSprite appends the quad to the render
 * data. Because RenderSprite works from the options alone, other controls can draw through it as
 * well. Vertices, texture coordinates and colours share one corner order, clockwise from the upper
 * left, on which the triangle indices, the flips and FillQuad all depend.
 */
#include "GuiKit/Controls/dfSprite.h"

#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfGUIManager.h"

#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace GuiKit {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;
using VelmoEngine::Color32;
using VelmoEngine::Mathf;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// The glyph quads' winding: (0, 1, 3) and (3, 1, 2).
const std::array<int32_t, 6> dfSprite::TriangleIndices = {0, 1, 3, 3, 1, 2};

namespace spritequad {

bool SpriteNamesEqual(const Ref<String>& a, const Ref<String>& b)
{
    // Null equals only null here; a null name and an empty one count as different.
    if (!a || !b)
        return !a && !b;
    if (a.Get() == b.Get())
        return true;
    // Compared as bytes: the character-wise compare of UTF-16 strings is a loop of two tests per character.
    const std::u16string& x = a->GetChars();
    const std::u16string& y = b->GetChars();
    // The lengths are checked first, so memcmp stays within both buffers. The comparison is exact
    // and respects case.
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(char16_t)) == 0;
}

// Treats null and empty alike, unlike SpriteNamesEqual.
bool SpriteNameEmpty(const Ref<String>& text) { return !text || text->GetLength() == 0; }

// The flips' exchanges of a quad's four texture coordinates (upper left, upper right, bottom right, bottom left).
// False when flip asks for none.
bool FlipCorners(Vector2 (&quad)[4], dfSpriteFlip flip)
{
    const int32_t bits = static_cast<int32_t>(flip);
    const bool horizontal = (bits & static_cast<int32_t>(dfSpriteFlip::FlipHorizontal)) != 0;
    const bool vertical = (bits & static_cast<int32_t>(dfSpriteFlip::FlipVertical)) != 0;
    if (horizontal)
    {
        // The exchange runs along the upper and the lower edge; the vertical one below runs along
        // the left and right edges. With both flags the corners 0, 1, 2, 3 become 2, 3, 0, 1, a
        // half turn, whichever is done first.
        std::swap(quad[0], quad[1]);
        std::swap(quad[2], quad[3]);
    }
    if (vertical)
    {
        std::swap(quad[0], quad[3]);
        std::swap(quad[1], quad[2]);
    }
    return horizontal || vertical;
}

} // namespace spritequad

dfSprite::dfSprite() = default;

Ref<dfAtlas> dfSprite::get_Atlas()
{
    AtlasOrDefault(atlas);
    return atlas;
}

void dfSprite::set_Atlas(Ref<dfAtlas> value)
{
    if (dfAtlas::Equals(atlas, value))
        return;
    atlas = std::move(value);
    Invalidate();
}

Ref<String> dfSprite::get_SpriteName() { return spriteName; }

void dfSprite::set_SpriteName(Ref<String> value)
{
    // Not localized (the usual case), the value is its own localized value: no call, no counted copy.
    if (isLocalized)
        value = GetLocalizedValue(std::move(value));
    if (spritequad::SpriteNamesEqual(value, spriteName))
        return;
    // Stored before the look-up, because get_SpriteInfo reads the field.
    spriteName = value;
    Ref<dfAtlas::ItemInfo> item = get_SpriteInfo();
    if (item && Vector2::op_Equality(size, Vector2::get_zero()))
    {
        // A sprite that has no size yet takes the picture's own size; one already sized keeps it.
        // The field is written directly, so the collider has to be updated by hand.
        size = item->SizeInPixels;
        UpdateCollider();
    }
    Invalidate();
    // Raised last, when name, size and collider already agree.
    OnSpriteNameChanged(value);
}

Ref<dfAtlas::ItemInfo> dfSprite::get_SpriteInfo()
{
    dfAtlas* current = AtlasOrDefault(atlas);
    if (!current)
        return {};
    // The index stamp and the item both come from this source rather than from the atlas itself,
    // so the cache follows the atlas that really holds the items.
    dfAtlas* source = current->GetItemSource();
    const uint64_t stamp = source->GetIndexStamp();
    // The cached item is good only for the same source, index stamp and name object; a stamp of 0
    // never matches. Equal text in another string object merely costs a new look-up. A name that
    // was not found is cached too, as a null item.
    if (stamp != 0 && source == m_SpriteInfo.source && stamp == m_SpriteInfo.indexStamp &&
        spriteName.Get() == m_SpriteInfo.name.Get())
        return Ref<dfAtlas::ItemInfo>(m_SpriteInfo.item);
    // As get_Item reads the name, without a counted copy of it.
    Ref<dfAtlas::ItemInfo> item =
        source->GetItem(spriteName ? std::u16string_view(spriteName->GetChars()) : std::u16string_view());
    // Read after the look-up, which builds an empty index.
    m_SpriteInfo = {source, source->GetIndexStamp(), spriteName, item.Get()};
    return item;
}

dfSpriteFlip dfSprite::get_Flip() { return flip; }

void dfSprite::set_Flip(dfSpriteFlip value)
{
    if (value == flip)
        return;
    flip = value;
    Invalidate();
}

dfFillDirection dfSprite::get_FillDirection() { return fillDirection; }

void dfSprite::set_FillDirection(dfFillDirection value)
{
    if (value == fillDirection)
        return;
    fillDirection = value;
    Invalidate();
}

float dfSprite::get_FillAmount() { return fillAmount; }

void dfSprite::set_FillAmount(float value)
{
    if (Mathf::Approximately(value, fillAmount))
        return;
    // Held between 0 and 1, so 1.3 is stored as 1.
    fillAmount = Mathf::Max(0.0f, Mathf::Min(1.0f, value));
    Invalidate();
}

bool dfSprite::get_InvertFill() { return invertFill; }

void dfSprite::set_InvertFill(bool value)
{
    if (value == invertFill)
        return;
    invertFill = value;
    Invalidate();
}

void dfSprite::add_SpriteNameChanged(Ref<SpriteNameHandler> handler) { SpriteNameChanged.Add(handler); }
void dfSprite::remove_SpriteNameChanged(Ref<SpriteNameHandler> handler) { SpriteNameChanged.Remove(handler); }

void dfSprite::OnSpriteNameChanged(Ref<String> value)
{
    SignalMessage(KitTexts::kOnSpriteNameChanged, {managed::Value::FromObject(value)});
    // The message goes out in any case; the event is raised only if someone listens.
    if (SpriteNameChanged.HasHandlers())
        SpriteNameChanged.Raise(Ref<dfControl>(this), value);
}

Ref<String> dfSprite::ToString()
{
    if (spritequad::SpriteNameEmpty(spriteName))
        return VelmoEngine::Object::ToString();
    const managed::Value args[] = {managed::Value::FromObject(get_name()), managed::Value::FromObject(spriteName)};
    return managed::Format(Str(KitTexts::kSpriteToStringFormat).Get(), args);
}

// Goes through the setter, so a translated name that differs brings the redraw and the
// notification with it.
void dfSprite::OnLocalize() { set_SpriteName(GetLocalizedValue(spriteName)); }

Vector2 dfSprite::CalculateMinimumSize()
{
    Ref<dfAtlas::ItemInfo> item = get_SpriteInfo();
    if (!item)
        return Vector2::get_zero();
    const Ref<VelmoEngine::RectOffset>& border = item->Border;
    // The border counts only when both its sums are above zero. Each axis then takes the larger
    // number: a minimum of 10 by 50 with border sums of 20 and 20 gives 20 by 50.
    if (border && border->get_horizontal() > 0 && border->get_vertical() > 0)
        return Vector2::Max(get_MinimumSize(), Vector2(static_cast<float>(border->get_horizontal()),
                                                       static_cast<float>(border->get_vertical())));
    return get_MinimumSize();
}

Color32 dfSprite::GetDrawColor() { return ApplyOpacity(get_IsEnabled() ? get_Color() : get_DisabledColor()); }

void dfSprite::OnRebuildRenderData()
{
    Ref<dfAtlas> current = get_Atlas();
    if (!current)
        return;
    // The item look-up leaves the material as it is: asked once.
    auto material = current->get_Material();
    // Atlas, material and item are all checked before renderData is touched, so a sprite that
    // cannot be drawn leaves it unchanged.
    if (!material)
        return;
    Ref<dfAtlas::ItemInfo> item = get_SpriteInfo();
    if (!item)
        return;
    renderData->Material = std::move(material);
    RenderOptions options;
    // Moved only now, after its last use above; current is empty from here on.
    options.Atlas = std::move(current);
    options.SpriteInfo = std::move(item);
    options.Color = GetDrawColor();
    options.FillAmount = fillAmount;
    options.FillDirection = fillDirection;
    options.Flip = flip;
    options.InvertFill = invertFill;
    options.Offset = dfPivotExtensions::TransformToUpperLeft(pivot, size);
    options.PixelsToUnits = PixelsToUnits();
    options.Size = size;
    RenderSprite(renderData, options);
}

void dfSprite::RenderSprite(const Ref<dfRenderData>& renderData, const RenderOptions& options)
{
    dfList<Vector3>& vertices = *renderData->Vertices;
    dfList<Vector2>& uv = *renderData->UV;
    dfList<int32_t>& triangles = *renderData->Triangles;
    dfList<Color32>& colors = *renderData->Colors;

    // The quad is appended behind whatever the lists already hold, so its indices start at the
    // present vertex count: with 4 vertices there, they are 4, 5, 7, 7, 5, 6.
    const int32_t b = vertices.get_Count();

    int32_t* indices = triangles.AppendSlots(6);
    for (int i = 0; i < 6; ++i)
        indices[i] = b + TriangleIndices[i];

    const float p = options.PixelsToUnits;
    const float x1 = Mathf::Ceil(options.Size.x) * p;
    const float y1 = Mathf::Ceil(-options.Size.y) * p;
    // The offset is rounded to whole pixels before scaling, so an edge does not fall between two
    // pixels.
    const float ox = static_cast<float>(Mathf::RoundToInt(options.Offset.x)) * p;
    const float oy = static_cast<float>(Mathf::RoundToInt(options.Offset.y)) * p;
    const float oz = static_cast<float>(Mathf::RoundToInt(options.Offset.z)) * p;
    // The corners (0, 0), (x1, 0), (x1, y1), (0, y1) plus o, each coordinate snapped to the grid of p, halves to
    // even; they share their coordinates pairwise (z throughout), so each distinct one is snapped once.
    auto snap = [p](float v) { return static_cast<float>(Mathf::RoundToInt(v / p)) * p; };
    const float left = snap(0.0f + ox);
    const float top = snap(0.0f + oy);
    const float z = snap(0.0f + oz);
    const float right = snap(x1 + ox);
    const float bottom = snap(y1 + oy);
    Vector3* corners = vertices.AppendSlots(4);
    corners[0] = Vector3(left, top, z);
    corners[1] = Vector3(right, top, z);
    corners[2] = Vector3(right, bottom, z);
    corners[3] = Vector3(left, bottom, z);

    // Without sprite info the region is empty and all four texture coordinates are the same point.
    // Texture y grows upwards, so the upper corners take y plus height.
    const VelmoEngine::Rect region = options.SpriteInfo ? options.SpriteInfo->Region : VelmoEngine::Rect();
    Vector2 quad[4] = {Vector2(region.x, region.y + region.height),
                       Vector2(region.x + region.width, region.y + region.height),
                       Vector2(region.x + region.width, region.y), Vector2(region.x, region.y)};
    // Flipped before the coordinates are written.
    spritequad::FlipCorners(quad, options.Flip);
    std::copy_n(quad, 4, uv.AppendSlots(4));

    std::fill_n(colors.AppendSlots(4), 4, options.Color);

    // An amount of 1 or more, or of -1 or less, leaves the quad whole. FillQuad runs last because
    // it edits the vertices and coordinates just written.
    if (options.FillAmount > -1.0f && options.FillAmount < 1.0f)
        FillQuad(renderData, b, options.FillDirection, options.InvertFill, options.FillAmount);
}

void dfSprite::FlipQuadUV(dfList<Vector2>& uv, int32_t b, dfSpriteFlip flip)
{
    // Works on a quad already in the list, starting at b; the four corners are read together so
    // that the swaps do not overwrite one another.
    Vector2 quad[4] = {uv.get_Item(b), uv.get_Item(b + 1), uv.get_Item(b + 2), uv.get_Item(b + 3)};
    if (!spritequad::FlipCorners(quad, flip))
        return;
    for (int32_t i = 0; i < 4; ++i)
        uv.set_Item(b + i, quad[i]);
}

void dfSprite::FillQuad(const Ref<dfRenderData>& renderData, int32_t b, dfFillDirection direction, bool invert,
                        float amount)
{
    dfList<Vector3>& vertices = *renderData->Vertices;
    dfList<Vector2>& uv = *renderData->UV;
    // Unless inverted, i0 and i1 are the upper left and right corners, i2 and i3 the lower left
    // and right. Inverting mirrors these roles, so the part that stays changes sides while the
    // moves below remain the same.
    int32_t i0 = b, i1 = b + 1, i2 = b + 3, i3 = b + 2;
    if (invert)
    {
        if (direction == dfFillDirection::Horizontal)
            i0 = b + 1, i1 = b, i2 = b + 2, i3 = b + 3;
        else
            i0 = b + 3, i1 = b + 2, i2 = b, i3 = b + 1;
    }
    // The share to cut away: an amount of 0.25 pulls the edge three quarters of the way, so a
    // right edge at 100 with the left at 0 ends at 25. The result is not snapped to pixels again.
    const float t = 1.0f - amount;
    auto move = [&](int32_t moved, int32_t towards) {
        vertices.set_Item(moved, Vector3::Lerp(vertices.get_Item(moved), vertices.get_Item(towards), t));
        // Texture coordinates move by the same share as the vertices, so the picture is cut off
        // rather than squeezed.
        uv.set_Item(moved, Vector2::Lerp(uv.get_Item(moved), uv.get_Item(towards), t));
    };
    if (direction == dfFillDirection::Horizontal)
    {
        move(i1, i0);
        move(i3, i2);
    }
    else
    {
        // The lower corners move up to the upper ones; when inverted, the upper corners move down
        // and the bottom part remains.
        move(i2, i0);
        move(i3, i1);
    }
}

void dfSprite::DeclareRenderOptions(managed::Image& image)
{
    using R = RenderOptions;
    // Registers the nested options type by name only, with an empty member list, so its fields are
    // not visible through the image.
    managed::ClassBuilder<R>(image, "", "dfSprite+RenderOptions").Members();
}


} // namespace GuiKit
