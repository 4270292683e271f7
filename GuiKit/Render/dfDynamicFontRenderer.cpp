/*
 * Lays a text out in an engine font and appends it to a render buffer as quads of four vertices.
 * Render and MeasureString share one path: Tokenize measures the tokens, then CalculateLinebreaks
 * groups token indices into lines. Render draws line by line and cuts each line's new quads at the
 * right and bottom limits. The results stay in tokens and lines, so CalculateLinebreaks needs a
 * Tokenize before it, and the lines hold for that token list alone. Layout runs in font pixels
 * with y pointing up; PixelRatio turns them into output units.
 */
#include "GuiKit/Render/dfDynamicFontRenderer.h"

#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupStyle.h"
#include "GuiKit/Render/dfEngineFont.h"
#include "GuiKit/Render/dfEnums.h"
#include "GuiKit/Render/dfMarkupTokenizer.h"
#include "GuiKit/Render/dfTextRenderSupport.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Parse.h"
#include "ScriptApi/Math/Mathf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

namespace GuiKit {

namespace dynamicfontrendererfile {
using VelmoEngine::CharacterInfo;
using VelmoEngine::Color32;
using VelmoEngine::Mathf;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

using textrender::ColorStack;
using textrender::ColorTag;
using textrender::kOutlineOffsets;
using textrender::kQuadTriangles;
using textrender::LerpColor;
using textrender::MultiplyColors;
using textrender::SpriteTag;


// Opacity and colour channels are turned into bytes through the saturating conversion, then its low 8 bits.
uint8_t LowByte(float value)
{
    // The mask wraps and does not clamp: 256 gives 0 and 510 gives 254, so a value has to lie
    // within 0..255 to keep its meaning.
    return static_cast<uint8_t>(VelmoEngine::detail::SaturatingToInt32(static_cast<double>(value)) & 0xff);
}

// A cut's fraction: 0 for a quad without extent (no NaN), else kept within 0..1.
float CutFraction(float t)
{
    // Written as a negated test so that NaN ends in 0 as well.
    if (!(t > 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

bool IsTag(const dfTextToken& token, std::u16string_view name) { return token.Matches(name); }

// The glyph's texture corners in the order p0..p3.
void AddUVCoords(dfList<Vector2>& uv, const CharacterInfo& c)
{
    const float left = c.uv.x, right = c.uv.x + c.uv.width;
    const float top = c.uv.y + c.uv.height, bottom = c.uv.y;
    Vector2* out = uv.AppendSlots(4);
    // A flipped glyph lies turned in the texture: the quad's upper edge, p0 to p1, runs along the
    // right side of the texture rectangle.
    if (c.flipped)
    {
        out[0] = Vector2(right, bottom);
        out[1] = Vector2(right, top);
        out[2] = Vector2(left, top);
        out[3] = Vector2(left, bottom);
    }
    else
    {
        out[0] = Vector2(left, top);
        out[1] = Vector2(right, top);
        out[2] = Vector2(right, bottom);
        out[3] = Vector2(left, bottom);
    }
}

// One quad: its indices from the buffer's vertex count, four corners moved by offset, the colours, the glyph's UVs.
void AddQuad(dfRenderData& out, const std::array<Vector3, 4>& corners, Vector3 offset,
             const std::array<Color32, 4>& colors, const CharacterInfo& c)
{
    // Read before the vertices are appended: with 8 vertices in the buffer, the new corners become
    // 8 to 11 and the indices count from 8.
    const int32_t base = out.Vertices->get_Count();
    int32_t* indices = out.Triangles->AppendSlots(6);
    for (size_t i = 0; i < kQuadTriangles.size(); ++i)
        indices[i] = base + kQuadTriangles[i];
    Vector3* vertices = out.Vertices->AppendSlots(4);
    for (size_t i = 0; i < 4; ++i)
        vertices[i] = Vector3(corners[i].x + offset.x, corners[i].y + offset.y, corners[i].z + offset.z);
    std::copy(colors.begin(), colors.end(), out.Colors->AppendSlots(4));
    AddUVCoords(*out.UV, c);
}
} // namespace dynamicfontrendererfile

using namespace dynamicfontrendererfile;

managed::Ref<dfDynamicFontRenderer> dfDynamicFontRenderer::Obtain(managed::Ref<dfAbstractFont> font)
{
    managed::Ref<dfDynamicFontRenderer> renderer = textrender::TakeRenderer<dfDynamicFontRenderer>();
    renderer->Reset();
    renderer->Font = std::move(font);
    return renderer;
}

int32_t dfDynamicFontRenderer::GetPooledCount()
{
    return static_cast<int32_t>(textrender::RendererPool<dfDynamicFontRenderer>().size());
}

void dfDynamicFontRenderer::Release()
{
    Reset();
    // The token list belongs to the tokenizer and is just let go, while the line list comes from a
    // pool and is given back.
    tokens.Reset();
    if (lines)
        lines->Release();
    lines.Reset();
    // The record pool is static, so this reaches beyond this renderer: lines of any renderer
    // should not be used after a Release.
    dfLineRenderInfo::ResetPool();
    // Unset means no gradient: RenderText then gives the lower corners the top colour.
    BottomColor.reset();
    // Queued last, after the clean-up. From here the next Obtain may hand this renderer out, so
    // the holder must drop it.
    textrender::RendererPool<dfDynamicFontRenderer>().emplace_back(this);
}

dfEngineFont& dfDynamicFontRenderer::EngineFont() const
{
    // A null font fails the cast too and ends in the same exception as a font of another type.
    auto* font = dynamic_cast<dfEngineFont*>(Font.Get());
    if (!font)
        managed::Throw(managed::New<managed::InvalidOperationException>(std::string(KitTexts::kDynamicRendererWithoutEngineFont)));
    return *font;
}

// ---- Tokens and lines ----------------------------------------------------------------------------------------

const managed::Ref<dfTextTokenList>& dfDynamicFontRenderer::Tokenize(const managed::Ref<managed::String>& text)
{
    if (!text)
        managed::Throw(managed::New<managed::ArgumentNullException>("text"));
    // The tokenizers' lists are shared: another tokenize call may have refilled ours with another text.
    if (tokens && tokens->GetCount() > 0)
    {
        // The first token's Source stands for the whole list. An empty list has no token to ask,
        // so it is tokenized again.
        const managed::Ref<managed::String>& source = (*tokens)[0]->Source;
        // Identity is tried first, then the characters, so an equal text in another string object
        // keeps its layout. Nothing but the text is compared: TextScale, MaxSize, ProcessMarkup
        // and the like have to be set before the first call for a text.
        if (source && (source.Get() == text.Get() || source->GetChars() == text->GetChars()))
            return tokens;
    }
    tokens = ProcessMarkup ? dfMarkupTokenizer::Tokenize(text) : dfPlainTextTokenizer::Tokenize(text);
    // Lines count tokens: a new token list needs its own.
    if (lines)
        lines->Release();
    lines.Reset();
    // Measured once per list; line breaking and drawing both rely on the stored Width.
    for (int32_t i = 0; i < tokens->GetCount(); ++i)
        CalculateTokenRenderSize(*(*tokens)[i]);
    return tokens;
}

// Stores a token's size in font pixels. Text and white space get their summed glyph widths,
// rounded up; a sprite tag gets the line height and a width in the atlas item's proportions; other
// tokens keep the size they come with.
void dfDynamicFontRenderer::CalculateTokenRenderSize(dfTextToken& token)
{
    dfEngineFont& font = EngineFont();
    const float s = TextScale;
    // Glyphs are requested at whole sizes, rounded up: font size 15 at scale 1.5 is 22.5, so 23.
    const int32_t f = Mathf::CeilToInt(static_cast<float>(font.get_FontSize()) * s);
    const float spacing = static_cast<float>(CharacterSpacing) * s;
    switch (token.TokenType)
    {
    case dfTextTokenType::Text:
    case dfTextTokenType::Whitespace:
    {
        const bool text = token.TokenType == dfTextTokenType::Text;
        const managed::Ref<managed::String> value = token.get_Value();
        const managed::Ref<dfEngineFont::CharacterInfoArray> characters = font.GetCharacters(value, f, 0);
        const std::u16string& chars = value->GetChars();
        float width = 0.0f;
        for (size_t i = 0; i < chars.size(); ++i)
        {
            // Read by position without a bounds check, so GetCharacters has to answer one record
            // per character.
            const CharacterInfo& c = characters->begin()[i];
            if (chars[i] == u'\t')
                width += static_cast<float>(TabSize);
            else if (chars[i] == u' ')
                width += c.width + spacing;
            else if (text)
                width += c.vert.x + c.vert.width;
        }
        // The spacing is counted for length - 2 gaps only, as the kit has always measured it.
        if (text && token.get_Length() > 2)
            width += static_cast<float>(token.get_Length() - 2) * spacing;
        // A word of 5 characters whose glyphs sum to 40.3, with spacing 2, gets 40.3 + 3 * 2 =
        // 46.3, stored as 47.
        token.Width = Mathf::CeilToInt(width);
        token.Height = font.get_LineHeight();
        return;
    }
    case dfTextTokenType::StartTag:
        // Measured only with an atlas and exactly one attribute, whose value names the atlas item.
        if (IsTag(token, SpriteTag()) && SpriteAtlas && token.AttributeCount == 1)
        {
            const float h = static_cast<float>(font.get_LineSpacing()) * s;
            const managed::Ref<dfAtlas::ItemInfo> item = SpriteAtlas->get_Item(token.GetAttribute(0)->Value->get_Value());
            // An unknown item keeps width 0, yet the tag still gets the line height.
            int32_t width = 0;
            if (item)
            {
                const managed::Ref<VelmoEngine::Texture> texture = SpriteAtlas->get_Texture();
                const float textureWidth = texture ? static_cast<float>(texture->get_width()) : 0.0f;
                const float textureHeight = texture ? static_cast<float>(texture->get_height()) : 0.0f;
                // Region is in fractions of the texture, so both sides become pixels before the
                // ratio is taken. A region of 0.25 by 0.125 in a 256 by 512 texture is 64 by 64
                // pixels, so h = 20 gives width 20; the bare fractions would give 40.
                width = Mathf::CeilToInt(h * (item->Region.width * textureWidth) /
                                         (item->Region.height * textureHeight));
            }
            token.Width = width;
            token.Height = Mathf::CeilToInt(h);
        }
        return;
    default:
        return;
    }
}

// Breaks greedily in one walk over the tokens: lineStart is the open line's first token, lastBreak
// the latest white space and lineWidth the width so far. A line closes at a newline or, with
// WordWrap, before a word or sprite that would reach MaxSize.x. A word with no white space to
// break at before it stays on its line, and ClipRight cuts it later.
const managed::Ref<dfDynamicFontRenderer::LineList>& dfDynamicFontRenderer::CalculateLinebreaks()
{
    if (lines)
        return lines;
    lines = LineList::Obtain();
    const float h = static_cast<float>(EngineFont().get_LineSpacing()) * TextScale;
    const int32_t count = tokens->GetCount();
    int32_t lineStart = 0, lastBreak = 0, index = 0;
    int64_t lineWidth = 0;
    // Goes a little past the height limit: with h = 20 and MaxSize.y = 50 it runs while lines * 20
    // <= 70, so it stops once 4 lines are closed. ClipBottom takes care of what lies too low.
    while (index < count && static_cast<float>(lines->get_Count()) * h <= MaxSize.y + h)
    {
        const dfTextToken& token = *(*tokens)[index];
        const dfTextTokenType type = token.TokenType;
        if (type == dfTextTokenType::Newline)
        {
            // The newline token belongs to the line it ends, so two newlines in a row give a line
            // of their own and keep the blank line's height.
            lines->Add(dfLineRenderInfo::Obtain(lineStart, index));
            lineStart = lastBreak = ++index;
            lineWidth = 0;
            continue;
        }
        // lastBreak must lie after lineStart. Without that test a long first word would close an
        // empty line, and the step past lastBreak would then skip the word itself.
        const bool canBreak = WordWrap && lastBreak > lineStart &&
                              (type == dfTextTokenType::Text ||
                               (type == dfTextTokenType::StartTag && IsTag(token, SpriteTag())));
        // Reaching the limit exactly is enough: 80 + 20 against a MaxSize.x of 100 breaks.
        if (canBreak && static_cast<float>(lineWidth + token.Width) >= MaxSize.x)
        {
            // The white space at the break is skipped; the tokens after it are measured again.
            lines->Add(dfLineRenderInfo::Obtain(lineStart, lastBreak - 1));
            // With words at 0, 2 and 4, white space at 1 and 3, and token 4 too wide, the line is
            // 0 to 2 and the next starts at 4. lastBreak then equals lineStart, so the new line
            // has no break yet.
            index = lineStart = ++lastBreak;
            lineWidth = 0;
            continue;
        }
        if (type == dfTextTokenType::Whitespace)
            lastBreak = index;
        lineWidth += token.Width;
        ++index;
    }
    // The rest, also past the height limit, is one last line.
    if (lineStart < count)
        lines->Add(dfLineRenderInfo::Obtain(lineStart, count - 1));
    for (int32_t i = 0; i < lines->get_Count(); ++i)
    {
        dfLineRenderInfo& line = *lines->get_Item(i);
        line.LineHeight = h;
        int64_t width = 0;
        // Summed afresh over the final range. White space before a newline counts, so it shifts
        // centred and right-aligned lines.
        for (int32_t t = line.StartOffset; t <= line.EndOffset && t < count; ++t)
            width += (*tokens)[t]->Width;
        line.LineWidth = static_cast<float>(width);
    }
    return lines;
}

int32_t dfDynamicFontRenderer::CalculateLineAlignment(const dfLineRenderInfo& line) const
{
    if (TextAlign == dfTextAlignment::Left || line.LineWidth < 1.0f)
        return 0;
    // With MaxSize.x 100 and a line of 41, 59 are left: right alignment moves the line by 59,
    // centring by 29.5, rounded up to 30.
    float offset = MaxSize.x - line.LineWidth;
    if (TextAlign != dfTextAlignment::Right)
        offset *= 0.5f;
    // A line wider than MaxSize.x would get a negative offset; held at 0, it starts at the left
    // edge and loses its right end.
    return Mathf::CeilToInt(std::max(0.0f, offset));
}

int32_t dfDynamicFontRenderer::GetAnticipatedVertCount() const
{
    // An estimate used to reserve room, so it need not match the number of vertices written.
    const int64_t perCharacter = 4 + (Shadow ? 4 : 0) + (Outline ? 4 : 0);
    int64_t count = 0;
    for (int32_t i = 0; tokens && i < tokens->GetCount(); ++i)
    {
        const dfTextToken& token = *(*tokens)[i];
        if (token.TokenType == dfTextTokenType::Text)
            count += perCharacter * static_cast<int64_t>(token.GetChars().size());
        else if (token.TokenType == dfTextTokenType::StartTag)
            count += 4;
    }
    // Summed in 64 bits and capped, so a huge text cannot turn into a negative count.
    return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

// ---- Rendering -----------------------------------------------------------------------------------------------

void dfDynamicFontRenderer::Render(managed::Ref<managed::String> text, managed::Ref<dfRenderData> destination)
{
    if (!destination)
        managed::Throw(managed::New<managed::ArgumentNullException>("destination"));
    std::vector<Color32>& stack = ColorStack();
    // The stack outlives the call, so a colour tag left open by an earlier text must not tint this
    // one. The white base is what text outside any colour tag is multiplied with.
    stack.clear();
    stack.push_back(Color32(255, 255, 255, 255));
    Tokenize(text);
    const managed::Ref<LineList> laidOut = CalculateLinebreaks();
    destination->EnsureCapacity(GetAnticipatedVertCount());

    // The pen runs in font pixels and RenderText multiplies by PixelRatio, so the offset is
    // divided first. An offset of 5 at ratio 2 starts the pen at 3, drawn at 6.
    Vector3 pen(static_cast<float>(Mathf::CeilToInt(VectorOffset.x / PixelRatio)),
                static_cast<float>(Mathf::CeilToInt(VectorOffset.y / PixelRatio)),
                static_cast<float>(Mathf::CeilToInt(VectorOffset.z / PixelRatio)));
    int32_t widest = 0;
    int64_t totalHeight = 0;
    dfRenderData* sprites = SpriteBuffer.Get();
    for (int32_t i = 0; i < laidOut->get_Count(); ++i)
    {
        const dfLineRenderInfo& line = *laidOut->get_Item(i);
        // The counts before drawing mark where this line's quads begin, so the cuts below leave
        // earlier content of the buffers alone.
        const int32_t start = destination->Vertices->get_Count();
        const int32_t spriteStart = sprites ? sprites->Vertices->get_Count() : 0;
        RenderLine(line, pen, *destination);
        pen.y -= line.LineHeight;
        widest = std::max(widest, VelmoEngine::detail::SaturatingToInt32(static_cast<double>(line.LineWidth)));
        totalHeight += Mathf::CeilToInt(line.LineHeight);
        if (line.LineWidth > MaxSize.x)
        {
            ClipRight(destination.Get(), start);
            ClipRight(sprites, spriteStart);
        }
        // Runs for each line, as line breaking lets lines through below MaxSize.y.
        ClipBottom(destination.Get(), start);
        ClipBottom(sprites, spriteStart);
    }
    RenderedSize = Vector2(std::min(MaxSize.x, static_cast<float>(widest)) * TextScale,
                           std::min(MaxSize.y, static_cast<float>(totalHeight)) * TextScale);
}

// Gives the full laid-out size: unlike RenderedSize it is neither held to MaxSize nor multiplied
// by TextScale. The layout is kept, so a Render of the same text right after it does not measure
// again.
VelmoEngine::Vector2 dfDynamicFontRenderer::MeasureString(managed::Ref<managed::String> text)
{
    Tokenize(text);
    const managed::Ref<LineList> laidOut = CalculateLinebreaks();
    float width = 0.0f, height = 0.0f;
    for (int32_t i = 0; i < laidOut->get_Count(); ++i)
    {
        const dfLineRenderInfo& line = *laidOut->get_Item(i);
        width = std::max(width, line.LineWidth);
        height += line.LineHeight;
    }
    return Vector2(width, height);
}

// Draws the line's tokens from left to right. Colour tags push and pop on the stack that Render
// prepares, so a colour opened on one line still holds on the next; the pen is a copy, so the
// alignment shift stays within this line.
void dfDynamicFontRenderer::RenderLine(const dfLineRenderInfo& line, Vector3 pen, dfRenderData& destination)
{
    std::vector<Color32>& stack = ColorStack();
    pen.x += static_cast<float>(CalculateLineAlignment(line));
    for (int32_t i = line.StartOffset; i <= line.EndOffset && i < tokens->GetCount(); ++i)
    {
        dfTextToken& token = *(*tokens)[i];
        switch (token.TokenType)
        {
        case dfTextTokenType::Text:
            RenderText(token, stack.back(), pen, destination);
            break;
        case dfTextTokenType::StartTag:
            // A sprite needs both the atlas and its buffer. If either is missing nothing is drawn,
            // but the pen still moves by the tag's width.
            if (IsTag(token, SpriteTag()) && SpriteAtlas && SpriteBuffer)
                RenderSprite(token, stack.back(), pen, SpriteBuffer);
            else if (IsTag(token, ColorTag()))
                stack.push_back(ParseColor(token));
            break;
        case dfTextTokenType::EndTag:
            // The white base colour stays.
            if (IsTag(token, ColorTag()) && stack.size() > 1)
                stack.pop_back();
            break;
        default:
            break;
        }
        // Moves by the measured Width whether the token was drawn or not, which keeps drawing in
        // step with line breaking.
        pen.x += static_cast<float>(token.Width);
    }
}

Color32 dfDynamicFontRenderer::ApplyOpacity(Color32 color) const
{
    // Replaces the alpha instead of scaling it: at Opacity 1 each colour ends with 255, whatever
    // alpha it came with.
    color.a = LowByte(Opacity * 255.0f);
    return color;
}

// Appends up to three layers per character, shadow, outline and glyph, so the glyph lies on top
// when the buffer is drawn in order.
void dfDynamicFontRenderer::RenderText(dfTextToken& token, Color32 color, Vector3 pen, dfRenderData& destination)
{
    dfEngineFont& font = EngineFont();
    // Must be the same size as in CalculateTokenRenderSize, or the glyphs would not match the
    // measured widths.
    const int32_t f = Mathf::CeilToInt(static_cast<float>(font.get_FontSize()) * TextScale);
    const managed::Ref<managed::String> value = token.get_Value();
    const managed::Ref<dfEngineFont::CharacterInfoArray> characters = font.GetCharacters(value, f, 0);
    destination.Material = font.get_Material();

    const Color32 top = ApplyOpacity(MultiplyColors(color, DefaultColor));
    const Color32 bottom = BottomColor ? ApplyOpacity(MultiplyColors(color, *BottomColor)) : top;
    // Follows the corner order used below: upper left, upper right, lower right, lower left.
    // AddUVCoords and both clip methods depend on that order.
    const std::array<Color32, 4> glyphColors = {top, top, bottom, bottom};
    const Color32 shadow = ApplyOpacity(ShadowColor), outline = ApplyOpacity(OutlineColor);
    const std::array<Color32, 4> shadowColors = {shadow, shadow, shadow, shadow};
    const std::array<Color32, 4> outlineColors = {outline, outline, outline, outline};
    const float p = PixelRatio;
    // At font size 16 and TextScale 1.5, f is 24 and the shift is -8 plus the glyph offset, so an
    // enlarged glyph moves down.
    const float glyphShift = static_cast<float>(font.get_FontSize() - f + font.get_GlyphOffset());

    float x = pen.x;
    const float y = pen.y;
    const size_t length = value->GetLength();
    for (size_t i = 0; i < length; ++i)
    {
        if (i > 0)
            x += static_cast<float>(CharacterSpacing) * TextScale;
        const CharacterInfo& c = characters->begin()[i];
        const float left = x + c.vert.x;
        const float upper = y + glyphShift + c.vert.y;
        const float right = left + c.vert.width;
        // With y pointing up, vert.height has to be negative for this to be the lower edge, which
        // ClipBottom expects in corners 2 and 3.
        const float lower = upper + c.vert.height;
        const std::array<Vector3, 4> corners = {Vector3(left * p, upper * p, 0.0f), Vector3(right * p, upper * p, 0.0f),
                                                Vector3(right * p, lower * p, 0.0f), Vector3(left * p, lower * p, 0.0f)};
        if (Shadow)
            AddQuad(destination, corners, Vector3(ShadowOffset.x * p, ShadowOffset.y * p, 0.0f), shadowColors, c);
        if (Outline)
        {
            const float reach = static_cast<float>(OutlineSize) * p;
            for (const Vector2& o : kOutlineOffsets)
                AddQuad(destination, corners, Vector3(o.x * reach, o.y * reach, 0.0f), outlineColors, c);
        }
        AddQuad(destination, corners, Vector3(), glyphColors, c);
        // Rounded up per glyph: 0.5 + 6.7 = 7.2 advances by 8. The next token does not continue
        // from this x but from the pen plus the token's Width.
        x += static_cast<float>(Mathf::CeilToInt(c.vert.x + c.vert.width));
    }
}

void dfDynamicFontRenderer::RenderSprite(dfTextToken& token, Color32 color, Vector3 pen,
                                         const managed::Ref<dfRenderData>& buffer)
{
    const managed::Ref<dfTextTokenAttribute> attribute = token.GetAttribute(0);
    if (!attribute || !attribute->Value)
        return;
    // RenderLine has already checked SpriteAtlas, so there is no test here; an unknown item draws
    // nothing.
    const managed::Ref<dfAtlas::ItemInfo> item = SpriteAtlas->get_Item(attribute->Value->get_Value());
    if (!item)
        return;
    dfSprite::RenderOptions options{};
    options.Atlas = SpriteAtlas;
    options.SpriteInfo = item;
    options.Color = color;
    options.PixelsToUnits = PixelRatio;
    // The size measured before line breaking, so the sprite fills the room the line kept for it.
    options.Size = Vector2(static_cast<float>(token.Width), static_cast<float>(token.Height));
    options.FillAmount = 1.0f;
    options.Offset = pen;
    dfSprite::RenderSprite(buffer, options);
}

Color32 dfDynamicFontRenderer::ParseColor(dfTextToken& token) const
{
    // A tag without exactly one attribute gives opaque white, the same as the stack's base colour,
    // and skips Opacity.
    if (token.AttributeCount != 1)
        return Color32(255, 255, 255, 255);
    const managed::Ref<dfTextTokenAttribute> attribute = token.GetAttribute(0);
    const managed::Ref<managed::String> value = attribute->Value->get_Value();
    const std::u16string& chars = value->GetChars();
    Color32 color;
    // The prefix and six hex digits: FF8000 gives red 255, green 128, blue 0. Other texts go to
    // dfMarkupStyle with DefaultColor as the fallback.
    if (chars.size() == 7 && chars[0] == KitTexts::kHexColorPrefix)
    {
        int32_t number = 0;
        // Seven characters with the prefix but no valid hex number become black.
        if (!managed::TryParseHexInt32(std::u16string_view(chars).substr(1), number))
            number = 0;
        color = Color32(static_cast<uint8_t>((number >> 16) & 0xff), static_cast<uint8_t>((number >> 8) & 0xff),
                        static_cast<uint8_t>(number & 0xff), 255);
    }
    else
        color = Color32::op_Implicit(dfMarkupStyle::ParseColor(value, Color32::op_Implicit(DefaultColor)));
    return ApplyOpacity(color);
}

// ---- Cutting at the maximum size -----------------------------------------------------------------------------

void dfDynamicFontRenderer::ClipRight(dfRenderData* buffer, int32_t start) const
{
    if (!buffer)
        return;
    // In output units like the vertices, while MaxSize is in font pixels.
    const float limit = VectorOffset.x + MaxSize.x * PixelRatio;
    Vector3* v = buffer->Vertices->data();
    Vector2* uv = buffer->UV->data();
    const int32_t count = std::min({buffer->Vertices->get_Count(), buffer->UV->get_Count()});
    // Steps by whole quads, so from start on the buffer may hold nothing but groups of four
    // vertices in the corner order of RenderText.
    for (int32_t i = std::max(start, 0); i + 3 < count; i += 4)
    {
        if (!(v[i + 1].x > limit))
            continue;
        const float w = v[i + 1].x - v[i].x;
        // t is the share of the width cut off. A quad from 90 to 110 with the limit at 105 gives 1
        // - 15 / 20 = 0.25, so the right u moves a quarter of the way back to the left one.
        const float t = w != 0.0f ? CutFraction(1.0f - (limit - v[i].x) / w) : 0.0f;
        // A quad wholly past the limit shrinks to zero width and stays in the buffer, so the
        // triangle indices remain valid.
        for (int32_t k = 0; k < 4; ++k)
            v[i + k].x = std::min(v[i + k].x, limit);
        const float u = uv[i + 1].x + (uv[i].x - uv[i + 1].x) * t;
        uv[i + 1].x = u;
        uv[i + 2].x = u;
    }
}

void dfDynamicFontRenderer::ClipBottom(dfRenderData* buffer, int32_t start) const
{
    if (!buffer)
        return;
    const float limit = VectorOffset.y - MaxSize.y * PixelRatio;
    Vector3* v = buffer->Vertices->data();
    Vector2* uv = buffer->UV->data();
    Color32* colors = buffer->Colors->data();
    const int32_t count =
        std::min({buffer->Vertices->get_Count(), buffer->UV->get_Count(), buffer->Colors->get_Count()});
    for (int32_t i = std::max(start, 0); i + 3 < count; i += 4)
    {
        // A quad ending exactly on the limit passes this test, but its t is 0 and nothing changes.
        if (!(v[i + 3].y <= limit))
            continue;
        const float h = v[i].y - v[i + 3].y;
        // A quad from y = 10 down to -10 with the limit at -5 gives 1 - 15 / 20 = 0.25: the lower
        // corners take UV and colour from a quarter of the way up.
        const float t = h != 0.0f ? CutFraction(1.0f - std::fabs(v[i].y - limit) / h) : 0.0f;
        for (int32_t k = 0; k < 4; ++k)
            v[i + k].y = std::max(v[i + k].y, limit);
        // Both UV axes are interpolated, because a flipped glyph's vertical edges run along u.
        uv[i + 3] = Vector2::Lerp(uv[i + 3], uv[i], t);
        uv[i + 2] = Vector2::Lerp(uv[i + 2], uv[i + 1], t);
        // One colour serves both lower corners, as AddQuad's callers give the left and right side
        // the same colours; a gradient keeps its slope across the cut.
        const Color32 cut = LerpColor(colors[i + 3], colors[i], t);
        colors[i + 3] = cut;
        colors[i + 2] = cut;
    }
}

// ---- Widths and tab stops ------------------------------------------------------------------------------------

managed::Ref<dfFontRendererBase::FloatArray> dfDynamicFontRenderer::GetCharacterWidths(
    managed::Ref<managed::String> text)
{
    if (!text)
        managed::Throw(managed::New<managed::ArgumentNullException>("text"));
    dfEngineFont& font = EngineFont();
    const int32_t f = Mathf::CeilToInt(static_cast<float>(font.get_FontSize()) * TextScale);
    const managed::Ref<dfEngineFont::CharacterInfoArray> characters = font.GetCharacters(text, f, 0);
    const std::u16string& chars = text->GetChars();
    managed::Ref<FloatArray> widths = FloatArray::Create(static_cast<int32_t>(chars.size()));
    float x = 0.0f;
    for (size_t i = 0; i < chars.size(); ++i)
    {
        const CharacterInfo& c = characters->begin()[i];
        const float previous = x;
        if (chars[i] == u'\t')
            x += static_cast<float>(TabSize);
        else if (chars[i] == u' ')
            x += c.width;
        else
            x += c.vert.x + c.vert.width;
        // The sum so far is in font pixels, so the difference is scaled to output units.
        // CharacterSpacing is not part of these widths.
        widths->begin()[i] = (x - previous) * PixelRatio;
    }
    return widths;
}

float dfDynamicFontRenderer::GetTabStop(float position)
{
    const float scale = PixelRatio * TextScale;
    // The first stop beyond the position wins, so the list has to ascend. With stops 50 and 100,
    // scale 2 and position 120, the first gives 100 and is passed over, and 200 is returned.
    for (int32_t i = 0; TabStops && i < TabStops->get_Count(); ++i)
    {
        const float stop = static_cast<float>(TabStops->get_Item(i)) * scale;
        if (stop > position)
            return stop;
    }
    // Past the last stop the step counts from the position itself, not from a grid: position 130
    // with TabSize 48 at scale 1 gives 178.
    if (TabSize > 0)
        return position + static_cast<float>(TabSize) * scale;
    // Without a tab size the step is four times the font size.
    return position + 4.0f * static_cast<float>(EngineFont().get_FontSize()) * scale;
}

} // namespace GuiKit
