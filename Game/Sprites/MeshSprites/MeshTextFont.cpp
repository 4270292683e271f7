/*
 * Lays out strings in a bitmap font: it measures them, wraps them to a width and emits one
 * textured, coloured quad per visible glyph or symbol. These three walks step a pen in whole font
 * pixels and must agree on spacing, kerning and symbol matching, or text would not fill the block
 * measured for it. Scale enters only when a quad is placed. Line heights come from the owner,
 * which must be set before text is measured. A changed material, texture rectangle or spacing
 * makes the enabled text sprites that use the font rebuild.
 */
#include "Game/Sprites/MeshSprites/MeshTextFont.h"

#include "Game/Core/Quality.h"
#include "Game/Sprites/Kit/SpriteTools.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Type.h"

#include <algorithm>
#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

using VelmoEngine::Color;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
namespace SS = SpriteStrings;

namespace {

// The pen's step over a glyph: spacing and advance, and the kerning after previous when there is one.
int32_t MeshTextFontAdvance(sBMGlyph& glyph, int32_t spacingX, int32_t previous)
{
    // A previous of 0 means that no character precedes, so no kerning applies. Spacing 1, advance
    // 10 and kerning -2 give a step of 9.
    int32_t step = BMFontWrapAdd(spacingX, glyph.advance);
    if (previous != 0)
        step = BMFontWrapAdd(step, glyph.GetKerning(previous));
    return step;
}

float MeshTextFontF(double value) { return static_cast<float>(value); }

// One picture's rectangle in text units and on the texture, with its colour. Text y grows upwards,
// so later lines have lower values.
struct MeshTextFontQuad
{
    float left = 0, top = 0, right = 0, bottom = 0;
    float uLeft = 0, vTop = 0, uRight = 0, vBottom = 0;
    Color color;
};

// A picture (glyph or symbol: x, y, width, height on the page) at pen position (penX, penY) in font pixels.
template <class Picture>
MeshTextFontQuad MeshTextFontPlace(int32_t penX, int32_t penY, const Picture& picture, Vector2 scale, float pageLeft,
                                   float pageTop, float perPixelU, float perPixelV)
{
    MeshTextFontQuad q;
    const double sx = scale.x;
    const double sy = scale.y;
    q.left = MeshTextFontF(sx * static_cast<float>(penX));
    // The pen counts downwards, hence the minus. With scale 0.5, pen (10, 20) and a picture 8 wide
    // and 6 high, left is 5, top -10, right 9 and bottom -13.
    q.top = MeshTextFontF(-sy * static_cast<float>(penY));
    q.right = MeshTextFontF(q.left + sx * static_cast<float>(picture.width));
    q.bottom = MeshTextFontF(q.top - sy * static_cast<float>(picture.height));
    q.uLeft = MeshTextFontF(pageLeft + static_cast<double>(perPixelU) * static_cast<float>(picture.x));
    // Picture rows count from the top of the page while v grows upwards. With pageTop 1 and 1/256
    // per pixel, a picture at y 64 and 32 high runs from v 0.75 down to 0.625.
    q.vTop = MeshTextFontF(pageTop - static_cast<double>(perPixelV) * static_cast<float>(picture.y));
    q.uRight = MeshTextFontF(q.uLeft + static_cast<double>(perPixelU) * static_cast<float>(picture.width));
    q.vBottom = MeshTextFontF(q.vTop - static_cast<double>(perPixelV) * static_cast<float>(picture.height));
    return q;
}

// Channels 0 and 15 are the whole picture; a single channel is drawn at about half the colour, lifted in its own
// component.
Color MeshTextFontChannelColor(Color current, int32_t channel)
{
    if (channel == 0 || channel == 15)
        return current;
    // For channel 4 a red of 1 becomes 0.49 + 0.51 = 1 again, while green and blue stay at about
    // half. A value that names several channels, such as 3, is dimmed with no lift.
    Color c = Color::op_Multiply(current, 0.49f);
    const double lift = 0.51f;
    switch (channel)
    {
    case 1: c.b = MeshTextFontF(c.b + lift); break;
    case 2: c.g = MeshTextFontF(c.g + lift); break;
    case 4: c.r = MeshTextFontF(c.r + lift); break;
    case 8: c.a = MeshTextFontF(c.a + lift); break;
    default: break;
    }
    return c;
}

} // namespace

