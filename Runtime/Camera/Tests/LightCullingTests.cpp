// Active light culling, per-object light lists and light probe interpolation.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/Transform.h"

namespace lightcullingtest
{
// A camera at the origin looking down -z: 60 degrees, aspect 1, 0.3 .. 100.
struct TestView
{
    LightCullingView view;
    CullingParameters parameters;

    TestView()
    {
        // With the camera at the origin and no rotation, the projection alone serves as
        // world-to-clip, so world positions in these tests are also view positions: z = -20 is 20
        // units in front of the camera.
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        view.cameraWorldToClip = projection;
        view.cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
        view.viewDirection = Vector3f(0.0f, 0.0f, -1.0f);
        view.cameraNear = 0.3f;
        view.cameraFar = 100.0f;
        view.shadowDistance = 50.0f;
        // The normal points back at the camera: z + 50 is positive for points nearer than 50 and
        // zero at z = -50. It has to agree with shadowDistance above, so change the two together.
        view.shadowFarPlane = Plane(0.0f, 0.0f, 1.0f, 50.0f);
        occlusion::Plane raw[6];
        occlusion::FrustumPlanesFromMatrix(projection.GetPtr(), raw);
        Plane planes[6];
        for (int i = 0; i < 6; ++i)
            planes[i] = Plane(raw[i].normal[0], raw[i].normal[1], raw[i].normal[2], raw[i].distance);
        // The frustum planes come from the same matrix as cameraWorldToClip. If one changed
        // without the other, plane culling and screen rectangles would describe different cameras.
        SetCullingPlanes(parameters, planes, 6);
        parameters.cullingMask = 0xFFFFFFFFu;
    }
};

// Pointing down -z (away from the camera): 180 degrees about y.
const Quaternionf kFacingAway(0.0f, 1.0f, 0.0f, 0.0f);

// Base of the culling tests. A test builds lights with MakeLight, may adjust m_View, then calls
// Find, which runs the real culling. RunFrame is empty, so nothing is updated between these steps.
// GoogleTest constructs a new fixture object for each test, so a changed m_View does not reach the
// next one.
class LightCullingTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override { cameratest::EnsureCameraRuntime(); }
    void TearDown() override { DestroyObjects(); }
    void RunFrame() override {}

    // OnTransformChanged is called by hand once position, type and range are in place, since no
    // frame runs here. The reference is good until DestroyObjects, which the looping tests call at
    // the end of a pass as well as TearDown.
    Light& MakeLight(int type, const Vector3f& position, float range = 10.0f,
                     const Quaternionf& rotation = Quaternionf::identity())
    {
        GameObject& go = MakeGameObject("Light", position, rotation);
        Light& light = AddComponent<Light>(go);
        light.SetType(type);
        light.SetRange(range);
        light.OnTransformChanged();
        return light;
    }
    // The records in the result hold plain Light pointers, so read them before DestroyObjects.
    // Changes to m_View count only when made before this call.
    ActiveLights Find()
    {
        ActiveLights out;
        FindActiveLights(m_View.parameters, m_View.view, out);
        return out;
    }
    TestView m_View;
};

// Keeps the order of the records, so comparing with a list of addresses checks which lights were
// found and how they were sorted in one step.
std::vector<Light*> LightsOf(const ActiveLights& lights)
{
    std::vector<Light*> out;
    for (const ActiveLight& light : lights.lights)
        out.push_back(light.light);
    return out;
}
} // namespace lightcullingtest

using namespace lightcullingtest;

