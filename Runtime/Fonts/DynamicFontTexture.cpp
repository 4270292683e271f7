/*
 * Fills a dynamic font's texture with glyphs on demand. CacheFontForText walks a text under its
 * markup, and each glyph not yet present is rendered, given a box by the packer, uploaded and
 * recorded with its texture coordinates. When no box is left, the texture is emptied and the walk
 * starts over, first at the same size with the glyphs used this frame appended, then with a larger
 * texture each time. The packer's sides and cell size must therefore agree with the real texture,
 * which ResetCachedTexture ensures before new glyphs go in.
 */
#include "Runtime/Fonts/DynamicFontTexture.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontHooks.h"
#include "Runtime/Fonts/TextMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Scene/PlayerFrameCounter.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Sums as the 32-bit processor makes them: bad sizes wrap instead of overflowing.
inline SInt32 WrapAdd(SInt32 a, SInt32 b) { return SInt32(UInt32(a) + UInt32(b)); }
} // namespace

UInt32 FontPowerOfTwoAtLeast(SInt64 value)
{
    if (value <= 0)
        return 0;
    // Without this cap the loop would shift the top bit out, leave power at 0 and never end. Below
    // it, 100 gives 128 and 128 stays 128.
    if (value > (SInt64(1) << 31))
        return UInt32(1) << 31;
    UInt32 power = 1;
    while (power < UInt64(value))
        power <<= 1;
    return power;
}

void TurnFontGlyph(const UInt8* in, int width, int rows, int pitch, UInt8* out)
{
    // Output rows are `rows` bytes long. For a 3 x 2 glyph, the input's first pixel lands at 2 * 2
    // + 1 = 5, the last byte, and its last pixel at 0.
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < width; ++i)
            out[size_t(rows) * size_t(width - 1 - i) + size_t(rows - 1 - j)] = in[size_t(j) * size_t(pitch) + size_t(i)];
}

FontTexturePacker::FontTexturePacker() : usedRects(kMemFont) { ResetPacking(); }

void FontTexturePacker::ResetPacking()
{
    usedRects.clear();
    freePositions.clear();
    // Clearing the set invalidates its iterators, so the search position has to be taken anew from
    // the inserted corner. The cell index and cell size stay as they are.
    searchPosition = freePositions.insert(FontPackPoint{0, 0}).first;
}

bool FontTexturePacker::IsRectFree(SInt32 x, SInt32 y, SInt32 width, SInt32 height) const
{
    // In 64 bits: stored spacing and padding are used as they are, however large.
    const SInt64 right = SInt64(x) + width, bottom = SInt64(y) + height;
    if (x < 0 || y < 0 || right > SInt64(cellSize) || bottom > SInt64(cellSize))
        return false;
    for (const FontPackRect& r : usedRects)
        if (r.x < right && x < SInt64(r.x) + r.width && r.y < bottom && y < SInt64(r.y) + r.height)
            return false;
    return true;
}

FontFreePositions::iterator FontTexturePacker::FindFrom(FontFreePositions::iterator from, SInt32 width,
                                                        SInt32 height) const
{
    for (; from != freePositions.end(); ++from)
        if (IsRectFree(from->x, from->y, width, height))
            return from;
    return freePositions.end();
}

