/*
 * Finds the borders of a sprite's opaque areas and turns them into simplified polygons.
 * BuildSpriteOutlines drives the work: it thresholds alpha, grows the mask and marks the corners
 * of set pixels in a grid. Contours are then traced one at a time from a working copy, which each
 * trace erases, while an untouched reference copy tells outer borders from holes. Each contour is
 * reduced to straight edges, pushed along its normals, simplified and rounded to whole pixels. The
 * erasing is what makes the tracing loop advance and end.
 */
#include "Runtime/Mesh/SpriteOutline.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

// ---- Corner grid ----

SpriteCornerGrid::SpriteCornerGrid(int width, int height)
    : m_Width(std::max(width, 0)), m_Height(std::max(height, 0))
{
    // One bit per corner, rounded up to whole 32-bit words: a 9 x 9 grid has 81 bits and takes 3
    // words.
    size_t bits = size_t(m_Width) * size_t(m_Height);
    m_Bits.assign((bits + 31) / 32, 0u);
}

bool SpriteCornerGrid::Get(int x, int y) const
{
    // Outside the grid reads as unset, which lets the tracer probe around border corners without
    // range checks of its own.
    if (!Inside(x, y))
        return false;
    // Row-major cell number: the word is i / 32 and the bit i % 32. In a grid 9 wide, (2, 4) is
    // cell 38, so word 1, bit 6.
    size_t i = size_t(x) + size_t(y) * size_t(m_Width);
    return (m_Bits[i >> 5] >> (i & 31)) & 1u;
}

void SpriteCornerGrid::Set(int x, int y)
{
    if (!Inside(x, y))
        return;
    size_t i = size_t(x) + size_t(y) * size_t(m_Width);
    m_Bits[i >> 5] |= 1u << (i & 31);
}

void SpriteCornerGrid::Clear(int x, int y)
{
    if (!Inside(x, y))
        return;
    size_t i = size_t(x) + size_t(y) * size_t(m_Width);
    m_Bits[i >> 5] &= ~(1u << (i & 31));
}

void SpriteCornerGrid::Toggle(int x, int y)
{
    if (!Inside(x, y))
        return;
    size_t i = size_t(x) + size_t(y) * size_t(m_Width);
    m_Bits[i >> 5] ^= 1u << (i & 31);
}

// Returns the set corner with the lowest y and, in that row, the lowest x. The tracer relies on
// this order: nothing is set to the left of the corner or in the rows below it.
bool SpriteCornerGrid::FindFirst(int& x, int& y) const
{
    size_t total = size_t(m_Width) * size_t(m_Height);
    for (size_t word = 0; word < m_Bits.size(); ++word)
    {
        if (m_Bits[word] == 0)
            continue;
        UInt32 bits = m_Bits[word];
        int bit = 0;
        // Ends before bit 32 because the word is known to be non-zero.
        while (((bits >> bit) & 1u) == 0)
            ++bit;
        size_t i = word * 32 + size_t(bit);
        if (i >= total)
            return false;
        x = int(i % size_t(m_Width));
        y = int(i / size_t(m_Width));
        return true;
    }
    return false;
}

// ---- Mask and corners ----

namespace spriteoutline
{
// The tracing compass, counter-clockwise (y up) from the left.
const int kDirX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
const int kDirY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

int Sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

// Every pixel within city-block distance radius of a set pixel becomes set.
void DilateMask(std::vector<UInt8>& mask, int w, int h, unsigned radius)
{
    const int far = w + h;
    std::vector<int> d(mask.size());
    for (size_t i = 0; i < mask.size(); ++i)
        d[i] = mask[i] ? 0 : far;
    // Two sweeps give city-block distances: this one carries them from lower x and y, the next
    // from higher x and y. For the row 0 0 1 0 0 the result is 2 1 0 1 2, so radius 1 sets the
    // middle three.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int& v = d[size_t(x) + size_t(y) * w];
            if (y >= 1)
                v = std::min(v, d[size_t(x) + size_t(y - 1) * w] + 1);
            if (x >= 1)
                v = std::min(v, d[size_t(x - 1) + size_t(y) * w] + 1);
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x)
        {
            int& v = d[size_t(x) + size_t(y) * w];
            if (y + 1 < h)
                v = std::min(v, d[size_t(x) + size_t(y + 1) * w] + 1);
            if (x + 1 < w)
                v = std::min(v, d[size_t(x + 1) + size_t(y) * w] + 1);
        }
    for (size_t i = 0; i < mask.size(); ++i)
        if (unsigned(d[i]) <= radius)
            mask[i] = 1;
}