// The first row is the control: a light at z = -20, well inside the frustum, that is found. The
// other point light rows depart from it in a setting or two, so a wrong count points to the rule
// named in the row. Two of those rows differ just in the lightmapped flag: mode 2 drops the light
// once it has really been lightmapped.
TEST_F(LightCullingTest, LightsThatAreNeverActive)
{
    struct Case
    {
        const char* name;
        int type;
        float intensity;
        bool actuallyLightmapped;
        int lightmapping;
        UInt32 cullingMask;
        float range;
        bool active;
    };
    const Case cases[] = {
        {"plain point", kLightPoint, 1.0f, false, 0, 0xFFFFFFFFu, 10.0f, true},
        {"intensity 0.005", kLightPoint, 0.005f, false, 0, 0xFFFFFFFFu, 10.0f, false},
        {"baked-only and lightmapped", kLightPoint, 1.0f, true, 2, 0xFFFFFFFFu, 10.0f, false},
        {"baked-only, not lightmapped", kLightPoint, 1.0f, false, 2, 0xFFFFFFFFu, 10.0f, true},
        {"baked-only type", kLightBakedOnly, 1.0f, false, 0, 0xFFFFFFFFu, 10.0f, false},
        {"no common layer", kLightPoint, 1.0f, false, 0, 0u, 10.0f, false},
        {"zero range", kLightPoint, 1.0f, false, 0, 0xFFFFFFFFu, 0.0f, false},
        {"directional", kLightDirectional, 1.0f, false, 0, 0xFFFFFFFFu, 10.0f, true},
    };
    for (const Case& c : cases)
    {
        Light& light = MakeLight(c.type, Vector3f(0.0f, 0.0f, -20.0f), c.range);
        light.SetIntensity(c.intensity);
        light.SetActuallyLightmapped(c.actuallyLightmapped);
        light.SetLightmappingMode(c.lightmapping);
        light.SetCullingMask(c.cullingMask);
        EXPECT_EQ(Find().lights.size(), c.active ? 1u : 0u) << c.name;
        // The count covers the whole scene, so this case's light must go before the next one is
        // made; otherwise a later inactive case would still count 1.
        DestroyObjects();
    }
}

TEST_F(LightCullingTest, UnsupportedLightTypeIsReportedAndSkipped)
{
    Light& light = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, -20.0f));
    // The type is changed after MakeLight, so the light is otherwise a valid one in view and the
    // type alone is the reason for skipping it.
    light.SetType(7);
    // Capturing starts right before the culling, so the single entry expected below comes from
    // Find and not from the setup.
    LogCapture log;
    EXPECT_TRUE(Find().lights.empty());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unsupported light type");
}

// Checks which directional light becomes the main one and that it is moved to the front, while the
// others keep their creation order. For example, intensities 0.5, 1 and 0.7 give the order 1, 0,
// 2.
TEST_F(LightCullingTest, MainDirectionalLight)
{
    struct Case
    {
        const char* name;
        int modes[3];      // render modes
        float intensity[3];
        int shadows[3];
        int expectedMain; // -1: none
    };
    // The rows compare scores. With shadows, intensity 0.1 counts as 0.1 * 16 = 1.6 and beats the
    // plain 1. Render mode 2 shuts a light out whatever its score, so intensity 8 loses to 1, and
    // three such lights leave no main light at all.
    const Case cases[] = {
        {"equal scores: the first", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 0},
        {"the brightest", {0, 0, 0}, {0.5f, 1, 0.7f}, {0, 0, 0}, 1},
        {"not-important never", {2, 0, 0}, {8, 1, 1}, {0, 0, 0}, 1},
        {"shadows weigh 16", {0, 0, 0}, {1, 0.1f, 1}, {0, 1, 0}, 1},
        {"all not-important", {2, 2, 2}, {1, 1, 1}, {0, 0, 0}, -1},
    };
    for (const Case& c : cases)
    {
        Light* lights[3];
        for (int i = 0; i < 3; ++i)
        {
            lights[i] = &MakeLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f));
            lights[i]->SetRenderMode(c.modes[i]);
            lights[i]->SetIntensity(c.intensity[i]);
            ShadowSettings shadows;
            shadows.m_Type = c.shadows[i];
            lights[i]->SetShadows(shadows);
        }
        const ActiveLights active = Find();
        EXPECT_EQ(active.directionalCount, 3) << c.name;
        EXPECT_EQ(active.hasMainLight, c.expectedMain >= 0) << c.name;
        // Main light first, then the rest by index. With expectedMain at -1 the first push is
        // skipped and the loop skips nothing, which leaves plain creation order.
        std::vector<Light*> expected;
        if (c.expectedMain >= 0)
            expected.push_back(lights[c.expectedMain]);
        for (int i = 0; i < 3; ++i)
            if (i != c.expectedMain)
                expected.push_back(lights[i]);
        EXPECT_EQ(LightsOf(active), expected) << c.name;
        // Holds for the first directional record even when there is no main light. mayCastShadows
        // is true although most rows set no shadow type, so the flag tells what the view permits,
        // not what the light asks for. A directional light covers the whole viewport.
        const ActiveLight& first = active.lights[0];
        EXPECT_TRUE(first.mayCastShadows && first.hasScreenRect && !first.offScreen) << c.name;
        EXPECT_EQ(first.screenRect, Rectf(0.0f, 0.0f, 1.0f, 1.0f)) << c.name;
        DestroyObjects();
    }
}

