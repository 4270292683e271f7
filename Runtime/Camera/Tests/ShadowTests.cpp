// Shadow maps and shadow caster culling: splits, sizes, budget, formats,
// keywords, fade data, offsets, depth keys, caster culling and collection,
// and the map rendering on the recording device.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Geometry/FrustumGeometry.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Camera/Tests/ShadowTestSupport.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"

using namespace shadowtest;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A perspective camera at the origin looking down -z.
ShadowCameraData MakeCamera(float fov = 60.0f, float nearPlane = 0.3f, float farPlane = 100.0f)
{
    // The projection and the implicit projection start out equal; a test of an oblique clip plane
    // changes the first and leaves the second.
    ShadowCameraData camera;
    camera.pixelRect = Rectf(0, 0, 640, 480);
    camera.fieldOfView = fov;
    camera.nearPlane = nearPlane;
    camera.farPlane = farPlane;
    camera.projection.SetPerspective(fov, 640.0f / 480.0f, nearPlane, farPlane);
    camera.implicitProjection = camera.projection;
    camera.viewProjection = camera.projection * camera.worldToCamera;
    return camera;
}

// The projection value 0 is the close fit and 1 the stable fit with spheres. The near plane stays
// at 0.3, so distance, field of view and far plane are what a test varies.
ShadowCullData MakeCullData(int projection, float distance = 50.0f, float fov = 60.0f, float farPlane = 100.0f)
{
    ShadowQuality quality;
    quality.shadowProjection = projection;
    quality.shadowDistance = distance;
    ShadowCullData data;
    SetupShadowCullData(MakeCamera(fov, 0.3f, farPlane), quality, Vector3f(0, 0, 0), nullptr, nullptr, data);
    return data;
}

// Half of a 90-degree turn goes into the quaternion: the sine of 45 degrees in x and the cosine in
// w. It turns +z into -y, so a light that shines along its z axis points straight down.
const Quaternionf kPointingDown(0.70710678f, 0.0f, 0.0f, 0.70710678f);
} // namespace

TEST(ShadowSplits, DistancesAndFractions)
{
    struct Case
    {
        float nearPlane, farPlane;
        int count;
        float distances[5];
    };
    // Four cascades end at 1/15, 3/15, 7/15 and all of the range: from 1 to 16 that is 1 + 1 = 2,
    // 1 + 3 = 4, 1 + 7 = 8 and 16. Two cascades split at a third, 1 + 15 / 3 = 6. Entries past the
    // last cascade are each 1.1 times the one before: 16, 17.6, 19.36, 21.296.
    const Case cases[] = {
        {1, 16, 4, {1, 2, 4, 8, 16}},
        {1, 16, 2, {1, 6, 16, 17.6f, 19.36f}},
        {1, 16, 1, {1, 16, 17.6f, 19.36f, 21.296f}},
        {1, 16, 3, {1, 16, 17.6f, 19.36f, 21.296f}}, // not a cascade count: one
    };
    for (const Case& c : cases)
    {
        ShadowCascadeSplits splits;
        CalculateShadowCascadeSplits(c.nearPlane, c.farPlane, c.count, splits);
        ExtendShadowCascadeSplits(c.count, splits);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(splits.distances[i], c.distances[i], 1e-4f) << c.count << " " << i;
        EXPECT_EQ(splits.fractions[0], 0.0f);
    }
    // A range from 0 to 15 makes each fraction the distance over 15. The entries are all in use
    // with four cascades, so no extension is needed.
    ShadowCascadeSplits four;
    CalculateShadowCascadeSplits(0, 15, 4, four);
    EXPECT_FLOAT_EQ(four.fractions[1], 1.0f / 15.0f);
    EXPECT_FLOAT_EQ(four.fractions[3], 7.0f / 15.0f);
    EXPECT_FLOAT_EQ(four.fractions[4], 1.0f);
}

