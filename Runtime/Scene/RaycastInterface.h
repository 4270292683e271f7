#pragma once
// Ray casts for modules that must not depend on physics (lens flares,
// particle collision), and two helpers of its batched segment query. The
// physics module installs the interface at start-up and clears it at
// shutdown, on the main thread; without it nothing answers (the defaults: no
// hits).
#include <cstddef>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// Segment records are 7 floats: a word of the caller's, then one end point
// (floats 1-3) and the other (floats 4-6).
struct SegmentRecord
{
    float userData;
    Vector3f start;
    Vector3f end;
};
static_assert(sizeof(SegmentRecord) == 7 * sizeof(float), "segment records are 7 floats");

// One hit of the raycast interface: the collider's instance identifier and
// that of its attached rigid body (the collider's own without one).
struct IRaycastHit
{
    Vector3f point;
    Vector3f normal;
    SInt32 colliderInstanceID;
    SInt32 bodyInstanceID;
};

// One hit of a batched cast: which segment (its position in the input) and
// the hit nearest to the segment's start.
struct RaycastSegmentHit
{
    SInt32 segmentIndex;
    IRaycastHit hit;
};

// Both casts may run on job threads.
class IRaycast
{
public:
    virtual ~IRaycast() {}

    // Every segment against the scene's solid colliders (never triggers) on
    // the layers of layerMask (only static ones with staticOnly). Segments
    // with a hit are written compacted into out, which has room for one per
    // segment; returns the count written.
    virtual int BatchedRaycast(const dynamic_array<SegmentRecord>& /*segments*/, RaycastSegmentHit* /*out*/,
                               int /*layerMask*/, bool /*staticOnly*/)
    {
        return 0;
    }
    // The closest hit of the ray (unit direction) within maxDistance.
    virtual bool Raycast(const Ray& /*ray*/, float /*maxDistance*/, int /*layerMask*/, IRaycastHit& /*out*/)
    {
        return false;
    }
};

// The installed interface or null; the setter stores its argument as it is
// (null clears). The slot does not own the object: the installer does.
IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* raycast);

struct SegmentBounds
{
    Vector3f min;
    Vector3f max;
};

// Bounds of every end point; an empty list gives min +infinity, max -infinity.
SegmentBounds SegmentListBounds(const SegmentRecord* segments, size_t count);
// True when the segment's box touches or overlaps any of the boxes (checked
// in order); touching counts.
bool SegmentOverlapsAnyBox(const SegmentRecord& segment, const AABB* boxes, size_t count);