// The lights are created in a mixed order to show the sorting into runs: directional, visible
// spots, visible points, then off-screen ones. The counts are the lengths of these runs, so code
// that walks the array depends on both order and counts.
TEST_F(LightCullingTest, RunsAndOffScreenFade)
{
    Light& pointIn = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, -20.0f), 5.0f);
    Light& spotIn = MakeLight(kLightSpot, Vector3f(0.0f, 0.0f, -20.0f), 5.0f, kFacingAway);
    // 1.5 radii beyond the far plane: fading at one half.
    Light& pointOut = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, -115.0f), 10.0f);
    // 30 units beyond the far plane at 100 is three radii, so this light is dropped entirely. The
    // one before it is 15 units beyond, 1.5 radii, and is kept at half strength.
    Light& gone = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, -130.0f), 10.0f);
    Light& directional = MakeLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    (void)gone;
    const ActiveLights active = Find();
    EXPECT_EQ(LightsOf(active), (std::vector<Light*>{&directional, &spotIn, &pointIn, &pointOut}));
    EXPECT_EQ(active.directionalCount, 1);
    EXPECT_EQ(active.spotCount, 1);
    EXPECT_EQ(active.pointCount, 1);
    EXPECT_EQ(active.offScreenSpotCount, 0);
    EXPECT_EQ(active.offScreenPointCount, 1);
    // Index 3 follows one directional, one spot and one visible point light. The off-screen light
    // is listed in its own count and not in pointCount.
    const ActiveLight& fading = active.lights[3];
    EXPECT_NEAR(fading.fade, 0.5f, 1e-3f);
    EXPECT_TRUE(fading.offScreen);
    EXPECT_FALSE(fading.hasScreenRect);
    EXPECT_EQ(fading.screenRect, Rectf());
    const ActiveLight& point = active.lights[2];
    EXPECT_TRUE(point.hasScreenRect);
    // At depth 20 the view reaches about 11.5 units to either side (20 * tan 30), so a sphere of
    // radius 5 covers part of the width and its rectangle lies strictly between nothing and full.
    EXPECT_GT(point.screenRect.width, 0.0f);
    EXPECT_LT(point.screenRect.width, 1.0f);
    // The bounds of a point light are centred on it, with its range as the half size on each axis.
    EXPECT_EQ(point.bounds, AABB(Vector3f(0.0f, 0.0f, -20.0f), Vector3f(5.0f, 5.0f, 5.0f)));
    EXPECT_TRUE(point.mayCastShadows); // in front of the shadow distance
}

TEST_F(LightCullingTest, RecordEdgeCases)
{
    // A spot light wholly beyond the far clip whose sphere still reaches into view.
    Light& farSpot = MakeLight(kLightSpot, Vector3f(0.0f, 0.0f, -150.0f), 60.0f, kFacingAway);
    // An auto-lightmapped local light without shadows.
    Light& baked = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, -20.0f), 5.0f);
    baked.SetActuallyLightmapped(true);
    baked.SetLightmappingMode(kLightmappingAuto);
    // Beyond the shadow distance.
    Light& distant = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, -80.0f), 5.0f);
    const ActiveLights active = Find();
    // The spot comes first because of its type; the two points follow in creation order. The
    // indices used below rely on this.
    ASSERT_EQ(LightsOf(active), (std::vector<Light*>{&farSpot, &baked, &distant}));
    EXPECT_EQ(active.spotCount, 1);
    EXPECT_EQ(active.pointCount, 2);
    // A missing rectangle and offScreen are separate states. The sphere reaches into view, so the
    // light counts as a visible spot with no fading, yet its cone covers no part of the screen, so
    // the rectangle stays at its default. Code must test hasScreenRect before using screenRect.
    const ActiveLight& spot = active.lights[0];
    EXPECT_FALSE(spot.hasScreenRect);
    EXPECT_FALSE(spot.offScreen);
    EXPECT_EQ(spot.screenRect, Rectf());
    EXPECT_TRUE(spot.touchesFarPlane);
    EXPECT_FALSE(spot.touchesNearPlane);
    const ActiveLight& lightmapped = active.lights[1];
    EXPECT_EQ(lightmapped.lightmappingMode, kLightmappingAuto);
    EXPECT_TRUE(lightmapped.mayCastShadows); // shadows possible here: the rectangle stays
    EXPECT_TRUE(lightmapped.hasScreenRect);
    // Its nearest point is at depth 75, past the shadow distance of 50, although the light itself
    // is well in view.
    EXPECT_FALSE(active.lights[2].mayCastShadows);
}