bool SameSpot(const SpriteOutlinePoint& a, const SpriteOutlinePoint& b) { return a.x == b.x && a.y == b.y; }

// Parity erase of a traced outline from the working grid, then its points.
void EraseTracedOutline(SpriteCornerGrid& grid, const SpriteOutlinePoints& points)
{
    // Flips each row from the first point's column up to the contour. Cells between two crossings
    // change once, so filled corners inside are cleared and unset corners of a hole become set, to
    // be traced later as a contour of their own. For the 3 x 3 corners at (0, 0), the crossing at
    // (2, 1) flips (0, 1) and (1, 1).
    const size_t n = points.size();
    if (n == 0)
        return;
    const int x0 = int(points[0].x);
    // The contour is cyclic, so the row before the first point is that of the last.
    float prevY = points[n - 1].y;
    size_t i = 0;
    while (i < n)
    {
        SpriteOutlinePoint start = points[i];
        const float y = start.y;
        size_t j = i + 1;
        // Points sharing a row count as one crossing. A rightward run entered from a lower y, or a
        // leftward run entered from a higher y, is measured from its far end instead of its first
        // point.
        for (; j < n && points[j].y == y; ++j)
        {
            int index = SpriteContourDirectionIndex(start.x, start.y, points[j].x, points[j].y);
            if ((index == 1 && prevY < y) || (index == 5 && prevY > y))
                start = points[j];
        }
        const int sx = int(start.x);
        const int lo = std::min(x0, sx), hi = std::max(x0, sx) - 1;
        const int row = int(y);
        for (int x = lo; x <= hi; ++x)
            grid.Toggle(x, row);
        // When the contour leaves the row towards the row it came from, it touches without
        // crossing. The second flip cancels the first.
        if (j < n && y != prevY && points[j].y == prevY && lo <= hi)
            for (int x = lo; x <= hi; ++x)
                grid.Toggle(x, row);
        prevY = y;
        i = j;
    }
    // The flipped spans stop short of their right end, so the traced corners are cleared
    // separately, whatever the flips left in them.
    for (const SpriteOutlinePoint& p : points)
        grid.Clear(int(p.x), int(p.y));
}

// The cross product: the distance from p to the line s-e times the chord's length. Skipping the
// division keeps it exact for whole coordinates, but callers must scale their limit to match.
double ChordDeviation(const SpriteOutlinePoint& s, const SpriteOutlinePoint& e, const SpriteOutlinePoint& p)
{
    double dx = double(e.x) - s.x, dy = double(e.y) - s.y;
    return std::fabs(dx * (double(p.y) - s.y) - dy * (double(p.x) - s.x));
}

// Kept points of the chain start..end (cyclic), end included, start not.
void SplitChord(const SpriteOutlinePoints& points, int start, int end, std::vector<int>& kept)
{
    const int n = int(points.size());
    struct Chord
    {
        int start, end;
    };
    // An explicit stack replaces recursion, so long contours do not deepen the call stack.
    std::vector<Chord> stack;
    stack.push_back({start, end});
    while (!stack.empty())
    {
        Chord c = stack.back();
        stack.pop_back();
        if (c.end == c.start || c.end == (c.start + 1) % n)
        {
            kept.push_back(c.end);
            continue;
        }
        const SpriteOutlinePoint& s = points[c.start];
        const SpriteOutlinePoint& e = points[c.end];
        int best = c.start;
        double bestValue = -1.0;
        for (int i = c.start;; i = (i + 1) % n)
        {
            double v = ChordDeviation(s, e, points[i]);
            if (v > bestValue)
            {
                bestValue = v;
                best = i;
            }
            if (i == c.end)
                break;
        }
        // Dividing the cross product by the chord's longer axis gives the deviation along the
        // shorter one, so this limit means half a pixel. For the chord (0, 0) to (4, 2) and the
        // point (2, 2) the value is 4 against a limit of 2, and the chord is split.
        double limit = std::max(std::fabs(double(e.x) - s.x), std::fabs(double(e.y) - s.y)) * 0.5;
        if (bestValue > limit && best != c.start && best != c.end)
        {
            // Second half below the first: the first half is kept first.
            stack.push_back({best, c.end});
            stack.push_back({c.start, best});
        }
        else
            kept.push_back(c.end);
    }
}

