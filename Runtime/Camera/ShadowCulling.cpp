/*
 * Works out which objects can cast shadows into the part of the world a camera sees.
 * SetupShadowCullData turns the camera and quality settings into one ShadowCullData, which the
 * later steps read. For a light, CullShadowCasters filters the candidate lists down to indices,
 * CollectShadowCasters turns these into casters with ranges of drawable parts, and
 * ComputeCascadeCasterMasks narrows each caster to the cascades it can reach. Casters point into
 * the candidate arrays, so those arrays must not move while casters are in use. The fade values
 * come from the same sphere as the range test, so the two agree.
 */
#include "Runtime/Camera/ShadowCulling.h"
#include <cmath>
#include <limits>
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Core/Geometry/FrustumGeometry.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Mesh/IRendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"

namespace
{

// Lengths up to 1e-6, and NaN, give the zero vector. AddEdgePlane relies on this: a collapsed edge
// yields a zero normal and is then rejected.
Vector3f NormalizeSafeOrZero(const Vector3f& v)
{
    const float len = Magnitude(v);
    return len > 1e-6f ? v / len : Vector3f(0.0f, 0.0f, 0.0f);
}

// The clip-space axis (0 x, 1 y, 2 z) and side of each camera plane.
const int kPlaneAxis[6] = {0, 0, 1, 1, 2, 2};
// Plane i lies where its axis has this value in clip space, so plane 3 is y = +1, plane 4 the near
// side and plane 5 the far side.
const float kPlaneSide[6] = {-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f};
// Clip-space signs of the frustum corners (the corner order of the geometry helpers).
const float kCornerSign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                 {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

// The edge shared by two planes is the pair of corners lying on both. Planes 0 and 2 (x = -1, y =
// -1) share corners 0 and 4. Opposite planes share none, and the result is false.
bool FindEdge(int a, int b, const Vector3f corners[8], Vector3f& p0, Vector3f& p1)
{
    int found = 0;
    for (int i = 0; i < 8 && found < 2; ++i)
    {
        if (kCornerSign[i][kPlaneAxis[a]] == kPlaneSide[a] && kCornerSign[i][kPlaneAxis[b]] == kPlaneSide[b])
            (found++ == 0 ? p0 : p1) = corners[i];
    }
    return found == 2;
}

// Appends the plane that holds a frustum edge and the light's direction, or its position for a
// light with a place. The caller must have checked that out has room.
void AddEdgePlane(const Vector3f& p0, const Vector3f& p1, const Vector3f& lightVector, bool directional,
                  const Vector3f& frustumCenter, ShadowCasterCullingPlanes& out)
{
    Vector3f normal;
    if (directional)
    {
        const Vector3f edge = NormalizeSafeOrZero(p1 - p0);
        normal = Cross(edge, lightVector);
        // With unit vectors the length is the sine of the angle between edge and light. Near zero
        // the two are parallel and span no plane.
        if (Magnitude(normal) < 0.001f)
            return;
    }
    else
        normal = Cross(p1 - p0, lightVector - p0);
    const float len = Magnitude(normal);
    // Written as a negated test so that a NaN length is rejected as well.
    if (!(len > 1e-20f))
        return;
    normal = normal / len;
    Plane plane(normal, -Dot(normal, p0));
    // The frustum lies on the positive side.
    if (plane.GetDistanceToPoint(frustumCenter) < 0.0f)
        plane = Plane(-normal, -plane.distance);
    out.planes[out.count++] = plane;
}

// Applies the camera's cull distance for the object's layer. Layers outside the table and a
// distance of 0 mean no limit.
bool PassesLayerDistance(const ShadowCullData& data, int layer, const AABB& bounds)
{
    if (layer < 0 || layer >= kShadowLayerCount)
        return true;
    const float distance = data.layerCullDistances[layer];
    if (distance == 0.0f)
        return true;
    // The spherical form measures to the bounds centre only and ignores the size of the box.
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.m_Center - data.cameraPosition) <= distance * distance;
    Plane far = data.shadowCullPlanes[5];
    // Reuses the far plane with the layer's own distance. With baseFarDistance 10 and a limit of
    // 30, a point at 35 along the view direction gives 40 - 35 = 5 and is inside; one at 45 gives
    // -5.
    far.distance = data.baseFarDistance + distance;
    return BoundsInsidePlanes(bounds, &far, 1);
}

Vector3f TransformDirection(const Matrix4x4f& m, const Vector3f& v) { return m.MultiplyVector3(v); }
} // namespace