bool FontTexturePacker::Place(SInt32 width, SInt32 height, SInt32& tx, SInt32& ty)
{
    FontFreePositions::iterator found;
    for (;;)
    {
        // The search resumes where the last placement left off; corners before that point are seen
        // only by the restart from the beginning below.
        found = FindFrom(searchPosition, width, height);
        if (found == freePositions.end() && searchPosition != freePositions.begin())
        {
            searchPosition = freePositions.begin();
            found = FindFrom(searchPosition, width, height);
        }
        if (found != freePositions.end())
            break;
        const UInt64 cells = CountCells();
        // Also ends the search when there are no cells at all, so the subtraction further down
        // cannot wrap.
        if (UInt64(cellIndex) + 1 >= cells)
            return false;
        // Every cell is alike: a box that an empty cell cannot take fits in none
        // of the ones after it, so the walk through them ends at the last.
        if (usedRects.empty())
        {
            cellIndex = UInt32(cells - 1);
            return false;
        }
        // Moving on forgets the boxes and free corners of the cell just left; its remaining room
        // is not used again until ResetCells.
        ++cellIndex;
        ResetPacking();
    }

    SInt32 x = found->x, y = found->y;
    while (x - 1 >= 1 && IsRectFree(x - 1, y, width, height))
        --x;
    while (y - 1 >= 1 && IsRectFree(x, y - 1, width, height))
        --y;

    usedRects.push_back(FontPackRect{x, y, width, height});
    // Erasing yields the next entry, so it must come before the inserts. In an empty 64-pixel
    // cell, a 10 x 12 box takes (0, 0), the search position becomes the end, and (10, 0) and (0,
    // 12) are added; a second such box wraps to the beginning and takes (10, 0).
    searchPosition = freePositions.erase(found);
    freePositions.insert(FontPackPoint{WrapAdd(x, width), y});
    freePositions.insert(FontPackPoint{x, WrapAdd(y, height)});

    SInt32 cellX = 0, cellY = 0;
    GetCellOrigin(cellIndex, cellX, cellY);
    tx = WrapAdd(x, cellX);
    ty = WrapAdd(y, cellY);
    return true;
}

void FontTexturePacker::WidenCell(SInt64 need)
{
    // A cell does not shrink here unless the texture is narrower than it. With a font size of 16,
    // ResetCells asks for 128, which a 256-wide texture can hold.
    cellSize = std::min(textureWidth, std::max(cellSize, FontPowerOfTwoAtLeast(need)));
}

void FontTexturePacker::GrowTexture(SInt32 largestSize)
{
    // Growth alternates between the sides: 256 x 256, 256 x 512, 512 x 512. The side goes first
    // because WidenCell caps the cell at the new width.
    if (textureWidth < textureHeight)
        textureWidth *= 2;
    else
        textureHeight *= 2;
    WidenCell(SInt64(largestSize) * 4);
}

void FontTexturePacker::ResetCells(SInt32 fontSize)
{
    ResetPacking();
    cellIndex = 0;
    WidenCell(SInt64(fontSize) * 8);
}

UInt64 FontTexturePacker::CountCells() const
{
    if (cellSize == 0)
        return 0;
    return UInt64(textureWidth / cellSize) * UInt64(textureHeight / cellSize);
}

void FontTexturePacker::GetCellOrigin(UInt32 index, SInt32& x, SInt32& y) const
{
    // Treats the cells as one long strip cut at the texture width. With 128-pixel cells in a
    // 256-wide texture, index 3 starts at 384, giving x = 128 and y = 128.
    const UInt64 start = UInt64(index) * cellSize;
    const UInt64 width = std::max<UInt32>(textureWidth, 1);
    x = SInt32(start % width);
    y = SInt32(UInt64(cellSize) * (start / width));
}

// ---- The font's dynamic texture ----

namespace
{
// Fonts rebuilding their textures now, nested through the text meshes' rebuilds.
SInt32 s_RebuildDepth = 0;

constexpr int kFontTextureSideLimit = 4096;
constexpr UInt16 kFirstPrintableCode = 32;

Texture2D* ResolveFontTexture(const PPtr<Texture>& texture)
{
    return PPtr<Texture2D>(texture.GetInstanceID()).Dereference();
}

int FontTextureColorSpace(const Texture2D& texture)
{
    return GetActiveColorSpace() == 1 ? texture.GetStoredColorSpace() : 0;
}
} // namespace

// An opening change copies the top entry and overrides just the flagged fields, so nested tags
// inherit: italic inside bold has both styles, and one closing change brings back bold alone. A
// closing change pops the top whatever its other flags.
void ApplyFormatChange(std::vector<FormatEntry>& stack, const FormatChange& change)
{
    if ((change.flags & kFormatClosing) != 0)
    {
        // The base entry stays: a stray closing tag must not leave the stack without a top.
        if (stack.size() > 1)
            stack.pop_back();
        return;
    }
    FormatEntry entry = stack.empty() ? FormatEntry() : stack.back();
    if ((change.flags & kFormatBold) != 0)
        entry.style |= kFormatBold;
    if ((change.flags & kFormatItalic) != 0)
        entry.style |= kFormatItalic;
    if ((change.flags & kFormatColor) != 0)
        entry.color = change.color;
    if ((change.flags & kFormatSize) != 0)
        entry.size = change.size;
    if ((change.flags & kFormatMaterial) != 0)
        entry.material = change.material;
    stack.push_back(entry);
}

