// Vertex-budget simplification of traced sprite outlines: cheapest-first
// removal that never lets the outline cross itself, or chord splitting.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <queue>
#include "Runtime/Mesh/SpriteOutline.h"

namespace spritesimplify
{
struct Point
{
    double x, y;
};

// Z component of the cross product: positive when b lies counter-clockwise of a with y up, zero
// when they are parallel.
inline double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Floats within `ulps` representable steps of each other.
bool WithinUlps(float a, float b, int ulps)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    // Sign-magnitude to an ordered integer line.
    if (ia < 0)
        ia = int32_t(0x80000000u - uint32_t(ia));
    if (ib < 0)
        ib = int32_t(0x80000000u - uint32_t(ib));
    // Both zeros land on 0 and the smallest negative float (bits 0x80000001) on -1, so neighbours
    // across zero are one step apart. The subtraction needs 64 bits because values at opposite
    // ends of the line differ by more than an int32_t can hold.
    int64_t d = int64_t(ia) - int64_t(ib);
    return (d < 0 ? -d : d) <= ulps;
}

// Circular view of a point list. It holds a reference, so edits go straight to the caller's
// vector, and element references taken through At die when that vector erases.
struct Outline
{
    SpriteOutlinePoints& p;
    int Count() const { return int(p.size()); }
    int Wrap(int i) const
    {
        int n = Count();
        // The second modulo brings negative indices back into range: with 6 points, -1 gives -1 +
        // 6 = 5. The list must not be empty, or this divides by zero.
        return ((i % n) + n) % n;
    }
    SpriteOutlinePoint& At(int i) { return p[Wrap(i)]; }
};

// Twice the signed area of triangle P, C, N, negative for a left turn. For P (0,0), C (1,0), N
// (1,1) it is 1 * (0 - 1) + 0 = -1, so the convex corners of a counter-clockwise outline are
// negative and its notches positive.
float TurnValue(const SpriteOutlinePoint& P, const SpriteOutlinePoint& C, const SpriteOutlinePoint& N)
{
    return (C.x - P.x) * (P.y - N.y) + (C.y - P.y) * (N.x - P.x);
}

// Sums the unit right-hand normals (dy, -dx) of the two edges at i and normalises the result. The
// traced region lies left of its outline, so this points away from it. Edges shorter than 1e-5 add
// nothing, and if both are that short or the normals cancel, the normal is zero.
void ComputeNormal(Outline& o, int i)
{
    SpriteOutlinePoint& P = o.At(i - 1);
    SpriteOutlinePoint& C = o.At(i);
    SpriteOutlinePoint& N = o.At(i + 1);
    float sx = 0.0f, sy = 0.0f;
    float dx = C.x - P.x, dy = C.y - P.y, len = std::sqrt(dx * dx + dy * dy);
    if (len > 1e-5f)
    {
        sx += dy / len;
        sy += -dx / len;
    }
    dx = N.x - C.x;
    dy = N.y - C.y;
    len = std::sqrt(dx * dx + dy * dy);
    if (len > 1e-5f)
    {
        sx += dy / len;
        sy += -dx / len;
    }
    len = std::sqrt(sx * sx + sy * sy);
    C.normalX = len > 1e-5f ? sx / len : 0.0f;
    C.normalY = len > 1e-5f ? sy / len : 0.0f;
}

// Sorts a vertex into one of two removals: +1 is cut off by joining its neighbours, -1 is removed
// by pushing the neighbours outwards. Both add area to a counter-clockwise outline instead of
// taking covered pixels away.
void ComputeTurnSign(Outline& o, int i)
{
    const SpriteOutlinePoint& P = o.At(i - 1);
    SpriteOutlinePoint& C = o.At(i);
    const SpriteOutlinePoint& N = o.At(i + 1);
    float v = TurnValue(P, C, N);
    bool positive;
    // A straight vertex has no side, so the direction from P to N decides: upwards, or exactly
    // leftwards, counts as positive.
    if (v > 0.0f)
        positive = true;
    else if (v == 0.0f)
        positive = (P.y - N.y < 0.0f) || (P.y == N.y && N.x - P.x < 0.0f);
    else
        positive = false;
    C.turn = positive ? 1 : -1;
}

// Cutting costs twice the area of the triangle it fills in, the same scale as the push cost, so
// the two compete fairly in FindCheapestVertex.
void ComputeCutCost(Outline& o, int i)
{
    SpriteOutlinePoint& C = o.At(i);
    float v = TurnValue(o.At(i - 1), C, o.At(i + 1));
    if (v >= 0.0f)
    {
        C.cost = v;
        C.push = 0.0f;
    }
    else
        C.cost = -1.0f;
}