ShadowQuality GetCurrentShadowQuality()
{
    const CameraSettings& settings = GetCameraSettings();
    ShadowQuality quality;
    quality.shadows = settings.shadows;
    quality.shadowResolution = settings.shadowResolution;
    quality.shadowProjection = settings.shadowProjection;
    quality.shadowCascades = settings.shadowCascades;
    quality.shadowDistance = settings.shadowDistance;
    return quality;
}

// How far the fade sphere's centre moves ahead of the camera, as a fraction of the shadow
// distance: 0.4 for a very narrow view, 0.2 at 90 degrees, 0 at 180.
float CalcShadowSphereOffset(float fieldOfView)
{
    float t = 1.0f - fieldOfView / 180.0f;
    if (!(t > 0.0f))
        t = 0.0f; // NaN too
    if (t > 1.0f)
        t = 1.0f;
    return 0.4f * t;
}

// Fills out in dependency order: the plane and sphere steps further down read fields of out that
// are set first, so moving assignments can feed them stale values.
void SetupShadowCullData(const ShadowCameraData& camera, const ShadowQuality& quality, const Vector3f& cameraPosition,
                         const ShadowReplacementData* replacement, const CullingParameters* sceneCull,
                         ShadowCullData& out)
{
    out.viewWidth = camera.pixelRect.width;
    out.viewHeight = camera.pixelRect.height;
    out.shadowDistance = std::fmin(quality.shadowDistance, camera.farPlane);
    out.cameraPosition = cameraPosition;
    // The camera looks along the negative z axis of its own space, hence the sign.
    out.viewDir = NormalizeSafeOrZero(-TransformDirection(camera.cameraToWorld, Vector3f(0.0f, 0.0f, 1.0f)));
    out.projectionNear = camera.nearPlane;
    out.projectionFar = camera.farPlane;
    out.farNearRatio = camera.farPlane != 0.0f ? out.shadowDistance / camera.farPlane : 0.0f;
    out.shadowProjection = quality.shadowProjection;
    out.fieldOfView = camera.fieldOfView;
    out.orthographic = camera.orthographic;
    out.implicitProjection = camera.implicitProjection;
    out.cameraToWorld = camera.cameraToWorld;
    out.cameraCullingMask = camera.cullingMask;
    out.cameraViewProj = camera.viewProjection;

    // A projection that is not a plain frustum (oblique, custom) is rebuilt from the camera's planes.
    Matrix4x4f inverse;
    InvertMatrix4x4Full(camera.viewProjection, inverse);
    Vector3f corners[8];
    GetFrustumCornersFromMatrix(inverse, corners);
    // A near distance of zero or less counts as not plain, which also keeps the division by it
    // below from running.
    bool plain = camera.nearPlane > 0.0f;
    for (int i = 0; i < 4 && plain; ++i)
    {
        const Vector3f& n = corners[i];
        const Vector3f& f = corners[i + 4];
        // In a plain perspective, stretching a near corner away from the camera by far / near
        // lands on the matching far corner. Near 0.5 and far 100 stretch it 200 times.
        const Vector3f predicted = cameraPosition + (n - cameraPosition) * (camera.farPlane / camera.nearPlane);
        // Allows a miss of a tenth of the near-to-far edge, squared to 0.01. The negated form
        // sends NaN to the rebuilt projection.
        if (!(SqrMagnitude(predicted - f) <= 0.01f * SqrMagnitude(f - n)))
            plain = false;
    }
    // Orthographic edges run parallel and would fail the stretch test, so that matrix is used as
    // it is.
    if (camera.orthographic)
        plain = true;
    if (plain)
        out.cullingViewProj = camera.viewProjection;
    else
        MultiplyMatrices4x4(camera.implicitProjection, camera.worldToCamera, out.cullingViewProj);
    InvertMatrix4x4Full(out.cullingViewProj, out.invCullingViewProj);

    FrustumPlanesFromMatrix(out.cullingViewProj, out.shadowCullPlanes);
    const float along = Dot(out.viewDir, cameraPosition);
    // Near and far from the matrix are replaced by planes square to the view direction, the far
    // one at the shadow distance. With the camera at 10 along the view, near 1 and shadow distance
    // 50, the distances are -11 and 60, so points from 11 to 60 pass.
    out.shadowCullPlanes[4] = Plane(out.viewDir, -(along + camera.nearPlane));
    out.baseFarDistance = along;
    out.shadowCullPlanes[5] = Plane(-out.viewDir, along + out.shadowDistance);
    // Copied after the replacement, so the camera planes end at the shadow distance too and not at
    // the camera's far plane.
    for (int i = 0; i < 6; ++i)
        out.cameraCullPlanes[i] = out.shadowCullPlanes[i];
    out.farPlaneTerm = out.baseFarDistance + camera.farPlane;

    out.shadowCullRadius = 1e15f;
    out.shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    // Needs the shadow distance, view direction, position, field of view and projection mode
    // already stored in out. On false the huge radius set above stays in place.
    out.useSphereCulling = GetShadowFadeSphere(out, out.shadowCullCenter, out.shadowCullRadius);
    out.shadowCullSquareRadius = out.shadowCullRadius * out.shadowCullRadius;

    for (int i = 0; i < kShadowLayerCount; ++i)
        out.layerCullDistances[i] = camera.layerCullDistances[i];
    out.layerCullSpherical = camera.sphericalLayerCulling;
    out.replacement = replacement ? *replacement : ShadowReplacementData();
    out.sceneCullParameters = sceneCull;
    out.shadowCascadeCount = 1;
    out.splits = ShadowCascadeSplits();
    // No squared distance lies below negative infinity, so an unused split contains no point.
    for (int i = 0; i < kMaxShadowCascades; ++i)
        out.splitSphereCentersAndSquaredRadii[i] = Vector4f(0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity());
    out.resolutionShift = 0;
}

