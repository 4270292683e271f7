/*
 * Gathers the lights that matter to one camera view, then picks those that reach a given object.
 * FindActiveLights filters the light manager's list, culls spot and point lights by sphere and
 * occlusion, and writes the records in a fixed order: directional lights with the main one first,
 * visible spots, visible points, off-screen spots, off-screen points. CullLightsForObject walks
 * these runs by their counts and outputs indices into the records, so order and counts have to
 * agree. The records point to the Light objects, which the object tests read again, so the lights
 * must outlive the list.
 */
#include "Runtime/Camera/ActiveLights.h"

// The counts go with the list because they delimit its runs; a stale count would make
// CullLightsForObject read one kind of light as another.
void ActiveLights::Clear()
{
    lights.clear();
    hasMainLight = false;
    directionalCount = spotCount = pointCount = offScreenSpotCount = offScreenPointCount = 0;
}

#include <cmath>
#include <limits>
#include "Platform/Occlusion/Occlusion.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Core/Geometry/FrustumGeometry.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mesh/BaseRenderer.h"

namespace activelights
{
// Gives 0 for a light that is not actually lightmapped, whatever mode it is set to. The baked-only
// type counts as baked-only even without that flag.
inline int LightmappingModeOf(const Light& light)
{
    if (light.GetType() == kLightBakedOnly)
        return kLightmappingBakedOnly;
    return light.GetActuallyLightmapped() ? light.GetLightmappingMode() : 0;
}

inline Matrix4x4f LightToWorldNoScale(const Light& light)
{
    Matrix4x4f out;
    // A matrix that cannot be inverted leaves only the light's position, so a spot keeps its place
    // but loses its direction.
    if (!InvertMatrix3x4(light.GetWorldToLocalMatrix(), out))
        out.SetTranslate(light.GetWorldPosition());
    return out;
}

// Signed depth along the view direction, given that plane.distance is -Dot(forward, camera
// position). A camera at z = 5 looking along +z sees a point at z = 12 at depth 7; points behind
// it come out negative.
inline float ViewDepth(const ActiveLightCameraPlane& plane, const Vector3f& p)
{
    return Dot(plane.forward, p) + plane.distance;
}

inline float DirectionalScore(const Light& light)
{
    if (light.GetRenderMode() == kLightRenderNotImportant || light.GetType() == kLightBakedOnly ||
        (light.GetActuallyLightmapped() && light.GetLightmappingMode() == kLightmappingBakedOnly))
        return 0.0f;
    const ColorRGBAf& c = light.GetColor();
    float score = light.GetIntensity() * (0.59f * c.g + 0.3f * c.r + 0.11f * c.b);
    if (light.GetShadows().m_Type != 0)
        score *= 16.0f;
    return score;
}

// Without a shadow record: with the fade sphere the
// centre test, then the sphere overlap; without it the far plane at the
// shadow distance.
inline bool WithinShadowRange(const LightCullingView& view, const AABB& bounds)
{
    // The caller's own test replaces both built-in ones, but only when its source is set as well.
    if (view.source && view.withinShadowRange)
        return view.withinShadowRange(*view.source, bounds);
    if (view.useFadeSphere)
    {
        const Vector3f d = bounds.m_Center - view.fadeSphereCenter;
        // A centre inside the sphere settles it cheaply; otherwise bounds that merely reach into
        // the sphere still count.
        if (Dot(d, d) < view.fadeSphereRadius * view.fadeSphereRadius)
            return true;
        return BoundsOverlapSphere(bounds, Sphere(view.fadeSphereCenter, view.fadeSphereRadius));
    }
    return BoundsInsidePlanes(bounds, &view.shadowFarPlane, 1);
}

// Auto-mode lights drop out for lightmapped objects, unless dual lightmaps are in use. Objects
// that are not lightmapped keep them.
inline bool LightmappedAway(const ActiveLight& light, bool treatAsLightmapped, bool dualLightmaps)
{
    return treatAsLightmapped && light.lightmappingMode == kLightmappingAuto && !dualLightmaps;
}
} // namespace activelights