// Finds the distance m by which both neighbours must move along their normals for the line between
// them to pass through C, which then becomes redundant. Needs current normals on both neighbours;
// a vertex without a usable m keeps cost -1.
void ComputePushCost(Outline& o, int i)
{
    SpriteOutlinePoint& C = o.At(i);
    C.cost = -1.0f;
    C.push = 0.0f;
    // The cost reads two vertices on either side, which are five distinct points only from a count
    // of 5 upwards.
    if (o.Count() < 5)
        return;
    const SpriteOutlinePoint& P = o.At(i - 1);
    const SpriteOutlinePoint& N = o.At(i + 1);
    float dot = P.normalX * N.normalX + P.normalY * N.normalY;
    // Refuses neighbour normals that are perpendicular, more than a right angle apart, or
    // practically parallel.
    if (dot < 0.0f || WithinUlps(dot, 0.0f, 10) || WithinUlps(dot, 1.0f, 10))
        return;
    // C on the moved line gives a * m^2 - B * m + K = 0. Take P (0,0), C (1,-1), N (2,0) with
    // normals (-0.6,-0.8) and (0.6,-0.8): a = -0.96, B = 0.4, K = 2, so the root is 2.8 and the
    // solutions are -1.67 and 1.25. At m = 1.25 both neighbours reach y = -1, level with C.
    float a = P.normalY * N.normalX - N.normalY * P.normalX;
    float B = (P.normalY * (P.x - N.x) - P.normalX * (P.y - N.y)) +
              ((N.normalX - P.normalX) * (C.y - P.y) - (N.normalY - P.normalY) * (C.x - P.x));
    float K = (P.x - N.x) * (C.y - P.y) - (P.y - N.y) * (C.x - P.x);
    float m;
    // With almost no quadratic term the division by a would blow up, so the linear equation B * m
    // = K is solved instead.
    if (std::fabs(a) < 1e-5f)
    {
        if (std::fabs(B) <= 1e-5f)
            return;
        m = std::max(K / B, -1.0f);
    }
    else
    {
        float disc = B * B - 4.0f * a * K;
        if (!(disc >= 0.0f))
            return;
        float root = std::sqrt(disc);
        float r1 = (B + root) * (0.5f / a), r2 = (B - root) * (0.5f / a);
        // Two positive solutions: the shorter push wins. Otherwise the larger is the one that can
        // still be non-negative, and a negative result is refused below.
        m = (r1 > 0.0f && r2 > 0.0f) ? std::min(r1, r2) : std::max(r1, r2);
    }
    if (!(m >= 0.0f))
        return;
    const SpriteOutlinePoint& Q = o.At(i - 2);
    const SpriteOutlinePoint& R = o.At(i + 2);
    float ppx = P.x + m * P.normalX, ppy = P.y + m * P.normalY;
    float npx = N.x + m * N.normalX, npy = N.y + m * N.normalY;
    auto cross = [](float ax, float ay, float bx, float by) { return ax * by - ay * bx; };
    // Sums twice the signed areas of the four triangles gained when P and N move, two on each side
    // of C. A negative sum leaves the vertex unremovable, since candidates need a cost of at least
    // 0.
    C.cost = cross(C.x - ppx, C.y - ppy, P.x - ppx, P.y - ppy) + cross(ppx - Q.x, ppy - Q.y, P.x - Q.x, P.y - Q.y) +
             cross(npx - C.x, npy - C.y, N.x - C.x, N.y - C.y) + cross(R.x - npx, R.y - npy, N.x - npx, N.y - npy);
    C.push = m;
}

// Whether a-b crosses an edge of the outline that touches neither of the
// vertices ia and ib (the segment's ends stand for them).
bool SegmentCrossesOutline(Outline& o, int ia, int ib, float ax, float ay, float bx, float by)
{
    const int n = o.Count();
    ia = o.Wrap(ia);
    ib = o.Wrap(ib);
    // Solves a + u * d = S + v * g for each remaining edge S-T. Both parameters within 0 to 1
    // means a hit, so merely touching an end counts as a crossing.
    double dx = double(bx) - ax, dy = double(by) - ay;
    for (int s = 0; s < n; ++s)
    {
        int t = (s + 1) % n;
        if (s == ia || s == ib || t == ia || t == ib)
            continue;
        const SpriteOutlinePoint& S = o.p[s];
        const SpriteOutlinePoint& T = o.p[t];
        double gx = double(T.x) - S.x, gy = double(T.y) - S.y;
        double den = Cross(dx, dy, gx, gy);
        // Parallel edges have no single intersection, and dividing by den would be meaningless.
        if (std::fabs(den) < 1e-5)
            continue;
        double asx = double(ax) - S.x, asy = double(ay) - S.y;
        double u = Cross(gx, gy, asx, asy) / den;
        double v = Cross(dx, dy, asx, asy) / den;
        if (u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)
            return true;
    }
    return false;
}

