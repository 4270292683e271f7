#pragma once
// The camera-facing ribbon of a trail: two vertices per trail point, written
// in camera space into vertex memory the caller has locked (the device's
// dynamic vertex buffer), while the caller's world-space bounds grow by every
// point.
#include <cstddef>
#include "Runtime/Core/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"

// The device's streaming layout of position, colour and uv0: 24 bytes.
struct TrailStripVertex
{
    Vector3f position; // camera space
    ColorRGBA32 color;
    Vector2f uv; // u runs 0..1 along the trail; v is 1 on the left edge, 0 on the right
};
static_assert(sizeof(TrailStripVertex) == 24, "a trail vertex is 24 bytes");
static_assert(offsetof(TrailStripVertex, color) == 12 && offsetof(TrailStripVertex, uv) == 16,
              "trail vertex: position, colour, uv");

// The channels of TrailStripVertex, for the dynamic buffer's chunk.
constexpr UInt32 kTrailStripChannelMask =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// The trail's colours, spread evenly from its first point to its last.
enum { kTrailColorCount = 5 };

// Writes 2 * pointCount vertices to vertices (point i gives vertices 2i and
// 2i+1) and grows bounds by the world-space points; returns the number of
// vertices written. points (world space, the trail's order) and vertices
// belong to the caller; only the first three rows of worldToCamera are used.
// The half width runs from startWidth / 2 at the first point to endWidth / 2
// at the last. The renderer widens the bounds by the half width itself.
// Refused with an error, writing nothing and leaving bounds alone: fewer than
// two points, null points or vertices, or a point, width or used matrix
// element that is not finite.
int BuildTrailStrip(const Vector3f* points, int pointCount, TrailStripVertex* vertices, MinMaxAABB& bounds,
                    const ColorRGBA32 (&colors)[kTrailColorCount], const Matrix4x4f& worldToCamera,
                    float startWidth, float endWidth);

// The colour at t (0..1) along the trail: t * 262143 truncated gives the
// colour index (q / 65536) and the weight (q / 256 mod 256) toward the next
// colour, the difference weighted and floored per channel. t = 1 ends 255/256
// of the way from the fourth colour to the fifth.
ColorRGBA32 TrailColorAt(const ColorRGBA32 (&colors)[kTrailColorCount], float t);