// Returns false and leaves both outputs untouched when the projection mode is 0, so callers set
// their own defaults first.
bool GetShadowFadeSphere(const ShadowCullData& data, Vector3f& outCenter, float& inOutRadius)
{
    if (data.shadowProjection == 0)
        return false;
    const float d = std::fmin(data.shadowDistance, data.projectionFar);
    const float k = CalcShadowSphereOffset(data.fieldOfView);
    // The sphere reaches exactly d ahead of the camera. At 90 degrees and d = 100, k is 0.2: the
    // centre lies 20 ahead and the radius is 80.
    outCenter = data.cameraPosition + data.viewDir * (k * d);
    inOutRadius = (1.0f - k) * d;
    return true;
}

bool CalcLightShadowData(const ShadowCullData& data, float strength, Vector4f& outLightShadowData,
                         Vector4f& outFadeCenterAndType)
{
    const float d = std::fmin(data.shadowDistance, data.projectionFar);
    // Defaults for the case without a sphere: the fade is then centred on the camera with the full
    // distance as its radius.
    float r = d;
    Vector3f center = data.cameraPosition;
    const bool sphere = GetShadowFadeSphere(data, center, r);
    outLightShadowData.x = 1.0f - strength;
    if (r > 0.0f)
    {
        // The fade covers the last fifth of d: distance * z + w is 0 at s and 1 at r. With d = 100
        // and r = 80, s is 60, z is 0.05 and w is -3, so distance 70 gives 0.5.
        const float s = r - 0.2f * d;
        outLightShadowData.y = data.projectionFar / d;
        outLightShadowData.z = 1.0f / (r - s);
        outLightShadowData.w = -s / (r - s);
    }
    else
    {
        outLightShadowData.y = std::numeric_limits<float>::infinity();
        // Without a usable radius the ramp has no slope and is 1 at each distance; the divisions
        // above would be by zero.
        outLightShadowData.z = 0.0f;
        outLightShadowData.w = 1.0f;
    }
    outFadeCenterAndType = Vector4f(center.x, center.y, center.z, sphere ? 1.0f : 0.0f);
    return sphere;
}

