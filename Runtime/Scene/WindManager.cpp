/*
 * Sums the force of the linked wind sources on a box, sampling the level time once so that they
 * share it.
 */
#include "Runtime/Scene/WindManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Scene/TimeManager.h"

WindSourceList& GetWindSourceList()
{
    // Built on first use, so it exists whichever static initializer asks first.
    static WindSourceList list;
    return list;
}

namespace
{
void CleanupWindSources() { GetWindSourceList().Clear(); }
RegisterRuntimeInitializeAndCleanup s_RegisterWind(nullptr, CleanupWindSources);
} // namespace

Vector4f ComputeWindForce(const AABB& bounds)
{
    Vector4f force(0.0f, 0.0f, 0.0f, 0.0f);
    const TimeManager* timeManager = GetTimeManagerPtr();
    const float time = timeManager != nullptr ? static_cast<float>(timeManager->GetTimeSinceLevelLoad()) : 0.0f;
    // A node without an owner adds nothing.
    for (const WindSourceNode& node : GetWindSourceList())
        if (const WindSource* source = node.GetOwner())
            force = force + source->ComputeWindForce(bounds, time);
    return force;
}