MeshTextFont::MeshTextFont()
    : bitmapFont(managed::New<sBMFont>()), textureName(Str(SS::kFontTextureName)),
      colorStack(managed::New<ColorStack>())
{
}

// Raises when there is no bitmap font, unlike the two texture sizes below, which then answer 1.
int32_t MeshTextFont::get_size() const
{
    if (!bitmapFont.Get())
        managed::RaiseNullReference();
    return bitmapFont->size;
}

int32_t MeshTextFont::get_textureWidth() const
{
    return bitmapFont.Get() ? bitmapFont->textureWidth : 1;
}

int32_t MeshTextFont::get_textureHeight() const
{
    return bitmapFont.Get() ? bitmapFont->textureHeight : 1;
}

void MeshTextFont::set_material(managed::Ref<VelmoEngine::Material> value)
{
    // Setting the same material again stops here, which spares the search through every behaviour
    // and the rebuild of the matching sprites. The setters below do the same for their values.
    if (VelmoEngine::Object::CompareBaseObjects(material.Get(), value.Get()))
        return;
    material = std::move(value);
    RefreshTextSprites();
}

void MeshTextFont::set_uvRect(Rect value)
{
    if (uvRect.x == value.x && uvRect.y == value.y && uvRect.width == value.width && uvRect.height == value.height)
        return;
    uvRect = value;
    RefreshTextSprites();
}

void MeshTextFont::set_spacingX(int32_t value)
{
    if (spacingX == value)
        return;
    spacingX = value;
    RefreshTextSprites();
}

void MeshTextFont::set_spacingY(int32_t value)
{
    if (spacingY == value)
        return;
    spacingY = value;
    RefreshTextSprites();
}

managed::Ref<VelmoEngine::Texture> MeshTextFont::LoadTexture()
{
    // The suffix selects the resource variant for the current quality. The result is null when the
    // resource is missing or is not a texture.
    const managed::Ref<VelmoEngine::Object> found =
        VelmoEngine::Resources::Load(textureName + Quality::GetAssetSuffix());
    return VelmoEngine::As<VelmoEngine::Texture>(found);
}

// Reading can change the material: in play mode on a high-end device, the first read loads the
// page and puts it on the material. Once that has succeeded, reads return whatever main texture
// the material holds.
managed::Ref<VelmoEngine::Texture> MeshTextFont::get_texture()
{
    if (!material)
        return nullptr;
    if (VelmoEngine::Application::get_isPlaying() && Quality::IsHighEndDevice() && !loadedTexture)
    {
        loadedTexture = LoadTexture();
        // Also when nothing was found: the material then draws without a page, and the next read tries again.
        material->set_mainTexture(loadedTexture);
    }
    return material->get_mainTexture();
}

void MeshTextFont::RefreshTextSprites()
{
    // Every loaded text sprite, in the engine's order: the behaviours that use a font (the text sprite class is
    // declared after the font and reached through the interface it implements).
    const managed::Ref<VelmoEngine::ObjectArray> sprites =
        SpriteTools::FindAllOfType(managed::TypeOf<VelmoEngine::MonoBehaviour>());
    const managed::Ref<MeshTextFont> self(this);
    for (int32_t i = 0; i < sprites->GetLength(); ++i)
    {
        const managed::Ref<managed::Object> object = sprites->GetObjectAt(i);
        auto* behaviour = dynamic_cast<VelmoEngine::Behaviour*>(object.Get());
        auto* user = dynamic_cast<IMeshTextFontUser*>(object.Get());
        // Both casts give null for an empty entry or an unrelated class, so those are skipped
        // before anything is called on them.
        if (!behaviour || !user || !behaviour->IsAlive() || !behaviour->get_enabled())
            continue;
        const managed::Ref<VelmoEngine::GameObject> gameObject = behaviour->get_gameObject();
        if (!gameObject || !gameObject->get_activeSelf())
            continue;
        const managed::Ref<MeshTextFont> font = user->get_Font();
        if (!FontsMatch(self, font))
            continue;
        // None first: the same font again would be no change, and no rebuild.
        user->set_Font(nullptr);
        user->set_Font(font);
    }
}