TEST(ShadowSplits, CascadeCountByLightCameraAndDevice)
{
    struct Case
    {
        int type;
        bool ortho;
        int quality, renderer, expected;
    };
    // More than one cascade takes a directional light, a perspective camera, a request for 2 or 4,
    // and a renderer that allows it. Renderer 0 does, while 8, 11 and 12 bring the count down to
    // one. A request for 3 counts as one.
    const Case cases[] = {
        {kLightDirectional, false, 4, 0, 4}, {kLightDirectional, false, 2, 0, 2}, {kLightDirectional, false, 4, 8, 1},
        {kLightDirectional, false, 4, 11, 1}, {kLightDirectional, false, 4, 12, 1}, {kLightDirectional, true, 4, 0, 1},
        {kLightSpot, false, 4, 0, 1},         {kLightPoint, false, 4, 0, 1},       {kLightDirectional, false, 3, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetShadowCascadeCount(c.type, c.ortho, c.quality, c.renderer), c.expected)
            << c.type << " " << c.ortho << " " << c.quality << " " << c.renderer;
}

TEST(ShadowMapSize, ByLightScreenResolutionAndMemory)
{
    struct Case
    {
        int type;
        float width, height, rectW, rectH;
        int resolution;
        float memory;
        int maxRT, maxCube, expected;
    };
    // P is the next power of two. The larger side of the view rectangle is multiplied by 3.8 for a
    // directional light, 2 for a spot and 1 for a point light, then rounded up by P: 1136 x 3.8 =
    // 4316 gives 8192. Each resolution step below 3 halves the result, before the limits apply:
    // 8192 >> 3 = 1024, where 4096 >> 3 would be 512. The limits come from the memory size and the
    // device.
    const Case cases[] = {
        {kLightDirectional, 1136, 640, 1, 1, 3, 512, 8192, 8192, 4096}, // P(4316) = 8192, limit 4096
        {kLightDirectional, 1136, 640, 1, 1, 0, 512, 8192, 8192, 1024}, // shift 3
        {kLightDirectional, 1136, 640, 1, 1, 3, 256, 8192, 8192, 2048}, // less memory
        {kLightDirectional, 1136, 640, 1, 1, 3, 512, 2048, 8192, 2048}, // renderbuffer cap
        {kLightDirectional, 4, 4, 1, 1, 0, 512, 8192, 8192, 32},        // at least 32
        {kLightDirectional, kNaN, kNaN, 1, 1, 3, 512, 8192, 8192, 32},  // NaN saturates to 0
        {kLightDirectional, 1e30f, 1e30f, 1, 1, 3, 512, 8192, 8192, 4096},
        {kLightDirectional, -50, -50, 1, 1, 3, 512, 8192, 8192, 32},
        {kLightSpot, 640, 480, 0.5f, 0.25f, 3, 512, 8192, 8192, 1024}, // P(640) = 1024
        {kLightSpot, 640, 480, 1, 1, 3, 256, 8192, 8192, 1024},         // limit 1024
        {kLightSpot, 640, 480, 0.001f, 0.001f, 0, 512, 8192, 8192, 16}, // at least 16
        {kLightPoint, 640, 480, 0.5f, 0.5f, 3, 512, 8192, 8192, 512},   // P(320)
        {kLightPoint, 640, 480, 1, 1, 3, 512, 8192, 256, 256},          // cube cap
        {kLightPoint, 2000, 480, 1, 1, 3, 256, 8192, 8192, 512},        // limit 512
        {kLightBakedOnly, 640, 480, 1, 1, 3, 512, 8192, 8192, 128},
    };
    for (const Case& c : cases)
    {
        // A fresh input for each case, so no value is carried over from the row before.
        ShadowMapSizeInput in;
        in.lightType = c.type;
        in.viewWidth = c.width;
        in.viewHeight = c.height;
        in.rectWidth = c.rectW;
        in.rectHeight = c.rectH;
        in.resolutionIndex = c.resolution;
        in.videoMemoryMB = c.memory;
        in.maxRenderTextureSize = c.maxRT;
        in.maxCubeMapSize = c.maxCube;
        EXPECT_EQ(CalculateShadowMapSize(in), c.expected) << c.type << " " << c.width << " " << c.resolution;
    }
}

TEST(ShadowMapFormat, ByLightAndDevice)
{
    struct Case
    {
        int type;
        bool native, noSpot;
        int expected;
    };
    // A point light gets a colour format even where native shadow maps exist. The other lights get
    // the native format if the device has it and a depth texture if not. The flag against native
    // spot maps changes the spot's row and leaves the directional one as it is.
    const Case cases[] = {
        {kLightPoint, true, false, kRTFormatARGB32},     {kLightDirectional, true, false, kRTFormatShadowMap},
        {kLightDirectional, false, false, kRTFormatDepth}, {kLightSpot, true, false, kRTFormatShadowMap},
        {kLightSpot, true, true, kRTFormatDepth},        {kLightDirectional, true, true, kRTFormatShadowMap},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.hasNativeShadowMaps = c.native;
        caps.noNativeShadowMapsForSpot = c.noSpot;
        EXPECT_EQ(ChooseShadowMapFormat(c.type, caps), c.expected) << c.type << " " << c.native << c.noSpot;
    }
}

TEST(ShadowMapBudget, ThirtyPercentOfTheFreeMemory)
{
    // 100 MB are 102400 KB, and 30 % of that is 30720. With 50 MB in use, half is free and the
    // budget halves to 15360. NaN and negative sizes give no budget.
    EXPECT_EQ(CalculateShadowMemoryBudgetKB(100.0f, 0), 30720);
    EXPECT_EQ(CalculateShadowMemoryBudgetKB(100.0f, 50 * 1024 * 1024), 15360);
    EXPECT_EQ(CalculateShadowMemoryBudgetKB(100.0f, SInt64(200) * 1024 * 1024), 0) << "over-committed: none";
    EXPECT_EQ(CalculateShadowMemoryBudgetKB(kNaN, 0), 0);
    EXPECT_EQ(CalculateShadowMemoryBudgetKB(-5.0f, 0), 0);
}

TEST(ShadowMapBudget, HalvesUntilItFits)
{
    struct Case
    {
        int width, height, budget;
        bool fits;
        int expectedWidth, expectedHeight;
    };
    // Depth textures: 2 bytes a pixel (the 16-bit depth buffer).
    const Case cases[] = {
        {1024, 1024, 4096, true, 1024, 1024}, // 2048 KB fits
        {1024, 1024, 2048, true, 512, 512},   // 2048 is not below 2048
        {1024, 512, 1000, true, 512, 256},
        {64, 64, 0, false, 4, 4}, // stops after the halving from below 10
        {16, 8, 0, false, 8, 4},
        {20, 20, 1, true, 20, 20}, // 800 bytes: 0 KB, below 1 at once
    };
    gGraphicsCaps.hasDepthTextures = true;
    for (const Case& c : cases)
    {
        // The function writes the fitted size back into its arguments, so it works on copies of
        // the case.
        int w = c.width, h = c.height;
        EXPECT_EQ(FitShadowMapToBudget(w, h, kRTFormatDepth, false, c.budget), c.fits) << c.width << " " << c.budget;
        EXPECT_EQ(w, c.expectedWidth) << c.width << " " << c.budget;
        EXPECT_EQ(h, c.expectedHeight) << c.width << " " << c.budget;
    }
}

TEST(ShadowKeys, DepthKeysAndOffsets)
{
    struct Case
    {
        float depth;
        UInt32 key;
    };
    // The key has 14 bits: a depth from 0 to 1 is scaled by 16383 and cut off, so 0.5 gives 8191.5
    // and then 8191. Depths outside the range, infinities included, end at the nearest limit, and
    // NaN becomes 0.
    const Case cases[] = {{-0.5f, 0}, {0.0f, 0}, {kNaN, 0}, {0.5f, 8191}, {1.0f, 16383}, {1.5f, 0x3FFF}, {kInf, 0x3FFF},
                          {-kInf, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ShadowDepthKey(c.depth), c.key) << c.depth;

    Vector4f offsets[4];
    CalculateShadowOffsets(512, 512, offsets);
    // Half a texel of a 512-texel map: 1 / (2 x 512). The four offsets are the corners around a
    // texel's centre, with x changing first.
    const float d = 1.0f / 1024.0f;
    const Vector4f expected[4] = {{-d, -d, 0, 0}, {d, -d, 0, 0}, {-d, d, 0, 0}, {d, d, 0, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(offsets[i], expected[i]) << i;
    CalculateShadowOffsets(0, -1, offsets);
    EXPECT_EQ(offsets[3], Vector4f(0, 0, 0, 0)) << "no division by zero";
}

TEST(ShadowBlur, SpreadFactor)
{
    // The third argument is multiplied by a factor that grows with the screen and does not fall
    // below 1: 960 x 480 gives 1.5, and 4 x 1.5 = 6. A small screen or a NaN width leaves it
    // unchanged.
    EXPECT_FLOAT_EQ(CalculateShadowBlurSpread(2048, 1536, 1.0f), 2.0f);
    EXPECT_FLOAT_EQ(CalculateShadowBlurSpread(320, 480, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(CalculateShadowBlurSpread(960, 480, 4.0f), 6.0f);
    EXPECT_FLOAT_EQ(CalculateShadowBlurSpread(kNaN, 480, 3.0f), 3.0f);
}

TEST(ShadowFade, SphereOffsetAndLightShadowData)
{
    // Pairs of field of view and expected offset. The offset falls from 0.4 at 0 degrees to 0 at
    // 180: 60 degrees leave two thirds of 0.4. Angles outside that range are held at its ends, and
    // NaN gives 0.
    const float cases[][2] = {{60, 0.4f * (2.0f / 3.0f)}, {200, 0}, {0, 0.4f}, {-90, 0.4f}, {kNaN, 0}, {180, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CalcShadowSphereOffset(c[0]), c[1]) << c[0];

    // No sphere: strength 1, d = 50.
    const ShadowCullData flat = MakeCullData(0, 50.0f);
    EXPECT_FALSE(flat.useSphereCulling);
    Vector4f data, center;
    EXPECT_FALSE(CalcLightShadowData(flat, 1.0f, data, center));
    // The x component is one minus the strength: 1 gives 0 here, and 0.25 gives 0.75 below. The y
    // component is the far plane over the shadow distance.
    EXPECT_FLOAT_EQ(data.x, 0.0f);
    EXPECT_FLOAT_EQ(data.y, 100.0f / 50.0f);
    EXPECT_NEAR(data.z, 0.1f, 1e-6f);
    EXPECT_NEAR(data.w, -4.0f, 1e-5f);
    EXPECT_EQ(center, Vector4f(0, 0, 0, 0));

    // The sphere: k ahead of the camera, radius (1 - k) d.
    const ShadowCullData sphere = MakeCullData(1, 50.0f);
    // For 60 degrees k is about 0.267, so the centre lies 13.3 ahead of the camera and the radius
    // is 36.7. Together they are 50: on the view axis the sphere ends exactly at the shadow
    // distance.
    const float k = 0.4f * (2.0f / 3.0f);
    EXPECT_TRUE(sphere.useSphereCulling);
    EXPECT_NEAR(sphere.shadowCullCenter.z, -k * 50.0f, 1e-4f);
    EXPECT_NEAR(sphere.shadowCullRadius, (1 - k) * 50.0f, 1e-4f);
    EXPECT_TRUE(CalcLightShadowData(sphere, 0.25f, data, center));
    EXPECT_FLOAT_EQ(data.x, 0.75f);
    // With a sphere the call returns true and sets w to 1; without one the whole centre stays
    // zero.
    EXPECT_FLOAT_EQ(center.w, 1.0f);
    EXPECT_NEAR(center.z, -k * 50.0f, 1e-4f);

    // A far plane below the shadow distance becomes d.
    const ShadowCullData near = MakeCullData(0, 50.0f, 200.0f, 30.0f);
    EXPECT_FLOAT_EQ(near.shadowDistance, 30.0f);
    EXPECT_FALSE(CalcLightShadowData(near, 1.0f, data, center));
    // Both the far plane and the clamped distance are 30, so the ratio is 1.
    EXPECT_FLOAT_EQ(data.y, 1.0f);
    const ShadowCullData wide = MakeCullData(1, 50.0f, 200.0f, 30.0f);
    EXPECT_NEAR(wide.shadowCullRadius, 30.0f, 1e-4f) << "fov 200: k = 0";
}

TEST(ShadowFade, ShadowRangeOfReceivers)
{
    // Without a sphere the shadow distance decides: the box around z = -49 ends at -49.5, inside
    // 50, while the one at -60 starts at -59.5.
    const ShadowCullData flat = MakeCullData(0, 50.0f);
    EXPECT_TRUE(IsReceiverInShadowRange(flat, AABB(Vector3f(0, 0, -49), Vector3f(0.5f, 0.5f, 0.5f))));
    EXPECT_FALSE(IsReceiverInShadowRange(flat, AABB(Vector3f(0, 0, -60), Vector3f(0.5f, 0.5f, 0.5f))));
    const ShadowCullData sphere = MakeCullData(1, 50.0f);
    EXPECT_TRUE(IsObjectWithinShadowRange(sphere, AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1))));
    // The sphere also reaches behind the camera, up to z = -13.3 + 36.7 = 23.3. The box from 39 to
    // 41 is beyond that.
    EXPECT_FALSE(IsObjectWithinShadowRange(sphere, AABB(Vector3f(0, 0, 40), Vector3f(1, 1, 1))));
}

TEST(ShadowCullData, FrustumAndPlanes)
{
    const ShadowCullData data = MakeCullData(0, 50.0f);
    EXPECT_EQ(data.viewDir, Vector3f(0, 0, -1));
    EXPECT_FLOAT_EQ(data.viewWidth, 640.0f);
    // The shadow distance over the camera's far plane, 50 / 100.
    EXPECT_FLOAT_EQ(data.farNearRatio, 0.5f);
    // Plane 5 is the far plane, moved in from 100 to the shadow distance; plane 4 stays at the
    // camera's near plane. A point on a plane has distance zero.
    EXPECT_NEAR(data.shadowCullPlanes[5].GetDistanceToPoint(Vector3f(0, 0, -50)), 0.0f, 1e-4f);
    EXPECT_NEAR(data.shadowCullPlanes[4].GetDistanceToPoint(Vector3f(0, 0, -0.3f)), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(data.farPlaneTerm, 100.0f);
    // A squared radius of minus infinity marks a split sphere that has not been set. The values
    // are filled in when a map is rendered.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(data.splitSphereCentersAndSquaredRadii[i].w, -kInf);
    EXPECT_TRUE(CompareApproximately(data.cullingViewProj, MakeCamera().viewProjection, 1e-5f));
}

TEST(ShadowCullPlanes, PointLightOutsideTheViewKeepsCastersBetween)
{
    const ShadowCullData data = MakeCullData(0, 50.0f);
    // The corners come from the inverse of the same matrix the camera planes belong to, so planes
    // and corners describe one frustum.
    Vector3f corners[8];
    GetFrustumCornersFromMatrix(data.invCullingViewProj, corners);
    // Behind the camera's left side, outside the frustum.
    const Vector3f light(-30, 0, 5);
    ShadowCasterCullingPlanes planes;
    CalculateShadowCasterCullingPlanes(data.cameraCullPlanes, corners, light, false, 0, planes);
    EXPECT_GT(planes.count, 0);
    // The planes are written into an array of fixed size, so the count must stay within it.
    EXPECT_LE(planes.count, kMaxLightCullingPlanes);
    // Between the light and the view: casts into it.
    EXPECT_TRUE(BoundsInsidePlanes(AABB(Vector3f(-15, 0, -5), Vector3f(1, 1, 1)), planes.planes, planes.count));
    // Beyond the light, away from the view.
    EXPECT_FALSE(BoundsInsidePlanes(AABB(Vector3f(-60, 0, 30), Vector3f(1, 1, 1)), planes.planes, planes.count));
    // Inside the view.
    EXPECT_TRUE(BoundsInsidePlanes(AABB(Vector3f(0, 0, -20), Vector3f(1, 1, 1)), planes.planes, planes.count));
}

TEST_F(ShadowTest, CollectsOnlyMaterialsWithACasterPass)
{
    Shader& plain = MakeShader(kPlainShader);
    Shader& caster = MakeShader(kCasterShader);
    // If the shader had no caster pass, the test could not tell the two renderers apart, so it
    // ends here.
    ASSERT_NE(caster.GetShadowCasterPass(0), nullptr);
    Material& a = MakeMaterial(plain);
    Material& b = MakeMaterial(plain);
    Material& c = MakeMaterial(caster);
    TestRenderer& none = AddRenderer(AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1)), &a);
    none.materials.push_back(&b);
    TestRenderer& one = AddRenderer(AABB(Vector3f(2, 0, -10), Vector3f(1, 1, 1)), &a);
    // The caster material goes into the second slot, so a correct part must carry subset index 1
    // and not 0.
    one.materials.push_back(&c);
    BuildCandidates();

    Light& light = MakeLight(kLightDirectional, Vector3f(0, 0, 0), kPointingDown);
    ShadowLightData lightData;
    GetShadowLightData(light, lightData);
    EXPECT_NEAR(lightData.forward.y, -1.0f, 1e-5f);
    const ShadowCullData data = MakeCullData(0, 50.0f);
    ShadowCasterIndexLists indices;
    CullShadowCasters(lightData, data, true, candidates, indices);
    // Culling looks at flags and boxes and keeps both renderers. CollectShadowCasters, further on,
    // is what drops the one whose materials have no caster pass.
    EXPECT_EQ(indices.lists[1].size(), 2u);
    MinMaxAABB casterBounds;
    ShadowCasters casters;
    ShadowCasterParts parts;
    CollectShadowCasters(lightData, data, candidates, indices, casterBounds, casters, parts);
    ASSERT_EQ(casters.size(), 1u);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(casters[0].node->renderer, &one);
    // A caster's parts are the half-open range from partsStart to partsEnd in the shared parts
    // list: 0 to 1 is one part.
    EXPECT_EQ(casters[0].partsStart, 0u);
    EXPECT_EQ(casters[0].partsEnd, 1u);
    // One bit for each cascade; bit 0 alone is set with a single cascade.
    EXPECT_EQ(casters[0].visibleCascades, 1u);
    EXPECT_EQ(parts[0].material, &c);
    EXPECT_EQ(parts[0].subsetIndex, 1);
    EXPECT_EQ(casterBounds.GetCenter(), Vector3f(2, 0, -10)) << "a directional light's casters in view grow the bounds";
}

TEST_F(ShadowTest, CasterFilterByFlagsLayersAndRange)
{
    Material& material = MakeMaterial(MakeShader(kCasterShader));
    const AABB box(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
    // The order of these calls gives the indices used in the expected lists: 0 casts no shadow, 1
    // is lightmapped, 2 is on layer 5, 3 is plain, 4 is far away and 5 belongs to a LOD group.
    AddRenderer(box, &material).SetCastShadows(false);
    AddRenderer(box, &material).SetLightmap(3);
    AddRenderer(box, &material, 5);
    AddRenderer(box, &material);
    AddRenderer(AABB(Vector3f(0, 0, -40), Vector3f(1, 1, 1)), &material); // outside the point light's range
    AddRenderer(box, &material); // a LOD level the camera does not draw
    BuildCandidates();
    // The node asks for bit 2 in group 1, whose current mask is 1. 2 & 1 is 0, so this renderer is
    // dropped in every case. The changes must follow BuildCandidates, which makes the nodes anew
    // and resets the masks.
    nodes[5].lodGroupIndex = 1;
    nodes[5].lodMask = 2;
    const UInt8 lodMasks[2] = {0, 1};
    candidates.lodMasks = lodMasks;
    candidates.lodMaskCount = 2;

    struct Case
    {
        int type;
        bool excludeLightmapped;
        UInt32 mask;
        std::vector<int> expected;
    };
    // Index 1 goes when lightmapped renderers are excluded, and index 2 goes with mask 1, which
    // holds layer 0 alone. Index 4 goes for the point light, which is some 30 units away with a
    // range of 10; for a directional light the range does not count.
    const Case cases[] = {
        {kLightDirectional, true, 0xFFFFFFFFu, {2, 3, 4}},
        {kLightDirectional, false, 0xFFFFFFFFu, {1, 2, 3, 4}},
        {kLightDirectional, false, 1u, {1, 3, 4}},
        {kLightPoint, false, 0xFFFFFFFFu, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        Light& light = MakeLight(c.type, Vector3f(0, 5, -10), kPointingDown);
        light.SetRange(10.0f);
        light.SetCullingMask(c.mask);
        ShadowLightData lightData;
        GetShadowLightData(light, lightData);
        ShadowCasterIndexLists indices;
        CullShadowCasters(lightData, MakeCullData(0, 50.0f), c.excludeLightmapped, candidates, indices);
        std::vector<int> got(indices.lists[1].begin(), indices.lists[1].end());
        EXPECT_EQ(got, c.expected) << c.type << " " << c.excludeLightmapped << " " << c.mask;
    }
}

TEST_F(ShadowTest, KeywordsByLightShadowAndDevice)
{
    struct Case
    {
        int type, shadow;
        bool screen, soft, native, nativeFiltering, noSpot;
        int projection;
        std::vector<int> on;
    };
    // The screen keyword takes the place of the depth one, and a point light uses the cube keyword
    // without the native or sphere ones. Soft needs both shadow type 2 and the soft flag. Split
    // spheres need a directional light and projection 1. Native is left out for a screen map if
    // the device filters native maps, and for a spot if the caps rule it out.
    const Case cases[] = {
        {kLightDirectional, 1, false, false, false, false, false, 0, {kShadowKeywordDepth}},
        {kLightDirectional, 2, false, true, false, false, false, 1,
         {kShadowKeywordDepth, kShadowKeywordSoft, kShadowKeywordSplitSpheres}},
        {kLightDirectional, 2, false, false, true, false, false, 0, {kShadowKeywordDepth, kShadowKeywordNative}},
        {kLightDirectional, 1, true, false, true, false, false, 0, {kShadowKeywordScreen, kShadowKeywordNative}},
        {kLightDirectional, 1, true, false, true, true, false, 0, {kShadowKeywordScreen}},
        {kLightPoint, 2, false, true, true, false, false, 1, {kShadowKeywordCube, kShadowKeywordSoft}},
        {kLightSpot, 1, false, false, true, false, true, 1, {kShadowKeywordDepth}},
        {kLightSpot, 1, false, false, true, false, false, 1, {kShadowKeywordDepth, kShadowKeywordNative}},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.hasNativeShadowMaps = c.native;
        gGraphicsCaps.hasNativeShadowMapFiltering = c.nativeFiltering;
        gGraphicsCaps.noNativeShadowMapsForSpot = c.noSpot;
        queries.shadowProjection = c.projection;
        SetCameraSettings(queries);
        // Clears what the previous case switched on, so each list holds the keywords of its own
        // case. The off keyword must be set now and gone again after SetShadowKeywords, since no
        // expected list has it.
        SetNoShadowKeywords();
        EXPECT_TRUE(g_ShaderKeywords.IsEnabled(GetShadowKeywordIndex(kShadowKeywordOff)));
        SetShadowKeywords(c.type, c.shadow, c.screen, c.soft);
        std::vector<int> on;
        // Collected in keyword order, so the expected lists must be in that order too.
        for (int k = 0; k < kShadowKeywordCount; ++k)
            if (g_ShaderKeywords.IsEnabled(GetShadowKeywordIndex(k)))
                on.push_back(k);
        EXPECT_EQ(on, c.on) << c.type << " " << c.shadow << " " << c.screen << c.soft << c.native;
    }
    const char* const names[] = {"SHADOWS_OFF", "SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE",
                                 "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE"};
    for (int k = 0; k < kShadowKeywordCount; ++k)
    {
        EXPECT_STREQ(GetShadowKeywordName(k), names[k]);
        EXPECT_EQ(GetShadowKeywordIndex(k), ShaderKeywordRegistry::GetKeywordIndex(names[k]));
    }
}

TEST_F(ShadowTest, SoftAndScreenSpaceSupport)
{
    struct Case
    {
        int shadows;
        float distance;
        bool buildSoft, deviceDisables, expected;
    };
    // The first case has everything soft shadows need. Each of the others takes one thing away:
    // the quality setting, the distance, the build's support or the device's.
    const Case cases[] = {{2, 50, true, false, true},  {1, 50, true, false, false}, {2, 0, true, false, false},
                          {2, 50, false, false, false}, {2, 50, true, true, false}};
    for (const Case& c : cases)
    {
        queries.shadows = c.shadows;
        queries.shadowDistance = c.distance;
        queries.buildHasSoftShadows = c.buildSoft;
        SetCameraSettings(queries);
        gGraphicsCaps.disableSoftShadows = c.deviceDisables;
        EXPECT_EQ(SoftShadowsEnabled(), c.expected) << c.shadows << " " << c.distance << c.buildSoft << c.deviceDisables;
    }
    // The last case left soft shadows disabled on the device, so this also shows that screen-space
    // support does not depend on them.
    EXPECT_TRUE(ScreenSpaceShadowsSupported());
    gGraphicsCaps.hasRenderToCubemap = false;
    EXPECT_FALSE(ScreenSpaceShadowsSupported());
    // Put back before the next check, so that the build setting alone makes it fail.
    gGraphicsCaps.hasRenderToCubemap = true;
    queries.buildHasShadows = false;
    SetCameraSettings(queries);
    EXPECT_FALSE(IsShadowRenderingSupported());

    // A caps object of its own: the overrides are tried out without changing the global caps.
    GraphicsCaps caps;
    EXPECT_TRUE(ApplyGraphicsCapsOverrides(caps, "useScreenSpaceShadows=1 disableSoftShadows=1"));
    EXPECT_TRUE(caps.useScreenSpaceShadows);
    EXPECT_TRUE(caps.disableSoftShadows);
    const EngineString dump = DumpGraphicsCaps(caps);
    // The leading line break makes the name match at the start of a line, and the two entries must
    // follow each other.
    EXPECT_NE(dump.find("\nuseScreenSpaceShadows 1\ndisableSoftShadows 1\n"), EngineString::npos);
}

TEST_F(ShadowTest, NoMapWithoutReceiversCubeSupportOrCasters)
{
    Material& material = MakeMaterial(MakeShader(kCasterShader));
    AddRenderer(AABB(Vector3f(0, 0, 60), Vector3f(1, 1, 1)), &material); // behind the camera, out of range
    BuildCandidates();
    ShadowCullData data = MakeCullData(0, 50.0f);
    Matrix4x4f matrices[4];
    const MinMaxAABB receivers(Vector3f(-10, -3, -20), Vector3f(10, -1, 0));

    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), kPointingDown);
    // A default box is empty, so there is nothing to receive a shadow. The next call has receivers
    // but loses its one caster to culling, and must give up as well.
    EXPECT_EQ(RenderShadowMap(data, sun, Rectf(0, 0, 1, 1), MinMaxAABB(), true, candidates, matrices), nullptr);
    EXPECT_EQ(RenderShadowMap(data, sun, Rectf(0, 0, 1, 1), receivers, true, candidates, matrices), nullptr);
    EXPECT_EQ(GetTempRenderTexturePool()->GetLentCount(), 0u) << "casters out of view leave no texture behind";

    gGraphicsCaps.hasRenderToCubemap = false;
    // The point light stands 5 units from the box, and the receivers are valid. Without cube
    // support there must still be no map.
    Light& point = MakeLight(kLightPoint, Vector3f(0, 0, 55));
    EXPECT_EQ(RenderShadowMap(data, point, Rectf(0, 0, 1, 1), receivers, true, candidates, matrices), nullptr);
    EXPECT_EQ(GetTempRenderTexturePool()->GetLentCount(), 0u);
    // Covers all three calls: none of them got as far as clearing a target.
    EXPECT_EQ(device.CountCalls("Clear"), 0u);
}

TEST_F(ShadowTest, DirectionalMapDrawsItsCasters)
{
    Material& material = MakeMaterial(MakeShader(kCasterShader));
    TestRenderer& cube = AddRenderer(AABB(Vector3f(0, 0, -10), Vector3f(0.5f, 0.5f, 0.5f)), &material);
    BuildCandidates();
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), kPointingDown);
    const MinMaxAABB receivers(Vector3f(-10, -3, -20), Vector3f(10, -1, 0));
    for (int projection : {0, 1}) // close fit, stable fit
    {
        queries.shadowProjection = projection;
        SetCameraSettings(queries);
        cube.draws.clear();
        // Made anew for each fit, because RenderShadowMap writes the cascade count and the split
        // spheres into it.
        ShadowCullData data = MakeCullData(projection, 50.0f);
        Matrix4x4f matrices[4];
        // The counter keeps adding up over both passes of the loop, so the difference is compared.
        const UInt32 castersBefore = device.GetFrameStats().counters[GfxDeviceStats::kShadowCasters];
        RenderTexture* map = RenderShadowMap(data, sun, Rectf(0, 0, 1, 1), receivers, true, candidates, matrices);
        ASSERT_NE(map, nullptr) << projection;
        // 640 x 480, resolution 3: P(2432) = 4096 (512 MB); 30 % of 512 MB holds 32 MB of 16-bit depth.
        EXPECT_EQ(map->GetWidth(), 4096);
        EXPECT_EQ(map->GetHeight(), 4096);
        EXPECT_EQ(map->GetColorFormat(), kRTFormatDepth);
        EXPECT_EQ(map->GetFilterMode(), kTexFilterNearest) << "hard shadows, no native maps";
        EXPECT_EQ(cube.draws, std::vector<int>{0}) << projection;
        EXPECT_EQ(device.GetFrameStats().counters[GfxDeviceStats::kShadowCasters] - castersBefore, 1u);
        EXPECT_EQ(RenderTexture::GetActive(), nullptr) << "the caller's target again";
        EXPECT_EQ(data.shadowCascadeCount, 1);
        // The stable fit leaves a real sphere here, smaller than the shadow distance. The close
        // fit writes 1e18, a radius so large that it shuts nothing out, in place of the minus
        // infinity of fresh data.
        const float radius2 = data.splitSphereCentersAndSquaredRadii[0].w;
        if (projection == 1)
        {
            EXPECT_GT(radius2, 0.0f);
            EXPECT_LT(radius2, 50.0f * 50.0f);
        }
        else
        {
            EXPECT_EQ(radius2, 1e18f) << "no sphere with the close fit";
        }
        // The cube's top lands inside the map, nearer than the ground below it.
        const Vector3f top = matrices[0].MultiplyPoint3(Vector3f(0, 0.5f, -10));
        const Vector3f ground = matrices[0].MultiplyPoint3(Vector3f(0, -2, -10));
        EXPECT_GT(top.x, 0.0f);
        EXPECT_LT(top.x, 1.0f);
        EXPECT_GT(top.y, 0.0f);
        EXPECT_LT(top.y, 1.0f);
        EXPECT_LT(top.z, ground.z) << projection;
        EXPECT_NEAR(top.x, ground.x, 1e-4f) << "straight down";
        // The map is the one texture still lent; anything else borrowed on the way must have been
        // returned.
        EXPECT_EQ(GetTempRenderTexturePool()->GetLentCount(), 1u);
        GetTempRenderTexturePool()->ReleaseTempBuffer(map);
        EXPECT_EQ(GetTempRenderTexturePool()->GetLentCount(), 0u);
    }
    EXPECT_EQ(MakeCullData(1, 50.0f).splitSphereCentersAndSquaredRadii[0].w, -kInf);
}

TEST_F(ShadowTest, SpotAndPointMaps)
{
    Material& material = MakeMaterial(MakeShader(kCasterShader));
    TestRenderer& cube = AddRenderer(AABB(Vector3f(0, 0, -10), Vector3f(0.5f, 0.5f, 0.5f)), &material);
    BuildCandidates();
    const MinMaxAABB receivers(Vector3f(-10, -3, -20), Vector3f(10, -1, 0));
    Matrix4x4f matrices[4];

    ShadowCullData data = MakeCullData(0, 50.0f);
    // The spot is 5 units above the cube and points at it, well within its range of 20.
    Light& spot = MakeLight(kLightSpot, Vector3f(0, 5, -10), kPointingDown);
    spot.SetRange(20.0f);
    spot.SetSpotAngle(60.0f);
    RenderTexture* map = RenderShadowMap(data, spot, Rectf(0, 0, 0.5f, 0.5f), receivers, true, candidates, matrices);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetWidth(), 1024) << "P(2 x 320)";
    EXPECT_EQ(cube.draws.size(), 1u);
    // The spot's axis maps to the map's centre.
    const Matrix4x4f& m = matrices[0];
    // Multiplies out the point (0, 0, -10), which is on the spot's axis. With x and y zero, the
    // third column times -10 and the fourth remain. A spot's matrix is a perspective one, so the
    // results are divided by w; the middle of the map is 0.5.
    const float w = m.Get(3, 1) * 0 + m.Get(3, 2) * -10 + m.Get(3, 3);
    EXPECT_NEAR((m.Get(0, 2) * -10 + m.Get(0, 3)) / w, 0.5f, 1e-4f);
    EXPECT_NEAR((m.Get(1, 2) * -10 + m.Get(1, 3)) / w, 0.5f, 1e-4f);
    GetTempRenderTexturePool()->ReleaseTempBuffer(map);

    Light& point = MakeLight(kLightPoint, Vector3f(0, 5, -10));
    point.SetRange(20.0f);
    // Drops the draw and the device calls of the spot map, so the counts below belong to the point
    // light alone.
    cube.draws.clear();
    device.ClearCalls();
    map = RenderShadowMap(data, point, Rectf(0, 0, 0.5f, 0.5f), receivers, true, candidates, matrices);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetDimension(), kTexDimCube);
    EXPECT_EQ(map->GetColorFormat(), kRTFormatARGB32);
    // Faces without a caster are cleared too, or they would keep whatever the pooled texture held
    // before.
    EXPECT_EQ(device.CountCalls("Clear"), 6u) << "one clear a face";
    EXPECT_EQ(cube.draws.size(), 1u) << "the cube is below the light: one face";
    GetTempRenderTexturePool()->ReleaseTempBuffer(map);
    EXPECT_EQ(GetTempRenderTexturePool()->GetLentCount(), 0u);
}