// Counterpart of the lightmapped light in RecordEdgeCases: same light, but the view now allows no
// shadows. That alone takes its rectangle away, while it stays in the list and is not marked
// off-screen.
TEST_F(LightCullingTest, AutoLightmappedLightWithoutShadowsLosesItsRectangle)
{
    Light& baked = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, -20.0f), 5.0f);
    baked.SetActuallyLightmapped(true);
    baked.SetLightmappingMode(kLightmappingAuto);
    m_View.view.shadowDistance = 0.1f; // below the near clip: no shadows
    const ActiveLights active = Find();
    ASSERT_EQ(active.pointCount, 1);
    EXPECT_FALSE(active.lights[0].mayCastShadows);
    EXPECT_FALSE(active.lights[0].hasScreenRect);
    EXPECT_FALSE(active.lights[0].offScreen);
}

// Both lights lie within the shadow distance of 50, so the fade sphere alone decides. The second
// is about 28.3 units from the centre; less its range of 5 that leaves 23.3, more than the radius
// of 10.
TEST_F(LightCullingTest, FadeSphereLimitsShadows)
{
    MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, -20.0f), 5.0f);
    MakeLight(kLightPoint, Vector3f(20.0f, 0.0f, -40.0f), 5.0f);
    m_View.view.useFadeSphere = true;
    m_View.view.fadeSphereCenter = Vector3f(0.0f, 0.0f, -20.0f);
    m_View.view.fadeSphereRadius = 10.0f;
    const ActiveLights active = Find();
    ASSERT_EQ(active.pointCount, 2);
    EXPECT_TRUE(active.lights[0].mayCastShadows);
    EXPECT_FALSE(active.lights[1].mayCastShadows);
}

TEST_F(LightCullingTest, ObjectLightLists)
{
    Light& directional = MakeLight(kLightDirectional, Vector3f(0.0f, 0.0f, 0.0f));
    Light& point = MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, -20.0f), 5.0f);
    Light& spot = MakeLight(kLightSpot, Vector3f(0.0f, 0.0f, -20.0f), 10.0f, kFacingAway);
    // Clears the bit of layer 4 alone, so the point light is still found for the camera and drops
    // out only for objects on that layer.
    point.SetCullingMask(~(1u << 4));
    const ActiveLights active = Find();
    ASSERT_EQ(LightsOf(active), (std::vector<Light*>{&directional, &spot, &point}));
    (void)directional;
    struct Case
    {
        const char* name;
        Vector3f position;
        int rendererType;
        int layer;
        std::vector<int> lights;
    };
    // The expected numbers are indices into active.lights: 0 directional, 1 spot, 2 point. Both
    // local lights sit at z = -20 and the spot shines towards -z. At z = -16 the object is 4 units
    // away on the camera side, inside the point's range of 5 but behind the spot. At z = -28 its
    // nearest side is 7.5 away, past the point's 5 but within the spot's 10.
    const Case cases[] = {
        {"inside both", Vector3f(0.0f, 0.0f, -23.0f), kRendererMesh, 0, {0, 1, 2}},
        {"behind the spot, in the point's range", Vector3f(0.0f, 0.0f, -16.0f), kRendererMesh, 0, {0, 2}},
        {"far down the cone, out of the point's range", Vector3f(0.0f, 0.0f, -28.0f), kRendererMesh, 0, {0, 1}},
        {"point light's layer masked", Vector3f(0.0f, 0.0f, -23.0f), kRendererMesh, 4, {0, 1}},
        {"beside everything", Vector3f(40.0f, 0.0f, -20.0f), kRendererMesh, 0, {0}},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f localToWorld;
        localToWorld.SetTranslate(c.position);
        // The object is passed as a box in its own space and as a world box. The matrix only
        // translates, so both have the same extent; with a rotation or scale the world box would
        // have to be computed.
        const AABB local(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        const AABB world(c.position, local.m_Extent);
        dynamic_array<int> out;
        CullLightsForObject(active, world, local, localToWorld, 1.0f, c.rendererType, 1u << c.layer, false, false, out);
        EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.lights) << c.name;
    }
}