bool MeshTextFont::IsSameFont(managed::Ref<MeshTextFont> other)
{
    return other && other.Get() == this;
}

// An absent font matches nothing, not even another absent one. Both fonts are asked, so the answer
// does not depend on the order of the arguments.
bool MeshTextFont::FontsMatch(managed::Ref<MeshTextFont> a, managed::Ref<MeshTextFont> b)
{
    if (!a || !b)
        return false;
    if (a.Get() == b.Get())
        return true;
    return a->IsSameFont(b) || b->IsSameFont(a);
}

void MeshTextFont::LogNotice()
{
    VelmoEngine::Debug::Log(SS::kFontNotice);
}

// Raises without an owner. MeasureText needs it for any text it really measures, EmitGlyphs only
// when it meets a line break.
int32_t MeshTextFont::OwnerLineHeight()
{
    if (!owner.Get())
        managed::RaiseNullReference();
    return owner->GetLayoutLineHeight();
}

// Answers in unscaled font pixels: the widest line by the summed line heights. Lines of 30 and 50
// with a line height of 20 give (50, 40). Each step includes spacingX, so a line's width also
// holds the spacing after its last glyph.
Vector2 MeshTextFont::MeasureText(managed::Ref<managed::String> text, bool encoding, SymbolTint symbolTint)
{
    if (!bitmapFont || !bitmapFont->get_isValid() || !text || text->GetLength() == 0)
        return Vector2();
    // Colour codes take no room, so they go first. The scan below must index the stripped string,
    // which is why its characters are fetched only afterwards.
    if (encoding)
        text = SpriteTools::StripColorCodes(text);
    const std::u16string& chars = text->GetChars();
    const int32_t length = static_cast<int32_t>(chars.size());
    const bool symbols = encoding && symbolTint != SymbolTint::None;
    int32_t x = 0;
    int32_t y = 0;
    int32_t widest = 0;
    int32_t previous = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = chars[static_cast<size_t>(i)];
        if (c == SS::kLineBreak)
        {
            widest = std::max(widest, x);
            x = 0;
            y = BMFontWrapAdd(y, OwnerLineHeight());
            previous = 0;
            continue;
        }
        // Other control characters have no width but break the kerning pair.
        if (c < u' ')
        {
            previous = 0;
            continue;
        }
        const managed::Ref<sBMSymbol> symbol = symbols ? bitmapFont->MatchSymbol(text, i, length) : nullptr;
        if (symbol)
        {
            x = BMFontWrapAdd(x, BMFontWrapAdd(spacingX, symbol->width));
            // The loop's own increment supplies the last character of the symbol, hence the minus
            // one.
            i = BMFontWrapAdd(i, symbol->get_length() - 1);
            previous = 0;
            continue;
        }
        const managed::Ref<sBMGlyph> glyph = bitmapFont->GetGlyph(c);
        // A character without a glyph leaves previous alone, so kerning reaches across it.
        // EmitGlyphs does the same.
        if (!glyph)
            continue;
        x = BMFontWrapAdd(x, MeshTextFontAdvance(*glyph, spacingX, previous));
        previous = c;
    }
    // The last line has no break after it and is added here; a text that ends in a break therefore
    // counts one more, empty line.
    const int32_t height = BMFontWrapAdd(y, OwnerLineHeight());
    return Vector2(static_cast<float>(std::max(x, widest)), static_cast<float>(height));
}

