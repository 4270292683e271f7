#pragma once
// The lights one camera can see this frame, as records with their world
// bounds, screen rectangle, shadow eligibility and fade, built once per cull
// from the global light list; and, per visible object, the indices of the
// records that light it. The records point at lights that must stay alive
// for the camera's render. Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Camera;
class Light;
struct CullingParameters;
struct ShadowCullData;

struct ActiveLight
{
    Light* light = nullptr;
    bool mayCastShadows = false;   // always true for directional records
    bool hasScreenRect = false;    // the rectangle below is usable
    SInt32 lightmappingMode = 0;   // 2 baked-only; else m_Lightmapping when actually lightmapped, else 0
    UInt32 cullingMask = 0;
    bool touchesNearPlane = false; // spot and point: the volume reaches in front of the near plane
    bool touchesFarPlane = false;  // ... beyond the far plane
    AABB bounds;                   // directional: centre 0, infinite extent
    Rectf screenRect;              // viewport-relative 0..1
    bool hasCookie = false;
    SInt32 renderMode = 0;
    SInt32 type = 0;
    bool offScreen = false; // from the off-screen pass (no rectangle)
    float fade = 1.0f;
    // Into the cull results' shadowed-light list; null when the light casts no
    // shadow in this view.
    const int* shadowedLight = nullptr;
};

struct ActiveLights
{
    // Main directional (when hasMainLight), other directional, visible spot,
    // visible point, off-screen spot, off-screen point: runs of the counts below.
    dynamic_array<ActiveLight> lights;
    bool hasMainLight = false;
    SInt32 directionalCount = 0;
    SInt32 spotCount = 0;
    SInt32 pointCount = 0;
    SInt32 offScreenSpotCount = 0;
    SInt32 offScreenPointCount = 0;

    void Clear();
    int GetFirstSpot() const { return directionalCount; }
    int GetFirstPoint() const { return directionalCount + spotCount; }
    int GetFirstOffScreenSpot() const { return directionalCount + spotCount + pointCount; }
    int GetFirstOffScreenPoint() const { return GetFirstOffScreenSpot() + offScreenSpotCount; }
};

// What the light culling reads of the camera's shadow culling record: filled
// from it by FindActiveLights, or directly by callers that have no record.
struct LightCullingView
{
    Camera* camera = nullptr;
    Vector3f cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f viewDirection = Vector3f(0.0f, 0.0f, -1.0f);
    Matrix4x4f cameraWorldToClip;
    float cameraNear = 0.3f;
    float cameraFar = 1000.0f;
    float shadowDistance = 0.0f;
    // The far culling plane at the shadow distance (shadow range without a fade sphere).
    Plane shadowFarPlane;
    Vector3f fadeSphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
    float fadeSphereRadius = 0.0f;
    bool useFadeSphere = false;
};

// Built once per cull from the view.
struct ActiveLightCameraPlane
{
    Vector3f forward = Vector3f(0.0f, 0.0f, -1.0f);
    float distance = 0.0f; // -(forward . camera position)
    float farClip = 1000.0f;
    bool shadowsPossible = false; // shadow distance above the near clip
};

LightCullingView MakeLightCullingView(const ShadowCullData& shadowCullData);

// Fills out from the global light list for the view of the parameters.
void FindActiveLights(const CullingParameters& parameters, const ShadowCullData& shadowCullData, ActiveLights& out);
void FindActiveLights(const CullingParameters& parameters, const LightCullingView& view, ActiveLights& out);

// The light volume's rectangle on the screen (0..1); false when it covers nothing.
bool CalculateLightScreenRect(const LightCullingView& view, const Light& light, const Matrix4x4f& lightToWorldNoScale,
                              Rectf& outRect);
void CreateActiveLight(const ActiveLightCameraPlane& plane, const LightCullingView& view, Light& light,
                       const Sphere& sphere, const Rectf& screenRect, bool hasScreenRect, ActiveLight& out, float fade);
void CreateDirectionalActiveLight(Light& light, ActiveLight& out);

// Appends, in ascending order, the indices of the records that light the object.
void CullLightsForObject(const ActiveLights& lights, const AABB& worldBounds, const AABB& localBounds,
                         const Matrix4x4f& localToWorld, float inverseScale, int rendererType, UInt32 layerBit,
                         bool treatAsLightmapped, bool dualLightmaps, dynamic_array<int>& out);
bool SpotLightMissesObject(const ActiveLight& light, const AABB& worldBounds, const AABB& localBounds,
                           const Matrix4x4f& localToWorld, float inverseScale, int rendererType, UInt32 layerBit,
                           bool treatAsLightmapped, bool dualLightmaps);
bool PointLightMissesObject(const ActiveLight& light, const AABB& worldBounds, const AABB& localBounds,
                            const Matrix4x4f& localToWorld, float inverseScale, int rendererType, UInt32 layerBit,
                            bool treatAsLightmapped, bool dualLightmaps);
