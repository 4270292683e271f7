/*
 * Turns a text into quads for a bitmap font, or only measures it. Render and MeasureString both go
 * through LayOut, which splits the text into tokens, measures them in unscaled font units and
 * breaks them into lines; Render then walks the lines, appends quads for glyphs and sprites, and
 * trims those that pass MaxSize. Tokens and lines stay on the renderer, so measuring and then
 * rendering one text lays it out once. Line records and the colour stack are shared by all
 * renderers of this class. Settings must be in place before the first measure or render, and
 * Release hands the renderer back.
 */
#include "GuiKit/Render/dfBitmapTextRenderer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupStyle.h"
#include "GuiKit/Render/dfMarkupTokenizer.h"
#include "GuiKit/Render/dfTextRenderSupport.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Parse.h"
#include "ScriptApi/Math/Mathf.h"

namespace GuiKit {

using VelmoEngine::Color;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

namespace bitmaptextfile {

// Records are handed out in order, and next is the first free one. The vector keeps a reference to
// each, so it grows to the largest number used between two resets and does not shrink. After a
// reset, Obtain overwrites records given out earlier, so no line list may be read across one.
struct LineRecordPool
{
    std::vector<managed::Ref<dfTextLineRecord>> records;
    size_t next = 0;
};
LineRecordPool& LinePool()
{
    // Never deleted, so the records stay usable while other statics are destroyed at exit.
    static auto* pool = new LineRecordPool;
    return *pool;
}

using textrender::ColorStack;
using textrender::ColorTag;
using textrender::kOutlineOffsets;
using textrender::kQuadTriangles;
using textrender::LerpColor;
using textrender::MultiplyColors;
using textrender::SpriteTag;

constexpr Color32 kWhite{255, 255, 255, 255};
constexpr char16_t kTab = 9;

// Pins a sum to the int32 range instead of letting it wrap: 3000000000 becomes 2147483647.
int32_t SaturatingSum(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool IsSpriteTag(const dfTextToken& token) { return token.Matches(SpriteTag()); }
bool IsColorTag(const dfTextToken& token) { return token.Matches(ColorTag()); }

// The clipped share of a quad edge: 0 for a quad of no extent (no NaN), else clamped to 0..1.
float ClipFraction(float cut, float extent)
{
    // Written as a negated test so that a NaN extent also gives 0.
    if (!(extent > 0.0f))
        return 0.0f;
    // With 4 of 10 units left visible, the share cut off is 1 - 4 / 10 = 0.6.
    return VelmoEngine::Mathf::Clamp01(1.0f - cut / extent);
}

struct Corners
{
    Vector3 v[4];
};

// The quad's six indices, then four vertices, colours and UVs, corner order top-left, top-right, bottom-right, bottom-left.
void AppendQuad(dfRenderData& out, const Corners& corners, const Color32 (&colors)[4], const Vector2 (&uv)[4])
{
    // Read before the vertices are appended, since the indices count from the quad's first vertex:
    // with 8 vertices present, the new ones are 8 to 11.
    const int32_t base = out.Vertices->get_Count();
    int32_t* triangle = out.Triangles->AppendSlots(6);
    for (int32_t i = 0; i < 6; ++i)
        triangle[i] = base + kQuadTriangles[i];
    std::copy(std::begin(corners.v), std::end(corners.v), out.Vertices->AppendSlots(4));
    std::copy(std::begin(colors), std::end(colors), out.Colors->AppendSlots(4));
    std::copy(std::begin(uv), std::end(uv), out.UV->AppendSlots(4));
}

// Returns a shifted copy, so one set of glyph corners serves the shadow, the outlines and the
// glyph itself.
Corners Moved(const Corners& corners, Vector3 offset)
{
    Corners moved;
    for (int32_t i = 0; i < 4; ++i)
        moved.v[i] = Vector3(corners.v[i].x + offset.x, corners.v[i].y + offset.y, corners.v[i].z + offset.z);
    return moved;
}

} // namespace bitmaptextfile

using namespace bitmaptextfile;

// ---- line records ----------------------------------------------------------------------------------------------

managed::Ref<dfTextLineRecord> dfTextLineRecord::Obtain(int32_t start, int32_t end)
{
    LineRecordPool& pool = LinePool();
    if (pool.next >= pool.records.size())
        pool.records.push_back(managed::New<dfTextLineRecord>());
    managed::Ref<dfTextLineRecord> record = pool.records[pool.next++];
    // A reused record still holds its former values. The width is not cleared here; BreakLines
    // sets it for every line it makes.
    record->start = start;
    record->end = end;
    record->lineHeight = 0.0f;
    return record;
}

// Only rewinds the pool; the records stay allocated for the next layout.
void dfTextLineRecord::ResetPool() { LinePool().next = 0; }

int32_t dfTextLineRecord::GetPoolSize() { return static_cast<int32_t>(LinePool().records.size()); }

// ---- pool ------------------------------------------------------------------------------------------------------

managed::Ref<dfBitmapTextRenderer> dfBitmapTextRenderer::Obtain(managed::Ref<dfFont> font)
{
    managed::Ref<dfBitmapTextRenderer> renderer = textrender::TakeRenderer<dfBitmapTextRenderer>();
    renderer->Reset();
    // Bound after Reset, so that Reset cannot undo it.
    renderer->Font = std::move(font);
    return renderer;
}

int32_t dfBitmapTextRenderer::GetPooledCount()
{
    return static_cast<int32_t>(textrender::RendererPool<dfBitmapTextRenderer>().size());
}

// Drops the layout before the renderer enters the pool, so the next user cannot meet tokens of an
// old text. Call it once per Obtain, as each call adds an entry to the pool, and do not use the
// renderer afterwards.
void dfBitmapTextRenderer::Release()
{
    Reset();
    tokens = nullptr;
    if (lines)
    {
        lines->Release();
        lines = nullptr;
    }
    dfTextLineRecord::ResetPool();
    textrender::RendererPool<dfBitmapTextRenderer>().emplace_back(this);
}

// Null when no font is set or the font is of another class; callers then draw or measure nothing.
dfFont* dfBitmapTextRenderer::BitmapFont() const { return managed::As<dfFont>(Font).Get(); }

// ---- tokens and lines ------------------------------------------------------------------------------------------

bool dfBitmapTextRenderer::Tokenize(const managed::Ref<managed::String>& text)
{
    // Returns false when the tokens at hand already belong to this text, judged by the characters
    // of the first token's source and not by object identity. The settings are not compared: a
    // changed TabSize, CharacterSpacing or ProcessMarkup has no effect until the text differs or
    // the renderer is released. An empty token list is made anew each time.
    if (tokens && tokens->GetCount() > 0)
    {
        const managed::Ref<managed::String>& source = (*tokens)[0]->Source;
        if (source && source->GetChars() == text->GetChars())
            return false;
    }
    tokens = nullptr;
    managed::Ref<dfTextTokenList> made =
        ProcessMarkup ? dfMarkupTokenizer::Tokenize(text) : dfPlainTextTokenizer::Tokenize(text);
    if (dfFont* font = BitmapFont())
        MeasureTokens(*font, *made);
    // Kept only once measured: a text whose sprite tag raised raises again on the next call.
    tokens = std::move(made);
    return true;
}

// Gives each token its width and height before any scale is applied. Newlines, end tags and tags
// other than sprites keep width 0, so they take no room on a line.
void dfBitmapTextRenderer::MeasureTokens(dfFont& font, dfTextTokenList& list)
{
    const int32_t lineHeight = font.get_LineHeight();
    for (int32_t i = 0; i < list.GetCount(); ++i)
    {
        dfTextToken& token = *list[i];
        token.Width = 0;
        if (token.TokenType == dfTextTokenType::Text || token.TokenType == dfTextTokenType::Whitespace)
        {
            // Summed in 64 bits, so a very long token saturates at the end instead of overflowing
            // on the way.
            int64_t width = 0;
            char16_t previous = 0;
            for (int32_t c = 0; c < token.get_Length(); ++c)
            {
                const char16_t current = token[c];
                // A tab adds TabSize whether or not the font has a glyph for it; the list of tab
                // stops plays no part here.
                if (current == kTab)
                    width += TabSize;
                else if (const dfFont::GlyphDefinition* glyph = current ? font.FindGlyph(current) : nullptr)
                {
                    // Kerning and spacing go between characters, so the first one adds neither.
                    // Advances 10 and 8 with kerning -1 and spacing 2 give 10 + 1 + 8 = 19.
                    if (c > 0)
                        width += static_cast<int64_t>(font.GetKerning(previous, current)) + CharacterSpacing;
                    width += glyph->xadvance;
                }
                // Set even for a character without a glyph, so the next one is kerned against it.
                // RenderGlyphs does the same, and the two must stay in step.
                previous = current;
            }
            token.Width = SaturatingSum(width);
        }
        else if (token.TokenType == dfTextTokenType::StartTag && IsSpriteTag(token))
        {
            if (token.AttributeCount < 1)
                managed::Raise(managed::New<managed::Exception>(std::string(KitTexts::kSpriteTagWithoutName)));
            const managed::Ref<dfAtlas::ItemInfo> item =
                font.atlas ? font.atlas->GetItem(token.GetAttribute(0)->Value->GetChars()) : nullptr;
            const managed::Ref<VelmoEngine::Texture> texture = font.get_Texture();
            if (item && texture)
            {
                // The region is a fraction of the texture, so both sides are turned into pixels
                // first. A region of 0.25 by 0.125 on a 256 by 256 texture is 64 by 32, an aspect
                // of 2, and at line height 20 the sprite is 40 wide.
                const float aspect = (item->Region.width * static_cast<float>(texture->get_width())) /
                                     (item->Region.height * static_cast<float>(texture->get_height()));
                token.Width = VelmoEngine::Mathf::CeilToInt(static_cast<float>(lineHeight) * aspect);
            }
        }
        token.Height = lineHeight;
    }
}

void dfBitmapTextRenderer::LayOut(const managed::Ref<managed::String>& text)
{
    // New tokens get new lines: records kept from another text would index tokens that are not there.
    if (Tokenize(text) && lines)
    {
        lines->Release();
        lines = nullptr;
    }
    // Lines still present here belong to the same tokens and are used again.
    if (!lines)
        BreakLines();
}

// Walks the tokens once, closing a line at each newline and, with WordWrap, at the last white
// space before a token that does not fit. The running lineWidth is scaled and rounded up per token
// for comparison with MaxSize.x; the width stored on the records is unscaled and summed
// afterwards.
void dfBitmapTextRenderer::BreakLines()
{
    lines = LineList::Obtain();
    dfTextTokenList& list = *tokens;
    const int32_t count = list.GetCount();
    const int32_t lineHeight = Font ? Font->get_LineHeight() : 0;
    const float scaledLine = static_cast<float>(lineHeight) * TextScale;
    int32_t lineStart = 0, lastBreak = 0, index = 0;
    int64_t lineWidth = 0;
    // Stops once the closed lines fill the height. With a scaled line height of 20 and MaxSize.y
    // 50, a third line is still begun at 40, and after it 60 ends the loop.
    while (index < count && static_cast<float>(lines->get_Count()) * scaledLine < MaxSize.y)
    {
        const dfTextToken& token = *list[index];
        if (token.TokenType == dfTextTokenType::Newline)
        {
            // The newline token is the last token of the line it ends; its width is 0, so it does
            // not disturb alignment.
            lines->Add(dfTextLineRecord::Obtain(lineStart, index));
            index = lineStart = lastBreak = index + 1;
            lineWidth = 0;
            continue;
        }
        const int32_t tokenWidth = VelmoEngine::Mathf::CeilToInt(static_cast<float>(token.Width) * TextScale);
        const bool wrappable = token.TokenType == dfTextTokenType::Text ||
                               (token.TokenType == dfTextTokenType::StartTag && IsSpriteTag(token));
        // Wraps only if the line has white space after its first token, so a single word wider
        // than MaxSize.x stays whole. Reaching the limit exactly also wraps: with widths 40, 10
        // for the space and 50, and MaxSize.x 100, the second word makes 100 and starts a new
        // line.
        if (WordWrap && lastBreak > lineStart && wrappable &&
            static_cast<float>(lineWidth + tokenWidth) >= MaxSize.x)
        {
            // The white space at the break belongs to neither line; what follows it is measured again.
            lines->Add(dfTextLineRecord::Obtain(lineStart, lastBreak - 1));
            // Setting lastBreak equal to lineStart makes the wrap test fail until new white space
            // is met, so the loop cannot break again at the same place and always moves on.
            lineStart = index = lastBreak = lastBreak + 1;
            lineWidth = 0;
            continue;
        }
        // Recorded after the wrap test, and white space never causes a wrap itself, so trailing
        // blanks may run past the limit.
        if (token.TokenType == dfTextTokenType::Whitespace)
            lastBreak = index;
        lineWidth += tokenWidth;
        ++index;
    }
    // Whatever is left becomes one last line, including all tokens not reached when the height ran
    // out. A text ending in a newline has nothing left and gets no extra empty line.
    if (lineStart < count)
        lines->Add(dfTextLineRecord::Obtain(lineStart, count - 1));
    for (int32_t i = 0; i < lines->get_Count(); ++i)
    {
        dfTextLineRecord& line = *(*lines)[i];
        line.lineHeight = static_cast<float>(lineHeight);
        int64_t width = 0;
        // The end index is inclusive.
        for (int32_t t = line.start; t <= line.end; ++t)
            width += list[t]->Width;
        line.lineWidth = static_cast<float>(width);
    }
}

int32_t dfBitmapTextRenderer::LineAlignment(const dfTextLineRecord& line) const
{
    const int32_t align = static_cast<int32_t>(TextAlign);
    if (align == 0 || line.lineWidth == 0.0f)
        return 0;
    const float room = MaxSize.x / TextScale - line.lineWidth;
    const int32_t offset = VelmoEngine::Mathf::FloorToInt(align == 2 ? room : room * 0.5f);
    // A line wider than the room would shift left of the start; it begins at the left edge and is
    // clipped on the right.
    return std::max(offset, 0);
}

// ---- drawing ---------------------------------------------------------------------------------------------------

Color32 dfBitmapTextRenderer::WithOpacity(Color32 color) const
{
    // The low 8 bits of the truncated product: 1 gives 255, 0.5 gives 127.
    color.a = static_cast<uint8_t>(VelmoEngine::detail::SaturatingToInt32(static_cast<double>(Opacity * 255.0f)));
    return color;
}

Color32 dfBitmapTextRenderer::TagColor(const dfTextToken& tag) const
{
    // A colour tag without exactly one attribute still yields a colour, so its end tag has an
    // entry to pop.
    if (tag.AttributeCount != 1)
        return WithOpacity(kWhite);
    const dfTextToken& value = *tag.GetAttribute(0)->Value;
    Color32 color;
    // The prefix and exactly six more characters are read as hexadecimal; any other form goes to
    // ParseColor together with DefaultColor.
    if (value.get_Length() == 7 && value[0] == KitTexts::kHexColorPrefix)
    {
        int32_t rgb = 0;
        managed::TryParseHexInt32(value.GetChars().substr(1), rgb);  // unreadable: 0, black
        color = dfMarkupStyle::ColorFromRgb(rgb);
    }
    else
        color = Color32::op_Implicit(dfMarkupStyle::ParseColor(value.GetChars(), Color32::op_Implicit(DefaultColor)));
    return WithOpacity(color);
}

// Appends to whatever the destination already holds. Missing text, font or texture leaves it
// unchanged with RenderedSize zero, while a missing destination raises before any state is
// touched.
void dfBitmapTextRenderer::Render(managed::Ref<managed::String> text, managed::Ref<dfRenderData> destination)
{
    if (!destination)
        managed::Raise(managed::New<managed::ArgumentNullException>(std::string("destination")));
    std::vector<Color32>& stack = ColorStack();
    // The stack is shared and outlives the call, so a tag left open by an earlier text must not
    // tint this one. White at the bottom is the neutral factor for the glyph colours, and it keeps
    // back() valid.
    stack.clear();
    stack.push_back(kWhite);
    RenderedSize = Vector2();
    dfFont* font = BitmapFont();
    if (!text || !font || !font->get_IsValid() || !font->get_Texture())
        return;
    LayOut(text);
    dfRenderData& out = *destination;

    int64_t expected = out.Vertices->get_Count();
    // Four vertices for the glyph, four for a shadow and sixteen for four outline copies: ten
    // characters with both need 240.
    const int64_t perCharacter = 4 + (Shadow ? 4 : 0) + (Outline ? 16 : 0);
    for (int32_t i = 0; i < tokens->GetCount(); ++i)
    {
        const dfTextToken& token = *(*tokens)[i];
        if (token.TokenType == dfTextTokenType::Text)
            expected += static_cast<int64_t>(token.get_Length()) * perCharacter;
        else if (token.TokenType == dfTextTokenType::StartTag)
            expected += 4;
    }
    out.EnsureCapacity(static_cast<int32_t>(std::min<int64_t>(expected, dfRenderData::kMaxVertices)));

    const float scale = Scale();
    // The pen marks the top left of the line, and y falls as lines go down.
    Vector3 pen = VectorOffset;
    int32_t maxWidth = 0;
    int64_t totalHeight = 0;
    for (int32_t i = 0; i < lines->get_Count(); ++i)
    {
        const dfTextLineRecord& line = *(*lines)[i];
        // Limits clipping to this line's quads, leaving earlier lines and the destination's former
        // content alone.
        const int32_t firstVertex = out.Vertices->get_Count();
        RenderLine(*font, line, pen, out);
        pen.y -= static_cast<float>(font->get_LineHeight()) * scale;
        maxWidth = std::max(maxWidth, VelmoEngine::detail::SaturatingToInt32(line.lineWidth));
        totalHeight += VelmoEngine::detail::SaturatingToInt32(line.lineHeight);
        if (MaxSize.x < line.lineWidth * TextScale)
            ClipRight(out, firstVertex);
        // The height includes this line. With lines of 20, TextScale 1 and MaxSize.y 50, the third
        // brings it to 60 and is cut, while the first two are not examined.
        if (MaxSize.y < static_cast<float>(totalHeight) * TextScale)
            ClipBottom(out, firstVertex);
    }
    RenderedSize = Vector2(std::min(MaxSize.x, static_cast<float>(maxWidth)) * TextScale,
                           std::min(MaxSize.y, static_cast<float>(totalHeight)) * TextScale);
}

// The pen is a copy, so alignment and advances here do not move the caller's line start. The
// colour stack is shared, so a colour opened on one line carries on into the next until its end
// tag.
void dfBitmapTextRenderer::RenderLine(dfFont& font, const dfTextLineRecord& line, Vector3 pen, dfRenderData& out)
{
    const float scale = Scale();
    pen.x += static_cast<float>(LineAlignment(line)) * scale;
    std::vector<Color32>& stack = ColorStack();
    for (int32_t i = line.start; i <= line.end; ++i)
    {
        const dfTextToken& token = *(*tokens)[i];
        switch (token.TokenType)
        {
        case dfTextTokenType::Text:
            RenderGlyphs(font, token, stack.back(), pen, out);
            break;
        case dfTextTokenType::StartTag:
            if (IsSpriteTag(token))
                RenderSprite(font, token, stack.back(), pen, out);
            else if (IsColorTag(token))
                stack.push_back(TagColor(token));
            break;
        case dfTextTokenType::EndTag:
            // Keeps the white base entry when there are more end tags than start tags.
            if (IsColorTag(token) && stack.size() > 1)
                stack.pop_back();
            break;
        default:
            break;
        }
        // Advances by the measured width, which is how white space, tabs and sprites take up room
        // although RenderGlyphs never sees them.
        pen.x += static_cast<float>(token.Width) * scale;
    }
}

// Draws one quad per character that has a glyph, plus its shadow and outline copies. The pen is a
// local copy; RenderLine moves on by the token's width.
void dfBitmapTextRenderer::RenderGlyphs(dfFont& font, const dfTextToken& token, Color32 color, Vector3 pen,
                                        dfRenderData& out)
{
    // The font's glyph sheet is itself an item of the atlas, and glyph positions count in pixels
    // from that item's top left corner.
    const managed::Ref<dfAtlas::ItemInfo> item = font.atlas->get_Item(font.sprite);
    const managed::Ref<VelmoEngine::Texture> texture = font.get_Texture();
    if (!item || !texture)
        return;
    const float scale = Scale();
    const float tx = 1.0f / static_cast<float>(texture->get_width());
    const float ty = 1.0f / static_cast<float>(texture->get_height());
    // An eighth of a texel, used to pull the sampled area slightly inwards.
    const float ex = tx * 0.125f;
    const float ey = ty * 0.125f;
    const VelmoEngine::Rect region = item->Region;
    // The tag colour is multiplied with the default colour, so untagged text shows the default.
    // Shadow and outline take their own colours and ignore tags.
    const Color32 top = WithOpacity(MultiplyColors(color, DefaultColor));
    const Color32 bottom = BottomColor ? WithOpacity(MultiplyColors(color, *BottomColor)) : top;
    const Color32 shadow = WithOpacity(ShadowColor);
    const Color32 outline = WithOpacity(OutlineColor);
    // Follows the corner order, top pair then bottom pair, which gives a vertical gradient when
    // BottomColor is set.
    const Color32 glyphColors[4] = {top, top, bottom, bottom};
    const Color32 shadowColors[4] = {shadow, shadow, shadow, shadow};
    const Color32 outlineColors[4] = {outline, outline, outline, outline};

    char16_t previous = 0;
    for (int32_t c = 0; c < token.get_Length(); ++c)
    {
        const char16_t current = token[c];
        const dfFont::GlyphDefinition* glyph = current ? font.FindGlyph(current) : nullptr;
        // No quad and no advance, matching the zero width it was given when measured.
        if (!glyph)
        {
            previous = current;
            continue;
        }
        const int32_t kerning = font.GetKerning(previous, current);
        // With the pen at 100, offset 1, kerning -1 and scale 2, the left edge is 100 + 0 * 2 =
        // 100, and a glyph 8 wide ends at 116.
        const float x0 = pen.x + static_cast<float>(glyph->xoffset + kerning) * scale;
        const float y0 = pen.y - static_cast<float>(glyph->yoffset) * scale;
        const float x1 = x0 + static_cast<float>(glyph->width) * scale;
        const float y1 = y0 - static_cast<float>(glyph->height) * scale;
        const Corners corners{{Vector3(x0, y0, 0.0f), Vector3(x1, y0, 0.0f), Vector3(x1, y1, 0.0f),
                               Vector3(x0, y1, 0.0f)}};
        // The insets are uneven as the layout has always had them: right and top inset twice and once, bottom
        // not at all.
        const float left = region.x + static_cast<float>(glyph->x) * tx - ex;
        const float right = left + static_cast<float>(glyph->width) * tx - ex;
        // Glyph rows count downwards but v counts upwards, so y is taken off the region's top
        // edge. On a texture 256 high with a region covering all of it, glyph y 32 gives 1 - 0.125
        // = 0.875 before the inset.
        const float upper = region.y + region.height - static_cast<float>(glyph->y) * ty - ey;
        const float lower = upper - static_cast<float>(glyph->height) * ty + ey;
        const Vector2 uv[4] = {{left, upper}, {right, upper}, {right, lower}, {left, lower}};
        // Shadow first, outlines next, glyph last: within one mesh later quads are drawn over
        // earlier ones.
        if (Shadow)
            AppendQuad(out, Moved(corners, Vector3(ShadowOffset.x * scale, ShadowOffset.y * scale, 0.0f)), shadowColors,
                       uv);
        if (Outline)
            for (const Vector2& d : kOutlineOffsets)
            {
                const float size = static_cast<float>(OutlineSize);
                AppendQuad(out, Moved(corners, Vector3(d.x * size * scale, d.y * size * scale, 0.0f)),
                           outlineColors, uv);
            }
        AppendQuad(out, corners, glyphColors, uv);
        // Spacing is added after the last glyph too, but only to the local pen, so it does not
        // widen the token. The sum is made in 64 bits to avoid overflow.
        pen.x += static_cast<float>(static_cast<int64_t>(glyph->xadvance) + kerning + CharacterSpacing) * scale;
        previous = current;
    }
}

// Uses the size set by MeasureTokens: the sprite fills the line height, and its width keeps the
// region's aspect. An unknown name draws nothing.
void dfBitmapTextRenderer::RenderSprite(dfFont& font, const dfTextToken& token, Color32 color, Vector3 pen,
                                        dfRenderData& out)
{
    const managed::Ref<dfTextTokenAttribute> name = token.GetAttribute(0);
    const managed::Ref<dfAtlas::ItemInfo> item = name ? font.atlas->GetItem(name->Value->GetChars()) : nullptr;
    if (!item)
        return;
    const float scale = Scale();
    const float w = static_cast<float>(token.Width) * scale;
    const float h = static_cast<float>(token.Height) * scale;
    const Corners corners{{Vector3(pen.x, pen.y, 0.0f), Vector3(pen.x + w, pen.y, 0.0f),
                           Vector3(pen.x + w, pen.y - h, 0.0f), Vector3(pen.x, pen.y - h, 0.0f)}};
    // With ColorizeSymbols the current tag colour is used alone, not multiplied by DefaultColor,
    // so outside any colour tag the sprite is tinted white.
    const Color32 tint = WithOpacity(ColorizeSymbols ? color : DefaultColor);
    const Color32 colors[4] = {tint, tint, tint, tint};
    const VelmoEngine::Rect r = item->Region;
    const Vector2 uv[4] = {{r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}, {r.x, r.y}};
    AppendQuad(out, corners, colors, uv);
}

// ---- clipping --------------------------------------------------------------------------------------------------

void dfBitmapTextRenderer::ClipRight(dfRenderData& out, int32_t firstVertex) const
{
    const float limit = VectorOffset.x + MaxSize.x * PixelRatio;
    Vector3* vertices = out.Vertices->data();
    Vector2* uv = out.UV->data();
    // Steps by whole quads, which relies on everything since firstVertex having come from
    // AppendQuad.
    for (int32_t q = firstVertex; q + 3 < out.Vertices->get_Count(); q += 4)
    {
        Vector3* v = vertices + q;
        if (!(v[1].x > limit))
            continue;
        const float f = ClipFraction(limit - v[0].x, v[1].x - v[0].x);
        // A quad wholly past the limit collapses to zero width, so indices need not be removed.
        for (int32_t i = 0; i < 4; ++i)
            v[i].x = std::min(v[i].x, limit);
        // Moves the right u towards the left by the share cut off, so the image is cut and not
        // squeezed. Colours need no change, as both corners of a row have the same one.
        const float rightU = VelmoEngine::Mathf::Lerp(uv[q + 1].x, uv[q].x, f);
        uv[q + 1].x = rightU;
        uv[q + 2].x = rightU;
    }
}

void dfBitmapTextRenderer::ClipBottom(dfRenderData& out, int32_t firstVertex) const
{
    const float limit = VectorOffset.y - MaxSize.y * PixelRatio;
    Vector3* vertices = out.Vertices->data();
    Vector2* uv = out.UV->data();
    Color32* colors = out.Colors->data();
    for (int32_t q = firstVertex; q + 3 < out.Vertices->get_Count(); q += 4)
    {
        Vector3* v = vertices + q;
        // Corner 3 is the bottom left, and lower means smaller y, so quads ending above the limit
        // are skipped.
        if (!(v[3].y <= limit))
            continue;
        const float f = ClipFraction(std::fabs(v[0].y - limit), v[0].y - v[3].y);
        for (int32_t i = 0; i < 4; ++i)
            v[i].y = std::max(v[i].y, limit);
        const float bottomV = VelmoEngine::Mathf::Lerp(uv[q + 3].y, uv[q].y, f);
        uv[q + 3].y = bottomV;
        uv[q + 2].y = bottomV;
        // The bottom colour moves up the gradient with the edge. If 0.6 is cut from a quad running
        // from 200 down to 100, the new bottom is 160, the value that stood at that height before.
        const Color32 bottomColor = LerpColor(colors[q + 3], colors[q], f);
        colors[q + 3] = bottomColor;
        colors[q + 2] = bottomColor;
    }
}

// ---- measuring -------------------------------------------------------------------------------------------------

Vector2 dfBitmapTextRenderer::MeasureString(managed::Ref<managed::String> text)
{
    if (!text || !BitmapFont())
        return Vector2();
    LayOut(text);
    int32_t width = 0;
    int64_t height = 0;
    for (int32_t i = 0; i < lines->get_Count(); ++i)
    {
        const dfTextLineRecord& line = *(*lines)[i];
        width = std::max(width, VelmoEngine::detail::SaturatingToInt32(line.lineWidth));
        height += VelmoEngine::detail::SaturatingToInt32(line.lineHeight);
    }
    return Vector2(static_cast<float>(width) * TextScale, static_cast<float>(height) * TextScale);
}

managed::Ref<dfFontRendererBase::FloatArray> dfBitmapTextRenderer::GetCharacterWidths(
    managed::Ref<managed::String> text)
{
    float total = 0.0f;
    const int32_t length = text ? static_cast<int32_t>(text->GetLength()) : 0;
    // Null or empty text asks for the range 0 to -1, which the overload answers with an empty
    // array.
    return GetCharacterWidths(text, 0, length - 1, total);
}

managed::Ref<dfFontRendererBase::FloatArray> dfBitmapTextRenderer::GetCharacterWidths(
    managed::Ref<managed::String> text, int32_t first, int32_t last, float& total)
{
    total = 0.0f;
    const std::u16string_view chars = text ? std::u16string_view(text->GetChars()) : std::u16string_view();
    const int32_t length = static_cast<int32_t>(chars.size());
    // As long as the whole text whatever the range, so an entry's index is the character's index.
    managed::Ref<FloatArray> widths = FloatArray::Create(length);
    if (first > last)
        return widths;
    // Both ends are inclusive, and they are checked only for a non-empty range.
    if (first < 0 || last >= length)
        managed::detail::ThrowArgumentOutOfRange(first < 0 ? first : last, length);
    dfFont* font = BitmapFont();
    if (!font)
        return widths;
    const float scale = Scale();
    float* entry = widths->begin();
    for (int32_t i = first; i <= last; ++i)
    {
        const dfFont::GlyphDefinition* glyph = font->FindGlyph(chars[static_cast<size_t>(i)]);
        if (!glyph)
            continue;
        // Spacing is credited to the character before. Advances 10 and 8 with spacing 2 at scale 1
        // give entries 12 and 8, total 20. When first is above 0, the entry just before the range
        // receives spacing too, and the total includes it. Kerning is not counted.
        if (i > 0)
        {
            const float spacing = static_cast<float>(CharacterSpacing) * scale;
            entry[i - 1] += spacing;
            total += spacing;
        }
        entry[i] = static_cast<float>(glyph->xadvance) * scale;
        total += entry[i];
    }
    return widths;
}

// Takes and returns scaled positions. The first listed stop beyond the position wins, so the stops
// must ascend for it to be the nearest: with stops 50 and 100 at scale 2, position 120 gives 200.
float dfBitmapTextRenderer::GetTabStop(float position)
{
    const float scale = Scale();
    if (TabStops && TabStops->get_Count() > 0)
        for (int32_t stop : *TabStops)
            if (static_cast<float>(stop) * scale > position)
                return static_cast<float>(stop) * scale;
    // Also reached when the position is past the last stop; without a TabSize the step is four
    // font sizes.
    if (TabSize > 0)
        return position + static_cast<float>(TabSize) * scale;
    const int32_t fontSize = Font ? Font->get_FontSize() : 0;
    return position + static_cast<float>(fontSize) * 4.0f * scale;
}

} // namespace GuiKit