bool CalculateLightShadowFade(const ShadowCullData& data, const Light&, float strength, Vector4f& outFade,
                              Vector4f& outFadeCenterAndType)
{
    return CalcLightShadowData(data, strength, outFade, outFadeCenterAndType);
}

bool IsObjectWithinShadowRange(const ShadowCullData& data, const AABB& bounds)
{
    if (data.useSphereCulling)
    {
        // A centre inside the sphere settles the question cheaply; only other boxes need the full
        // overlap test.
        if (SqrMagnitude(bounds.m_Center - data.shadowCullCenter) < data.shadowCullSquareRadius)
            return true;
        return BoundsOverlapSphere(bounds, Sphere(data.shadowCullCenter, data.shadowCullRadius));
    }
    // Without a sphere only the far plane at the shadow distance counts; the sides are not tested
    // here.
    return BoundsInsidePlanes(bounds, &data.shadowCullPlanes[5], 1);
}

bool IsReceiverInShadowRange(const ShadowCullData& data, const AABB& bounds)
{
    return IsObjectWithinShadowRange(data, bounds);
}

// Builds the volume in which a caster can throw a shadow into the frustum: the frustum extended
// towards the light. It is bounded by the planes on the side away from the light and by planes
// through the outline edges as the light sees them. Bits in skipMask leave out frustum planes by
// index, and out never grows past kMaxLightCullingPlanes.
void CalculateShadowCasterCullingPlanes(const Plane cameraPlanes[6], const Vector3f corners[8],
                                        const Vector3f& lightVector, bool directional, UInt32 skipMask,
                                        ShadowCasterCullingPlanes& out)
{
    out.count = 0;
    bool facing[6] = {};
    bool clear[6] = {};
    for (int i = 0; i < 6; ++i)
    {
        const Plane& plane = cameraPlanes[i];
        const bool skip = (skipMask >> i) & 1;
        if (directional)
        {
            const float t = Dot(plane.normal, lightVector);
            // Normals point inward, so a negative value means light leaves through this plane and
            // nothing beyond it can shade the inside. For light going straight down, the bottom
            // plane gives -1 and is kept, the top one gives 1 and is dropped.
            facing[i] = t < 0.0f;
            clear[i] = true;
            if (facing[i] && !skip && out.count < kMaxLightCullingPlanes)
                out.planes[out.count++] = plane;
        }
        else
        {
            const float t = plane.GetDistanceToPoint(lightVector);
            // The plane is kept when the light is on its inner side, with a small tolerance. If
            // the light is behind it, casters may stand between the two, so the plane must not cut
            // them off.
            facing[i] = t > -0.01f;
            // Not (nearly) on the plane: an edge plane through it would be degenerate.
            clear[i] = std::fabs(t) >= 0.01f;
            if (facing[i] && !skip && out.count < kMaxLightCullingPlanes)
            {
                Plane p = plane;
                // A light just behind the plane pulls the plane back to itself: t = -0.005 raises
                // the distance by 0.005, so the light then lies exactly on it.
                if (t < 0.0f)
                    p.distance -= t;
                out.planes[out.count++] = p;
            }
        }
    }

    Vector3f center(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 8; ++i)
        center += corners[i];
    // The mean of the corners lies inside the frustum and tells AddEdgePlane which way each plane
    // should face.
    center = center * 0.125f;

    // Going round the sides in this order makes each pair neighbours that share an edge. These
    // four edges and the four around each of near and far make the twelve pairs.
    static const int kCycle[4] = {0, 2, 1, 3};
    int pairs[12][2];
    int pairCount = 0;
    for (int i = 0; i < 4; ++i)
    {
        pairs[pairCount][0] = kCycle[i];
        pairs[pairCount++][1] = kCycle[(i + 1) % 4];
    }
    for (int cap = 4; cap <= 5; ++cap)
        for (int i = 0; i < 4; ++i)
        {
            pairs[pairCount][0] = cap;
            pairs[pairCount++][1] = kCycle[i];
        }
    for (int i = 0; i < pairCount && out.count < kMaxLightCullingPlanes; ++i)
    {
        const int a = pairs[i][0], b = pairs[i][1];
        // Only the first plane of a pair is tested. With mask 0xF the four side pairs drop out,
        // while near and far still form edges with the sides.
        if ((skipMask >> a) & 1)
            continue;
        // An edge is part of the outline only where a kept plane meets a dropped one.
        if (facing[a] == facing[b] || !clear[a] || !clear[b])
            continue;
        Vector3f p0, p1;
        if (FindEdge(a, b, corners, p0, p1))
            AddEdgePlane(p0, p1, lightVector, directional, center, out);
    }
}

