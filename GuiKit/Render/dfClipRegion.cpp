/*
 * Decides whether a control's buffer is merged whole, dropped or cut, and pools the plane sets
 * used for that. PerformClipping first tries the answer stored in the source buffer; otherwise
 * TestIntersection sorts the box against the planes, and ClipToPlanes passes just the crossed
 * planes on to dfClippingUtil. The pool and the list of crossed planes are static and have no
 * lock, so calls from several threads must not overlap.
 */
#include "GuiKit/Render/dfClipRegion.h"

#include <cmath>
#include <deque>

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfClippingUtil.h"
#include "Platform/Managed/Exception.h"

namespace GuiKit {

namespace clipregionfile {

using managed::Ref;

struct ClipRegionStatics
{
    std::deque<Ref<dfClipRegion>> pool;
    Ref<dfClipRegion::PlaneList> intersectingPlanes = managed::New<dfClipRegion::PlaneList>(32);
};
// Never destroyed: pooled regions and the shared plane list live for the whole run.
ClipRegionStatics& GetClipRegionStatics()
{
    static ClipRegionStatics* statics = new ClipRegionStatics;
    return *statics;
}
} // namespace clipregionfile

dfClipRegion::dfClipRegion() : planes(managed::New<PlaneList>()) {}

managed::Ref<dfClipRegion> dfClipRegion::Obtain()
{
    std::deque<managed::Ref<dfClipRegion>>& pool = clipregionfile::GetClipRegionStatics().pool;
    if (pool.empty())
        return managed::New<dfClipRegion>();
    managed::Ref<dfClipRegion> region = std::move(pool.front());
    pool.pop_front();
    return region;
}

managed::Ref<dfClipRegion> dfClipRegion::Obtain(const managed::Ref<dfClipRegion>& parent,
                                             const managed::Ref<dfControl>& control)
{
    if (!control)
        managed::Raise(managed::New<managed::NullReferenceException>());
    managed::Ref<dfControl::PlaneArray> own = control->GetClippingPlanes();
    managed::Ref<dfClipRegion> region = Obtain();
    if (own)
        region->planes->AddRange(own);
    // The parent's planes are copied in, not linked, so the parent may be released before this
    // region.
    if (parent)
        region->planes->AddRange(parent->planes);
    return region;
}

void dfClipRegion::Release()
{
    // Cleared here because Obtain hands a pooled region out as it lies. Release once per Obtain: a
    // second call would queue the region twice, and two holders would then share it.
    planes->Clear();
    clipregionfile::GetClipRegionStatics().pool.emplace_back(this);
}

int32_t dfClipRegion::GetPooledCount()
{
    return static_cast<int32_t>(clipregionfile::GetClipRegionStatics().pool.size());
}

bool dfClipRegion::PerformClipping(const managed::Ref<dfRenderData>& destination, const VelmoEngine::Bounds& bounds,
                                   uint32_t checksum, const managed::Ref<dfRenderData>& source)
{
    if (!destination || !source)
        managed::Raise(managed::New<managed::NullReferenceException>());
    // A cached Intersecting answer is clipped afresh: the planes it crossed are not kept.
    if (source->Checksum == checksum)
    {
        if (source->Intersection == dfIntersectionType::Inside)
        {
            destination->Merge(source, true);
            return true;
        }
        if (source->Intersection == dfIntersectionType::Outside)
            return false;
    }
    dfIntersectionType result = dfIntersectionType::Outside;
    managed::Ref<PlaneList> crossed = TestIntersection(bounds, result);
    bool added = false;
    if (result == dfIntersectionType::Inside)
    {
        destination->Merge(source, true);
        added = true;
    }
    else if (result == dfIntersectionType::Intersecting)
    {
        ClipToPlanes(crossed, source, destination);
        added = true;
    }
    // Stored after the work, so an exception above leaves the old key in place and the next pass
    // tests again.
    source->Checksum = checksum;
    source->Intersection = result;
    return added;
}

managed::Ref<dfClipRegion::PlaneList> dfClipRegion::TestIntersection(const VelmoEngine::Bounds& bounds,
                                                            dfIntersectionType& result)
{
    const int32_t count = planes->get_Count();
    if (count == 0)
    {
        result = dfIntersectionType::Inside;
        return nullptr;
    }
    managed::Ref<PlaneList>& crossing = clipregionfile::GetClipRegionStatics().intersectingPlanes;
    // An Outside answer can leave planes behind in this list; the caller gets null then, and the
    // next test empties it.
    crossing->Clear();
    const VelmoEngine::Vector3 c = bounds.center, e = bounds.extents;
    for (int32_t i = 0; i < count; ++i)
    {
        const VelmoEngine::Plane& plane = (*planes)[i];
        const VelmoEngine::Vector3 n = plane.normal;
        // r is the box's reach along the normal, s the signed distance of its centre. With extents
        // (2, 1, 0) and normal (1, 0, 0), r is 2: s = 5 lies inside, s = 1 crosses and s = -3 is
        // outside.
        const double r = static_cast<double>(e.x) * std::fabs(n.x) + static_cast<double>(e.y) * std::fabs(n.y) +
                         static_cast<double>(e.z) * std::fabs(n.z);
        const double s = static_cast<double>(n.x) * c.x + static_cast<double>(n.y) * c.y +
                         static_cast<double>(n.z) * c.z + plane.distance;
        // Touching (|s| = r) counts as crossing.
        if (std::fabs(s) <= r)
            crossing->Add(plane);
        else if (s < -r)
        {
            result = dfIntersectionType::Outside;
            return nullptr;
        }
    }
    // Reached when no plane had the box wholly behind it, so what remains is crossing or inside.
    if (crossing->get_Count() > 0)
    {
        result = dfIntersectionType::Intersecting;
        return crossing;
    }
    result = dfIntersectionType::Inside;
    return nullptr;
}

void dfClipRegion::ClipToPlanes(const managed::Ref<PlaneList>& planes, const managed::Ref<dfRenderData>& source,
                                const managed::Ref<dfRenderData>& destination)
{
    if (!source || source->Vertices->get_Count() == 0)
        return;
    if (!planes || planes->get_Count() == 0)
    {
        if (!destination)
            managed::Raise(managed::New<managed::NullReferenceException>());
        destination->Merge(source, true);
        return;
    }
    dfClippingUtil::ClipToPlanes(planes, source, destination);
}

} // namespace GuiKit
