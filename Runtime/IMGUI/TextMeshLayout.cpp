/*
 * Keeps laid-out texts as meshes, so that the same text with the same settings is laid out once
 * and then found again. Get searches the cache by every setting and, on a miss, has Generate run
 * the layout and copy it into a mesh, a text rectangle and cursor positions. The offset and cursor
 * functions work from those stored results, and DrawMesh copies the mesh into the dynamic vertex
 * buffer. Get on a hit and DrawMesh stamp the current frame, by which CleanupCache picks what to
 * destroy. The cache array, the default font and the no-font flag are shared by all calls.
 */
#include "Runtime/IMGUI/TextMeshLayout.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/IMGUI/TextLayoutGenerator.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshVertexFormat.h"
#include "Runtime/Scene/TimeManager.h"

namespace
{
// In creation order. A pointer to the array keeps its memory out of static
// destruction, which runs after the memory manager has gone.
dynamic_array<CachedTextMesh*>& Cache()
{
    static dynamic_array<CachedTextMesh*>* cache = new dynamic_array<CachedTextMesh*>(kMemFont);
    return *cache;
}

PPtr<Font> s_DefaultFont;
// Limits the error to one report per stretch without a font; Get clears it as soon as it has one.
bool s_ReportedNoFont = false;

// Hide and don't save: the mesh is the cache's alone.
constexpr int kTextMeshHideFlags = 13;

// Without a time manager the frame counts as 0, so entries can be stamped and aged all the same.
int CurrentFrame()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float Round(float v) { return std::floor(v + 0.5f); }

// The entry must be out of the cache array before this call, or the array would keep a dangling
// pointer. The mesh may be gone already, in which case only the entry is freed.
void DestroyEntry(CachedTextMesh* entry)
{
    if (Mesh* mesh = entry->GetMesh())
        DeleteObject(mesh);
    VELMO_DELETE(entry, kMemFont);
}

// The anchor's column: 0, 3, 6 left; 1, 4, 7 centre; 2, 5, 8 right.
int AlignmentOfAnchor(int anchor) { return anchor >= 0 && anchor <= 8 ? anchor % 3 : 0; }

// Each setting that changes the layout has to be compared here; one left out would hand a caller a
// mesh made for other settings. Floats must be exactly equal.
bool Matches(const CachedTextMesh& entry, SInt32 fontID, int anchor, int alignment, float wrapWidth, float tabSize,
             float lineSpacing, const UTF16String& text, bool richText, bool pixelCorrect, ColorRGBA32 color,
             int fontSize, int fontStyle)
{
    // The scalar keys first, the text last.
    if (entry.font.GetInstanceID() != fontID)
        return false;
    // kTextAnchorAny accepts an entry of whatever anchor and alignment, so the two are compared
    // only for a definite anchor.
    if (anchor != kTextAnchorAny && (entry.anchor != anchor || entry.alignment != alignment))
        return false;
    if (entry.wrapWidth != wrapWidth || entry.tabSize != tabSize || entry.lineSpacing != lineSpacing)
        return false;
    if (entry.fontSize != fontSize || entry.fontStyle != fontStyle || entry.richText != richText ||
        entry.pixelCorrect != pixelCorrect || !(entry.color == color))
        return false;
    if (entry.text.length != text.length)
        return false;
    // The lengths are equal by now, so empty texts match without their pointers being read.
    return text.length <= 0 || std::memcmp(entry.text.text, text.text, size_t(text.length) * sizeof(UInt16)) == 0;
}

// Lays the entry's text out into its mesh, bounds and cursor positions.
void Generate(CachedTextMesh& entry, Font& font)
{
    dynamic_array<TextVertex> vertices(kMemTempAlloc);
    // The height limit is FLT_MAX and the scale 1, so in practice the text is not cut for height,
    // and sizes stay as given.
    TextLayoutGenerator generator(entry.text, &font, entry.color, entry.fontSize, entry.wrapWidth, FLT_MAX,
                                  entry.richText, entry.fontStyle, entry.lineSpacing, entry.alignment,
                                  FloatToIntSaturated(entry.tabSize), entry.pixelCorrect, 1.0f, vertices);
    // Prepare sets the character count that the reservation below needs, and the reservation must
    // come before Layout fills the list. Six indices, two triangles, are enough for each
    // character.
    generator.Prepare();
    generator.ReserveIndices(size_t(generator.GetCharCount()) * 6);
    generator.Layout();
    entry.textRect = generator.GetBounds();

    Mesh* mesh = entry.GetMesh();
    if (mesh == nullptr)
    {
        mesh = CreateObjectFromCode<Mesh>(4, kMemGeometry);
        // The flags are set right at creation, before the entry takes the mesh.
        mesh->SetHideFlags(kTextMeshHideFlags);
        entry.mesh = mesh;
    }
    else
        mesh->Clear(true);

    // Every reserved vertex is written: a layout cut short leaves zeros.
    const UInt32 vertexCount = UInt32(std::max(generator.GetReservedVertexCount(), 0));
    // There are four vertices even for an empty text, since the reserved count is 4 * 0 + 4. Such
    // a mesh gets no indices, and DrawMesh skips it.
    mesh->ResizeVertexData(vertexCount, TextMeshLayout::kTextMeshChannelMask, mesh->SelectStreamLayout(),
                           GetChannelFormatTable(0));
    VertexData& data = mesh->GetVertexDataForWrite();
    StrideIterator<Vector3f> positions = data.MakeIterator<Vector3f>(kMeshChannelVertex);
    StrideIterator<ColorRGBA32> colors = data.MakeIterator<ColorRGBA32>(kMeshChannelColor);
    StrideIterator<Vector2f> uvs = data.MakeIterator<Vector2f>(kMeshChannelTexCoord0);
    // Guards the reads below, should the array hold fewer vertices than the mesh.
    const UInt32 laidOut = std::min<UInt32>(vertexCount, UInt32(vertices.size()));
    for (UInt32 i = 0; i < vertexCount; ++i, ++positions, ++colors, ++uvs)
    {
        if (i < laidOut)
        {
            *positions = vertices[i].position;
            *colors = vertices[i].color;
            *uvs = vertices[i].uv;
        }
        else
        {
            *positions = Vector3f(0.0f, 0.0f, 0.0f);
            *colors = ColorRGBA32(0, 0, 0, 0);
            *uvs = Vector2f(0.0f, 0.0f);
        }
    }

    // One submesh per material, numbered alike. An empty list still keeps its number, so the lists
    // after it stay with their material.
    const int materials = std::clamp(generator.GetMaterialCount(), 1, int(TextLayoutGenerator::kMaxMaterials));
    mesh->SetSubMeshCount(UInt32(materials));
    for (int i = 0; i < materials; ++i)
    {
        const dynamic_array<UInt16>& indices = generator.GetIndexList(i);
        if (!indices.empty())
            mesh->SetIndices(indices.data(), UInt32(indices.size()), UInt32(i), kMeshTopologyTriangles,
                             kMeshIndices16Bit);
    }

    // Two opposite corners are enough to enclose the rectangle: x -50, width 100 and height 20
    // give -50 to 50 across and 0 to 20 down. The origin is always included.
    MeshMinMaxAABB bounds;
    bounds.Encapsulate(Vector3f(0.0f, 0.0f, 0.0f));
    const Rectf& r = entry.textRect;
    bounds.Encapsulate(Vector3f(r.x, r.y, 0.0f));
    bounds.Encapsulate(Vector3f(r.x + r.width, r.y + r.height, 0.0f));
    mesh->SetBounds(bounds.ToAABB());
    mesh->MarkVertexDataDirty(TextMeshLayout::kTextMeshChannelMask, true);

    const dynamic_array<Vector2f>& cursors = generator.GetCursorPositions();
    // Copied out because the generator and its arrays end with this function.
    entry.cursorPositions.assign(cursors.begin(), cursors.end());
}
} // namespace

