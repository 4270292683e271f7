/*
 * Turns the opaque pixels of a sprite's rectangle into polygon paths, a triangle mesh, a bounding
 * rectangle and the mapping between pixels and local units. Both entry points clip the rectangle
 * to the texture, copy its rows into a tightly packed block and hand that to GenerateFromBlock.
 * That step builds the outlines once and derives each requested output from the same set.
 * Coordinates stay in block pixels through tessellation and are moved and scaled last. No state is
 * kept between calls.
 */
#include "Runtime/Mesh/SpriteMeshGenerator.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Geometry/PolygonTessellation.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Texture2D.h"

namespace spritemesh
{
// Triangle corners (three per triangle, counter-clockwise) of the contours
// under the non-zero winding rule.
void TessellateContours(const std::vector<std::vector<Vector2f>>& contours, std::vector<Vector2f>& corners)
{
    // The input entries point into contours, which must not change until tessellation returns. If
    // it fails, corners stays as it was passed in.
    std::vector<TessellationContour> input;
    for (const std::vector<Vector2f>& c : contours)
        input.push_back(TessellationContour{c.data(), int(c.size())});
    PolygonTriangulation triangulation;
    if (!TessellatePolygon(input.data(), int(input.size()), kTessellationWindingNonZero, triangulation))
        return;
    corners.reserve(triangulation.triangles.size());
    for (int vertex : triangulation.triangles)
        corners.push_back(triangulation.GetVertex(vertex));
}

// Owns one 16-byte aligned allocation and frees it on scope exit, so early returns need no
// cleanup. Copying is deleted because two owners would free the same block. data can be null;
// callers test it before use.
struct AlignedBuffer
{
    explicit AlignedBuffer(size_t size) : data(static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemSprites, size, 16))) {}
    ~AlignedBuffer() { FreeWithLabel(data, kMemSprites); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    UInt8* data;
};
} // namespace spritemesh

using namespace spritemesh;

float ValidSpritePixelsPerUnit(float pixelsPerUnit)
{
    // Written as a positive test so that NaN, which fails every comparison, also falls through to
    // 100.
    if (pixelsPerUnit > 0.0f)
        return pixelsPerUnit;
    ErrorString("Sprite pixels per unit must be above 0; 100 is used.");
    return 100.0f;
}