void Font::ResetPacking() { m_Packing.ResetPacking(); }

bool Font::IsRectFree(SInt32 x, SInt32 y, SInt32 width, SInt32 height) const
{
    return m_Packing.IsRectFree(x, y, width, height);
}

// Changes the packer's numbers alone; the texture itself follows in ResetCachedTexture, which has
// to run before more glyphs are placed.
void Font::GrowTexture(int largestSize) { m_Packing.GrowTexture(largestSize); }

bool Font::ResetCachedTexture()
{
    if (!IsDynamic())
        return true;
    // The recorded texture coordinates lose their meaning once the texture is emptied, so the
    // entries go first and the lookup is rebuilt to match.
    m_CharacterRects.clear();
    RebuildCharacterLookup();

    const UInt32 limit = UInt32(std::clamp(gGraphicsCaps.maxTextureSize, 0, kFontTextureSideLimit));
    if (m_Packing.textureWidth > limit || m_Packing.textureHeight > limit)
    {
        ErrorString("Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                    "single texture. Try using less text or a smaller font size.");
        // Pulling the sides back to the limit lets a later call pass this check, for example when
        // less text is needed.
        m_Packing.textureWidth = limit;
        m_Packing.textureHeight = limit;
        return false;
    }

    Texture2D* texture = ResolveFontTexture(m_Texture);
    if (texture == nullptr)
        return false;
    // Glyphs live only in the device copy: never unloaded, never replaced from the CPU copy.
    texture->SetIsReadable(false);
    texture->SetUploadOnce(true);

    const int width = int(m_Packing.textureWidth), height = int(m_Packing.textureHeight);
    // A texture of another format would take the Alpha8 glyph uploads wrongly: it is re-created too.
    const bool keep = texture->GetDataWidth() == width && texture->GetDataHeight() == height &&
                      texture->GetTextureFormat() == kTexFormatAlpha8 && !texture->HasMipMap() &&
                      texture->IsUploaded();
    if (!keep)
    {
        if (!texture->InitTexture(width, height, kTexFormatAlpha8, 0, 1))
            return false;
        texture->UploadTexture(false);
    }

    if (IsGfxDevicePresent())
    {
        // A kept texture still holds the old glyphs on the device, so it is overwritten with
        // zeros, one byte for each Alpha8 pixel.
        dynamic_array<UInt8> zeros(size_t(width) * size_t(height), UInt8(0), kMemFont);
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), 0, 0, 0, width, height,
                                              kTexFormatAlpha8, FontTextureColorSpace(*texture));
    }

    m_Packing.ResetCells(m_FontSize);
    return true;
}

// The font's default style affects the rendering only; the entry is recorded under the requested
// style, so that a later lookup with that style finds it. Returns false when the packer has no
// room.
bool Font::AddCharacterToTexture(UInt32 code, int size, UInt32 style)
{
    unsigned width = 0, rows = 0;
    int pitch = 0;
    Rectf vert(0.0f, 0.0f, 0.0f, 0.0f);
    float advance = 0.0f;
    const UInt8* bitmap = RenderGlyph(code, size, style | m_DefaultStyle, width, rows, pitch, vert, advance);
    // A glyph with an area but no pixels becomes an empty one without advance, and is still
    // recorded. A glyph without area, such as a space, keeps its advance.
    if (bitmap == nullptr && UInt64(width) * rows != 0)
    {
        width = 0;
        rows = 0;
        advance = 0.0f;
    }
    return PlaceGlyphInTexture(bitmap, int(width), int(rows), pitch, vert, advance, code, size, style);
}