// Straight edges from corner chains: runs of at most two adjacent compass
// directions, refined by chord splits.
SpriteOutlinePoints ReduceStaircase(const SpriteOutlinePoints& points)
{
    const int n = int(points.size());
    if (n < 3)
        return points;
    std::vector<int> breaks;
    breaks.push_back(0);
    int runCode = -1, second = -1;
    bool inRun = false;
    for (int i = 0; i < n; ++i)
    {
        const SpriteOutlinePoint& a = points[i];
        const SpriteOutlinePoint& b = points[(i + 1) % n];
        int code = SpriteContourDirectionIndex(a.x, a.y, b.x, b.y);
        if (code < 0)
            continue;
        if (!inRun)
        {
            inRun = true;
            runCode = code;
            second = -1;
            continue;
        }
        // A run may mix its first direction with one neighbour of it, as a sloped pixel edge does.
        // Codes 1 1 2 1 stay together; in 1 2 0 the 0 ends the run, because 2 is already the
        // second direction. Adding 7 steps back by one without going negative.
        bool adjacent = code == runCode || code == (runCode + 1) % 8 || code == (runCode + 7) % 8;
        bool fits = adjacent && (code == runCode || second < 0 || code == second);
        if (fits)
        {
            if (code != runCode)
                second = code;
            continue;
        }
        if (i != breaks.back())
            breaks.push_back(i);
        inRun = false;
    }
    // The last chain wraps to the first break. Each chain keeps its end but not its start, so a
    // shared break is kept once.
    std::vector<int> kept;
    for (size_t b = 0; b < breaks.size(); ++b)
        SplitChord(points, breaks[b], breaks[(b + 1) % breaks.size()], kept);
    SpriteOutlinePoints out;
    out.reserve(kept.size());
    for (int index : kept)
        out.push_back(points[index]);
    return out;
}

// Distance from p to the segment a-b, the projection clamped to it.
float PointNearSegment(const SpriteOutlinePoint& p, const SpriteOutlinePoint& a, const SpriteOutlinePoint& b)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    float len2 = dx * dx + dy * dy;
    float t = 0.0f;
    // When a and b coincide, t stays 0 and the result is the distance to a, with no division by
    // zero.
    if (len2 > 0.0f)
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
    float qx = a.x + t * dx - p.x, qy = a.y + t * dy - p.y;
    return std::sqrt(qx * qx + qy * qy);
}
} // namespace spriteoutline

using namespace spriteoutline;

// Gives the compass position one step counter-clockwise from the direction that points back from b
// to a. A move to the right yields 1 (down-left), since "back" is 0 (left). Equal points yield -1.
int SpriteContourDirectionIndex(float ax, float ay, float bx, float by)
{
    int sx = Sign(ax - bx), sy = Sign(ay - by);
    static const int kTable[3][3] = {
        // sy = -1, 0, +1
        {2, 1, 0}, // sx = -1
        {3, -1, 7}, // sx = 0
        {4, 5, 6}, // sx = +1
    };
    return kTable[sx + 1][sy + 1];
}

SpriteCornerGrid BuildSpriteCornerGrid(const UInt8* rgba, int w, int h, int cutoff, unsigned radius)
{
    // Corners outnumber pixels by one on each axis: 8 x 8 pixels need 9 x 9 corners.
    SpriteCornerGrid grid(w + 1, h + 1);
    if (w <= 0 || h <= 0 || rgba == nullptr)
        return grid;
    std::vector<UInt8> mask(size_t(w) * size_t(h));
    // Alpha must be strictly above the cutoff, so cutoff 0 accepts alpha 1. In the unsigned
    // comparison a negative cutoff becomes huge and no pixel passes.
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = unsigned(rgba[i * 4 + 3]) > unsigned(cutoff) ? 1 : 0;
    if (radius != 0)
        DilateMask(mask, w, h, radius);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[size_t(x) + size_t(y) * w])
            {
                grid.Set(x, y);
                grid.Set(x + 1, y + 1);
                grid.Set(x, y + 1);
                grid.Set(x + 1, y);
            }
    return grid;
}