// Gives null once the mesh has been destroyed elsewhere, so callers have to test the result.
Mesh* CachedTextMesh::GetMesh() const { return mesh.Dereference(); }

namespace TextMeshLayout
{
// The font found is remembered, but looked up again if it has been destroyed since. A missing
// built-in font is asked for anew at each call.
Font* GetDefaultFont()
{
    if (Font* font = s_DefaultFont.Dereference())
        return font;
    Font* font = GetBuiltinFont();
    s_DefaultFont = font;
    return font;
}

// The cache owns the returned entry. CleanupCache, FlushCache or a later Get that finds its mesh
// gone can delete it, so callers must not hold the pointer across those calls. Returns null only
// when there is no font at all.
CachedTextMesh* Get(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth, float tabSize,
                    float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color, int fontSize,
                    int fontStyle)
{
    if (font == nullptr)
        font = GetDefaultFont();
    if (font == nullptr)
    {
        // Nothing to lay out with: every caller would get an empty text.
        if (!s_ReportedNoFont)
            ErrorString("Text cannot be laid out: there is no font, and the built-in font \"Arial.ttf\" is missing.");
        s_ReportedNoFont = true;
        return nullptr;
    }
    s_ReportedNoFont = false;

    // Noted before the overrides are set to 0. Clearing them lets calls that differ only in
    // ignored values share one entry.
    const bool overridesIgnored = !font->IsDynamic() && (fontSize != 0 || fontStyle != 0);
    if (!font->IsDynamic())
        fontSize = fontStyle = 0;
    // Settled before the search because the alignment is part of the key: anchor 5 gives 5 % 3 =
    // 2, right.
    if (alignment == kTextAlignmentFromAnchor)
        alignment = AlignmentOfAnchor(anchor);

    const SInt32 fontID = font->GetInstanceID();
    dynamic_array<CachedTextMesh*>& cache = Cache();
    for (size_t i = 0; i < cache.size(); ++i)
    {
        CachedTextMesh* entry = cache[i];
        if (!Matches(*entry, fontID, anchor, alignment, wrapWidth, tabSize, lineSpacing, text, richText, pixelCorrect,
                     color, fontSize, fontStyle))
            continue;
        if (entry->GetMesh() == nullptr)
        {
            // Its mesh was destroyed elsewhere: made again as a new entry.
            cache.erase(cache.begin() + i);
            DestroyEntry(entry);
            break;
        }
        entry->lastUsedFrame = CurrentFrame();
        return entry;
    }

    // Placed after the search, so the warning comes when a text is laid out and not each time it
    // is found again.
    if (overridesIgnored)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");

    CachedTextMesh* entry = VELMO_NEW(CachedTextMesh, kMemFont)();
    entry->wrapWidth = wrapWidth;
    // An entry needs a definite anchor for GetTextOffset, so the wildcard is stored as upper left.
    entry->anchor = anchor == kTextAnchorAny ? kTextAnchorUpperLeft : anchor;
    entry->alignment = alignment;
    entry->lineSpacing = lineSpacing;
    entry->tabSize = tabSize;
    entry->richText = richText;
    entry->font = font;
    entry->fontSize = fontSize;
    entry->fontStyle = fontStyle;
    entry->color = color;
    entry->pixelCorrect = pixelCorrect;
    entry->text = UTF16String(text.text, text.length);
    // Appended after the layout: a texture rebuild during it flushes the
    // cache, which must not take this entry (its glyphs are the new ones).
    Generate(*entry, *font);
    Cache().push_back(entry);
    return entry;
}

// Gives the point of the rectangle where the text's origin goes. The layout has already moved
// centred and right-aligned lines left of x = 0, so only the rectangle's own width is used across.
// Downwards the text height counts: with y 10, height 100 and text height 20, middle is (10 + 110
// - 20) / 2 = 50 and lower is 90. Text taller than the rectangle sticks out above it for the
// middle and lower anchors.
Vector2f GetTextOffset(const CachedTextMesh& entry, const Rectf& rect)
{
    const float h = entry.textRect.height;
    const float middleY = (rect.y + (rect.y + rect.height) - h) * 0.5f;
    const float lowerY = rect.y + rect.height - h;
    Vector2f offset(0.0f, 0.0f);
    switch (entry.anchor)
    {
    case kTextAnchorUpperLeft: offset = Vector2f(rect.x, rect.y); break;
    case kTextAnchorUpperCenter: offset = Vector2f(rect.x + rect.width * 0.5f, rect.y); break;
    case kTextAnchorUpperRight: offset = Vector2f(rect.x + rect.width, rect.y); break;
    case kTextAnchorMiddleLeft: offset = Vector2f(rect.x, middleY); break;
    case kTextAnchorMiddleCenter: offset = Vector2f(rect.x + rect.width * 0.5f, middleY); break;
    case kTextAnchorMiddleRight: offset = Vector2f(rect.x + rect.width, middleY); break;
    case kTextAnchorLowerLeft: offset = Vector2f(rect.x, lowerY); break;
    case kTextAnchorLowerCenter: offset = Vector2f((rect.x + (rect.x + rect.width)) * 0.5f, lowerY); break;
    case kTextAnchorLowerRight: offset = Vector2f(rect.x + rect.width, lowerY); break;
    default: break;
    }
    // Rounding the offset keeps a layout made in whole units on whole units.
    if (entry.pixelCorrect)
        offset = Vector2f(Round(offset.x), Round(offset.y));
    return offset;
}

// Out-of-range indices are clamped instead of refused: a negative one gives the start of the text,
// one past the end the position after the last character.
Vector2f GetCursorPosition(const CachedTextMesh& entry, const Rectf& rect, int index)
{
    if (index < 0)
        index = 0;
    else
    {
        index = std::min(index, int(entry.text.length));
        // The same limit as in the layout: 16382 * 4 + 4 = 65532 passes, while 16383 gives 65536
        // and is brought back to 16382.
        if (SInt64(index) * 4 + 4 > 65535)
            index = TextLayoutGenerator::kMaxCharacters;
    }
    const Vector2f offset = GetTextOffset(entry, rect);
    if (entry.cursorPositions.empty())
        return offset;
    // The layout may have stored fewer positions than the text has units, so the array's own size
    // has the last word.
    index = std::min(index, int(entry.cursorPositions.size()) - 1);
    const Vector2f& cursor = entry.cursorPositions[index];
    return Vector2f(offset.x + cursor.x, offset.y + cursor.y);
}

// A binary search, first by line and then by x within the line, so it relies on the positions
// following each other in reading order.
int GetCursorIndex(const CachedTextMesh& entry, const Rectf& rect, const Vector2f& point)
{
    const Vector2f offset = GetTextOffset(entry, rect);
    const float px = point.x - offset.x;
    const float py = point.y - offset.y;
    const Font* font = GetFont(entry);
    float lineHeight = font != nullptr ? font->GetLineSpacing(entry.fontSize) : 0.0f;
    // Rounded as the layout rounds its line heights in this mode.
    if (entry.pixelCorrect)
        lineHeight = Round(lineHeight);

    const dynamic_array<Vector2f>& cursors = entry.cursorPositions;
    const int n = int(cursors.size());
    int lo = 0, hi = n - 1;
    while (lo <= hi)
    {
        const int mid = lo + (hi - lo) / 2;
        const float y = cursors[mid].y;
        // A line matches when its y is at most py and greater than py - lineHeight. With height 20
        // and py 25, the line at 0 is too early, since 0 <= 5, and the line at 20 matches.
        if (y <= py - lineHeight)
            lo = mid + 1; // an earlier line
        else if (y > py)
            hi = mid - 1; // a later line
        else
        {
            // The border between two characters lies halfway. With positions 0, 10, 20 and px 12,
            // position 1 wins, as 12 lies between 5 and 15. At the ends of a line the far-off
            // values stand in for the missing neighbour.
            const float nextX = mid + 1 < n && cursors[mid + 1].y == y ? cursors[mid + 1].x : 10000.0f;
            if ((cursors[mid].x + nextX) * 0.5f < px)
            {
                lo = mid + 1;
                continue;
            }
            const float previousX = mid > 0 && cursors[mid - 1].y == y ? cursors[mid - 1].x : -10000.0f;
            if ((cursors[mid].x + previousX) * 0.5f > px)
                hi = mid - 1;
            else
                return mid;
        }
    }
    // No position matched, so the last one before the point is taken. A point above the first
    // line, or an entry without positions, gives 0.
    return std::max(hi, 0);
}

// Falls back to the default font when the entry's own has been destroyed; the result can still be
// null.
Font* GetFont(const CachedTextMesh& entry)
{
    if (Font* font = entry.font.Dereference())
        return font;
    return GetDefaultFont();
}

// The frame is stamped before the early returns, so an entry that is asked for but has nothing to
// draw still counts as used.
void DrawMesh(CachedTextMesh& entry, const ChannelAssigns& channels)
{
    entry.lastUsedFrame = CurrentFrame();
    const Mesh* mesh = entry.GetMesh();
    if (mesh == nullptr || mesh->GetVertexCount() <= 0 || mesh->GetIndexCount() == 0)
        return;
    const VertexData& data = mesh->GetVertexData();
    if (!data.HasChannel(kMeshChannelVertex) || !data.HasChannel(kMeshChannelColor) ||
        !data.HasChannel(kMeshChannelTexCoord0))
        return;

    const UInt32 vertexCount = UInt32(mesh->GetVertexCount());
    const UInt32 indexCount = mesh->GetIndexCount();
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertexOut = nullptr;
    void* indexOut = nullptr;
    // The chunk can be refused; the text is then left out of this draw.
    if (!vbo.GetChunk(kTextMeshChannelMask, vertexCount, indexCount, kDrawIndexedTriangles, &vertexOut, &indexOut) ||
        vertexOut == nullptr || indexOut == nullptr)
        return;

    TextVertex* out = static_cast<TextVertex*>(vertexOut);
    StrideIterator<Vector3f> positions = data.MakeIterator<Vector3f>(kMeshChannelVertex);
    StrideIterator<ColorRGBA32> colors = data.MakeIterator<ColorRGBA32>(kMeshChannelColor);
    StrideIterator<Vector2f> uvs = data.MakeIterator<Vector2f>(kMeshChannelTexCoord0);
    // Copied field by field because the mesh keeps its channels at strides of its own, while the
    // chunk takes packed TextVertex records.
    for (UInt32 i = 0; i < vertexCount; ++i, ++positions, ++colors, ++uvs)
    {
        out[i].position = *positions;
        out[i].color = *colors;
        out[i].uv = *uvs;
    }
    // The indices are 16-bit, as Generate stored them, and start at vertex 0 of the chunk, so they
    // are copied unchanged.
    std::memcpy(indexOut, mesh->GetIndexBuffer().data(), size_t(indexCount) * sizeof(UInt16));
    // The chunk is handed back with its final counts before it is drawn.
    vbo.ReleaseChunk(vertexCount, indexCount);
    vbo.DrawChunk(channels);
}

// An entry may be exactly maxUnusedFrames old and stay: last used in frame 90, at frame 100 it
// survives a limit of 10 but not of 9. With a limit of -1, entries used in this very frame go too.
void CleanupCache(int maxUnusedFrames)
{
    const UInt32 frame = UInt32(CurrentFrame());
    dynamic_array<CachedTextMesh*>& cache = Cache();
    // Runs backwards, so erasing an entry does not shift those still to be visited.
    for (size_t i = cache.size(); i-- > 0;)
    {
        // The age wraps with the counter as 32-bit arithmetic does.
        const SInt32 age = SInt32(frame - UInt32(cache[i]->lastUsedFrame));
        if (age > maxUnusedFrames)
        {
            CachedTextMesh* entry = cache[i];
            cache.erase(cache.begin() + i);
            DestroyEntry(entry);
        }
    }
}

// Pointers that callers got from Get are dangling after this.
void FlushCache()
{
    dynamic_array<CachedTextMesh*>& cache = Cache();
    // Emptied first: a mesh's destruction must not reach a half-flushed cache.
    dynamic_array<CachedTextMesh*> entries(kMemFont);
    entries.swap(cache);
    for (CachedTextMesh* entry : entries)
        DestroyEntry(entry);
}

int GetCacheSize() { return int(Cache().size()); }

// Gives null for an index out of range. An index holds only until the next erase, which moves
// later entries down.
CachedTextMesh* GetCacheEntry(int index)
{
    dynamic_array<CachedTextMesh*>& cache = Cache();
    return index >= 0 && size_t(index) < cache.size() ? cache[index] : nullptr;
}

// Compares addresses and reads nothing through the pointer, so it can be asked about an entry that
// may have been deleted. A new entry can reuse an old address, so true means only that some entry
// lives there now.
bool IsCachedEntry(const void* entry)
{
    const dynamic_array<CachedTextMesh*>& cache = Cache();
    return entry != nullptr && std::find(cache.begin(), cache.end(), entry) != cache.end();
}
} // namespace TextMeshLayout