TEST_F(ShadowTest, BlurDrawsIntoANewTargetAndGivesTheInputBack)
{
    // An empty mapper stands in for the current one, so that the first call cannot find a blur
    // shader. The old one goes back at the end.
    GameManager* savedMapper = GetManagerPtrFromContext(kScriptMapperSlot);
    ScriptMapper& mapper = MakeObject<ScriptMapper>();
    SetManagerPtrInContext(kScriptMapperSlot, &mapper);
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();

    RenderTexture* input = pool.GetTempBuffer(640, 480, kDepthFormatNone, kRTFormatARGB32);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(BlurScreenSpaceShadows(input, 100.0f, 4.0f, 1.0f), input) << "no blur shader: the map as it is";
    EXPECT_EQ(pool.GetLentCount(), 1u);

    Shader& blur = MakeShader("Shader \"Hidden/Shadow-ScreenBlur\" { SubShader { Pass { Color (1,1,1,1) } } }");
    // The shader is found by its name, so the same call now takes the other path.
    mapper.m_Shaders.Add(PPtr<Shader>(&blur), blur.GetShaderName());
    device.ClearCalls();
    RenderTexture* output = BlurScreenSpaceShadows(input, 100.0f, 4.0f, 1.0f);
    ASSERT_NE(output, nullptr);
    EXPECT_NE(output, input);
    EXPECT_EQ(pool.GetLentCount(), 1u) << "the input went back to the pool";
    EXPECT_EQ(input->GetFilterMode(), kTexFilterNearest);
    // The blur is a single pass over the target.
    EXPECT_EQ(device.CountCalls("ImmediateBegin"), 1u);
    const int offsets = FastPropertyName("_BlurOffsets0").index;
    int source = 0;
    const float* v = ShaderKit::FindVectorValue(ShaderKit::g_GlobalProperties, offsets, source);
    ASSERT_NE(v, nullptr);
    // An offset is the softness times the tap's position over the texture size: 4 x -0.957152 /
    // 640 is about -0.00598. Dividing x by the width and y by the height keeps the tap the same
    // number of texels away in both directions, here about 3.83 and 1.55.
    EXPECT_NEAR(v[0], 4.0f * -0.957152f / 640.0f, 1e-7f);
    EXPECT_NEAR(v[1], 4.0f * -0.387798f / 480.0f, 1e-7f);
    pool.ReleaseTempBuffer(output);
    SetManagerPtrInContext(kScriptMapperSlot, savedMapper);
}