// One light of each type, all reaching an object 3 units in front of them. Range and cone
// therefore cannot explain a missing light, and only the two flags vary.
TEST_F(LightCullingTest, AutoLightmappedLightsSkipLightmappedObjectsInSingleLightmapMode)
{
    for (int type : {kLightDirectional, kLightSpot, kLightPoint})
    {
        Light& light = MakeLight(type, Vector3f(0.0f, 0.0f, -20.0f), 10.0f, kFacingAway);
        light.SetActuallyLightmapped(true);
        light.SetLightmappingMode(kLightmappingAuto);
        ShadowSettings shadows;
        shadows.m_Type = 1; // keeps the local record's rectangle
        light.SetShadows(shadows);
    }
    const ActiveLights active = Find();
    ASSERT_EQ(active.lights.size(), 3u);
    Matrix4x4f localToWorld;
    localToWorld.SetTranslate(Vector3f(0.0f, 0.0f, -23.0f));
    const AABB local(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB world(Vector3f(0.0f, 0.0f, -23.0f), local.m_Extent);
    struct Case
    {
        bool lightmapped, dual;
        size_t count;
    };
    // The lights are left out when the object is lightmapped and dual is off. With dual on, or for
    // an object without a lightmap, all three stay.
    for (const Case& c : {Case{true, false, 0}, Case{true, true, 3}, Case{false, false, 3}})
    {
        dynamic_array<int> out;
        CullLightsForObject(active, world, local, localToWorld, 1.0f, kRendererMesh, 1u, c.lightmapped, c.dual, out);
        EXPECT_EQ(out.size(), c.count) << c.lightmapped << c.dual;
    }
}

TEST_F(LightCullingTest, SpritesAreLitByEveryOverlappingPointLight)
{
    MakeLight(kLightPoint, Vector3f(0.0f, 0.0f, -20.0f), 5.0f);
    const ActiveLights active = Find();
    // A box whose world bounds overlap the light's but whose local box misses the sphere.
    Matrix4x4f localToWorld;
    // The object is offset by 4.5 on each axis from the light. On every axis its box starts at
    // 4.3, inside the light's half size of 5, so the world boxes overlap. The nearest corner is
    // 4.3 * sqrt(3), about 7.4 units away, so the sphere of radius 5 misses it.
    localToWorld.SetTranslate(Vector3f(4.5f, 4.5f, -15.5f));
    const AABB local(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.2f, 0.2f, 0.2f));
    const AABB world(Vector3f(4.5f, 4.5f, -15.5f), local.m_Extent);
    dynamic_array<int> mesh, sprite;
    CullLightsForObject(active, world, local, localToWorld, 1.0f, kRendererMesh, 1u, false, false, mesh);
    CullLightsForObject(active, world, local, localToWorld, 1.0f, kRendererSprite, 1u, false, false, sprite);
    // The mesh goes through the exact sphere test and loses the light; the sprite is accepted on
    // the overlap of the boxes.
    EXPECT_TRUE(mesh.empty());
    EXPECT_EQ(sprite.size(), 1u);
}

#include "Runtime/Camera/LightProbes.h"