// Ranks by the vertex's own cost plus the error inherited from earlier removals, which spreads the
// removals around the outline. Ties keep the lowest index; -1 means nothing can be removed.
int FindCheapestVertex(const Outline& o)
{
    int best = -1;
    float bestValue = 0.0f;
    for (int i = 0; i < o.Count(); ++i)
    {
        const SpriteOutlinePoint& p = o.p[i];
        if (!(p.cost >= 0.0f))
            continue;
        float v = p.cost + p.error;
        if (best < 0 || v < bestValue)
        {
            best = i;
            bestValue = v;
        }
    }
    return best;
}

void AddWork(SpriteOutline& outline, Outline& o, int i) { outline.work.push_back(o.Wrap(i)); }

// Removes one vertex and queues the vertices whose data went stale, with indices valid after the
// erase. Returns false when fewer than 5 points remain or every candidate is refused.
bool RemoveCheapestVertex(SpriteOutline& outline)
{
    Outline o{outline.points};
    const int n = o.Count();
    if (n < 5)
        return false;
    // Each refusal sets that vertex's cost to -1, so the next search picks another one, and n
    // attempts cover the whole outline. The refusal lasts until a nearby removal has the cost
    // computed again.
    for (int attempt = 0; attempt < n; ++attempt)
    {
        int e = FindCheapestVertex(o);
        if (e < 0)
            return false;
        SpriteOutlinePoint& C = o.At(e);
        SpriteOutlinePoint& P = o.At(e - 1);
        SpriteOutlinePoint& N = o.At(e + 1);
        if (C.turn >= 1)
        {
            if (SegmentCrossesOutline(o, e - 1, e + 1, P.x, P.y, N.x, N.y))
            {
                C.cost = -1.0f;
                continue;
            }
            // The removed vertex's cost is charged to both neighbours, making further removals at
            // this spot less attractive.
            P.error += C.cost;
            N.error += C.cost;
            // The previous vertex's turn and cost depend on its new neighbour too.
            AddWork(outline, o, e - 1);
            AddWork(outline, o, e);
            AddWork(outline, o, e + 1);
        }
        else
        {
            float m = C.push;
            float ppx = P.x + m * P.normalX, ppy = P.y + m * P.normalY;
            float npx = N.x + m * N.normalX, npy = N.y + m * N.normalY;
            const SpriteOutlinePoint& Q = o.At(e - 2);
            const SpriteOutlinePoint& R = o.At(e + 2);
            // The push creates three new edges, Q to P', P' to N' and N' to R, and all must be
            // clear before any point is moved.
            if (SegmentCrossesOutline(o, e - 2, e - 1, Q.x, Q.y, ppx, ppy) ||
                SegmentCrossesOutline(o, e - 1, e + 1, ppx, ppy, npx, npy) ||
                SegmentCrossesOutline(o, e + 1, e + 2, npx, npy, R.x, R.y))
            {
                C.cost = -1.0f;
                continue;
            }
            P.x = ppx;
            P.y = ppy;
            N.x = npx;
            N.y = npy;
            P.error += C.cost;
            N.error += C.cost;
            // P and N have moved, so the normals and turns of Q and R changed as well.
            AddWork(outline, o, e - 2);
            AddWork(outline, o, e - 1);
            AddWork(outline, o, e + 1);
            AddWork(outline, o, e + 2);
        }
        // The erase shifts later points down, so queued indices above e follow. Cutting e = 3 of 8
        // queues 2, 3, 4, which become 2, 3, 3; the duplicate merely repeats a calculation. C, P
        // and N must not be used after this line.
        outline.points.erase(outline.points.begin() + e);
        for (int& w : outline.work)
            if (w > e)
                --w;
        const int left = int(outline.points.size());
        for (int& w : outline.work)
            if (w >= left)
                w = left - 1;
        return true;
    }
    return false;
}

// ---- Chord splitting ----