void TessellateSpriteOutlines(const SpriteOutlineSet& set, std::vector<Vector2f>& vertices,
                              std::vector<UInt32>& indices)
{
    if (set.outlines.empty())
        return;
    vertices.clear();
    indices.clear();
    std::vector<std::vector<Vector2f>> contours;
    for (const SpriteOutline& outline : set.outlines)
    {
        // Thinned on a copy: the set is const, and its outlines keep their points for other users.
        SpriteOutlinePoints points = outline.points;
        RemoveCollinearPoints(points);
        if (points.empty())
            continue;
        std::vector<Vector2f>& c = contours.emplace_back();
        for (const SpriteOutlinePoint& p : points)
            c.push_back(Vector2f(p.x, p.y));
    }
    std::vector<Vector2f> corners;
    TessellateContours(contours, corners);
    for (const Vector2f& c : corners)
    {
        // One past the last vertex means "not found". The linear search gives corners shared by
        // triangles one vertex, at a cost that grows with corners times vertices.
        UInt32 found = UInt32(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            if (std::fabs(vertices[i].x - c.x) <= 1e-5f && std::fabs(vertices[i].y - c.y) <= 1e-5f)
            {
                found = UInt32(i);
                break;
            }
        if (found == vertices.size())
            vertices.push_back(c);
        indices.push_back(found);
    }
    // Rounding comes after merging, so two vertices that round to the same spot stay separate and
    // the indices remain valid.
    for (Vector2f& v : vertices)
    {
        v.x = std::floor(v.x + 0.5f);
        v.y = std::floor(v.y + 0.5f);
    }
}

bool SpriteOutlinesBoundingRect(const SpriteOutlineSet& set, Rectf& rect)
{
    if (set.outlines.empty())
        return false;
    float minX = set.outlines[0].minX, minY = set.outlines[0].minY;
    float maxX = set.outlines[0].maxX, maxY = set.outlines[0].maxY;
    for (const SpriteOutline& o : set.outlines)
    {
        minX = std::min(minX, o.minX);
        minY = std::min(minY, o.minY);
        maxX = std::max(maxX, o.maxX);
        maxY = std::max(maxY, o.maxY);
    }
    rect = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}

namespace spritemesh
{
// Pixel rectangle of the sprite in the texture: [x0, x1) x [y0, y1).
struct PixelRect
{
    int x0, y0, w, h;
};

// NaN becomes 0 and values beyond the int range stick to its ends, because converting an
// out-of-range double to int is undefined in C++.
int FloorToIntSaturated(double v)
{
    if (!(v == v))
        return 0;
    v = std::floor(v);
    return v <= -2147483648.0 ? INT32_MIN : (v >= 2147483647.0 ? INT32_MAX : int(v));
}

int CeilToIntSaturated(double v)
{
    if (!(v == v))
        return 0;
    v = std::ceil(v);
    return v <= -2147483648.0 ? INT32_MIN : (v >= 2147483647.0 ? INT32_MAX : int(v));
}

// Rounds outward so that partly covered pixels count. With x 2.5 and width 4, x0 is 2, x1 is
// ceil(6.5) = 7 and w is 5. The end is summed in double to avoid float rounding.
PixelRect SpritePixelRect(const Rectf& rect, int textureWidth, int textureHeight)
{
    PixelRect r;
    // A start left of or below the texture is clamped to its edge.
    r.x0 = std::max(FloorToIntSaturated(rect.x), 0);
    r.y0 = std::max(FloorToIntSaturated(rect.y), 0);
    int x1 = std::min(CeilToIntSaturated(double(rect.x) + rect.width), textureWidth);
    int y1 = std::min(CeilToIntSaturated(double(rect.y) + rect.height), textureHeight);
    // A rectangle starting at or past the texture's size holds no pixel.
    r.w = std::max(x1 - r.x0, 0);
    r.h = std::max(y1 - r.y0, 0);
    return r;
}

void GenerateFromBlock(const UInt8* block, const PixelRect& r, float pixelsPerUnit, const Rectf& rect,
                       const Vector2f& offset, float detail, int alphaCutoff, bool detectHoles, int extrusion,
                       int mode, const SpriteMeshOutputs& outputs)
{
    const int w = r.w, h = r.h;
    // Detail becomes a tolerance: 1 gives 0, 0.25 gives 0.75, and values above 1 count as 1. A
    // negative detail passes through unchanged and makes BuildSpriteOutlines choose the tolerance.
    float t = detail >= 0.0f ? 1.0f - std::min(detail, 1.0f) : detail;
    // The cast turns a negative extrusion into a huge unsigned value, which the minimum brings
    // down to 32.
    unsigned radius = extrusion == 0 ? 1u : std::min(unsigned(extrusion), 32u);
    SpriteOutlineSet set;
    BuildSpriteOutlines(block, w, h, t, alphaCutoff, detectHoles, radius, 1.0f, mode, set);

    const float ox = w * 0.5f + offset.x - (rect.x - float(r.x0));
    const float oy = h * 0.5f + offset.y - (rect.y - float(r.y0));
    const float scale = 1.0f / pixelsPerUnit;
    // Moves the origin to (ox, oy), then converts pixels to units. With w 8, no offset, a whole
    // non-negative rect.x and 100 pixels per unit, ox is 4 and x = 8 maps to 0.04.
    auto map = [&](float x, float y) { return Vector2f((x - ox) * scale, (y - oy) * scale); };

    if (outputs.mapping != nullptr)
        *outputs.mapping = SpriteMeshMapping{pixelsPerUnit, ox + rect.x, pixelsPerUnit, oy + rect.y};
    if (outputs.paths != nullptr)
    {
        Polygon2D& paths = *outputs.paths;
        paths.SetPathCount(int(set.outlines.size()));
        for (size_t i = 0; i < set.outlines.size(); ++i)
        {
            SpriteOutlinePoints points = set.outlines[i].points;
            RemoveCollinearPoints(points);
            Polygon2D::Path path(kMemSprites);
            path.reserve(points.size());
            for (const SpriteOutlinePoint& p : points)
                path.push_back(map(p.x, p.y));
            paths.SetPath(int(i), path);
        }
    }
    if (outputs.vertices != nullptr && outputs.indices != nullptr)
    {
        std::vector<Vector2f> vertices;
        std::vector<UInt32> indices;
        TessellateSpriteOutlines(set, vertices, indices);
        // 16-bit indices reach 65535, so 65536 vertices are the most that fit. With more, or with
        // no triangles, the caller's arrays keep their old contents.
        if (!indices.empty() && vertices.size() <= 65536)
        {
            outputs.vertices->clear();
            outputs.indices->clear();
            // Reversing the whole list flips each triangle's winding from counter-clockwise to
            // clockwise: 0 1 2, 3 4 5 becomes 5 4 3, 2 1 0. Triangles stay intact because the
            // count is a multiple of three.
            std::reverse(indices.begin(), indices.end());
            outputs.indices->reserve(indices.size());
            for (UInt32 i : indices)
                outputs.indices->push_back(UInt16(i));
            outputs.vertices->reserve(vertices.size());
            for (const Vector2f& v : vertices)
            {
                SpriteVertex sv;
                Vector2f m = map(v.x, v.y);
                sv.position = Vector3f(m.x, m.y, 0.0f);
                sv.uv = Vector2f(0.0f, 0.0f);
                outputs.vertices->push_back(sv);
            }
        }
    }
    // The call in the condition writes the rectangle itself when outlines exist. Without any, the
    // whole block is reported, in block pixels.
    if (outputs.pixelRect != nullptr && !SpriteOutlinesBoundingRect(set, *outputs.pixelRect))
        *outputs.pixelRect = Rectf(0.0f, 0.0f, float(w), float(h));
}
} // namespace spritemesh

namespace spritemesh
{
void CopySpriteBlock(const UInt8* rgba, int textureWidth, const PixelRect& r, UInt8* block)
{
    // Destination rows are packed at r.w pixels while source rows are textureWidth apart. Nothing
    // is checked here, so r must already be clipped to the texture.
    for (int row = 0; row < r.h; ++row)
        std::memcpy(block + size_t(row) * r.w * 4, rgba + (size_t(r.y0 + row) * textureWidth + r.x0) * 4,
                    size_t(r.w) * 4);
}
} // namespace spritemesh

void GenerateSpriteMeshFromImage(const UInt8* rgba, int textureWidth, int textureHeight, float pixelsPerUnit,
                                 const Rectf& rect, const Vector2f& offset, float detail, int alphaCutoff,
                                 bool detectHoles, int extrusion, int mode, const SpriteMeshOutputs& outputs)
{
    PixelRect r = SpritePixelRect(rect, std::max(textureWidth, 0), std::max(textureHeight, 0));
    // The 16 extra bytes keep the request above zero when the rectangle is empty.
    AlignedBuffer block(size_t(r.w) * size_t(r.h) * 4 + 16);
    if (block.data == nullptr)
        return;
    // Without an image the rectangle is emptied, so no uninitialised pixel is read. Requested
    // paths then become empty and the pixel rectangle gets zero size.
    if (rgba != nullptr)
        CopySpriteBlock(rgba, textureWidth, r, block.data);
    else
        r.w = r.h = 0;
    GenerateFromBlock(block.data, r, ValidSpritePixelsPerUnit(pixelsPerUnit), rect, offset, detail, alphaCutoff,
                      detectHoles, extrusion, mode, outputs);
}

void GenerateSpriteMesh(PPtr<Texture2D> textureRef, float pixelsPerUnit, const Rectf& rect, const Vector2f& offset,
                        float detail, int alphaCutoff, bool detectHoles, int extrusion, int mode,
                        const SpriteMeshOutputs& outputs)
{
    Texture2D* texture = textureRef.Dereference();
    if (texture == nullptr)
        return;
    const int tw = std::max(texture->GetDataWidth(), 0), th = std::max(texture->GetDataHeight(), 0);
    PixelRect r = SpritePixelRect(rect, tw, th);
    AlignedBuffer block(size_t(r.w) * size_t(r.h) * 4 + 16);
    {
        // The whole image lives only until the sprite's rows are copied out.
        const size_t imageBytes = size_t(tw) * size_t(th) * 4;
        AlignedBuffer image(imageBytes + 16);
        // The null tests come first, so pixels are read only into a real buffer. A failed
        // allocation reports the same error as an unreadable texture, and no output has been
        // touched yet.
        if (block.data == nullptr || image.data == nullptr ||
            !texture->ReadPixelsRGBA32(0, image.data, imageBytes))
        {
            ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                        "make the texture readable?");
            return;
        }
        CopySpriteBlock(image.data, tw, r, block.data);
    }
    GenerateFromBlock(block.data, r, ValidSpritePixelsPerUnit(pixelsPerUnit), rect, offset, detail, alphaCutoff,
                      detectHoles, extrusion, mode, outputs);
}
