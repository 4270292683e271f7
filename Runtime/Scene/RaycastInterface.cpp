/*
 * Stores the installed ray caster as a plain pointer and offers two box helpers for segment lists.
 * The helpers are independent of that pointer and keep no state. SegmentListBounds encloses a
 * whole list, while SegmentOverlapsAnyBox tests one segment's box against candidates.
 */
#include "Runtime/Scene/RaycastInterface.h"
#include <cmath>
#include <limits>

namespace
{
IRaycast* g_Raycast = nullptr;
}

IRaycast* GetRaycastInterface() { return g_Raycast; }
void SetRaycastInterface(IRaycast* raycast) { g_Raycast = raycast; }

SegmentBounds SegmentListBounds(const SegmentRecord* segments, size_t count)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Starts inverted so the first point replaces both corners; min above max therefore marks an
    // empty list.
    SegmentBounds bounds{Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf)};
    for (size_t i = 0; i < count; ++i)
    {
        for (const Vector3f* point : {&segments[i].start, &segments[i].end})
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                // fmin and fmax return the other operand when one is NaN, so a NaN coordinate
                // leaves the bounds unchanged.
                bounds.min[axis] = std::fmin(bounds.min[axis], (*point)[axis]);
                bounds.max[axis] = std::fmax(bounds.max[axis], (*point)[axis]);
            }
        }
    }
    return bounds;
}

bool SegmentOverlapsAnyBox(const SegmentRecord& segment, const AABB* boxes, size_t count)
{
    const Vector3f center = (segment.start + segment.end) * 0.5f;
    const Vector3f delta = segment.end - segment.start;
    const Vector3f extent(std::fabs(delta.x) * 0.5f, std::fabs(delta.y) * 0.5f, std::fabs(delta.z) * 0.5f);
    for (size_t i = 0; i < count; ++i)
    {
        const AABB& box = boxes[i];
        bool overlaps = true;
        // Boxes overlap when no axis separates them. A segment from x 0 to 4 has centre 2 and
        // extent 2; a box at 5 with extent 1 gives 3 <= 3, which touches. A diagonal segment can
        // pass although the line itself misses the box.
        for (int axis = 0; axis < 3 && overlaps; ++axis)
            overlaps = std::fabs(center[axis] - box.m_Center[axis]) <= extent[axis] + box.m_Extent[axis];
        if (overlaps)
            return true;
    }
    return false;
}