// The width is given in multiples of the font size: 10 at size 32 allows 320 pixels. Everything
// before start is already in the builder, and the characters from start to i are the pending word.
// A width that rounds below one pixel returns the text unchanged, before the text is checked for
// null.
managed::Ref<managed::String> MeshTextFont::WrapText(managed::Ref<managed::String> text, float width, bool multiline,
                                                     bool encoding, SymbolTint symbolTint)
{
    if (!bitmapFont.Get())
        managed::RaiseNullReference();
    const float product = static_cast<float>(static_cast<double>(width) * bitmapFont->size);
    const int32_t lineWidth = VelmoEngine::Mathf::RoundToInt(product);
    if (lineWidth < 1)
        return text;
    if (!text.Get())
        managed::RaiseNullReference();
    const std::u16string& chars = text->GetChars();
    const int32_t length = static_cast<int32_t>(chars.size());
    const bool symbols = encoding && symbolTint != SymbolTint::None;
    managed::Ref<managed::StringBuilder> builder = managed::New<managed::StringBuilder>();
    auto copy = [&](int32_t from, int32_t count) {
        builder->Append(std::u16string_view(chars).substr(static_cast<size_t>(from), static_cast<size_t>(count)));
    };
    int32_t remaining = lineWidth;
    int32_t previous = 0;
    int32_t start = 0;
    // Set once a word and its space have been copied to the current line, so that an overflow can
    // break there instead of inside a word.
    bool word = false;
    int32_t i = 0;
    for (; i < length; ++i)
    {
        const char16_t c = chars[static_cast<size_t>(i)];
        if (c == SS::kLineBreak)
        {
            // With multiline off the result ends before the first break, and the rest of the text
            // is dropped.
            if (!multiline)
                break;
            remaining = lineWidth;
            if (start < i)
                copy(start, i - start + 1);
            else
                builder->Append(SS::kLineBreak);
            word = false;
            start = i + 1;
            previous = 0;
            continue;
        }
        // A space closes the pending word, and both are copied. There is no continue, because the
        // space's own width must still be charged to the line. Further spaces of a run stay
        // pending in front of the next word.
        if (c == u' ' && previous != u' ' && start < i)
        {
            copy(start, i - start + 1);
            word = true;
            start = i + 1;
            previous = u' ';
        }
        if (encoding && c == SS::kColorCodeOpen)
        {
            // Colour codes of three and eight characters are stepped over without taking width. As
            // start does not move, they are still copied along with the pending word.
            if (int64_t{i} + 2 < length && chars[static_cast<size_t>(i + 1)] == SS::kColorCodePop &&
                chars[static_cast<size_t>(i + 2)] == SS::kColorCodeClose)
            {
                i += 2;
                continue;
            }
            if (int64_t{i} + 7 < length && chars[static_cast<size_t>(i + 7)] == SS::kColorCodeClose)
            {
                i += 7;
                continue;
            }
        }
        const managed::Ref<sBMSymbol> symbol = symbols ? bitmapFont->MatchSymbol(text, i, length) : nullptr;
        const managed::Ref<sBMGlyph> glyph = symbol ? nullptr : bitmapFont->GetGlyph(c);
        if (!symbol && !glyph)
            continue;
        const int32_t w = symbol ? BMFontWrapAdd(spacingX, symbol->width) : MeshTextFontAdvance(*glyph, spacingX, previous);
        remaining = BMFontWrapSub(remaining, w);
        // Filling the line exactly still fits; only a negative remainder is an overflow.
        if (remaining >= 0)
            previous = c;
        else if (word && multiline)
        {
            // The unfinished word moves down whole; the spaces before it end the line above.
            while (start < length && chars[static_cast<size_t>(start)] == u' ')
                ++start;
            word = false;
            remaining = lineWidth;
            previous = 0;
            TerminateLine(builder);
            // Scanning resumes at the word's first character, with the full width again. At 10
            // pixels a character and a line of 40, \"ab cd\" overflows at d: \"ab \" in the
            // builder becomes \"ab\" plus a break, and c and d are measured anew. With word
            // cleared, a second overflow cuts the word, so the scan cannot repeat forever.
            i = start - 1;
            continue;
        }
        else
        {
            // Nothing allows a break at a space, so the pending part is cut just before this
            // character.
            if (i > start)
                copy(start, i - start);
            if (!multiline)
            {
                // Leaves nothing pending, so the copy after the loop adds no more and the text
                // ends at the overflow.
                start = i;
                break;
            }
            TerminateLine(builder);
            word = false;
            previous = 0;
            if (c == u' ')
            {
                // A space that would open the new line is dropped and costs no width there.
                start = i + 1;
                remaining = lineWidth;
            }
            else
            {
                start = i;
                // The character that overflowed becomes the first of the new line, so its width is
                // charged at once.
                remaining = BMFontWrapSub(lineWidth, w);
            }
        }
        if (symbol)
        {
            // Steps over the rest of the symbol, so its characters are not measured again as
            // glyphs.
            i = BMFontWrapAdd(i, symbol->get_length() - 1);
            previous = 0;
        }
    }
    // i is where the scan ended: the text's end, a line break (multiline off) or the overflowing character.
    if (start < i)
        copy(start, std::min(i, length) - start);
    return builder->ToString();
}

