#include "GuiKit/Render/dfClipRegion.h"

#include <cmath>
#include <deque>

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfClippingUtil.h"
#include "Platform/Managed/Exception.h"

namespace GuiKit {

using managed::Ref;
using VelmoEngine::Plane;

namespace clipregionfile {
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

using namespace clipregionfile;

dfClipRegion::dfClipRegion() : planes(managed::New<PlaneList>()) {}

Ref<dfClipRegion> dfClipRegion::Obtain()
{
    std::deque<Ref<dfClipRegion>>& pool = GetClipRegionStatics().pool;
    if (pool.empty())
        return managed::New<dfClipRegion>();
    Ref<dfClipRegion> region = std::move(pool.front());
    pool.pop_front();
    return region;
}

Ref<dfClipRegion> dfClipRegion::Obtain(const Ref<dfClipRegion>& parent, const Ref<dfControl>& control)
{
    if (!control)
        managed::Raise(managed::New<managed::NullReferenceException>());
    Ref<dfControl::PlaneArray> own = control->GetClippingPlanes();
    Ref<dfClipRegion> region = Obtain();
    if (own)
        region->planes->AddRange(own);
    if (parent)
        region->planes->AddRange(parent->planes);
    return region;
}

void dfClipRegion::Release()
{
    planes->Clear();
    GetClipRegionStatics().pool.emplace_back(this);
}

int32_t dfClipRegion::GetPooledCount() { return static_cast<int32_t>(GetClipRegionStatics().pool.size()); }

bool dfClipRegion::PerformClipping(const Ref<dfRenderData>& destination, const VelmoEngine::Bounds& bounds,
                                   uint32_t checksum, const Ref<dfRenderData>& source)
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
    Ref<PlaneList> crossed = TestIntersection(bounds, result);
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
    source->Checksum = checksum;
    source->Intersection = result;
    return added;
}

Ref<dfClipRegion::PlaneList> dfClipRegion::TestIntersection(const VelmoEngine::Bounds& bounds,
                                                            dfIntersectionType& result)
{
    const int32_t count = planes->get_Count();
    if (count == 0)
    {
        result = dfIntersectionType::Inside;
        return nullptr;
    }
    Ref<PlaneList>& crossing = GetClipRegionStatics().intersectingPlanes;
    crossing->Clear();
    const VelmoEngine::Vector3 c = bounds.center, e = bounds.extents;
    for (int32_t i = 0; i < count; ++i)
    {
        const Plane& plane = (*planes)[i];
        const VelmoEngine::Vector3 n = plane.normal;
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
    if (crossing->get_Count() > 0)
    {
        result = dfIntersectionType::Intersecting;
        return crossing;
    }
    result = dfIntersectionType::Inside;
    return nullptr;
}

void dfClipRegion::ClipToPlanes(const Ref<PlaneList>& planes, const Ref<dfRenderData>& source,
                                const Ref<dfRenderData>& destination)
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