// A directional light has no position to cull by, so it gets infinite bounds, the full unit
// rectangle and no fade. mayCastShadows is set without looking at the shadow distance or the
// light's own shadow type.
void CreateDirectionalActiveLight(Light& light, ActiveLight& out)
{
    const float inf = std::numeric_limits<float>::infinity();
    out = ActiveLight();
    out.light = &light;
    out.mayCastShadows = true;
    out.hasScreenRect = true;
    out.lightmappingMode = activelights::LightmappingModeOf(light);
    out.cullingMask = light.GetCullingMask();
    out.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(inf, inf, inf));
    out.screenRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    out.hasCookie = light.GetCookie() != nullptr;
    out.renderMode = light.GetRenderMode();
    out.type = light.GetType();
    out.offScreen = false;
    out.fade = 1.0f;
}

// Fills the record of a spot or point light from its culling sphere. The steps build on each
// other: the nearest depth decides about shadows, and the shadow answer decides whether an
// auto-lightmapped light keeps its rectangle.
void CreateActiveLight(const ActiveLightCameraPlane& plane, const LightCullingView& view, Light& light,
                       const Sphere& sphere, const Rectf& screenRect, bool hasScreenRect, ActiveLight& out, float fade)
{
    using namespace activelights;
    out = ActiveLight();
    out.light = &light;
    out.screenRect = screenRect;
    out.hasScreenRect = hasScreenRect;
    out.offScreen = !hasScreenRect;
    out.fade = fade;
    out.lightmappingMode = LightmappingModeOf(light);
    out.cullingMask = light.GetCullingMask();
    out.hasCookie = light.GetCookie() != nullptr;
    out.renderMode = light.GetRenderMode();
    out.type = light.GetType();

    const Vector3f& c = sphere.center;
    const float r = sphere.radius;
    const float z = ViewDepth(plane, c);
    // Both planes move 0.1 percent inwards, so a light that only just meets one still counts as
    // touching it: near 0.3 becomes 0.3003, far 1000 becomes 999.
    const float nearPlane = view.cameraNear * 1.001f;
    const float farPlane = view.cameraFar * 0.999f;
    float nearest = z - r;
    if (out.type == kLightSpot)
    {
        Vector3f points[5];
        GetSpotPyramidPoints(light.GetRange(), light.GetSpotCotangent(), LightToWorldNoScale(light), points);
        MinMaxAABB box;
        float minDepth = std::numeric_limits<float>::infinity();
        float maxDepth = -std::numeric_limits<float>::infinity();
        for (const Vector3f& p : points)
        {
            const float d = ViewDepth(plane, p);
            minDepth = std::min(minDepth, d);
            maxDepth = std::max(maxDepth, d);
            box.Encapsulate(p);
        }
        // The pyramid's smallest depth and the sphere's front both bound the light from the near
        // side, so the larger is the tighter. A spot at depth 20 with radius 12, facing away from
        // the camera, has z - r = 8, but its pyramid starts at the tip, so nearest is 20.
        nearest = std::max(minDepth, z - r);
        out.touchesNearPlane = nearest <= nearPlane;
        out.touchesFarPlane = maxDepth >= farPlane;
        // A spot wholly beyond the far clip loses its rectangle only. offScreen stays as set
        // above, so the record still belongs to the run it was added to.
        if (nearest > plane.farClip)
        {
            out.hasScreenRect = false;
            out.screenRect = Rectf();
        }
        out.bounds = AABB(box.GetCenter(), (box.m_Max - box.m_Min) * 0.5f);
    }
    else
    {
        out.bounds = AABB(c, Vector3f(r, r, r));
        // The radius is widened by 1.27 for the two plane tests only. At depth 10 with radius 8
        // the front counts as 10 - 10.16 = -0.16 and touches the near plane, while the shadow test
        // below still uses 2.
        out.touchesNearPlane = z - 1.27f * r <= nearPlane;
        out.touchesFarPlane = z + 1.27f * r >= farPlane;
    }

    out.mayCastShadows = false;
    // The light must begin within the shadow distance. With a fade sphere the two spheres must
    // also meet, so radii of 10 and 40 allow centres up to 50 apart; this cheap test comes before
    // WithinShadowRange.
    if (nearest < view.shadowDistance)
    {
        out.mayCastShadows = plane.shadowsPossible;
        if (out.mayCastShadows && view.useFadeSphere)
        {
            const Vector3f d = c - view.fadeSphereCenter;
            const float reach = r + view.fadeSphereRadius;
            out.mayCastShadows = Dot(d, d) <= reach * reach && WithinShadowRange(view, out.bounds);
        }
    }
    // An auto-lightmapped light without shadows adds nothing on screen.
    if (out.lightmappingMode == kLightmappingAuto && !out.mayCastShadows)
    {
        out.hasScreenRect = false;
        out.screenRect = Rectf();
    }
}

