/*
 * Exercises the cache of laid-out text meshes: a request goes in through Get, comes back as a
 * cache entry with a Mesh, and is drawn, aged out by CleanupCache or dropped by FlushCache. The
 * cache, the frame count and the built-in resource hooks are global state, so the fixtures flush
 * and reset around each test. Entry pointers belong to the cache and are dead once a cleanup, a
 * flush or a font texture rebuild removes the entry. The offset and cursor tests build entries by
 * hand instead and need no cached layout.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Fonts/FontHooks.h"
#include "Runtime/Fonts/Tests/DynamicFontTextureTestSupport.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/IMGUI/IMGUIRegistration.h"
#include "Runtime/IMGUI/TextLayoutGenerator.h"
#include "Runtime/IMGUI/TextMeshLayout.h"
#include "Runtime/IMGUI/Tests/StaticTestFont.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/TextModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"

namespace textmeshlayouttest
{
const ColorRGBA32 kCacheWhite(255, 255, 255, 255);
const char* const kOverrideWarning = "Font size and style overrides are only supported for dynamic fonts.";
const char* const kNoFontError =
    "Text cannot be laid out: there is no font, and the built-in font \"Arial.ttf\" is missing.";

// Answers the built-in font the test says.
class FontResources final : public BuiltinResourceHooks
{
public:
    // Both the class and the exact name must match. With font left null the answer is null too,
    // which is how a test simulates a missing built-in font.
    Object* GetBuiltinResource(int classID, const char* name) override
    {
        return classID == kFontClassID && std::strcmp(name, "Arial.ttf") == 0 ? font : nullptr;
    }
    Font* font = nullptr;
};

// The time manager's frame count at n (it only counts up from a reset).
void SetFrame(int n)
{
    TimeManager& time = GetTimeManager();
    // Going back is a reset followed by single updates: from frame 7 to 3, the count restarts and
    // Update then runs until it reads 3.
    if (time.GetFrameCount() > n)
        time.ResetTime();
    while (time.GetFrameCount() < n)
        time.Update();
}

// Keeps the order of logging, so comparing with a one-element vector checks the wording and that
// the message came exactly once.
std::vector<std::string> Messages(LogCapture& log, LogType type)
{
    std::vector<std::string> out;
    for (const LogCapture::Entry& e : log.Entries())
        if (e.type == type)
            out.push_back(e.message);
    return out;
}
} // namespace textmeshlayouttest

using namespace textmeshlayouttest;

class TextMeshLayoutTest : public fonttest::FontTest
{
protected:
    // The recording device is in place before any test makes a mesh. The flush removes entries
    // left by earlier tests, whose frame stamps would mean nothing after the count returns to 0.
    void SetUp() override
    {
        FontTest::SetUp();
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        TextMeshLayout::FlushCache();
        SetFrame(0);
        SetBuiltinResourceHooks(&m_Resources);
    }
    void TearDown() override
    {
        // Entries go first, while the fonts, the hooks and the recording device they were made
        // with still exist; the device is released last.
        TextMeshLayout::FlushCache();
        SetBuiltinResourceHooks(nullptr);
        SetFrame(0);
        FontTest::TearDown();
        m_Device.reset();
    }
    // The first star reaches through the unique_ptr, the second through the scoped wrapper to the
    // device itself.
    RecordingGfxDevice& Device() { return **m_Device; }

    // A static font from code: every character 'A'..'Z' and the blank, 7
    // pixels wide; size 10, line spacing 12.
    Font& MakeStaticFont()
    {
        Font& font = MakeFont();
        imguitest::SetMonospaceGlyphs(font, 'Z');
        return font;
    }

    // Fixes the arguments these tests don't vary; the first false is rich text, so tags would be
    // laid out as plain characters. The result is owned by the cache and is null when no font can
    // be found.
    static CachedTextMesh* Get(const char* text, Font* font, int anchor = 0, int alignment = 0,
                               ColorRGBA32 color = kCacheWhite, int fontSize = 0, int fontStyle = 0)
    {
        return TextMeshLayout::Get(UTF16String(text), font, anchor, alignment, 0.0f, 4.0f, 1.0f, false, false, color,
                                   fontSize, fontStyle);
    }

    // Starts without a font, so a null font in a request fails unless the test sets one here.
    FontResources m_Resources;
    // Held by pointer so that SetUp and TearDown decide when the device appears and goes, between
    // the steps of the base fixture.
    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
};

TEST_F(TextMeshLayoutTest, SameRequestFindsTheSameEntry)
{
    Font& font = MakeStaticFont();
    CachedTextMesh* first = Get("AB", &font);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lastUsedFrame, 0);
    SetFrame(3);
    // A hit returns the existing entry and stamps it with the current frame, which is what keeps
    // text in use from being cleaned up.
    EXPECT_EQ(Get("AB", &font), first);
    EXPECT_EQ(first->lastUsedFrame, 3);
    EXPECT_EQ(TextMeshLayout::GetCacheSize(), 1);

    // Any one key changed gives an entry of its own.
    const struct
    {
        const char* text;
        int anchor, alignment;
        ColorRGBA32 color;
    } others[] = {
        {"AB", 0, 0, ColorRGBA32(255, 0, 0, 255)},
        {"AB", 4, 1, kCacheWhite},
        {"ABC", 0, 0, kCacheWhite},
        {"A", 0, 0, kCacheWhite},
    };
    for (const auto& c : others)
        EXPECT_NE(Get(c.text, &font, c.anchor, c.alignment, c.color), first) << c.text << " " << c.anchor;
    // The first entry plus the four variants. "A" and "ABC" also show that a shared beginning is
    // not a match.
    EXPECT_EQ(TextMeshLayout::GetCacheSize(), 5);
    // Alignment 3 is the anchor's column: (4, 3) is (4, 1).
    EXPECT_EQ(Get("AB", &font, 4, 3), TextMeshLayout::GetCacheEntry(2));
    EXPECT_EQ(TextMeshLayout::GetCacheSize(), 5);
}

TEST_F(TextMeshLayoutTest, AnchorNineMatchesAnyAnchorAndIsStoredAsZero)
{
    Font& font = MakeStaticFont();
    CachedTextMesh* lower = Get("AB", &font, 8, 2);
    // The entry was made with alignment 2, yet requests with 0 and 1 find it, so with anchor 9 a
    // differing alignment does not prevent a match.
    EXPECT_EQ(Get("AB", &font, 9, 0), lower);
    EXPECT_EQ(Get("AB", &font, 9, 1), lower);

    // Nothing holds "CD" yet, so this request creates an entry. It keeps its alignment but stores
    // anchor 0, which is why the plain request for (0, 2) below finds it.
    CachedTextMesh* fresh = Get("CD", &font, 9, 2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->anchor, 0);
    EXPECT_EQ(fresh->alignment, 2);
    EXPECT_EQ(Get("CD", &font, 0, 2), fresh);
}

TEST_F(TextMeshLayoutTest, GenerationFillsTheMesh)
{
    Font& font = MakeStaticFont();
    CachedTextMesh* entry = Get("AB", &font);
    ASSERT_NE(entry, nullptr);
    Mesh* mesh = entry->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), 13);
    // Four vertices for each of the two characters and four more at the end, 12 in all. The extra
    // four belong to no triangle: the 12 indices are just two quads of 6.
    EXPECT_EQ(mesh->GetVertexCount(), 4 * 2 + 4);
    EXPECT_EQ(mesh->GetChannelMask(), 13u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetIndexCount(), 12u);
    // One cursor before each character and one after the last, so a text of n characters has n +
    // 1.
    EXPECT_EQ(entry->cursorPositions.size(), 3u);
    // Two characters of 7 pixels each.
    EXPECT_FLOAT_EQ(entry->textRect.width, 14.0f);
    const std::vector<ColorRGBA32> colors = mesh->GetColors32();
    EXPECT_EQ(colors[0], kCacheWhite);

    // The bounds hold the origin and the text's rectangle.
    const AABB& bounds = mesh->GetBounds();
    const Rectf& r = entry->textRect;
    // The origin is merged in by hand. A rectangle from 0 to 14 gives centre 7 and half-width 7;
    // one from 5 to 19 would give 9.5 and 9.5, as the span then starts at 0.
    const float minX = std::min(0.0f, r.x), maxX = std::max(0.0f, r.x + r.width);
    EXPECT_FLOAT_EQ(bounds.m_Center.x, (minX + maxX) * 0.5f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, (maxX - minX) * 0.5f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.z, 0.0f);

    // A mesh destroyed elsewhere: the next request lays the text out again.
    DestroyObjectChecked(mesh, true);
    // The entry is read through the new pointer, since the old one may have been replaced. The
    // size of 1 below shows that the dead entry does not linger beside the new one.
    CachedTextMesh* again = Get("AB", &font);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->GetMesh(), nullptr);
    EXPECT_EQ(again->GetMesh()->GetVertexCount(), 12);
    EXPECT_EQ(TextMeshLayout::GetCacheSize(), 1);
}

TEST_F(TextMeshLayoutTest, CleanupDropsEntriesUnusedForMoreThanFiveFrames)
{
    Font& font = MakeStaticFont();
    Get("AB", &font); // never used again: its frame stays 0
    for (int frame = 1; frame <= 5; ++frame)
    {
        // The age is the current frame minus the last used one. At frame 5 it is 5 and the entry
        // stays; at frame 6 it is 6, more than five, and it goes.
        SetFrame(frame);
        TextMeshLayout::CleanupCache();
        EXPECT_EQ(TextMeshLayout::GetCacheSize(), 1) << frame;
    }
    SetFrame(6);
    TextMeshLayout::CleanupCache();
    EXPECT_EQ(TextMeshLayout::GetCacheSize(), 0);

    // Drawn in frame 100: kept up to 105, gone in 106; the others keep their order.
    SetFrame(99);
    CachedTextMesh* old = Get("A", &font);
    CachedTextMesh* drawn = Get("B", &font);
    CachedTextMesh* later = Get("C", &font);
    // Taken now because the entry will be gone when the mesh is checked. An instance ID can still
    // be looked up after its object has died, a pointer cannot.
    const SInt32 meshID = drawn->mesh.GetInstanceID();
    SetFrame(100);
    // Drawing counts as use just as a request does: this stamps the entry with 100, so its age
    // reaches 6 only in frame 106.
    TextMeshLayout::DrawMesh(*drawn, ChannelAssigns());
    for (int frame = 101; frame <= 105; ++frame)
    {
        SetFrame(frame);
        // Stamped by hand to keep this entry alive without drawing it. The pointer stays good
        // while entries before it are removed.
        later->lastUsedFrame = frame;
        TextMeshLayout::CleanupCache();
        EXPECT_TRUE(TextMeshLayout::IsCachedEntry(drawn)) << frame;
    }
    EXPECT_FALSE(TextMeshLayout::IsCachedEntry(old)); // never used: frame 0
    SetFrame(106);
    TextMeshLayout::CleanupCache();
    EXPECT_FALSE(TextMeshLayout::IsCachedEntry(drawn));
    EXPECT_EQ(Object::IDToPointer(meshID), nullptr); // its mesh went with it
    ASSERT_EQ(TextMeshLayout::GetCacheSize(), 1);
    // The survivor moves down to index 0 but is still the same object, so removal shifts the list
    // and not the entries.
    EXPECT_EQ(TextMeshLayout::GetCacheEntry(0), later);
}

TEST_F(TextMeshLayoutTest, FlushDestroysEveryEntryAndItsMesh)
{
    Font& font = MakeStaticFont();
    // Only the IDs are kept, as the flush destroys the entries these calls return.
    const SInt32 a = Get("A", &font)->mesh.GetInstanceID();
    const SInt32 b = Get("B", &font)->mesh.GetInstanceID();
    TextMeshLayout::FlushCache();
    EXPECT_EQ(TextMeshLayout::GetCacheSize(), 0);
    EXPECT_EQ(Object::IDToPointer(a), nullptr);
    EXPECT_EQ(Object::IDToPointer(b), nullptr);
}

TEST_F(TextMeshLayoutTest, OverridesOnAStaticFontAreIgnoredWithAWarning)
{
    Font& font = MakeStaticFont();
    LogCapture log;
    CachedTextMesh* entry = Get("AB", &font, 0, 0, kCacheWhite, 20, 1);
    ASSERT_NE(entry, nullptr);
    // The entry stores the values actually used. Were 20 and 1 stored instead, the plain request
    // further down would miss and create a second entry for identical text.
    EXPECT_EQ(entry->fontSize, 0);
    EXPECT_EQ(entry->fontStyle, 0);
    EXPECT_EQ(Messages(log, kLogTypeWarning), std::vector<std::string>{kOverrideWarning});
    // Found again (the overrides count as 0): no second warning.
    EXPECT_EQ(Get("AB", &font, 0, 0, kCacheWhite, 30, 2), entry);
    EXPECT_EQ(Get("AB", &font), entry);
    EXPECT_EQ(Messages(log, kLogTypeWarning).size(), 1u);
}

TEST_F(TextMeshLayoutTest, NullFontIsTheBuiltInFontAndNoFontGivesNoEntry)
{
    Font& font = MakeStaticFont();
    m_Resources.font = &font;
    CachedTextMesh* entry = Get("AB", nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(TextMeshLayout::GetFont(*entry), &font);
    // The null font is replaced by the real one before the lookup, so asking by null or by name of
    // the font shares one entry.
    EXPECT_EQ(Get("AB", &font), entry);

    // No font at all: no entry, one error however often it is asked.
    TextMeshLayout::FlushCache();
    // Cleared before the font is destroyed, so the hooks cannot hand out a dead object.
    m_Resources.font = nullptr;
    DestroyObjectChecked(&font, true);
    LogCapture log;
    EXPECT_EQ(Get("AB", nullptr), nullptr);
    EXPECT_EQ(Get("CD", nullptr), nullptr);
    EXPECT_EQ(Messages(log, kLogTypeError), std::vector<std::string>{kNoFontError});
    EXPECT_EQ(TextMeshLayout::GetCacheSize(), 0);
}

TEST_F(TextMeshLayoutTest, GetFontFallsBackToTheBuiltInFont)
{
    Font& builtin = MakeStaticFont();
    Font& other = MakeStaticFont();
    m_Resources.font = &builtin;
    CachedTextMesh* entry = Get("AB", &other);
    EXPECT_EQ(TextMeshLayout::GetFont(*entry), &other);
    DestroyObjectChecked(&other, true);
    // The entry outlives its font, and the font is resolved again at each call: once the original
    // is gone the answer changes without a new layout.
    EXPECT_EQ(TextMeshLayout::GetFont(*entry), &builtin);
}

TEST(TextMeshLayoutOffsets, ByAnchorWithAndWithoutRounding)
{
    // Anchor 4 traced: x = 10.3 + 101 / 2 = 60.8 and y = 20.6 + (51 - 10.4) / 2 = 40.9. The y
    // depends on the text's height, but x is the box's column alone, so the text's width of 30
    // plays no part. Rounding gives 61 and 41. An anchor outside 0..8 yields zero, not the box's
    // corner.
    const Rectf rect(10.3f, 20.6f, 101.0f, 51.0f);
    const struct
    {
        int anchor;
        float x, y, roundedX, roundedY;
    } cases[] = {
        {0, 10.3f, 20.6f, 10.0f, 21.0f},  {1, 60.8f, 20.6f, 61.0f, 21.0f},  {2, 111.3f, 20.6f, 111.0f, 21.0f},
        {3, 10.3f, 40.9f, 10.0f, 41.0f},  {4, 60.8f, 40.9f, 61.0f, 41.0f},  {5, 111.3f, 40.9f, 111.0f, 41.0f},
        {6, 10.3f, 61.2f, 10.0f, 61.0f},  {7, 60.8f, 61.2f, 61.0f, 61.0f},  {8, 111.3f, 61.2f, 111.0f, 61.0f},
        {9, 0.0f, 0.0f, 0.0f, 0.0f},      {-1, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        CachedTextMesh entry;
        entry.anchor = c.anchor;
        entry.textRect = Rectf(0.0f, 0.0f, 30.0f, 10.4f);
        Vector2f offset = TextMeshLayout::GetTextOffset(entry, rect);
        // Sums such as 10.3 + 50.5 are inexact in float, hence the tolerance; the rounded values
        // are whole numbers and are compared exactly.
        EXPECT_NEAR(offset.x, c.x, 1e-4f) << c.anchor;
        EXPECT_NEAR(offset.y, c.y, 1e-4f) << c.anchor;
        entry.pixelCorrect = true;
        offset = TextMeshLayout::GetTextOffset(entry, rect);
        EXPECT_EQ(offset.x, c.roundedX) << c.anchor;
        EXPECT_EQ(offset.y, c.roundedY) << c.anchor;
    }
}

TEST_F(TextMeshLayoutTest, CursorPositionClampsTheIndex)
{
    // A hand-built entry: one cursor per unit, x = its index, y = 5.
    CachedTextMesh entry;
    // Longer than the cursor limit on purpose: with 20000 units the stop at 16382 cannot come from
    // the text's length.
    std::vector<UInt16> units(20000, 'A');
    entry.text = UTF16String(units.data(), SInt32(units.size()));
    for (int i = 0; i <= TextLayoutGenerator::kMaxCharacters; ++i)
        entry.cursorPositions.push_back(Vector2f(float(i), 5.0f));
    const Rectf rect(100.0f, 200.0f, 50.0f, 50.0f);
    const struct
    {
        int index;
        float x;
    } cases[] = {{-3, 0.0f}, {0, 0.0f}, {7, 7.0f}, {16382, 16382.0f}, {16383, 16382.0f}, {20000, 16382.0f},
                 {1 << 30, 16382.0f}};
    for (const auto& c : cases)
    {
        // The cursor is relative to the box, so index 7 gives (100 + 7, 200 + 5). Negative indices
        // act as 0, and even 1 << 30 must be clamped before it is used to index the list.
        const Vector2f p = TextMeshLayout::GetCursorPosition(entry, rect, c.index);
        EXPECT_EQ(p.x, 100.0f + c.x) << c.index;
        EXPECT_EQ(p.y, 205.0f) << c.index;
    }
    // A short text: the index stops at its length.
    entry.text = UTF16String("AB");
    // The list still holds thousands of cursors; it is the length of 2 that stops index 9, giving
    // 100 + 2.
    EXPECT_EQ(TextMeshLayout::GetCursorPosition(entry, rect, 9).x, 102.0f);
}

TEST_F(TextMeshLayoutTest, CursorIndexOfAPoint)
{
    // "AB\nC": two lines of line height 12 (the font's spacing at its size).
    Font& font = MakeStaticFont();
    CachedTextMesh entry;
    entry.font = &font;
    entry.text = UTF16String("AB\nC");
    // Four units give five cursors. Index 2 is the end of the first line, before the newline, and
    // index 3 the start of the second.
    const Vector2f cursors[] = {{0, 0}, {7, 0}, {14, 0}, {0, 12}, {7, 12}};
    for (const Vector2f& c : cursors)
        entry.cursorPositions.push_back(c);
    const Rectf rect(10.0f, 20.0f, 100.0f, 100.0f);
    // Points are taken relative to the box, then the line is picked by height and the nearest
    // cursor within it. (14, 25) becomes (4, 5): first line, and 4 is nearer to 7 than to 0, so 1.
    // (12, 35) becomes (2, 15): second line, nearest to 0, so 3. (90, 25) stays on its line and
    // ends at 2. Far below the text x no longer matters: the nearest cursor at x = 0 would be 3,
    // but the answer is 4.
    const struct
    {
        float x, y;
        int index;
    } cases[] = {
        {-50.0f, 25.0f, 0},  // left of the first character
        {10.0f, 25.0f, 0},   {14.0f, 25.0f, 1}, {22.0f, 25.0f, 2}, {90.0f, 25.0f, 2},
        {12.0f, 35.0f, 3},   {18.0f, 35.0f, 4},
        {10.0f, 2000.0f, 4}, // far below the last line: the last index
        {10.0f, -500.0f, 0}, // above the first
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextMeshLayout::GetCursorIndex(entry, rect, Vector2f(c.x, c.y)), c.index) << c.x << ", " << c.y;

    // No text and no cursors: the answer is 0 without looking into the empty list.
    CachedTextMesh empty;
    empty.font = &font;
    EXPECT_EQ(TextMeshLayout::GetCursorIndex(empty, rect, Vector2f(50.0f, 50.0f)), 0);
}

TEST_F(TextMeshLayoutTest, DrawMeshCopiesTheWholeMeshIntoOneChunk)
{
    Font& font = MakeStaticFont();
    CachedTextMesh* entry = Get("AB", &font);
    ASSERT_NE(entry, nullptr);
    SetFrame(7);
    // Drops whatever the layout itself recorded, so the indices into GetCalls below start at the
    // draw.
    Device().ClearCalls();
    TextMeshLayout::DrawMesh(*entry, ChannelAssigns());
    // The order matters: the chunk is filled between GetChunk and ReleaseChunk, and only a
    // released chunk is drawn.
    EXPECT_EQ(Device().GetCallNames(), "DynamicVBO.GetChunk|DynamicVBO.ReleaseChunk|BeforeDrawCall|DynamicVBO.DrawChunk");
    // The mesh's channel mask, then its 12 vertices and 12 indices; the release reports the same
    // two counts, so the whole chunk was used.
    EXPECT_EQ(Device().GetCalls()[0].arguments, "13, 12, 12, 0");
    EXPECT_EQ(Device().GetCalls()[1].arguments, "12, 12");
    EXPECT_EQ(entry->lastUsedFrame, 7);

    // The chunk holds the mesh's vertices as 24-byte records and its indices.
    const RecordingDynamicVBO& vbo = Device().GetRecordingDynamicVBO();
    Mesh* mesh = entry->GetMesh();
    const std::vector<Vector3f> positions = mesh->GetVertices();
    const std::vector<Vector2f> uvs = mesh->GetUv(0);
    const std::vector<ColorRGBA32> colors = mesh->GetColors32();
    EXPECT_EQ(colors[0], kCacheWhite);
    // Reads the raw bytes as TextVertex, which works only while that struct matches the chunk's
    // layout: 12 bytes of position, 8 of uv and 4 of colour.
    const TextVertex* vertices = reinterpret_cast<const TextVertex*>(vbo.vertices.data());
    for (size_t i = 0; i < positions.size(); ++i)
    {
        EXPECT_EQ(vertices[i].position, positions[i]) << i;
        EXPECT_EQ(vertices[i].uv, uvs[i]) << i;
        EXPECT_EQ(vertices[i].color, colors[i]) << i;
    }
    const std::vector<UInt32> triangles = mesh->GetTriangles();
    for (size_t i = 0; i < triangles.size(); ++i)
        EXPECT_EQ(vbo.indices[i], triangles[i]) << i;
}

TEST_F(TextMeshLayoutTest, MaterialsBecomeSubMeshesDrawnInOneChunk)
{
    Font& font = MakeStaticFont();
    // Rich text is on here, unlike in the fixture's Get, so the tags are parsed instead of shown.
    CachedTextMesh* entry = TextMeshLayout::Get(UTF16String("<material=2>A</material>B"), &font, 0, 0, 0.0f, 4.0f,
                                                1.0f, true, false, kCacheWhite, 0, 0);
    ASSERT_NE(entry, nullptr);
    Mesh* mesh = entry->GetMesh();
    // The highest material index plus one. Index 1 is used by no character but still gets an empty
    // submesh, so a submesh's number stays equal to its material's.
    ASSERT_EQ(mesh->GetSubMeshCount(), 3u);
    EXPECT_EQ(mesh->GetIndices(0).size(), 6u); // B
    EXPECT_EQ(mesh->GetIndices(1).size(), 0u);
    EXPECT_EQ(mesh->GetIndices(2).size(), 6u); // A
    Device().ClearCalls();
    TextMeshLayout::DrawMesh(*entry, ChannelAssigns());
    EXPECT_EQ(Device().CountCalls("DynamicVBO.DrawChunk"), 1u);
    // Vertices are counted from the raw text: the string has 25 characters with its tags, so 4 *
    // 25 + 4 = 104. Indices exist only for the visible A and B, 2 * 6 = 12.
    EXPECT_EQ(Device().GetCalls()[0].arguments, "13, " + std::to_string(4 * 25 + 4) + ", 12, 0");
}

TEST_F(TextMeshLayoutTest, ARefusedChunkDrawsNothing)
{
    Font& font = MakeStaticFont();
    CachedTextMesh* entry = Get("AB", &font);
    Device().GetRecordingDynamicVBO().failChunks = true;
    Device().ClearCalls();
    SetFrame(4);
    TextMeshLayout::DrawMesh(*entry, ChannelAssigns());
    // After a refusal there is nothing to release or draw, so the first call is also the last.
    EXPECT_EQ(Device().GetCallNames(), "DynamicVBO.GetChunk");
    // The stamp does not depend on the draw succeeding; otherwise a text on screen could age out
    // of the cache while chunks are refused.
    EXPECT_EQ(entry->lastUsedFrame, 4); // still in use
}

TEST_F(TextMeshLayoutTest, HooksReachTheCache)
{
    Font& font = MakeStaticFont();
    InstallTextLayout();
    const std::vector<UInt16> text = {'A', 'B'};
    TextLayoutRequest request;
    // The request only points at the units, so the vector must outlive it; the length is passed
    // along because nothing terminates the text.
    request.text = text.data();
    request.length = int(text.size());
    request.font = &font;
    request.anchor = 4;
    request.richText = false;
    LaidOutText out;
    ASSERT_TRUE(GetTextLayoutHooks().GetTextMesh(request, out));
    const CachedTextMesh* entry = static_cast<const CachedTextMesh*>(out.entry);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(out.mesh, entry->GetMesh());
    EXPECT_EQ(out.textRect, entry->textRect);
    // The request sets no alignment, and the anchor's middle column does not leak into it.
    EXPECT_EQ(entry->alignment, 0);
    const Rectf rect(0.0f, 0.0f, 100.0f, 40.0f);
    const Vector2f offset = GetTextLayoutHooks().GetTextOffset(out, rect);
    EXPECT_EQ(offset, TextMeshLayout::GetTextOffset(*entry, rect));

    // The player's per-frame release drops it after five unused frames.
    SetFrame(5);
    // Both releases pass the same number; what drops the entry is the frame moving from 5 to 6
    // while its last use stays at 0.
    GetTextModuleHooks().ReleaseUnusedTextMeshes(5);
    EXPECT_EQ(TextMeshLayout::GetCacheSize(), 1);
    SetFrame(6);
    GetTextModuleHooks().ReleaseUnusedTextMeshes(5);
    EXPECT_EQ(TextMeshLayout::GetCacheSize(), 0);
    // A stale entry answers no offset.
    EXPECT_EQ(GetTextLayoutHooks().GetTextOffset(out, rect), Vector2f(0.0f, 0.0f));

    // The cache is filled again before each flush, so both the module's hook and the layout's own
    // are shown to empty it.
    ASSERT_TRUE(GetTextLayoutHooks().GetTextMesh(request, out));
    GetTextModuleHooks().FlushTextMeshCache();
    EXPECT_EQ(TextMeshLayout::GetCacheSize(), 0);
    ASSERT_TRUE(GetTextLayoutHooks().GetTextMesh(request, out));
    GetTextLayoutHooks().FlushCache();
    EXPECT_EQ(TextMeshLayout::GetCacheSize(), 0);

    // Without a font: false.
    TextLayoutRequest none = request;
    none.font = nullptr;
    LogCapture log;
    EXPECT_FALSE(GetTextLayoutHooks().GetTextMesh(none, out));
    // out was filled by the call before; a failure clears it, so callers cannot go on with an old
    // entry.
    EXPECT_EQ(out.entry, nullptr);
    UninstallTextLayout();
    // This request has a font and worked before, so the refusal comes from the hooks being
    // uninstalled.
    EXPECT_FALSE(GetTextLayoutHooks().GetTextMesh(request, out));
}

// A dynamic font that rebuilds its texture while the cache lays a new text
// out: the older entries go, the new one stays.
class TextMeshLayoutRebuildTest : public fonttexturetest::FontTextureTest
{
protected:
    void SetUp() override
    {
        FontTextureTest::SetUp();
        TextMeshLayout::FlushCache();
        InstallTextLayout();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the hooks go first, then the entries, and only then the base
        // fixture.
        UninstallTextLayout();
        TextMeshLayout::FlushCache();
        FontTextureTest::TearDown();
    }
};

TEST_F(TextMeshLayoutRebuildTest, ATextureRebuildDuringALayoutKeepsTheNewEntry)
{
    // Glyph boxes of 81 pixels: a handful fill the first texture.
    Font& font = MakeFont(16, 1, 40);
    CachedTextMesh* old = TextMeshLayout::Get(UTF16String("A"), &font, 0, 0, 0.0f, 4.0f, 1.0f, false, false,
                                              kCacheWhite, 0, 0);
    ASSERT_NE(old, nullptr);
    // Saved before the long text is laid out, as growth of the texture is the evidence of a
    // rebuild.
    const UInt32 height = font.GetTexHeight();
    CachedTextMesh* fresh = TextMeshLayout::Get(UTF16String("BCDEFGHIJKLMNOPQRSTU"), &font, 0, 0, 0.0f, 4.0f, 1.0f,
                                                false, false, kCacheWhite, 0, 0);
    // A precondition of the test: without a rebuild the checks below would say nothing about one,
    // so it stops here.
    ASSERT_GT(font.GetTexHeight(), height); // it did rebuild
    ASSERT_NE(fresh, nullptr);
    // Only the pointer is looked up; old has been destroyed by now and must not be read.
    EXPECT_FALSE(TextMeshLayout::IsCachedEntry(old));
    ASSERT_EQ(TextMeshLayout::GetCacheSize(), 1);
    EXPECT_EQ(TextMeshLayout::GetCacheEntry(0), fresh);
    ASSERT_NE(fresh->GetMesh(), nullptr);
    // B to U are 20 letters, so a complete layout has 84 vertices: the rebuild did not cut the new
    // text short.
    EXPECT_EQ(fresh->GetMesh()->GetVertexCount(), 4 * 20 + 4);
}