void GetShadowLightData(const Light& light, ShadowLightData& out)
{
    out.type = light.GetType();
    out.worldToLocal = light.GetWorldToLocalMatrix();
    InvertMatrix3x4(out.worldToLocal, out.localToWorld);
    out.position = light.GetWorldPosition();
    // A light shines along its local positive z axis. The result is the zero vector if the matrix
    // flattens that axis.
    out.forward = NormalizeSafeOrZero(out.localToWorld.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f)));
    out.range = light.GetRange();
    out.spotCotangent = light.GetSpotCotangent();
    out.cullingMask = light.GetCullingMask();
}

namespace
{
void SpotFrustumMatrix(const ShadowLightData& light, Matrix4x4f& out)
{
    Matrix4x4f proj, view;
    proj.SetPerspectiveCotan(light.spotCotangent, 0.0001f, light.range);
    // The light looks along positive z but the projection expects negative z, so z is flipped
    // after the move to light space.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    view *= light.worldToLocal;
    MultiplyMatrices4x4(proj, view, out);
}
} // namespace

// Writes, for each candidate list, the indices of the entries that pass. Indices fit only the same
// candidate lists, so CollectShadowCasters must be given those again.
void CullShadowCasters(const ShadowLightData& light, const ShadowCullData& data, bool excludeLightmapped,
                       const ShadowCandidateLists& candidates, ShadowCasterIndexLists& out)
{
    Vector3f corners[8];
    GetFrustumCornersFromMatrix(data.invCullingViewProj, corners);
    const bool directional = light.type == kLightDirectional;
    ShadowCasterCullingPlanes planes;
    // A skip mask of 0 keeps all camera planes in play. A directional light passes its direction,
    // other lights their position.
    CalculateShadowCasterCullingPlanes(data.cameraCullPlanes, corners, directional ? light.forward : light.position,
                                       directional, 0, planes);

    // Filled only for spot lights, and read below only under the same type test.
    Plane spotPlanes[6];
    Matrix4x4f spotMatrix;
    if (light.type == kLightSpot)
    {
        SpotFrustumMatrix(light, spotMatrix);
        FrustumPlanesFromMatrix(spotMatrix, spotPlanes);
    }
    const UInt32 mask = light.cullingMask & data.cameraCullingMask;
    const Sphere range(light.position, light.range);

    for (int l = 0; l < kShadowCandidateListCount; ++l)
    {
        dynamic_array<int>& result = out.lists[l];
        // Cleared before the null check, so a missing candidate list leaves no indices from an
        // earlier light.
        result.clear();
        const ShadowCandidateList& list = candidates.lists[l];
        if (list.bounds == nullptr || list.nodes == nullptr)
            continue;
        for (int i = 0; i < list.count; ++i)
        {
            const AABB& bounds = list.bounds[i];
            const SceneNode& node = list.nodes[i];
            BaseRenderer* renderer = node.renderer;
            if (renderer == nullptr || node.pendingRemoval)
                continue;
            // A level the camera does not draw casts no shadow either.
            if (node.lodMask != 0 && candidates.lodMasks != nullptr && node.lodGroupIndex >= 0 &&
                node.lodGroupIndex < candidates.lodMaskCount &&
                (node.lodMask & candidates.lodMasks[node.lodGroupIndex]) == 0)
                continue;
            if (!BoundsInsidePlanes(bounds, planes.planes, planes.count))
                continue;
            if (!renderer->GetCastShadows())
                continue;
            if (excludeLightmapped && renderer->GetLightmapIndex() != kNoLightmapIndex)
                continue;
            // The range test must come first, because shifting a 32-bit mask by 32 or more, or by
            // a negative amount, is undefined.
            if (node.layer < 0 || node.layer >= 32 || ((mask >> node.layer) & 1) == 0)
                continue;
            if (!PassesLayerDistance(data, node.layer, bounds))
                continue;
            if (light.type == kLightPoint && !BoundsOverlapSphere(bounds, range))
                continue;
            if (light.type == kLightSpot)
            {
                if (!BoundsInsideFrustum(bounds, spotPlanes))
                    continue;
                // Brings the cached transform up to date before the world matrix is read from it.
                if (renderer->IsTransformDirty() || renderer->IsBoundsDirty())
                    renderer->GetWorldBounds();
                Matrix4x4f local;
                // Planes taken from the spot matrix times the world matrix lie in the object's own
                // space. The local box can then be tested directly, which is tighter than the
                // world box of a rotated object.
                MultiplyMatrices4x4(spotMatrix, renderer->GetWorldMatrix(), local);
                Plane localPlanes[6];
                FrustumPlanesFromMatrix(local, localPlanes);
                if (!BoundsInsideFrustum(renderer->GetLocalBounds(), localPlanes))
                    continue;
            }
            result.push_back(i);
        }
    }
}