namespace lightcullingtest
{
// A tetrahedron of four probes: cell 0 inside, cells 1-4 the extruded faces
// (cell 1 + k across the face opposite vertex k). Probe i's coefficients are
// all i + 1. Equal rays make the outer cells' polynomials linear.
LightProbeSet MakeTetrahedronSet(bool withOuterCells, bool parallelRays = false)
{
    LightProbeSet set;
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    const Vector3f centroid(0.25f, 0.25f, 0.25f);
    for (int i = 0; i < 4; ++i)
    {
        set.positions.push_back(positions[i]);
        // Rays run outwards from the centroid, so the extruded faces spread apart with distance.
        // With parallelRays they all point along -z instead.
        set.hullRays.push_back(parallelRays ? Vector3f(0.0f, 0.0f, -1.0f) : Normalize(positions[i] - centroid));
        for (int c = 0; c < kLightProbeCoefficientCount; ++c)
            set.coefficients.push_back(float(i + 1));
    }
    // All neighbours start at -1, which ends the walk. Without outer cells they stay that way, so
    // a point outside the tetrahedron has no cell. The positions must be in the set before the
    // terms are computed from them.
    LightProbeCell inner = {{0, 1, 2, 3}, {-1, -1, -1, -1}, {}};
    ComputeInnerCellTerms(set, inner);
    set.cells.push_back(inner);
    if (!withOuterCells)
        return set;
    // Faces opposite vertex k, wound so that (P1 - P0) x (P2 - P0) points out.
    const int faces[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}};
    for (int k = 0; k < 4; ++k)
    {
        // An outer cell has three probes, so its fourth index is -1. Its fourth neighbour is 0,
        // the way back into the tetrahedron.
        LightProbeCell outer = {{faces[k][0], faces[k][1], faces[k][2], -1}, {-1, -1, -1, 0}, {}};
        ComputeOuterCellTerms(set, outer);
        set.cells.push_back(outer);
        // Links the inner cell to the face opposite vertex k: a negative weight for that vertex
        // means the point lies beyond this face.
        set.cells[0].neighbors[k] = 1 + k;
    }
    // Outer neighbours across the edge opposite each triangle vertex.
    for (int a = 1; a <= 4; ++a)
        for (int v = 0; v < 3; ++v)
        {
            // For cell 1 with probes 1, 2, 3 and v = 0, the edge is 2-3. Cell 2 (0, 3, 2) holds
            // both ends and becomes the neighbour. An edge of a tetrahedron belongs to exactly two
            // faces, so one cell matches besides the cell itself, which b != a rules out.
            const int e0 = set.cells[a].indices[(v + 1) % 3], e1 = set.cells[a].indices[(v + 2) % 3];
            for (int b = 1; b <= 4; ++b)
            {
                int shared = 0;
                for (int w = 0; w < 3; ++w)
                    shared += set.cells[b].indices[w] == e0 || set.cells[b].indices[w] == e1;
                if (b != a && shared == 2)
                    set.cells[a].neighbors[v] = b;
            }
        }
    return set;
}
} // namespace lightcullingtest