TEST_F(ShadowTest, CascadeMasksBySplitSpheres)
{
    // The stable fit is needed here: the masks are worked out from spheres only with that
    // projection.
    ShadowCullData data = MakeCullData(1, 50.0f);
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), kPointingDown);
    ShadowLightData light;
    GetShadowLightData(sun, light);
    ShadowCascadeInfo infos[2];
    const float ranges[2][2] = {{0.3f, 10.0f}, {10.0f, 50.0f}};
    // The spheres are set apart on the view axis: the first spans z = -2 to -8 and the second z =
    // -12 to -28, so a small box at either centre belongs to one cascade.
    const Vector3f centres[2] = {Vector3f(0, 0, -5), Vector3f(0, 0, -20)};
    const float radii[2] = {3.0f, 8.0f};
    for (int c = 0; c < 2; ++c)
    {
        infos[c].enabled = true;
        infos[c].minViewDistance = ranges[c][0];
        infos[c].maxViewDistance = ranges[c][1];
        infos[c].sphereCenter = centres[c];
        infos[c].sphereRadius = radii[c];
        // Right and up span the plane across the light's direction, which is straight down.
        infos[c].lightRight = Vector3f(1, 0, 0);
        infos[c].lightUp = Vector3f(0, 0, 1);
    }
    const AABB nearBox(Vector3f(0, 0, -5), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB farBox(Vector3f(0, 0, -20), Vector3f(0.5f, 0.5f, 0.5f));
    ShadowCasters casters;
    // Both start with mask 1, so the second caster passes only if its mask is really replaced. The
    // boxes are held by address and must outlive the casters.
    casters.push_back(ShadowCasterData{nullptr, &nearBox, 0, 0, 1});
    casters.push_back(ShadowCasterData{nullptr, &farBox, 0, 0, 1});
    ComputeCascadeCasterMasks(casters, infos, 2, light, data);
    // Cascade 0 is bit value 1 and cascade 1 is bit value 2.
    EXPECT_EQ(casters[0].visibleCascades, 1u);
    EXPECT_EQ(casters[1].visibleCascades, 2u);

    // One cascade without spheres: nothing to do.
    data.shadowProjection = 0;
    // The value 7 cannot come from a single cascade, so finding it again shows that the mask was
    // not written.
    casters[0].visibleCascades = 7;
    ComputeCascadeCasterMasks(casters, infos, 1, light, data);
    EXPECT_EQ(casters[0].visibleCascades, 7u);
}