bool Font::PlaceGlyphInTexture(const UInt8* bitmap, int width, int rows, int pitch, Rectf vert, float advance,
                               UInt32 code, int size, UInt32 style)
{
    int W = std::max(width, 0), H = std::max(rows, 0);
    const int P = pitch;
    // Rows shorter than the glyph (or running upward) are no bitmap this packing can read.
    if (bitmap == nullptr || P < W)
        W = H = 0;
    dynamic_array<UInt8> buffer(kMemFont);
    const UInt8* pixels = bitmap;
    bool flipped = false;
    // Wide glyphs are stored turned, so 20 x 8 takes up 8 x 20, and the entry's flipped flag tells
    // readers of it. Turning also drops the pitch, which is why only the other branch copies rows.
    if (W > H)
    {
        buffer.resize_uninitialized(size_t(W) * size_t(H));
        TurnFontGlyph(bitmap, W, H, P, buffer.data());
        std::swap(W, H);
        pixels = buffer.data();
        flipped = true;
    }
    else if (P > W && H > 0)
    {
        buffer.resize_uninitialized(size_t(W) * size_t(H));
        for (int j = 0; j < H; ++j)
            std::memcpy(buffer.data() + size_t(j) * W, bitmap + size_t(j) * size_t(P), size_t(W));
        pixels = buffer.data();
    }
    // From here on the pixels are W x H bytes in rows of W.

    const SInt32 pad = m_CharacterPadding;
    // The quad grows with the padding so that it covers the same area as the padded texture
    // coordinates. With a downward height and padding 1, y 10 and height -12 become 11 and -14,
    // one unit more at each end.
    vert.x -= float(pad);
    vert.y += float(pad);
    vert.width += 2.0f * float(pad);
    vert.height -= 2.0f * float(pad);

    // Stored spacing and padding are used as they are: the sums wrap as 32-bit ones do.
    const SInt32 twoPad = SInt32(UInt32(pad) * 2u);
    // Spacing is reserved in the box but left out of the coordinates. An 8 x 20 glyph with spacing
    // 1 and padding 1 reserves 11 x 23, while its coordinates span 10 x 22 and its pixels start 1
    // in from the corner.
    const SInt32 boxWidth = SInt32(UInt32(W) + UInt32(m_CharacterSpacing) + UInt32(twoPad));
    const SInt32 boxHeight = SInt32(UInt32(H) + UInt32(m_CharacterSpacing) + UInt32(twoPad));
    SInt32 tx = 0, ty = 0;
    // On failure nothing has been uploaded or recorded yet, so the caller can reset the texture
    // and try the same glyph again.
    if (!m_Packing.Place(boxWidth, boxHeight, tx, ty))
        return false;

    const SInt64 uploadX = SInt64(tx) + pad, uploadY = SInt64(ty) + pad;
    if (UInt64(W) * UInt64(H) != 0 && IsGfxDevicePresent())
    {
        Texture2D* texture = ResolveFontTexture(m_Texture);
        // Padding or spacing out of their sense can put the glyph outside the texture: no upload then.
        if (texture != nullptr && uploadX >= 0 && uploadY >= 0 && uploadX + W <= SInt64(m_Packing.textureWidth) &&
            uploadY + H <= SInt64(m_Packing.textureHeight))
            GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), pixels, 0, int(uploadX), int(uploadY), W,
                                                  H, kTexFormatAlpha8, FontTextureColorSpace(*texture));
    }

    // Coordinates are fractions of the current texture size, starting at the box's far y edge with
    // a negative height. Growing the texture makes them wrong, hence the full reset after each
    // growth.
    const float texWidth = float(m_Packing.textureWidth), texHeight = float(m_Packing.textureHeight);
    const double boxW = double(W) + 2.0 * pad, boxH = double(H) + 2.0 * pad;
    const Rectf uv(float(tx) / texWidth, float(double(ty) + boxH) / texHeight, float(boxW) / texWidth,
                   -float(boxH) / texHeight);
    AddCharacterInfoEntry(uv, vert, advance, code, flipped, size, style);
    return true;
}