TEST(LightProbeInterpolation, PointInsideACell)
{
    const LightProbeSet set = MakeTetrahedronSet(true);
    const Vector3f p(0.1f, 0.2f, 0.3f);
    float coefficients[kLightProbeCoefficientCount], weights[4];
    int cell = 0, steps = 0;
    InterpolateLightProbes(set, p, nullptr, coefficients, cell, weights, steps);
    EXPECT_EQ(cell, 0);
    EXPECT_EQ(steps, 1);
    float sum = 0.0f;
    for (float w : weights)
    {
        EXPECT_GE(w, 0.0f);
        sum += w;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    // Weights are the barycentric coordinates: probe 1 x, probe 2 y, probe 3 z.
    EXPECT_NEAR(weights[1], 0.1f, 1e-5f);
    EXPECT_NEAR(weights[2], 0.2f, 1e-5f);
    EXPECT_NEAR(weights[3], 0.3f, 1e-5f);
    // The weights are 0.4, 0.1, 0.2 and 0.3, so the blend is 0.4 + 0.2 + 0.6 + 1.2 = 2.4. As a
    // probe has one value in all its coefficients, each output must equal it.
    const float expected = weights[0] * 1 + weights[1] * 2 + weights[2] * 3 + weights[3] * 4;
    for (float c : coefficients)
        EXPECT_NEAR(c, expected, 1e-5f);
}

TEST(LightProbeInterpolation, WalkCases)
{
    const LightProbeSet outer = MakeTetrahedronSet(true);
    const LightProbeSet parallel = MakeTetrahedronSet(true, true);
    const LightProbeSet innerOnly = MakeTetrahedronSet(false);
    const LightProbeSet empty;
    struct Case
    {
        const char* name;
        const LightProbeSet* set;
        Vector3f p;
        int start;
        int rendererCell; // -2: no renderer
        int expectedCell;
        bool zero;
    };
    // The cell to expect follows from the side the point is on: z below 0 lies across the face
    // opposite vertex 3, which is cell 4, and x below 0 across the one opposite vertex 1, which is
    // cell 2. Both results with no cell report -1 and zero coefficients.
    const Case cases[] = {
        {"cached index past the count restarts at 0", &outer, Vector3f(0.1f, 0.1f, 0.1f), 99, -2, 0, false},
        {"below the hull: the extruded face", &outer, Vector3f(0.2f, 0.2f, -0.5f), 0, -2, 4, false},
        {"beside the hull", &outer, Vector3f(-0.5f, 0.3f, 0.3f), 0, -2, 2, false},
        {"linear extrusion", &parallel, Vector3f(0.2f, 0.2f, -0.5f), 0, -2, 4, false},
        {"the renderer's cell starts the walk", &outer, Vector3f(0.1f, 0.1f, 0.1f), -1, 3, 0, false},
        {"leaving the cells", &innerOnly, Vector3f(2.0f, 2.0f, 2.0f), 0, -2, -1, true},
        {"no cells", &empty, Vector3f(0.1f, 0.1f, 0.1f), 0, -2, -1, true},
    };
    for (const Case& c : cases)
    {
        float coefficients[kLightProbeCoefficientCount], weights[4];
        int cell = c.start, steps = 0;
        // A copy, because the call writes the found cell back through the pointer. The start value
        // of -1 in the renderer row shows that the renderer's cell is used instead of it.
        int rendererCell = c.rendererCell;
        InterpolateLightProbes(*c.set, c.p, c.rendererCell == -2 ? nullptr : &rendererCell, coefficients, cell,
                               weights, steps);
        EXPECT_EQ(cell, c.expectedCell) << c.name;
        // The walk may take no more steps than there are cells, which guards against circling
        // between neighbours. The max with 1 covers the set without cells.
        EXPECT_LE(steps, std::max(1, c.set->GetCellCount())) << c.name;
        if (c.rendererCell != -2)
        {
            EXPECT_EQ(rendererCell, c.expectedCell) << c.name;
        }
        if (c.zero)
        {
            for (float v : coefficients)
                EXPECT_EQ(v, 0.0f) << c.name;
            continue;
        }
        if (cell >= 1)
        {
            // The weights place p in the extruded triangle.
            float t = 0.0f;
            float w[4];
            GetCellWeights(*c.set, c.p, cell, w, t);
            const LightProbeCell& outerCell = c.set->cells[cell];
            Vector3f blended;
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_GE(w[k], -1e-5f) << c.name;
                // Rebuilds p as the weighted sum of corner + ray * t. With the parallel rays, p =
                // (0.2, 0.2, -0.5) gives t = 0.5 and weights 0.6 for probe 0 and 0.2 each for
                // probes 2 and 1.
                blended += (c.set->positions[outerCell.indices[k]] + c.set->hullRays[outerCell.indices[k]] * t) * w[k];
            }
            EXPECT_EQ(w[3], 0.0f) << c.name;
            EXPECT_GT(t, 0.0f) << c.name;
            EXPECT_NEAR(blended.x, c.p.x, 1e-4f) << c.name;
            EXPECT_NEAR(blended.y, c.p.y, 1e-4f) << c.name;
            EXPECT_NEAR(blended.z, c.p.z, 1e-4f) << c.name;
        }
    }
}

TEST(LightProbeInterpolation, InsideTheHullAnOuterCellMovesOn)
{
    const LightProbeSet set = MakeTetrahedronSet(true);
    // t starts at 1 so that the 0 expected below must have been written by the call.
    float w[4], t = 1.0f;
    GetCellWeights(set, Vector3f(0.1f, 0.1f, 0.1f), 4, w, t);
    EXPECT_EQ(w[0], 0.0f);
    // The negative fourth weight selects the fourth neighbour, which is cell 0 for an outer cell,
    // so the walk returns to the tetrahedron.
    EXPECT_EQ(w[3], -1.0f);
    EXPECT_EQ(t, 0.0f);
}