// Projects the faces of the light's hull, clipped in front of the camera, and takes the bounds of
// what is left. A type without a hull here gives false and an empty rectangle.
bool CalculateLightScreenRect(const LightCullingView& view, const Light& light, const Matrix4x4f& lightToWorldNoScale,
                              Rectf& outRect)
{
    // Sized for a point light's cube, 6 faces of 4 corners. The spot pyramid uses 4 + 4 * 3 = 16
    // vertices in 5 faces.
    Vector3f vertices[24];
    UInt8 counts[6];
    int polygonCount = 0;
    if (light.GetType() == kLightSpot)
    {
        Vector3f p[5];
        GetSpotPyramidPoints(light.GetRange(), light.GetSpotCotangent(), lightToWorldNoScale, p);
        int v = 0;
        vertices[v++] = p[1];
        vertices[v++] = p[2];
        vertices[v++] = p[3];
        vertices[v++] = p[4];
        counts[polygonCount++] = 4;
        for (int i = 0; i < 4; ++i)
        {
            vertices[v++] = p[0];
            vertices[v++] = p[1 + i];
            vertices[v++] = p[1 + (i + 1) % 4];
            counts[polygonCount++] = 3;
        }
    }
    else if (light.GetType() == kLightPoint)
    {
        const float r = light.GetRange();
        const Vector3f& c = light.GetWorldPosition();
        Vector3f corners[8];
        GetMinMaxBoundsCorners(MinMaxAABB(c - Vector3f(r, r, r), c + Vector3f(r, r, r)), corners);
        static const int kFaces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 5, 6, 2}};
        int v = 0;
        for (const auto& face : kFaces)
        {
            for (int k : face)
                vertices[v++] = corners[k];
            counts[polygonCount++] = 4;
        }
    }
    outRect = Rectf();
    if (polygonCount == 0)
        return false;

    const Vector3f& f = view.viewDirection;
    const Vector3f q = view.cameraPosition + f * view.cameraNear;
    const float fq = Dot(f, q);
    // Clips slightly beyond the near plane, because points at or behind the camera have no usable
    // projection. The margin is relative: fq = 100 puts the plane at 100.01.
    const Plane clip(f, -fq - 0.0001f * std::fabs(fq));
    MinMaxAABB bounds;
    ProjectClippedPolygonsBounds(vertices, counts, polygonCount, clip, view.cameraWorldToClip, bounds);
    const Vector3f mn = bounds.m_Min;
    const Vector3f mx = bounds.m_Max;
    // Maps -1..1 to 0..1: x from -0.5 to 0.5 gives a left edge of 0.25 and a width of 0.5.
    outRect = Rectf((mn.x + 1.0f) * 0.5f, (mn.y + 1.0f) * 0.5f, (mx.x - mn.x) * 0.5f, (mx.y - mn.y) * 0.5f);
    // Extent in one direction is enough here; FindActiveLights asks for both before it lists the
    // light as visible.
    return mx.x > mn.x || mx.y > mn.y;
}