TEST_F(ShadowTest, CascadeConstantsReachTheDevice)
{
    Matrix4x4f matrices[4];
    // Each matrix moves by its own index, so a matrix that lands under the wrong name shows in its
    // x position.
    for (int i = 0; i < 4; ++i)
        matrices[i].SetTranslate(Vector3f(float(i), 0, 0));
    ShadowCullData data = MakeCullData(1, 50.0f);
    // Splits 1, 2, 4, 8 and 16: the near vector takes the first four and the far vector the last
    // four, so each cascade begins where the one before ends.
    CalculateShadowCascadeSplits(1, 16, 4, data.splits);
    // The index is in x and its square in w, so sphere 2 is (2, 0, 0, 4) and the vector of squared
    // radii collects 0, 1, 4 and 9.
    for (int i = 0; i < 4; ++i)
        data.splitSphereCentersAndSquaredRadii[i] = Vector4f(float(i), 0, 0, float(i * i));
    SetCascadedShadowConstants(matrices, data);
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const char* const names[4] = {"_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(values.GetMatrixParam(FindBuiltinMatrixParam(names[i])).GetPosition().x, float(i)) << names[i];
    EXPECT_EQ(values.GetVectorParam(FindBuiltinVectorParam("_LightSplitsNear")), Vector4f(1, 2, 4, 8));
    EXPECT_EQ(values.GetVectorParam(FindBuiltinVectorParam("_LightSplitsFar")), Vector4f(2, 4, 8, 16));
    EXPECT_EQ(values.GetVectorParam(FindBuiltinVectorParam("velmo_ShadowSplitSpheres2")), Vector4f(2, 0, 0, 4));
    EXPECT_EQ(values.GetVectorParam(FindBuiltinVectorParam("velmo_ShadowSplitSqRadii")), Vector4f(0, 1, 4, 9));
}

TEST(ShadowCullData, AnObliqueProjectionIsRebuiltFromTheCameraPlanes)
{
    ShadowCameraData camera = MakeCamera();
    // Tilt the near and far planes (an oblique clip plane): the corners no longer scale from the eye.
    camera.projection.Get(2, 1) = 0.3f;
    // Rebuilt by hand, since changing the projection does not touch the product made in
    // MakeCamera. The implicit projection keeps the untilted planes.
    camera.viewProjection = camera.projection * camera.worldToCamera;
    ShadowQuality quality;
    quality.shadowDistance = 50.0f;
    ShadowCullData data;
    SetupShadowCullData(camera, quality, Vector3f(0, 0, 0), nullptr, nullptr, data);
    // The culling matrix drops the tilt, while the camera matrix keeps it. The camera sits at the
    // origin with no rotation, so the implicit projection can be compared without a view matrix.
    EXPECT_TRUE(CompareApproximately(data.cullingViewProj, camera.implicitProjection, 1e-5f));
    EXPECT_TRUE(CompareApproximately(data.cameraViewProj, camera.viewProjection, 1e-5f));
}

TEST_F(ShadowTest, ARecordWithoutALightGetsNoMap)
{
    ShadowCullData data = MakeCullData(0, 50.0f);
    // A default record names no light. This overload must notice that before it looks at light
    // settings or candidates.
    ActiveLight record;
    Matrix4x4f matrices[4];
    const MinMaxAABB receivers(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    EXPECT_EQ(RenderShadowMap(data, record, receivers, true, matrices), nullptr);
    // The first element tells a zero matrix from an identity one, where it would be 1.
    EXPECT_EQ(matrices[0].m_Data[0], 0.0f);
    EXPECT_EQ(GetTempRenderTexturePool()->GetLentCount(), 0u);
}
