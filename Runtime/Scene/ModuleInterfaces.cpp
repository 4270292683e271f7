/*
 * Keeps one plain pointer per module interface, and also answers which colour space is active and
 * computes bounds and overlaps of line segments. The pointers start null and their setters neither
 * check nor free anything, so readers must test for null.
 */
#include "Runtime/Scene/ModuleInterfaces.h"
#include <cmath>
#include <limits>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Misc/HookSlot.h"

namespace
{
IPhysics* g_Physics = nullptr;
IPhysics2D* g_Physics2D = nullptr;
IRaycast* g_Raycast = nullptr;
ITerrainManager* g_TerrainManager = nullptr;
IAudio* g_Audio = nullptr;
IAnimation* g_Animation = nullptr;
IAnimationStateNetworkProvider* g_AnimationStateNetworkProvider = nullptr;
constinit HookSlot<ActiveColorSpaceHooks> g_ColorSpaceHooks;
} // namespace

IPhysics* GetIPhysics() { return g_Physics; }
void SetIPhysics(IPhysics* physics) { g_Physics = physics; }
IPhysics2D* GetIPhysics2D() { return g_Physics2D; }
void SetIPhysics2D(IPhysics2D* physics2D) { g_Physics2D = physics2D; }
IRaycast* GetRaycastInterface() { return g_Raycast; }
void SetRaycastInterface(IRaycast* raycast) { g_Raycast = raycast; }
ITerrainManager* GetITerrainManager() { return g_TerrainManager; }
void SetITerrainManager(ITerrainManager* terrain) { g_TerrainManager = terrain; }
IAudio* GetIAudio() { return g_Audio; }
void SetIAudio(IAudio* audio) { g_Audio = audio; }
IAnimation* GetIAnimation() { return g_Animation; }
void SetIAnimation(IAnimation* animation) { g_Animation = animation; }
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider() { return g_AnimationStateNetworkProvider; }
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider)
{
    g_AnimationStateNetworkProvider = provider;
}

void SetActiveColorSpaceHooks(ActiveColorSpaceHooks* hooks) { g_ColorSpaceHooks.Set(hooks); }

// -1 means there are no player settings, tested first so the hooks are not asked without them.
// Without sRGB support the answer is 0 whatever the player's colour space is.
int GetActiveColorSpace()
{
    if (GetManagerPtrFromContext(kPlayerSettingsSlot) == nullptr)
        return -1;
    ActiveColorSpaceHooks& hooks = g_ColorSpaceHooks.Get();
    return hooks.HasSRGBSupport() ? hooks.GetPlayerColorSpace() : 0;
}

SegmentBounds SegmentListBounds(const SegmentRecord* segments, size_t count)
{
    // Starting inverted lets the first point set both corners; with count 0 the result stays
    // inverted, min at +infinity and max at -infinity.
    const float inf = std::numeric_limits<float>::infinity();
    SegmentBounds bounds{Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf)};
    for (size_t i = 0; i < count; ++i)
    {
        for (const Vector3f* point : {&segments[i].start, &segments[i].end})
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                // fmin and fmax ignore a single NaN operand, so NaN coordinates are skipped.
                bounds.min[axis] = std::fmin(bounds.min[axis], (*point)[axis]);
                bounds.max[axis] = std::fmax(bounds.max[axis], (*point)[axis]);
            }
        }
    }
    return bounds;
}

// Compares the segment's bounding box with each box, so true can also mean a near miss: (0,0,0) to
// (4,4,0) has centre (2,2,0) and extent (2,2,0), and a box at (4,0,0) with extent 1 counts, since
// 2 <= 3 on x and y. Boxes that just touch count too.
bool SegmentOverlapsAnyBox(const SegmentRecord& segment, const AABB* boxes, size_t count)
{
    const Vector3f center = (segment.start + segment.end) * 0.5f;
    const Vector3f delta = segment.end - segment.start;
    const Vector3f extent(std::fabs(delta.x) * 0.5f, std::fabs(delta.y) * 0.5f, std::fabs(delta.z) * 0.5f);
    for (size_t i = 0; i < count; ++i)
    {
        const AABB& box = boxes[i];
        bool overlaps = true;
        for (int axis = 0; axis < 3 && overlaps; ++axis)
            overlaps = std::fabs(center[axis] - box.m_Center[axis]) <= extent[axis] + box.m_Extent[axis];
        if (overlaps)
            return true;
    }
    return false;
}