void FindActiveLights(const CullingParameters& parameters, const LightCullingView& view, ActiveLights& out)
{
    using namespace activelights;
    // Cleared before the manager check, so that without a manager the caller gets an empty list
    // and not the previous view's lights.
    out.Clear();
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return;

    ActiveLightCameraPlane plane;
    plane.forward = view.viewDirection;
    plane.distance = -Dot(view.viewDirection, view.cameraPosition);
    plane.farClip = view.cameraFar;
    plane.shadowsPossible = view.shadowDistance > view.cameraNear;

    const size_t lightCount = manager->GetLightCount();
    dynamic_array<Light*> directional(kMemTempAlloc);
    dynamic_array<Light*> local(kMemTempAlloc);
    dynamic_array<Sphere> spheres(kMemTempAlloc);
    directional.reserve(lightCount);
    local.reserve(lightCount);
    spheres.reserve(lightCount);
    for (Light* light = manager->GetFirstLight(); light; light = light->GetNextInList())
    {
        const int type = light->GetType();
        if (type == kLightBakedOnly)
            continue;
        if (light->GetActuallyLightmapped() && light->GetLightmappingMode() == kLightmappingBakedOnly)
            continue;
        // The intensity test also drops zero and negative values.
        if ((light->GetCullingMask() & parameters.cullingMask) == 0 || light->GetIntensity() < 0.01f ||
            !light->IsValidToRender())
            continue;
        if (type == kLightDirectional)
        {
            directional.push_back(light);
            continue;
        }
        if (type != kLightSpot && type != kLightPoint)
        {
            ErrorStringObject("Unsupported light type", light);
            continue;
        }
        // The range runs along a spot's axis, so the secant stretches the sphere towards the sides
        // of its far end: range 10 with secant 1.25 gives 12.5. local and spheres are filled
        // together and share their index.
        float radius = light->GetRange();
        if (type == kLightSpot)
            radius *= light->GetSpotSecant();
        local.push_back(light);
        spheres.push_back(Sphere(light->GetWorldPosition(), radius));
    }

    // Sphere culling against the view: inside, fading (up to one radius out), or gone.
    struct Candidate
    {
        Light* light;
        Sphere sphere;
        float fade;
    };
    dynamic_array<Candidate> visible(kMemTempAlloc);
    dynamic_array<Candidate> fading(kMemTempAlloc);
    visible.reserve(local.size());
    fading.reserve(local.size());
    for (size_t i = 0; i < local.size(); ++i)
    {
        const Sphere& s = spheres[i];
        const float e = SmallestOutsideDistanceToPlanes(s.center, parameters.cullingPlanes, parameters.cullingPlaneCount);
        // The fade falls from 1 to 0 over one radius outside the view: radius 10 and distance 15
        // give 1 - 5 / 10 = 0.5. A zero radius never reaches the division, since a distance cannot
        // be both at least 0 and below 0.
        if (e < s.radius)
            visible.push_back({local[i], s, 1.0f});
        else if (e < 2.0f * s.radius)
            fading.push_back({local[i], s, 1.0f - (e - s.radius) / s.radius});
    }

    // Only lights inside the view are tested for occlusion; fading ones go on untested. The box
    // test thins the list before the single query over all remaining spheres.
    if (parameters.useOcclusionCulling && parameters.occlusionQuery && !visible.empty())
    {
        dynamic_array<float> packed(kMemTempAlloc);
        dynamic_array<int> kept(kMemTempAlloc);
        dynamic_array<Candidate> boxed(kMemTempAlloc);
        boxed.reserve(visible.size());
        for (const Candidate& c : visible)
        {
            const Vector3f r(c.sphere.radius, c.sphere.radius, c.sphere.radius);
            const Vector3f mn = c.sphere.center - r;
            const Vector3f mx = c.sphere.center + r;
            const float mnf[3] = {mn.x, mn.y, mn.z};
            const float mxf[3] = {mx.x, mx.y, mx.z};
            if (occlusion::QueryIsBoxVisible(parameters.occlusionQuery, mnf, mxf))
                boxed.push_back(c);
        }
        for (const Candidate& c : boxed)
        {
            packed.push_back(c.sphere.center.x);
            packed.push_back(c.sphere.center.y);
            packed.push_back(c.sphere.center.z);
            packed.push_back(c.sphere.radius);
        }
        // Room for one index per sphere. The indices refer to boxed, so packed has to keep its
        // order.
        kept.resize_uninitialized(boxed.size());
        occlusion::IndexList list = {kept.data(), int(kept.size()), 0};
        visible.clear();
        if (occlusion::QueryLightSpheres(parameters.occlusionQuery, packed.data(), int(boxed.size()), &list) ==
            occlusion::kQueryOk)
        {
            for (int i = 0; i < list.count; ++i)
                if (list.indices[i] >= 0 && list.indices[i] < int(boxed.size()))
                    visible.push_back(boxed[list.indices[i]]);
        }
        else
        {
            // A failed query hides nothing: the lights that passed the box test all stay.
            for (const Candidate& c : boxed)
                visible.push_back(c);
        }
    }

    // Each candidate yields at most one record, even when it moves from visible to fading below,
    // so this is enough for all of them.
    out.lights.reserve(visible.size() + fading.size() + directional.size());

    // The main light: the first strictly highest positive score.
    int mainIndex = -1;
    // Starting at 0 with a strict comparison rules out zero scores and lets the first of equal
    // lights win. If every score is 0 there is no main light, yet the directional lights are still
    // listed.
    float best = 0.0f;
    for (size_t i = 0; i < directional.size(); ++i)
    {
        const float score = DirectionalScore(*directional[i]);
        if (score > best)
        {
            best = score;
            mainIndex = int(i);
        }
    }
    out.hasMainLight = mainIndex >= 0;
    if (out.hasMainLight)
    {
        out.lights.push_back(ActiveLight());
        CreateDirectionalActiveLight(*directional[mainIndex], out.lights.back());
    }
    for (size_t i = 0; i < directional.size(); ++i)
    {
        if (int(i) == mainIndex)
            continue;
        out.lights.push_back(ActiveLight());
        CreateDirectionalActiveLight(*directional[i], out.lights.back());
    }
    // Includes the main light and must be taken before any spot or point light is added.
    out.directionalCount = SInt32(out.lights.size());

    // Visible spot lights, then visible point lights; those without a
    // rectangle join the off-screen ones.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int type = pass == 0 ? kLightSpot : kLightPoint;
        SInt32& count = pass == 0 ? out.spotCount : out.pointCount;
        for (const Candidate& c : visible)
        {
            if (c.light->GetType() != type)
                continue;
            Rectf rect;
            if (!CalculateLightScreenRect(view, *c.light, LightToWorldNoScale(*c.light), rect))
            {
                // Nothing of the light's hull could be projected, though its sphere reaches the
                // view. It joins the off-screen lights at full strength, which is why their passes
                // have to run after this loop.
                fading.push_back({c.light, c.sphere, 1.0f});
                continue;
            }
            // A light whose rectangle is thinner than this in either direction is left out of both
            // groups.
            if (rect.width > 1e-5f && rect.height > 1e-5f)
            {
                out.lights.push_back(ActiveLight());
                CreateActiveLight(plane, view, *c.light, c.sphere, rect, true, out.lights.back(), 1.0f);
                ++count;
            }
        }
    }
    for (int pass = 0; pass < 2; ++pass)
    {
        const int type = pass == 0 ? kLightSpot : kLightPoint;
        SInt32& count = pass == 0 ? out.offScreenSpotCount : out.offScreenPointCount;
        for (const Candidate& c : fading)
        {
            if (c.light->GetType() != type)
                continue;
            out.lights.push_back(ActiveLight());
            CreateActiveLight(plane, view, *c.light, c.sphere, Rectf(), false, out.lights.back(), c.fade);
            ++count;
        }
    }
}

