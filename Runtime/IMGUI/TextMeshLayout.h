#pragma once
// The text mesh cache: every text drawn through the GUI styles, GUIText and
// TextMesh is laid out once into a mesh and kept while it is asked for at
// least every few frames. A request with the same settings finds the entry
// made earlier. Entries unused for more than five frames go once per frame;
// all go when a dynamic font rebuilds its texture (their texture coordinates
// are stale then) and at shutdown. Main thread only, no lock.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/IMGUI/UTF16String.h"

class ChannelAssigns;
class Font;
class Mesh;

// Text anchors 0-8 (upper/middle/lower x left/centre/right); 9 in a lookup
// matches any anchor and alignment.
enum TextAnchor : SInt32
{
    kTextAnchorUpperLeft = 0,
    kTextAnchorUpperCenter,
    kTextAnchorUpperRight,
    kTextAnchorMiddleLeft,
    kTextAnchorMiddleCenter,
    kTextAnchorMiddleRight,
    kTextAnchorLowerLeft,
    kTextAnchorLowerCenter,
    kTextAnchorLowerRight,
    kTextAnchorAny,
};

// Alignments 0-2; 3 takes the anchor's column.
enum TextAlignment : SInt32
{
    kTextAlignmentLeft = 0,
    kTextAlignmentCenter,
    kTextAlignmentRight,
    kTextAlignmentFromAnchor,
};

// One laid-out text. Owned by the cache (heap object, created by
// TextMeshLayout::Get); valid while it is used every frame.
struct CachedTextMesh
{
    float wrapWidth = 0.0f; // 0: no wrapping
    SInt32 anchor = 0;
    SInt32 alignment = 0;
    float lineSpacing = 1.0f;
    float tabSize = 4.0f;
    bool richText = false;
    PPtr<Font> font;
    SInt32 fontSize = 0;  // 0 unless the font is dynamic
    SInt32 fontStyle = 0; // 0 unless the font is dynamic
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    bool pixelCorrect = false;
    Rectf textRect; // the layout's bounds
    UTF16String text; // own copy
    PPtr<Mesh> mesh;  // made on the first generation, destroyed with the entry
    dynamic_array<Vector2f> cursorPositions = dynamic_array<Vector2f>(kMemFont); // characters + 1
    SInt32 lastUsedFrame = 0; // 0 until found again or drawn

    Mesh* GetMesh() const;
};

namespace TextMeshLayout
{
// Entries unused for more than this many frames are dropped.
constexpr int kMaxUnusedFrames = 5;
// The channels of a text mesh: position, colour, texture coordinate 0.
constexpr UInt32 kTextMeshChannelMask = 13;

// The entry for the text with these settings, generated when none matches.
// A null font is the built-in font; null only when there is no font at all
// (logged once). Alignment 3 takes the anchor's column; anchor 9 finds an
// entry of any anchor and alignment (a new one is stored with anchor 0).
// Size and style overrides apply to dynamic fonts only.
CachedTextMesh* Get(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth, float tabSize,
                    float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color, int fontSize,
                    int fontStyle);

// Where the text's origin goes inside rect (rounded with pixelCorrect).
Vector2f GetTextOffset(const CachedTextMesh& entry, const Rectf& rect);
// The pen position of character index inside rect.
Vector2f GetCursorPosition(const CachedTextMesh& entry, const Rectf& rect, int index);
// The character index nearest to point inside rect.
int GetCursorIndex(const CachedTextMesh& entry, const Rectf& rect, const Vector2f& point);
// The entry's font, or the built-in font once the entry's is gone (null
// when neither exists).
Font* GetFont(const CachedTextMesh& entry);
// Draws the whole mesh through the device's dynamic vertex buffer with the
// material pass the caller has set, and marks the entry used this frame.
void DrawMesh(CachedTextMesh& entry, const ChannelAssigns& channels);

// Drops the entries unused for more than maxUnusedFrames (once per frame).
void CleanupCache(int maxUnusedFrames = kMaxUnusedFrames);
// Destroys every entry.
void FlushCache();

// The entries in creation order (tests, diagnostics).
int GetCacheSize();
CachedTextMesh* GetCacheEntry(int index);
// True when entry is one the cache holds now.
bool IsCachedEntry(const void* entry);
// The built-in font, fetched on first need and kept (null without one).
Font* GetDefaultFont();
} // namespace TextMeshLayout