// Sizes and styles of -1 mark the text's own characters, whose format comes from the markup. For a
// two-character text and one glyph of size 20 used this frame, the sizes are -1, -1, 20.
void Font::CombineWithCharactersUsedThisFrame(const UInt16* text, int length, dynamic_array<UInt16>& outText,
                                              dynamic_array<SInt32>& outSizes,
                                              dynamic_array<SInt32>& outStyles) const
{
    const SInt32 frame = GetPlayerFrameCounter();
    size_t used = 0;
    for (const CharacterInfo& entry : m_CharacterRects)
        used += entry.lastUsedInFrame == frame ? 1 : 0;
    const size_t textLength = size_t(std::max(length, 0));
    outText.resize_uninitialized(textLength + used);
    outSizes.resize_uninitialized(textLength + used);
    outStyles.resize_uninitialized(textLength + used);
    for (size_t i = 0; i < textLength; ++i)
    {
        outText[i] = text[i];
        outSizes[i] = -1;
        outStyles[i] = -1;
    }
    size_t at = textLength;
    for (const CharacterInfo& entry : m_CharacterRects)
        if (entry.lastUsedInFrame == frame)
        {
            // Entries store their index relative to the font's start offset; adding it back gives
            // the character code.
            outText[at] = UInt16(entry.index + UInt32(m_AsciiStartOffset));
            outSizes[at] = entry.size;
            outStyles[at] = SInt32(entry.style);
            ++at;
        }
}

bool Font::CacheFontForText(const UInt16* text, int length, int size, UInt32 style,
                            const std::vector<FormatChange>& changes)
{
    if (!IsDynamic())
        return true;
    if (ResolveFontTexture(m_Texture) == nullptr && !ResetCachedTexture())
        return false;
    if (text == nullptr)
        length = 0;

    // Made by the first overflow: the text with this frame's glyphs after it.
    bool rebuilt = false;
    dynamic_array<UInt16> combinedText(kMemFont);
    dynamic_array<SInt32> sizes(kMemFont), styles(kMemFont);
    const UInt16* current = text;
    SInt64 currentLength = std::max(length, 0);
    SInt32 largestSize = 0;

    std::vector<FormatEntry> stack;
    for (bool complete = false; !complete;)
    {
        // Each pass reads the markup from its first change again, so the format stack must start
        // from the base entry too. The largest size carries over between passes.
        stack.clear();
        FormatEntry base;
        base.style = style;
        base.size = size;
        stack.push_back(base);
        size_t j = 0;
        complete = true;
        for (SInt64 c = 0; c < currentLength; ++c)
        {
            // Changes must be in order of their start. Tags that touch are taken in one go: with
            // starts 0 and 3 and lengths of 3, c moves from 0 to 3 to 6 before a character is
            // read.
            while (j < changes.size() && c >= changes[j].start)
            {
                // The markup's own characters are skipped; a negative length skips none.
                c += std::max(changes[j].length, 0);
                ApplyFormatChange(stack, changes[j]);
                ++j;
            }
            if (c >= currentLength)
                break;
            SInt32 charSize = stack.back().size;
            UInt32 charStyle = stack.back().style;
            // Appended glyphs ignore the markup's format and keep the size and style they were
            // used with.
            if (rebuilt && sizes[size_t(c)] != -1)
            {
                charSize = sizes[size_t(c)];
                charStyle = UInt32(styles[size_t(c)]);
            }
            if (charSize == 0)
                charSize = m_FontSize;
            largestSize = std::max(largestSize, charSize);

            const UInt16 code = current[c];
            // The order matters: control codes need no glyph, and a glyph already present is not
            // added twice.
            if (code < kFirstPrintableCode || HasCharacterInTexture(code, charSize, charStyle) ||
                AddCharacterToTexture(code, charSize, charStyle))
                continue;

            if (!rebuilt)
            {
                // Must run before ResetCachedTexture, which clears the entries this reads. The
                // appended glyphs come after the text, so the positions in the changes still hold.
                CombineWithCharactersUsedThisFrame(text, int(currentLength), combinedText, sizes, styles);
                current = combinedText.data();
                currentLength = SInt64(combinedText.size());
                rebuilt = true;
            }
            else
                GrowTexture(largestSize);
            if (!ResetCachedTexture())
                return false;
            complete = false;
            break;
        }
    }

    if (rebuilt)
    {
        combinedText.clear();
        sizes.clear();
        styles.clear();
        // Glyphs may have moved, so cached layouts are dropped before the text meshes rebuild.
        // Those rebuilds can come back here, and the depth count holds the script callback until
        // the outermost rebuild is done.
        ++s_RebuildDepth;
        GetTextLayoutHooks().FlushCache();
        TextMesh::RebuildAll();
        if (--s_RebuildDepth == 0)
            GetFontScriptingHooks().InvokeFontTextureRebuildCallback(*this);
    }
    return true;
}
