#include "Platform/Physics3D/Physics3DSweep.h"

namespace physics3d
{
std::vector<SweepHit> sweepAll(const Scene& scene, const ShapeDesc&, const Pose&, const Vec3&, float, const SweepFilter&)
{
    scene.getSDK().error("sweep: not built yet");
    return {};
}

bool sweepClosest(const Scene& scene, const ShapeDesc& cast, const Pose& from, const Vec3& dir, float distance,
                  const SweepFilter& filter, SweepHit& hit)
{
    std::vector<SweepHit> hits = sweepAll(scene, cast, from, dir, distance, filter);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}
}  // namespace physics3d