bool TraceNextSpriteOutline(SpriteOutlineSet& set, SInt32& kind, SpriteOutlinePoints& points, float& area)
{
    SpriteCornerGrid& grid = set.working;
    // A trace visits a corner from at most eight sides: beyond that it cannot be closing.
    const size_t maxPoints = size_t(grid.GetWidth()) * size_t(grid.GetHeight()) * 8 + 8;
    int sx, sy;
    while (grid.FindFirst(sx, sy))
    {
        // A start corner that is set in the reference belongs to an opaque area. One that is unset
        // there was turned on by an earlier erase, so it lies in a hole.
        kind = set.reference.Get(sx, sy) ? kSpriteOutlineOuter : kSpriteOutlineHole;
        points.clear();
        // Pretends to arrive from the left, where FindFirst guarantees no set corner in this row,
        // so probing starts at the down-left neighbour.
        int px = sx - 1, py = sy, cx = sx, cy = sy;
        double twiceArea = 0.0;
        for (;;)
        {
            SpriteOutlinePoint point;
            point.x = float(cx);
            point.y = float(cy);
            points.push_back(point);
            if (points.size() > maxPoints)
                break;
            int index = SpriteContourDirectionIndex(float(px), float(py), float(cx), float(cy));
            if (index < 0)
                break;
            int nx = 0, ny = 0;
            bool found = false;
            // Sweeps counter-clockwise from just past the way back, which keeps the outside on the
            // right of the path. The eighth probe is the previous corner itself, so a dead end
            // turns round.
            for (int i = 0; i < 8 && !found; ++i)
            {
                int d = (index + i) % 8;
                nx = cx + kDirX[d];
                ny = cy + kDirY[d];
                found = grid.Get(nx, ny);
            }
            if (!found)
                break;
            // Shoelace sum, positive for counter-clockwise contours. It is added before the
            // closing test so that the final edge counts too.
            twiceArea += double(cx) * ny - double(cy) * nx;
            if (nx == sx && ny == sy)
                break;
            px = cx;
            py = cy;
            cx = nx;
            cy = ny;
        }
        // Erased before the size test, so that contours too small to keep also leave the grid.
        EraseTracedOutline(grid, points);
        // A corner left set by a degenerate trace would be found again forever.
        grid.Clear(sx, sy);
        float a = float(twiceArea * 0.5);
        // Areas are in square pixels: a loop round one pixel has area 1 and is dropped, while a 2
        // x 2 square has exactly 4 and stays.
        if (std::fabs(a) < 4.0f)
            continue;
        // Outer contours end up counter-clockwise and holes clockwise. The opposite turns cancel
        // under non-zero winding, which keeps holes open, and they make normals point away from
        // the opaque side.
        if ((kind == kSpriteOutlineOuter && a < 0.0f) || (kind == kSpriteOutlineHole && a > 0.0f))
            std::reverse(points.begin(), points.end());
        area = std::fabs(a);
        return true;
    }
    return false;
}

namespace spriteoutline
{
void ComputeVertexNormal(SpriteOutlinePoints& points, int i)
{
    const int n = int(points.size());
    if (n < 3)
        return;
    const SpriteOutlinePoint& p = points[(i + n - 1) % n];
    SpriteOutlinePoint& c = points[i];
    const SpriteOutlinePoint& nx = points[(i + 1) % n];
    float sumX = 0.0f, sumY = 0.0f;
    // Adds the right-hand unit normal (dy, -dx) of both edges and normalises the sum. At (4, 0) of
    // a counter-clockwise square, the normals (0, -1) and (1, 0) give about (0.707, -0.707). Edges
    // of nearly no length are skipped.
    float dx = c.x - p.x, dy = c.y - p.y;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len > 1e-5f)
    {
        sumX += dy / len;
        sumY += -dx / len;
    }
    dx = nx.x - c.x;
    dy = nx.y - c.y;
    len = std::sqrt(dx * dx + dy * dy);
    if (len > 1e-5f)
    {
        sumX += dy / len;
        sumY += -dx / len;
    }
    len = std::sqrt(sumX * sumX + sumY * sumY);
    if (len > 1e-5f)
    {
        c.normalX = sumX / len;
        c.normalY = sumY / len;
    }
    else
        c.normalX = c.normalY = 0.0f;
}
} // namespace spriteoutline

