#include "GuiKit/Render/dfClippingUtil.h"

#include <algorithm>

#include "Platform/Managed/Exception.h"
#include "ScriptApi/Math/Matrix4x4.h"

namespace GuiKit {

namespace clippingutilfile {

using VelmoEngine::Color;
using VelmoEngine::Plane;
using VelmoEngine::Ray;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Two scratch buffers, swapped after each plane pass so the pieces always end in the first.
struct ClipScratch
{
    dfClippingUtil::ClipBuffer first;
    dfClippingUtil::ClipBuffer second;
};
// Never destroyed: the records are reused by every call for the whole run.
ClipScratch& GetClipScratch()
{
    static ClipScratch* scratch = new ClipScratch;
    return *scratch;
}

// Room for index + 2 records: a triangle gives at most two pieces.
void MakeRoom(dfClippingUtil::ClipBuffer& buffer, int32_t index)
{
    const size_t needed = static_cast<size_t>(index) + 2;
    if (buffer.size() < needed)
        buffer.resize(std::max(needed, buffer.size() * 2));
}

struct CutPoint
{
    Vector3 position;
    Vector2 uv;
    Color color;
};

// Where the edge from corner `from` to corner `to` meets the plane, with UV and colour interpolated by the share
// of the edge's length; the ray's distance is taken whatever the cast answers (a corner on the plane gives 0).
CutPoint CutEdge(const Plane& plane, const dfClipTriangle& triangle, int from, int to)
{
    const Vector3 direction = Vector3::op_Subtraction(triangle.Corner[to], triangle.Corner[from]);
    const Ray ray(triangle.Corner[from], direction);
    float enter = 0.0f;
    plane.Raycast(ray, enter);
    const float length = direction.get_magnitude();
    // A crossing edge has two distinct ends; a zero length can only come from infinite corners.
    const float t = length > 0.0f ? enter / length : 0.0f;
    return {ray.GetPoint(enter), Vector2::Lerp(triangle.UV[from], triangle.UV[to], t),
            Color::Lerp(triangle.Color[from], triangle.Color[to], t)};
}

} // namespace clippingutilfile

void dfClippingUtil::ClipToPlanes(const managed::Ref<PlaneList>& planes, const managed::Ref<dfRenderData>& source,
                                  const managed::Ref<dfRenderData>& destination)
{
    if (!source || !destination)
        managed::Raise(managed::New<managed::NullReferenceException>());
    const dfRenderData& from = *source;
    dfRenderData& to = *destination;
    to.EnsureCapacity(to.Vertices->get_Count() + from.Vertices->get_Count());

    const dfRenderData::Vector3List& vertices = *from.Vertices;
    const dfRenderData::Vector2List& uvs = *from.UV;
    const dfRenderData::ColorList& colors = *from.Colors;
    const dfRenderData::IndexList& indices = *from.Triangles;
    const VelmoEngine::Matrix4x4 transform = from.Transform;
    const int32_t indexCount = indices.get_Count();
    const int32_t planeCount = planes ? planes->get_Count() : 0;

    clippingutilfile::ClipScratch& scratch = clippingutilfile::GetClipScratch();
    clippingutilfile::MakeRoom(scratch.first, 0);
    for (int32_t i = 0; i + 2 < indexCount; i += 3)
    {
        dfClipTriangle& triangle = scratch.first[0];
        for (int k = 0; k < 3; ++k)
        {
            const int32_t v = indices[i + k];
            // Checked reads: a bad index raises before this triangle is appended.
            triangle.Corner[k] = transform.MultiplyPoint(vertices[v]);
            triangle.UV[k] = uvs[v];
            triangle.Color[k] = VelmoEngine::Color32::op_Implicit(colors[v]);
        }
        int32_t count = 1;
        for (int32_t p = 0; p < planeCount && count > 0; ++p)
        {
            count = ClipToPlane((*planes)[p], scratch.first, scratch.second, count);
            scratch.first.swap(scratch.second);
        }
        for (int32_t t = 0; t < count; ++t)
            AddTriangle(scratch.first[static_cast<size_t>(t)], to);
    }
}

int32_t dfClippingUtil::ClipToPlane(const VelmoEngine::Plane& plane, const ClipBuffer& input, ClipBuffer& output,
                                    int32_t count)
{
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i)
        written += ClipTriangle(plane, input[static_cast<size_t>(i)], output, written);
    return written;
}

int32_t dfClippingUtil::ClipTriangle(const VelmoEngine::Plane& plane, const dfClipTriangle& triangle,
                                     ClipBuffer& output, int32_t index)
{
    int inside[3];
    int insideCount = 0;
    int outside = 0;
    for (int i = 0; i < 3; ++i)
    {
        // A corner exactly on the plane is outside.
        if (plane.GetDistanceToPoint(triangle.Corner[i]) > 0.0f)
            inside[insideCount++] = i;
        else
            outside = i;
    }
    if (insideCount == 0)
        return 0;
    // Copied before the output grows: the triangle may be one of its records.
    const dfClipTriangle in = triangle;
    clippingutilfile::MakeRoom(output, index);
    const size_t at = static_cast<size_t>(index);
    if (insideCount == 3)
    {
        output[at] = in;
        return 1;
    }

    // Pieces keep the input's rotation, so their winding is the input's.
    if (insideCount == 1)
    {
        const int a = inside[0], b = (a + 1) % 3, c = (a + 2) % 3;
        const clippingutilfile::CutPoint p1 = clippingutilfile::CutEdge(plane, in, a, b);
        const clippingutilfile::CutPoint p2 = clippingutilfile::CutEdge(plane, in, a, c);
        dfClipTriangle& piece = output[at];
        piece.Corner = {in.Corner[a], p1.position, p2.position};
        piece.UV = {in.UV[a], p1.uv, p2.uv};
        piece.Color = {in.Color[a], p1.color, p2.color};
        return 1;
    }

    const int o = outside, i1 = (o + 1) % 3, i2 = (o + 2) % 3;
    const clippingutilfile::CutPoint q1 = clippingutilfile::CutEdge(plane, in, o, i1);
    const clippingutilfile::CutPoint q2 = clippingutilfile::CutEdge(plane, in, o, i2);
    dfClipTriangle& first = output[at];
    first.Corner = {q1.position, in.Corner[i1], q2.position};
    first.UV = {q1.uv, in.UV[i1], q2.uv};
    first.Color = {q1.color, in.Color[i1], q2.color};
    dfClipTriangle& second = output[at + 1];
    second.Corner = {q2.position, in.Corner[i1], in.Corner[i2]};
    second.UV = {q2.uv, in.UV[i1], in.UV[i2]};
    second.Color = {q2.color, in.Color[i1], in.Color[i2]};
    return 2;
}

void dfClippingUtil::AddTriangle(const dfClipTriangle& triangle, dfRenderData& destination)
{
    const int32_t base = destination.Vertices->get_Count();
    VelmoEngine::Vector3* corners = destination.Vertices->AppendSlots(3);
    VelmoEngine::Vector2* uvs = destination.UV->AppendSlots(3);
    VelmoEngine::Color32* colors = destination.Colors->AppendSlots(3);
    int32_t* indices = destination.Triangles->AppendSlots(3);
    for (int k = 0; k < 3; ++k)
    {
        corners[k] = triangle.Corner[k];
        uvs[k] = triangle.UV[k];
        colors[k] = VelmoEngine::Color32::op_Implicit(triangle.Color[k]);
        indices[k] = base + k;
    }
}

} // namespace GuiKit
