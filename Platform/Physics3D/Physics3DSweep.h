#pragma once
// Convex sweeps of a box, sphere or capsule through a scene.
#include "Platform/Physics3D/Physics3D.h"

#include <cstdint>
#include <vector>

namespace physics3d
{
struct SweepHit
{
    Shape* shape = nullptr;
    Vec3 point, normal;      // world contact point; normal of the hit surface, against the motion
    float distance = 0;      // along the unit direction; 0 when the cast starts touching
    uint32_t faceIndex = 0;  // triangle of a mesh shape, else 0
};

// What a sweep may hit: shape groups as a bit mask; triggers and no-ray flags
// do not matter to sweeps except that triggers are skipped unless asked for.
struct SweepFilter
{
    uint32_t groups = 0xFFFFFFFFu;
    bool hitTriggers = false;
    const Actor* ignore = nullptr;  // e.g. a controller's own actor
};

// cast: a box, sphere or capsule descriptor (its dimensions and local pose
// count; the rest is ignored), placed at `from`, moved along dir (normalised
// here) by distance. Hits come sorted by distance.
bool sweepClosest(const Scene& scene, const ShapeDesc& cast, const Pose& from, const Vec3& dir, float distance,
                  const SweepFilter& filter, SweepHit& hit);
std::vector<SweepHit> sweepAll(const Scene& scene, const ShapeDesc& cast, const Pose& from, const Vec3& dir,
                               float distance, const SweepFilter& filter);
}  // namespace physics3d