// Without a tint symbols are not matched and their characters count as glyphs, but colour codes
// are still skipped when encoding is set.
managed::Ref<managed::String> MeshTextFont::WrapText(managed::Ref<managed::String> text, float width, bool multiline,
                                                     bool encoding)
{
    return WrapText(std::move(text), width, multiline, encoding, SymbolTint::None);
}

// Encoding is off here, so colour codes are measured like ordinary characters.
managed::Ref<managed::String> MeshTextFont::WrapText(managed::Ref<managed::String> text, float width, bool multiline)
{
    return WrapText(std::move(text), width, multiline, false, SymbolTint::None);
}

// Turns a trailing space into the break, so that the space does not hang at the line's end: \"ab
// \" and \"ab\" both end as \"ab\" plus a break. A builder holding just one space keeps it and
// gets the break appended.
void MeshTextFont::TerminateLine(managed::Ref<managed::StringBuilder>& builder)
{
    if (!builder.Get())
        managed::RaiseNullReference();
    const int32_t length = builder->get_Length();
    if (length - 1 > 0 && builder->get_Chars(length - 1) == u' ')
        builder->set_Chars(length - 1, SS::kLineBreak);
    else
        builder->Append(SS::kLineBreak);
}

// Appends to the three lists without clearing them, so several texts can share them. Each quad
// adds four entries to every list, which keeps vertices, texture coordinates and colours matched
// by index.
void MeshTextFont::EmitGlyphs(managed::Ref<managed::String> text, Color color, managed::Ref<Vector3List> verts,
                              managed::Ref<Vector2List> uvs, managed::Ref<ColorList> cols, bool encoding,
                              SymbolTint symbolTint, LineAlignment alignment, int32_t lineWidth, Vector2 scale)
{
    // Lines are not aligned one by one: every line starts at x 0 (the text sprite places the whole block).
    (void)alignment;
    (void)lineWidth;
    if (!bitmapFont || !text)
        return;
    if (!bitmapFont->get_isValid())
    {
        VelmoEngine::Debug::LogError(SS::kFontInvalidError);
        return;
    }
    if (!colorStack)
        colorStack = managed::New<ColorStack>();
    // The stack is reused between calls, so colours left by an earlier text must go. The base
    // colour then lies at the bottom, below those that codes in the text add.
    colorStack->Clear();
    colorStack->Add(color);
    Color current = color;

    // Texture units per page pixel: a uvRect 0.5 wide over a page of 256 pixels gives 0.5 / 256.
    const float perPixelU = static_cast<float>(static_cast<double>(uvRect.width) / bitmapFont->textureWidth);
    const float perPixelV = static_cast<float>(static_cast<double>(uvRect.height) / bitmapFont->textureHeight);
    const float pageTop = static_cast<float>(static_cast<double>(uvRect.y) + uvRect.height);

    const std::u16string& chars = text->GetChars();
    const int32_t length = static_cast<int32_t>(chars.size());
    const bool symbols = encoding && symbolTint != SymbolTint::None;
    int32_t x = 0;
    int32_t y = 0;
    int32_t previous = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = chars[static_cast<size_t>(i)];
        if (c == SS::kLineBreak)
        {
            x = 0;
            y = BMFontWrapAdd(y, OwnerLineHeight());
            previous = 0;
            continue;
        }
        if (c < u' ')
        {
            previous = 0;
            continue;
        }
        if (encoding && c == SS::kColorCodeOpen)
        {
            const int32_t n = SpriteTools::ParseColorCode(text, i, colorStack);
            if (n > 0)
            {
                // A result above 0 is the number of characters the code took, and the stack's last
                // entry is now the colour to draw with. At 0 the opening sign falls through and is
                // drawn as an ordinary glyph.
                current = (*colorStack)[colorStack->GetCount() - 1];
                i += n - 1;
                continue;
            }
        }
        const managed::Ref<sBMSymbol> symbol = symbols ? bitmapFont->MatchSymbol(text, i, length) : nullptr;
        MeshTextFontQuad quad;
        if (!symbol)
        {
            const managed::Ref<sBMGlyph> glyph = bitmapFont->GetGlyph(c);
            if (!glyph)
                continue;
            // Kerning moves the pen before the quad is placed, so it shifts this glyph as well as
            // those after it. The total step equals the one MeasureText counts.
            if (previous != 0)
                x = BMFontWrapAdd(x, glyph->GetKerning(previous));
            // A space gets no quad but still moves the pen and counts as the previous character
            // for kerning.
            if (c == u' ')
            {
                x = BMFontWrapAdd(x, BMFontWrapAdd(spacingX, glyph->advance));
                previous = c;
                continue;
            }
            // The glyph's offsets shift only its quad; the pen continues from x without them.
            quad = MeshTextFontPlace(BMFontWrapAdd(x, glyph->offsetX), BMFontWrapAdd(y, glyph->offsetY), *glyph,
                                     scale, uvRect.x, pageTop, perPixelU, perPixelV);
            x = BMFontWrapAdd(x, BMFontWrapAdd(spacingX, glyph->advance));
            previous = c;
            quad.color = MeshTextFontChannelColor(current, glyph->channel);
        }
        else
        {
            quad = MeshTextFontPlace(x, y, *symbol, scale, uvRect.x, pageTop, perPixelU, perPixelV);
            x = BMFontWrapAdd(x, BMFontWrapAdd(spacingX, symbol->width));
            i = BMFontWrapAdd(i, symbol->get_length() - 1);
            previous = 0;
            // An untinted symbol keeps its own colours but takes the text's alpha, so it fades
            // together with the text.
            quad.color = symbolTint == SymbolTint::Tinted ? current : Color(1.0f, 1.0f, 1.0f, current.a);
        }
        // All three lists before any is written: no half quad.
        if (!verts.Get() || !uvs.Get() || !cols.Get())
            managed::RaiseNullReference();
        for (int k = 0; k < 4; ++k)
            cols->Add(quad.color);
        // The corners run right top, right bottom, left bottom, left top. The texture coordinates
        // below must keep this order, or the picture would appear turned or mirrored.
        verts->Add(Vector3(quad.right, quad.top, 0.0f));
        verts->Add(Vector3(quad.right, quad.bottom, 0.0f));
        verts->Add(Vector3(quad.left, quad.bottom, 0.0f));
        verts->Add(Vector3(quad.left, quad.top, 0.0f));
        uvs->Add(Vector2(quad.uRight, quad.vTop));
        uvs->Add(Vector2(quad.uRight, quad.vBottom));
        uvs->Add(Vector2(quad.uLeft, quad.vBottom));
        uvs->Add(Vector2(quad.uLeft, quad.vTop));
    }
}

void DeclareMeshTextFont(managed::Image& image)
{
    using I = IMeshTextFontUser;
    // Each enumerator is listed by hand, so a new one needs its own entry here to appear in the
    // declared enum.
    managed::ClassBuilder<MeshTextFont::LineAlignment>(image, kSpritesNamespace, SS::kLineAlignmentClassName)
        .EnumValue("Left", MeshTextFont::LineAlignment::Left)
        .EnumValue("Center", MeshTextFont::LineAlignment::Center)
        .EnumValue("Right", MeshTextFont::LineAlignment::Right);
    managed::ClassBuilder<MeshTextFont::SymbolTint>(image, kSpritesNamespace, SS::kSymbolTintClassName)
        .EnumValue("None", MeshTextFont::SymbolTint::None)
        .EnumValue("Plain", MeshTextFont::SymbolTint::Plain)
        .EnumValue("Tinted", MeshTextFont::SymbolTint::Tinted);
    // Before the font, whose owner field names it.
    managed::ClassBuilder<I>(image, kSpritesNamespace, SS::kTextFontUserClassName).Members();
    managed::DeclareScriptClasses<MeshTextFont>(image);
}

} // namespace Game
