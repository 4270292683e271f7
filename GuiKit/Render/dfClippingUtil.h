#pragma once
// dfClippingUtil: cuts a render buffer's triangles against clip planes (inward normals) and appends what lies on
// the inner side of all of them to another buffer, in world space, with UVs and colours interpolated along the
// cuts. The scratch triangles are static and reused (main thread only, not reentrant); they grow with the pieces
// of one source triangle, so any number of planes fits.

#include <array>
#include <cstdint>
#include <vector>

#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Object.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// One triangle under clipping: corners after the source's transform, their UVs and float colours.
struct dfClipTriangle
{
    std::array<VelmoEngine::Vector3, 3> Corner{};
    std::array<VelmoEngine::Vector2, 3> UV{};
    std::array<VelmoEngine::Color, 3> Color{};
};

class dfClippingUtil : public managed::Object
{
    VELMO_SCRIPT("", dfClippingUtil, managed::Object)
    VELMO_METHODS(ClipToPlanes)

public:
    using PlaneList = dfList<VelmoEngine::Plane>;
    using ClipBuffer = std::vector<dfClipTriangle>;

    // Appends the source's triangles, transformed by its Transform and clipped by every plane in order, to the
    // destination. An empty plane list copies every triangle through. A null buffer raises
    // NullReferenceException before anything is appended; a null plane list is no planes. An index outside the
    // vertex, UV or colour list raises IndexOutOfRangeException with the triangles before it appended; a last
    // group of fewer than three indices is no triangle.
    static void ClipToPlanes(const managed::Ref<PlaneList>& planes, const managed::Ref<dfRenderData>& source,
                             const managed::Ref<dfRenderData>& destination);

    // The pieces of count input triangles on the plane's inner side, written from output[0]; answers their number.
    // The output grows as needed.
    static int32_t ClipToPlane(const VelmoEngine::Plane& plane, const ClipBuffer& input, ClipBuffer& output,
                               int32_t count);
    // The pieces of one triangle (0, 1 or 2), written at output[index] and after (the output grows as needed).
    static int32_t ClipTriangle(const VelmoEngine::Plane& plane, const dfClipTriangle& triangle, ClipBuffer& output,
                                int32_t index);
    // Appends one triangle: corners, UVs, colours (truncated to bytes), indices base .. base + 2.
    static void AddTriangle(const dfClipTriangle& triangle, dfRenderData& destination);
};

} // namespace GuiKit
