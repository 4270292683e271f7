#pragma once
// Outlines of the opaque pixels of a sprite: the alpha of an RGBA block is
// thresholded, grown and traced into closed outlines on the pixel corner
// grid (outer boundaries and holes), straightened, pushed out by one corner
// unit and simplified to a vertex budget. Coordinates are corner-grid units
// (pixel x spans corners x to x + 1), y up, row 0 the block's first row.
// Stateless: every call owns its buffers.
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"

struct SpriteOutlinePoint
{
    float x = 0.0f, y = 0.0f;
    float normalX = 0.0f, normalY = 0.0f;
    SInt32 turn = 1; // +1 or -1
    float error = 0.0f; // cost of the neighbours removed through this vertex
    float cost = -1.0f; // -1: not removable
    float push = 0.0f;
};

typedef std::vector<SpriteOutlinePoint> SpriteOutlinePoints;

enum SpriteOutlineKind : SInt32
{
    kSpriteOutlineOuter = 43, // '+'
    kSpriteOutlineHole = 45,  // '-'
};

struct SpriteOutline
{
    SpriteOutlinePoints points;
    SInt32 width = 0, height = 0; // of the image traced
    SInt32 kind = kSpriteOutlineOuter;
    float area = 0.0f; // absolute traced area
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f; // clamped to the image
    SpriteOutlinePoints reference; // the points before simplification
    std::vector<int> work; // indices whose normal, turn and cost are stale
};

// (w + 1) x (h + 1) corner bits; accesses outside the grid do nothing (reads give false).
class SpriteCornerGrid
{
public:
    SpriteCornerGrid() = default;
    SpriteCornerGrid(int width, int height);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool Get(int x, int y) const;
    void Set(int x, int y);
    void Clear(int x, int y);
    void Toggle(int x, int y);
    // The lowest index x + y * width of a set bit; false when none.
    bool FindFirst(int& x, int& y) const;

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }
    int m_Width = 0, m_Height = 0;
    std::vector<UInt32> m_Bits;
};

struct SpriteOutlineSet
{
    std::vector<SpriteOutline> outlines; // in the order found
    SpriteCornerGrid reference; // never changed once built
    SpriteCornerGrid working; // consumed by tracing
};

// Corner grid of the w x h RGBA block: pixels whose alpha is above cutoff,
// grown by city-block distance radius (0: none), mark their four corners.
SpriteCornerGrid BuildSpriteCornerGrid(const UInt8* rgba, int w, int h, int cutoff, unsigned radius);

// Traces every kept outline of the block into set (emptied first): holes only
// with detectHoles; a negative tolerance asks for the automatic one and drops
// holes under a quarter of the block. Each outline is simplified with mode
// (1: vertex removal; others: chord splitting) and its points rounded.
void BuildSpriteOutlines(const UInt8* rgba, int w, int h, float tolerance, int cutoff, bool detectHoles,
                         unsigned radius, float offset, int mode, SpriteOutlineSet& set);

// One outline of the working grid (erased from it); false when none is left.
// Regions of traced area below 4 are skipped. Outer outlines run
// counter-clockwise (y up), holes clockwise; area is absolute.
bool TraceNextSpriteOutline(SpriteOutlineSet& set, SInt32& kind, SpriteOutlinePoints& points, float& area);

// The outline record of traced points: staircases straightened, points moved
// by offset along their normals, bounds clamped, reference points stored.
SpriteOutline MakeSpriteOutline(const SpriteOutlinePoints& points, int w, int h, SInt32 kind, float area, float offset);

// Drops points within 0.0001 of the segment joining their neighbours (closed loop).
void RemoveCollinearPoints(SpriteOutlinePoints& points);

// Resets the outline to its reference points and simplifies it for the
// tolerance t (0 keeps nearly all, 1 the fewest). Mode 1 clips outer
// outlines to their bounds afterwards.
void SimplifySpriteOutline(SpriteOutline& outline, float t, int mode);

// The tolerance for the set's outlines and signed total area S, in [0, 1].
float AutomaticSpriteOutlineTolerance(const SpriteOutlineSet& set, float k, float signedArea);

// Clips the outline to its stored bounds (Sutherland-Hodgman).
void ClipSpriteOutlineToBounds(SpriteOutline& outline);

// Signed direction index of a - b on the tracing compass (-1 for equal points).
int SpriteContourDirectionIndex(float ax, float ay, float bx, float by);