SpriteOutline MakeSpriteOutline(const SpriteOutlinePoints& points, int w, int h, SInt32 kind, float area, float offset)
{
    SpriteOutline outline;
    outline.width = w;
    outline.height = h;
    outline.kind = kind;
    outline.area = area;
    outline.points = ReduceStaircase(points);
    SpriteOutlinePoints& p = outline.points;
    // All normals are computed before any point moves; a shifted neighbour would bend the next
    // normal.
    for (int i = 0; i < int(p.size()); ++i)
        ComputeVertexNormal(p, i);
    for (SpriteOutlinePoint& q : p)
    {
        q.x += offset * q.normalX;
        q.y += offset * q.normalY;
    }
    if (!p.empty())
    {
        float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
        for (const SpriteOutlinePoint& q : p)
        {
            minX = std::min(minX, q.x);
            maxX = std::max(maxX, q.x);
            minY = std::min(minY, q.y);
            maxY = std::max(maxY, q.y);
        }
        // Points pushed outward may lie beyond the image; the bounds are clamped to it, the points
        // are not.
        outline.minX = std::clamp(minX, 0.0f, float(w));
        outline.maxX = std::clamp(maxX, 0.0f, float(w));
        outline.minY = std::clamp(minY, 0.0f, float(h));
        outline.maxY = std::clamp(maxY, 0.0f, float(h));
    }
    // Keeps the points as they are before BuildSpriteOutlines simplifies outline.points.
    outline.reference = p;
    return outline;
}

void RemoveCollinearPoints(SpriteOutlinePoints& points)
{
    const float kTolerance = 0.0001f;
    size_t i = 0;
    while (i + 2 < points.size())
    {
        // After an erase i stays put, so the same start is tested against the next pair. The
        // distance is to the segment, not the line: in (0, 0), (3, 0), (2, 0) the middle point is
        // 1 away and stays.
        if (PointNearSegment(points[i + 1], points[i], points[i + 2]) <= kTolerance)
            points.erase(points.begin() + i + 1);
        else
            ++i;
    }
    // The loop does not test the first and last points as middles, so both are checked here across
    // the wrap.
    if (points.size() >= 3 && PointNearSegment(points[0], points.back(), points[1]) <= kTolerance)
        points.erase(points.begin());
    if (points.size() >= 3 && PointNearSegment(points.back(), points[points.size() - 2], points[0]) <= kTolerance)
        points.pop_back();
}

void BuildSpriteOutlines(const UInt8* rgba, int w, int h, float tolerance, int cutoff, bool detectHoles,
                         unsigned radius, float offset, int mode, SpriteOutlineSet& set)
{
    set.outlines.clear();
    set.reference = BuildSpriteCornerGrid(rgba, w, h, cutoff, radius);
    set.working = set.reference;
    float t = tolerance;
    // Negated so that NaN counts as automatic, like a negative value.
    const bool automatic = !(t >= 0.0f);
    double signedArea = 0.0;
    SInt32 kind;
    SpriteOutlinePoints points;
    float area;
    while (TraceNextSpriteOutline(set, kind, points, area))
    {
        if (kind == kSpriteOutlineHole && !detectHoles)
            continue;
        // In automatic mode a hole needs at least a quarter of the image: 1024 of the 4096 pixels
        // of a 64 x 64 block.
        if (kind == kSpriteOutlineHole && automatic && double(area) < double(w) * double(h) * 0.25)
            continue;
        set.outlines.push_back(MakeSpriteOutline(points, w, h, kind, area, offset));
        signedArea += kind == kSpriteOutlineOuter ? area : -area;
    }
    // Runs after the loop because it needs the finished set and its total area, with kept holes
    // subtracted.
    if (automatic)
        t = AutomaticSpriteOutlineTolerance(set, 0.000406901f, float(signedArea));
    for (SpriteOutline& outline : set.outlines)
    {
        SimplifySpriteOutline(outline, t, mode);
        for (SpriteOutlinePoint& p : outline.points)
        {
            // Halves round up: 2.5 becomes 3 and -2.5 becomes -2.
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}