// Appends to casters and parts without clearing them. The parts of one caster are contiguous, from
// partsStart up to but not including partsEnd.
void CollectShadowCasters(const ShadowLightData& light, const ShadowCullData& data,
                          const ShadowCandidateLists& candidates, const ShadowCasterIndexLists& indices,
                          MinMaxAABB& casterBounds, ShadowCasters& casters, ShadowCasterParts& parts)
{
    const bool directional = light.type == kLightDirectional;
    for (int l = 0; l < kShadowCandidateListCount; ++l)
    {
        const ShadowCandidateList& list = candidates.lists[l];
        for (int index : indices.lists[l])
        {
            if (index < 0 || index >= list.count)
                continue;
            const SceneNode& node = list.nodes[index];
            const AABB& bounds = list.bounds[index];
            BaseRenderer* renderer = node.renderer;
            if (renderer == nullptr)
                continue;
            // Decides only whether the caster widens casterBounds, which happens for directional
            // lights alone; casters outside the camera planes are still collected.
            const bool insideCamera = directional && BoundsInsidePlanes(bounds, data.cameraCullPlanes, 6);
            const UInt32 first = UInt32(parts.size());
            const int materialCount = renderer->GetMaterialCount();
            for (int m = 0; m < materialCount; ++m)
            {
                Material* material = renderer->GetMaterial(m);
                if (material == nullptr)
                    continue;
                Shader* shader = material->GetShader();
                if (shader == nullptr)
                    continue;
                // A replacement shader without a tag is used with subshader 0. With a tag, the
                // slot is dropped unless some replacement subshader has the value of the object's
                // own shader.
                Shader* drawShader = shader;
                int subShader = 0;
                if (data.replacement.shader != nullptr)
                {
                    drawShader = data.replacement.shader;
                    if (data.replacement.useTag)
                    {
                        ShaderKit::ParsedShader* parsed = shader->GetShaderKitShader();
                        const int value = parsed ? parsed->GetTag(data.replacement.tagName, true) : -1;
                        if (value < 0)
                            continue;
                        subShader = drawShader->FindSubShaderWithTagValue(data.replacement.tagName, value);
                        if (subShader < 0)
                            continue;
                    }
                }
                else
                    subShader = shader->GetActiveSubShaderIndex();
                if (drawShader->GetShadowCasterPass(subShader) == nullptr)
                    continue;
                ShadowCasterPartData part;
                part.subsetIndex = renderer->GetSubsetIndex(m);
                part.subShaderIndex = subShader;
                part.shader = drawShader;
                part.material = material;
                parts.push_back(part);
            }
            // No slot gave a usable part, so no caster with an empty range is stored.
            if (parts.size() == first)
                continue;
            ShadowCasterData caster;
            caster.node = &node;
            caster.worldAABB = &bounds;
            caster.partsStart = first;
            caster.partsEnd = UInt32(parts.size());
            // Bit 0 alone, the right mask for a single cascade; ComputeCascadeCasterMasks
            // overwrites it when there is more to decide.
            caster.visibleCascades = 1;
            casters.push_back(caster);
            if (insideCamera)
            {
                casterBounds.Encapsulate(bounds.m_Center - bounds.m_Extent);
                casterBounds.Encapsulate(bounds.m_Center + bounds.m_Extent);
            }
        }
    }
}