float DistanceToSegment(const SpriteOutlinePoint& p, const SpriteOutlinePoint& a, const SpriteOutlinePoint& b)
{
    float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    // Clamping keeps the nearest point on the segment; a zero-length segment measures the distance
    // to a.
    float t = len2 > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    float qx = a.x + t * dx - p.x, qy = a.y + t * dy - p.y;
    return std::sqrt(qx * qx + qy * qy);
}

int FarthestPointFrom(const SpriteOutlinePoints& p, int j)
{
    int best = j;
    float bestDistance = -1.0f;
    for (int i = 0; i < int(p.size()); ++i)
    {
        float dx = p[i].x - p[j].x, dy = p[i].y - p[j].y;
        float d = std::sqrt(dx * dx + dy * dy);
        // On equal distances the last index wins, and a lone point returns itself.
        if (d >= bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// A stretch of the outline from start round to end, with its farthest point. The heap orders by
// the number of points walked, so the longest stretch is split first, not the one with the largest
// deviation.
struct ChordRecord
{
    int start, end, split, walked;
    bool operator<(const ChordRecord& other) const { return walked < other.walked; }
};

ChordRecord FarthestPointFromChord(const SpriteOutlinePoints& p, int start, int end)
{
    const int n = int(p.size());
    ChordRecord r{start, end, -1, 0};
    float best = -1.0f;
    // Walks from start, included, to end, excluded, wrapping past the last index. With no points
    // in between, split is start itself.
    for (int i = start; i != end; i = (i + 1) % n)
    {
        float d = DistanceToSegment(p[i], p[start], p[end]);
        ++r.walked;
        if (d >= best)
        {
            best = d;
            r.split = i;
        }
    }
    return r;
}

// Starts from two far-apart points, splits the two stretches between them at their farthest
// points, and keeps the marked points in their original order, so the winding survives.
void SimplifyBySplitting(SpriteOutline& outline, int keep)
{
    const SpriteOutlinePoints& ref = outline.reference;
    const int n = int(ref.size());
    std::vector<bool> marked(n, false);
    int h = FarthestPointFrom(ref, 0);
    int l = FarthestPointFrom(ref, h);
    std::priority_queue<ChordRecord> heap;
    auto pushChord = [&](int s, int e) {
        if (s == e)
            return;
        ChordRecord r = FarthestPointFromChord(ref, s, e);
        if (r.split >= 0)
            heap.push(r);
    };
    pushChord(h, l);
    pushChord(l, h);
    // The two starting points are already spent: keep = 8 allows 6 splits, 8 points in all, and
    // anything under 5 still gives 4. The budget also ends the loop, as a stretch without inner
    // points is pushed back unchanged.
    int budget = keep < 5 ? 2 : keep - 2;
    marked[h] = marked[l] = true;
    while (!heap.empty())
    {
        ChordRecord r = heap.top();
        heap.pop();
        marked[r.split] = true;
        if (--budget <= 0)
            break;
        pushChord(r.start, r.split);
        pushChord(r.split, r.end);
    }
    SpriteOutlinePoints out;
    for (int i = 0; i < n; ++i)
        if (marked[i])
            out.push_back(ref[i]);
    outline.points.swap(out);
}
} // namespace spritesimplify

using namespace spritesimplify;

void SimplifySpriteOutline(SpriteOutline& outline, float t, int mode)
{
    outline.points = outline.reference;
    outline.work.clear();
    const int n = int(outline.points.size());
    // A negative or NaN tolerance counts as 0.
    float tc = t >= 0.0f ? std::min(t, 1.0f) : 0.0f;
    int keep = int(float(n) * (1.0f - tc));
    if (n >= 5)
    {
        if (mode == 1)
        {
            const int limit = std::max(keep, 5);
            for (int i = 0; i < n; ++i)
                outline.work.push_back(i);
            for (;;)
            {
                Outline o{outline.points};
                // Normals must be refreshed for the whole work list before the costs, because a
                // push cost reads the normals of both neighbours.
                for (int i : outline.work)
                {
                    ComputeNormal(o, i);
                    ComputeTurnSign(o, i);
                }
                for (int i : outline.work)
                {
                    if (o.At(i).turn >= 1)
                        ComputeCutCost(o, i);
                    else
                        ComputePushCost(o, i);
                }
                outline.work.clear();
                const int before = o.Count();
                // The count is taken before the removal, so the pass that starts at the limit
                // still removes one. With 12 points and t = 0.25, keep is 9 and 8 points can
                // remain.
                if (!RemoveCheapestVertex(outline) || before <= limit)
                    break;
            }
            outline.work.clear();
        }
        else
            SimplifyBySplitting(outline, keep);
    }
    // Pushed vertices can land outside the image, so outer outlines are cut back to it.
    if (mode == 1 && outline.kind == kSpriteOutlineOuter)
        ClipSpriteOutlineToBounds(outline);
}

float AutomaticSpriteOutlineTolerance(const SpriteOutlineSet& set, float k, float signedArea)
{
    // An outer outline counts its points minus 2, a hole a flat 2. A 10-point outer outline with
    // one hole gives 8 + 2 = 10, so k * signedArea = 4 yields a tolerance of 0.6.
    SInt64 count = 0;
    for (const SpriteOutline& o : set.outlines)
        count += o.kind == kSpriteOutlineOuter ? SInt64(o.points.size()) - 2 : 2;
    if (count <= 0)
        return 0.0f;
    // Single precision throughout: the budget's rounding follows from it.
    float t = 1.0f - k * signedArea / float(count);
    if (!(t >= 0.0f))
        return 0.0f;
    return std::min(t, 1.0f);
}

namespace spritesimplify
{
// One Sutherland-Hodgman pass: keep the side where inside(p) holds.
template<class Inside, class Cut>
SpriteOutlinePoints ClipPass(const SpriteOutlinePoints& in, Inside inside, Cut cut)
{
    SpriteOutlinePoints out;
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i)
    {
        // Begins with the closing edge from the last point to the first. An edge that changes
        // sides adds its cut point, placed before b when it enters; empty input stays empty.
        const SpriteOutlinePoint& a = in[(i + n - 1) % n];
        const SpriteOutlinePoint& b = in[i];
        bool ia = inside(a), ib = inside(b);
        if (ib)
        {
            if (!ia)
                out.push_back(cut(a, b));
            out.push_back(b);
        }
        else if (ia)
            out.push_back(cut(a, b));
    }
    return out;
}

SpriteOutlinePoint NewPoint(double x, double y)
{
    SpriteOutlinePoint p;
    p.x = float(x);
    p.y = float(y);
    p.turn = 0;
    p.cost = 0.0f;
    return p;
}

// The ends lie on opposite sides of X, so their x values differ and the slope is finite.
SpriteOutlinePoint CutVertical(const SpriteOutlinePoint& a, const SpriteOutlinePoint& b, double X)
{
    double e = (double(b.y) - a.y) / (double(b.x) - a.x);
    return NewPoint(X, a.y - a.x * e + X * e);
}

SpriteOutlinePoint CutHorizontal(const SpriteOutlinePoint& a, const SpriteOutlinePoint& b, double Y)
{
    double e = (double(b.y) - a.y) / (double(b.x) - a.x);
    // A vertical edge has an infinite slope and keeps its own x. Otherwise the line equation is
    // solved for x: from (0,0) to (2,4) at Y = 1 the slope is 2 and x is 0.5.
    double x = std::isfinite(e) ? (Y - (a.y - a.x * e)) / e : double(a.x);
    return NewPoint(x, Y);
}
} // namespace spritesimplify

void ClipSpriteOutlineToBounds(SpriteOutline& outline)
{
    const double minX = outline.minX, maxX = outline.maxX, minY = outline.minY, maxY = outline.maxY;
    SpriteOutlinePoints p = outline.points;
    // Each pass clips the result of the one before. Points exactly on a bound are kept, and cut
    // points get the bound itself as coordinate.
    p = ClipPass(p, [&](const SpriteOutlinePoint& q) { return q.x >= minX; },
                 [&](const SpriteOutlinePoint& a, const SpriteOutlinePoint& b) { return CutVertical(a, b, minX); });
    p = ClipPass(p, [&](const SpriteOutlinePoint& q) { return q.x <= maxX; },
                 [&](const SpriteOutlinePoint& a, const SpriteOutlinePoint& b) { return CutVertical(a, b, maxX); });
    p = ClipPass(p, [&](const SpriteOutlinePoint& q) { return q.y >= minY; },
                 [&](const SpriteOutlinePoint& a, const SpriteOutlinePoint& b) { return CutHorizontal(a, b, minY); });
    p = ClipPass(p, [&](const SpriteOutlinePoint& q) { return q.y <= maxY; },
                 [&](const SpriteOutlinePoint& a, const SpriteOutlinePoint& b) { return CutHorizontal(a, b, maxY); });
    outline.points.swap(p);
}