// The tests run from cheap to costly: lightmapping, layer, world boxes, and only then the spot's
// frustum against the object's own box.
bool SpotLightMissesObject(const ActiveLight& record, const AABB& worldBounds, const AABB& localBounds,
                           const Matrix4x4f& localToWorld, float inverseScale, int rendererType, UInt32 layerBit,
                           bool treatAsLightmapped, bool dualLightmaps)
{
    if (activelights::LightmappedAway(record, treatAsLightmapped, dualLightmaps))
        return true;
    if ((record.cullingMask & layerBit) == 0)
        return true;
    if (!BoundsOverlap(worldBounds, record.bounds))
        return true;
    const Light& light = *record.light;
    const float range = light.GetRange();
    Matrix4x4f projection;
    // The near distance grows with the range but not below 0.0001: range 50 gives 0.0005, while
    // range 5 would give 0.00005 and is raised.
    projection.SetPerspectiveCotan(light.GetSpotCotangent(), std::max(1e-4f, range * 1e-5f), range);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // Read from the right: object to world, to light space, z flipped for the projection, then to
    // clip space. The planes taken from this matrix are therefore in object space, and localBounds
    // can be tested without transforming it.
    const Matrix4x4f clip = projection * flip * light.GetWorldToLocalMatrix() * localToWorld;
    Plane planes[6];
    FrustumPlanesFromMatrix(clip, planes);
    return !BoundsInsideFrustum(localBounds, planes);
}