void ComputeCascadeCasterMasks(ShadowCasters& casters, const ShadowCascadeInfo* cascades, int cascadeCount,
                               const ShadowLightData& light, const ShadowCullData& data)
{
    const bool spheres = data.shadowProjection != 0;
    // One cascade without spheres has nothing to narrow, so the mask from CollectShadowCasters
    // stands.
    if (!spheres && cascadeCount <= 1)
        return;
    // The local arrays hold kMaxShadowCascades entries, and the mask shift below relies on this
    // limit too.
    if (cascadeCount < 1 || cascadeCount > kMaxShadowCascades)
        return;
    Vector3f corners[8];
    GetFrustumCornersFromMatrix(data.invCullingViewProj, corners);
    ShadowCasterCullingPlanes cascadePlanes[kMaxShadowCascades];
    Vector3f projCenters[kMaxShadowCascades];
    for (int c = 0; c < cascadeCount; ++c)
    {
        const ShadowCascadeInfo& info = cascades[c];
        if (!info.enabled)
            continue;
        // The sphere centre is reduced to its position across the light's right and up axes; the
        // third component is unused.
        if (spheres)
            projCenters[c] = Vector3f(Dot(info.sphereCenter, info.lightRight), Dot(info.sphereCenter, info.lightUp), 0.0f);
        if (cascadeCount > 1)
        {
            Plane planes[6];
            for (int i = 0; i < 6; ++i)
                planes[i] = data.cameraCullPlanes[i];
            // Move the near and far planes to the slice's distances.
            const float along = Dot(data.viewDir, data.cameraPosition);
            // The same plane form as in SetupShadowCullData. With along = 10 and a slice from 20
            // to 50 the distances are -30 and 60, so a point at 35 gives 5 and 25 and passes both.
            planes[4].distance = -(along + info.minViewDistance);
            planes[5].distance = along + info.maxViewDistance;
            // CullShadowCasters already tests the camera's own planes, so the sides, the first
            // slice's near plane and the last slice's far plane are skipped. For three cascades
            // the masks are 0x1F, 0xF and 0x2F.
            UInt32 skip = 0xF;
            if (c == 0)
                skip |= 1u << 4;
            if (c == cascadeCount - 1)
                skip |= 1u << 5;
            CalculateShadowCasterCullingPlanes(planes, corners, light.forward, true, skip, cascadePlanes[c]);
        }
    }
    // One bit per cascade: three cascades give 7. Each caster starts with all of them and loses
    // bits below.
    const UInt32 all = (1u << cascadeCount) - 1u;
    for (ShadowCasterData& caster : casters)
    {
        caster.visibleCascades = all;
        const AABB& bounds = *caster.worldAABB;
        for (int c = 0; c < cascadeCount; ++c)
        {
            const ShadowCascadeInfo& info = cascades[c];
            // Nothing was computed above for a disabled cascade, so its entries must not be read.
            if (!info.enabled)
                continue;
            if (spheres)
            {
                const Vector3f center = bounds.m_Center;
                const float dx = Dot(center, info.lightRight) - projCenters[c].x;
                const float dy = Dot(center, info.lightUp) - projCenters[c].y;
                // The box counts as a sphere around its centre, and distance along the light is
                // ignored. Radius 10 and extent (1, 2, 2) reach 13, so an offset of (12, 4),
                // squared 160, stays below 169 and is kept.
                const float reach = info.sphereRadius + Magnitude(bounds.m_Extent);
                if (dx * dx + dy * dy > reach * reach)
                    caster.visibleCascades &= ~(1u << c);
            }
            // With several cascades the slice planes can also clear the bit, so a caster has to
            // pass both tests to keep it.
            if (cascadeCount > 1 && !BoundsInsidePlanes(bounds, cascadePlanes[c].planes, cascadePlanes[c].count))
                caster.visibleCascades &= ~(1u << c);
        }
    }
}

