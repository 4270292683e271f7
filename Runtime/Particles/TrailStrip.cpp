#include "Runtime/Particles/TrailStrip.h"
#include <climits>
#include <cmath>
#include "Runtime/Core/Log/Log.h"

// Named after the file: the library compiles in jumbo batches.
namespace trailstrip
{
bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The rows the strip uses: the rotation and the translation.
bool IsUpper3x4Finite(const Matrix4x4f& m)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            if (!std::isfinite(m.Get(row, column)))
                return false;
    return true;
}

UInt8 LerpChannel(UInt8 from, UInt8 to, int weight)
{
    // An arithmetic shift floors, so a falling channel never overshoots its target.
    return UInt8(int(from) + ((int(to) - int(from)) * weight >> 8));
}

// The unit side vector in the camera's xy plane, perpendicular to the point
// and its direction; (0, 0) when the segment points straight at the camera.
Vector2f SideVector(const Vector3f& p, const Vector3f& direction)
{
    const Vector3f c = Cross(p, direction);
    // In double: the squares of very small or very large products stay representable.
    const double length = std::sqrt(double(c.x) * c.x + double(c.y) * c.y);
    if (!(length > 0.0) || !std::isfinite(length))
        return Vector2f(0.0f, 0.0f);
    return Vector2f(float(c.x / length), float(c.y / length));
}
}

ColorRGBA32 TrailColorAt(const ColorRGBA32 (&colors)[kTrailColorCount], float t)
{
    // Exact in double: a float product could round up to the next whole
    // number before the truncation.
    const double scaled = double(t) * 262143.0;
    const UInt32 q = scaled >= 262143.0 ? 262143u : (scaled > 0.0 ? UInt32(scaled) : 0u);
    const int k = int(q >> 16);
    const int w = int((q >> 8) & 0xFF);
    const ColorRGBA32& a = colors[k];
    const ColorRGBA32& b = colors[k + 1];
    using trailstrip::LerpChannel;
    return ColorRGBA32(LerpChannel(a.r, b.r, w), LerpChannel(a.g, b.g, w), LerpChannel(a.b, b.b, w),
                       LerpChannel(a.a, b.a, w));
}

int BuildTrailStrip(const Vector3f* points, int pointCount, TrailStripVertex* vertices, MinMaxAABB& bounds,
                    const ColorRGBA32 (&colors)[kTrailColorCount], const Matrix4x4f& worldToCamera,
                    float startWidth, float endWidth)
{
    if (pointCount < 2)
    {
        ErrorString("Trail strip not built: it needs at least two points.");
        return 0;
    }
    if (pointCount > INT_MAX / 2)
    {
        ErrorString("Trail strip not built: too many points.");
        return 0;
    }
    if (points == nullptr || vertices == nullptr)
    {
        ErrorString("Trail strip not built: no points or no vertex memory.");
        return 0;
    }
    if (!std::isfinite(startWidth) || !std::isfinite(endWidth))
    {
        ErrorString("Trail strip not built: a width is not finite.");
        return 0;
    }
    if (!trailstrip::IsUpper3x4Finite(worldToCamera))
    {
        ErrorString("Trail strip not built: the camera matrix is not finite.");
        return 0;
    }
    // Checked before anything is written, so a refused strip leaves the
    // caller's vertices and bounds as they were.
    for (int i = 0; i < pointCount; ++i)
    {
        if (!trailstrip::IsFinite(points[i]))
        {
            ErrorString("Trail strip not built: a point is not finite.");
            return 0;
        }
    }

    const float last = float(pointCount - 1);
    Vector3f p = worldToCamera.MultiplyPoint3(points[0]);
    Vector3f direction;
    for (int i = 0; i < pointCount; ++i)
    {
        const float t = float(i) / last;
        Vector3f next;
        // The last point keeps the direction of the one before it.
        if (i < pointCount - 1)
        {
            next = worldToCamera.MultiplyPoint3(points[i + 1]);
            direction = p - next;
        }
        const Vector2f side = trailstrip::SideVector(p, direction);
        const float halfWidth = ((1.0f - t) * startWidth + t * endWidth) * 0.5f;
        const ColorRGBA32 color = TrailColorAt(colors, t);

        TrailStripVertex& left = vertices[2 * i];
        left.position = Vector3f(p.x - halfWidth * side.x, p.y - halfWidth * side.y, p.z);
        left.color = color;
        left.uv = Vector2f(t, 1.0f);
        TrailStripVertex& right = vertices[2 * i + 1];
        right.position = Vector3f(p.x + halfWidth * side.x, p.y + halfWidth * side.y, p.z);
        right.color = color;
        right.uv = Vector2f(t, 0.0f);

        bounds.Encapsulate(points[i]);
        p = next;
    }
    return 2 * pointCount;
}