bool PointLightMissesObject(const ActiveLight& record, const AABB& worldBounds, const AABB& localBounds,
                            const Matrix4x4f& localToWorld, float inverseScale, int rendererType, UInt32 layerBit,
                            bool treatAsLightmapped, bool dualLightmaps)
{
    if (activelights::LightmappedAway(record, treatAsLightmapped, dualLightmaps))
        return true;
    if ((record.cullingMask & layerBit) == 0)
        return true;
    if (!BoundsOverlap(worldBounds, record.bounds))
        return true;
    // Sprites are settled by the world boxes alone and skip the test in object space.
    if (rendererType == kRendererSprite)
        return false;
    const Light& light = *record.light;
    const Vector3f v = light.GetWorldPosition() - localToWorld.GetPosition();
    const Vector3f c0(localToWorld[0], localToWorld[1], localToWorld[2]);
    const Vector3f c1(localToWorld[4], localToWorld[5], localToWorld[6]);
    const Vector3f c2(localToWorld[8], localToWorld[9], localToWorld[10]);
    const float s2 = inverseScale * inverseScale;
    // Moves the light into object space without a matrix inverse, which holds for a rotation with
    // uniform scale. At scale 2 a light 6 units along the object's x axis gives Dot = 12, times
    // 0.25 = 3; a range of 10 shrinks to 5 in the same way.
    const Vector3f local(Dot(v, c0) * s2, Dot(v, c1) * s2, Dot(v, c2) * s2);
    return !BoundsOverlapSphere(localBounds, Sphere(local, light.GetRange() * inverseScale));
}

// Appends the indices of the lights that reach the object, in rising order, so the main light
// comes first if it passes. out is not cleared here.
void CullLightsForObject(const ActiveLights& lights, const AABB& worldBounds, const AABB& localBounds,
                         const Matrix4x4f& localToWorld, float inverseScale, int rendererType, UInt32 layerBit,
                         bool treatAsLightmapped, bool dualLightmaps, dynamic_array<int>& out)
{
    const int total = int(lights.lights.size());
    // Directional lights reach everywhere, so only layer and lightmapping can rule them out; there
    // is no bounds test.
    const int directionalEnd = std::min(int(lights.directionalCount), total);
    for (int i = 0; i < directionalEnd; ++i)
    {
        const ActiveLight& light = lights.lights[i];
        if ((light.cullingMask & layerBit) != 0 && !activelights::LightmappedAway(light, treatAsLightmapped, dualLightmaps))
            out.push_back(i);
    }
    // Spot and point runs, visible then off-screen, in index order.
    struct Run
    {
        int begin, count;
        bool spot;
    };
    const Run runs[4] = {{lights.GetFirstSpot(), lights.spotCount, true},
                         {lights.GetFirstPoint(), lights.pointCount, false},
                         {lights.GetFirstOffScreenSpot(), lights.offScreenSpotCount, true},
                         {lights.GetFirstOffScreenPoint(), lights.offScreenPointCount, false}};
    for (const Run& run : runs)
    {
        // Capped at the list's size, so a count that is too large cannot lead past the last
        // record.
        const int end = std::min(run.begin + run.count, total);
        for (int i = run.begin; i < end; ++i)
        {
            const ActiveLight& light = lights.lights[i];
            const bool misses = run.spot ? SpotLightMissesObject(light, worldBounds, localBounds, localToWorld, inverseScale,
                                                                 rendererType, layerBit, treatAsLightmapped, dualLightmaps)
                                         : PointLightMissesObject(light, worldBounds, localBounds, localToWorld,
                                                                  inverseScale, rendererType, layerBit,
                                                                  treatAsLightmapped, dualLightmaps);
            if (!misses)
                out.push_back(i);
        }
    }
}
