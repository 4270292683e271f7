#pragma once
// dfClipRegion: the clip planes of every clipping control from the root down to the control being drawn (inward
// normals; none: no clipping). Regions are pooled, first in, first out; each buffer keeps its last answer keyed by
// the pass's checksum, so an unchanged control skips the plane test.

#include <cstdint>

#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Object.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfControl;

class dfClipRegion : public managed::Object
{
    VELMO_SCRIPT("", dfClipRegion, managed::Object)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, planes)
    VELMO_OVERLOADS(Obtain, managed::Ref<dfClipRegion>(),
        managed::Ref<dfClipRegion>(const managed::Ref<dfClipRegion>&, const managed::Ref<dfControl>&))
    VELMO_METHODS(Release, PerformClipping, TestIntersection, ClipToPlanes)

public:
    using PlaneList = dfList<VelmoEngine::Plane>;

    dfClipRegion();

    // The oldest pooled region, else a new one; no planes.
    static managed::Ref<dfClipRegion> Obtain();
    // A region with the control's clip planes, then the parent's (a null parent adds none; the parent is not
    // changed). A null control raises NullReferenceException before a region is taken.
    static managed::Ref<dfClipRegion> Obtain(const managed::Ref<dfClipRegion>& parent,
                                             const managed::Ref<dfControl>& control);
    // Empties the planes and queues the region; the holder stops using it.
    void Release();
    // Regions waiting in the pool (tests).
    static int32_t GetPooledCount();

    // Adds the source's geometry to the destination as far as it lies inside; true when anything was added. A
    // cached Inside or Outside answer stands while the source's Checksum equals checksum; the answer and the
    // checksum are stored in the source.
    bool PerformClipping(const managed::Ref<dfRenderData>& destination, const VelmoEngine::Bounds& bounds,
                         uint32_t checksum, const managed::Ref<dfRenderData>& source);
    // Inside (no planes, or the box wholly on every plane's inner side), Outside (wholly behind one plane, the
    // first such plane decides), else Intersecting with the planes the box crosses or touches, answered in one
    // shared list valid until the next test (null for the other two answers).
    managed::Ref<PlaneList> TestIntersection(const VelmoEngine::Bounds& bounds, dfIntersectionType& result);
    // The source's triangles, through its Transform, clipped by the planes (none or null: merged whole); nothing
    // for a null or empty source.
    static void ClipToPlanes(const managed::Ref<PlaneList>& planes, const managed::Ref<dfRenderData>& source,
                             const managed::Ref<dfRenderData>& destination);

    managed::Ref<PlaneList> planes;
};

} // namespace GuiKit
