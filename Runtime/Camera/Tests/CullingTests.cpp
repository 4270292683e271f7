// Renderer list culling on test records, and the camera's culling.
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <string>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RendererListCulling.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Tests/LogCapture.h"

namespace cullingtest
{
// Checks which boxes survive renderer list culling by comparing the index lists it writes with
// hand-worked or separately computed ones. Stub renderers that draw nothing are wrapped in scene
// nodes and stored with boxes in Lists. Lists::Bind then points the culling parameters at those
// arrays, a cull call fills the output lists, and Visible reads them back. The occlusion tests
// take their boxes and query from OcclusionScene and, where frustum planes apply, use the
// plane-only result as the reference. Adding nodes, binding, culling and reading must happen in
// that order, with a new Bind before a second cull.
class CullingTestRenderer final : public BaseRenderer
{
public:
    explicit CullingTestRenderer(int layer = 0) : BaseRenderer(kRendererMesh), m_Layer(layer) {}
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }

private:
    int m_Layer;
};

// Candidate lists over owned arrays, with index lists of full room.
struct Lists
{
    // The node and its box share an index within a list, and that index is what culling reports as
    // visible.
    std::vector<SceneNode> nodes[kCullingListCount];
    std::vector<AABB> bounds[kCullingListCount];
    std::vector<int> storage[kCullingListCount];
    VisibleIndexList out[kCullingListCount];

    // The layer goes on the node, not on the renderer, so one renderer reporting layer 0 can stand
    // behind nodes of different layers.
    void Add(int list, BaseRenderer* renderer, const AABB& box, int layer = 0)
    {
        SceneNode node;
        node.renderer = renderer;
        node.layer = layer;
        nodes[list].push_back(node);
        bounds[list].push_back(box);
    }
    // Call this after the last Add: the parameters keep raw pointers into the vectors, and a later
    // push_back may move the elements. It also sets the output counts back to 0, so the same lists
    // can be culled again.
    void Bind(CullingParameters& parameters)
    {
        for (int i = 0; i < kCullingListCount; ++i)
        {
            parameters.nodeLists[i] = {bounds[i].data(), nodes[i].data(), int(nodes[i].size())};
            // One slot per candidate is enough even when nothing is culled. The -1 fill is no
            // valid index, so a slot that is counted but not written shows up in a comparison.
            storage[i].assign(nodes[i].size(), -1);
            out[i] = {storage[i].data(), 0, int(storage[i].size())};
        }
    }
    // Copies the first count entries into a new vector, so the result survives a later Bind that
    // overwrites the storage.
    std::vector<int> Visible(int list) const { return std::vector<int>(out[list].indices, out[list].indices + out[list].count); }
};

AABB Box(float x, float y, float z, float half = 0.5f) { return AABB(Vector3f(x, y, z), Vector3f(half, half, half)); }

// A camera at the origin looking down -z: 60 degrees, aspect 1, 0.3 .. 100.
Matrix4x4f TestViewProjection()
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    return projection; // identity view
}

void PlanesOf(const Matrix4x4f& m, Plane out[6])
{
    occlusion::Plane raw[6];
    occlusion::FrustumPlanesFromMatrix(m.GetPtr(), raw);
    for (int i = 0; i < 6; ++i)
        out[i] = Plane(raw[i].normal[0], raw[i].normal[1], raw[i].normal[2], raw[i].distance);
}

// The matrix is set before the planes because PlanesOf reads it back from the parameters. Entry 5
// of the extracted planes supplies the far normal for per-layer culling.
CullingParameters TestParameters()
{
    CullingParameters parameters;
    Plane planes[6];
    parameters.worldToClipMatrix = TestViewProjection();
    PlanesOf(parameters.worldToClipMatrix, planes);
    SetCullingPlanes(parameters, planes, 6);
    parameters.cullingMask = 0xFFFFFFFFu;
    parameters.layerCullFarNormal = planes[5].normal;
    return parameters;
}
} // namespace cullingtest

using namespace cullingtest;

TEST(RendererListCulling, NodeFilterCases)
{
    CullingTestRenderer renderer;
    // Indexed by LOD group and tested against the node's own mask: in group 1, a node mask of 2
    // shares no bit with 1 and is hidden, while a node mask of 1 is shown. Group 7 lies past the
    // two entries and must be hidden, not read. The plain case has group 0 and mask 0 and is
    // shown, although entry 0 is 0.
    const UInt8 lodMasks[2] = {0, 1}; // group 1 shows level 0 only
    struct Case
    {
        const char* name;
        int layer;
        bool hasRenderer, pending;
        UInt32 lodMask;
        int lodGroup;
        int layerCull;
        float layerDistance;
        float z; // box centre at (0, 0, -z)
        bool visible;
    };
    const Case cases[] = {
        {"plain", 0, true, false, 0, 0, kLayerCullNone, 0, 10, true},
        {"layer outside the mask", 3, true, false, 0, 0, kLayerCullNone, 0, 10, false},
        {"layer out of range", 40, true, false, 0, 0, kLayerCullNone, 0, 10, false},
        {"placeholder", 0, false, false, 0, 0, kLayerCullNone, 0, 10, false},
        {"pending removal", 0, true, true, 0, 0, kLayerCullNone, 0, 10, false},
        {"LOD level 1 while level 0 shows", 0, true, false, 2, 1, kLayerCullNone, 0, 10, false},
        {"LOD level 0 shows", 0, true, false, 1, 1, kLayerCullNone, 0, 10, true},
        {"LOD group past the masks", 0, true, false, 1, 7, kLayerCullNone, 0, 10, false},
        {"spherical 49 of 50", 0, true, false, 0, 0, kLayerCullSpherical, 50, 49, true},
        {"spherical 51 of 50", 0, true, false, 0, 0, kLayerCullSpherical, 50, 51, false},
        {"spherical 0 is no limit", 0, true, false, 0, 0, kLayerCullSpherical, 0, 5000, true},
        {"planar far at 20, box at 10", 0, true, false, 0, 0, kLayerCullPlanar, 20, 10, true},
        {"planar far at 20, box at 30", 0, true, false, 0, 0, kLayerCullPlanar, 20, 30, false},
    };
    for (const Case& c : cases)
    {
        CullingParameters parameters;
        // Clears bit 3 alone, so layer 3 is hidden and layer 0 stays visible.
        parameters.cullingMask = ~(1u << 3);
        parameters.lodMasks = lodMasks;
        parameters.lodMaskCount = 2;
        parameters.layerCull = c.layerCull;
        parameters.layerCullFarNormal = Vector3f(0.0f, 0.0f, 1.0f); // far plane of a camera looking down -z
        // Layer 40 has no slot among the 32 layers, so its distance goes to slot 0 and the write
        // stays in bounds.
        parameters.layerFarCullDistances[c.layer < 32 ? c.layer : 0] = c.layerDistance;
        SceneNode node;
        node.renderer = c.hasRenderer ? &renderer : nullptr;
        node.layer = c.layer;
        node.pendingRemoval = c.pending;
        node.lodMask = c.lodMask;
        node.lodGroupIndex = c.lodGroup;
        // No culling planes are set, so the filter alone decides; that is why a box 5000 away can
        // still pass. Planar example: with normal (0, 0, 1) and distance 20, a centre at z = -10
        // gives -10 + 20 = 10, inside, and one at z = -30 gives -10, outside by more than the 0.1
        // half size.
        EXPECT_EQ(IsNodeVisible(node, Box(0, 0, -c.z, 0.1f), parameters), c.visible) << c.name;
    }
}

TEST(RendererListCulling, PlaneCullingOfAllFiveLists)
{
    CullingTestRenderer renderer;
    Lists lists;
    for (int list = 0; list < kCullingListCount; ++list)
    {
        lists.Add(list, &renderer, Box(0, 0, -10));      // in view
        lists.Add(list, &renderer, Box(0, 0, 10));       // behind
        lists.Add(list, &renderer, Box(0, 0, -10), 3);   // masked layer
        lists.Add(list, &renderer, Box(0, 0, -200));     // beyond far
        // Spans x 0 to 1 and z -1 to 0. Its centre is outside the side plane, as the half width at
        // depth 0.5 is about 0.29, yet the box reaches into the frustum and must be kept. Hence
        // the expected indices 0 and 4.
        lists.Add(list, &renderer, Box(0.5f, 0, -0.5f)); // straddles the near and a side plane
    }
    CullingParameters parameters = TestParameters();
    parameters.cullingMask = ~(1u << 3);
    lists.Bind(parameters);
    CullRendererLists(parameters, lists.out);
    for (int list = 0; list < kCullingListCount; ++list)
        EXPECT_EQ(lists.Visible(list), (std::vector<int>{0, 4})) << list;
}

TEST(RendererListCulling, PlaneCullingAgreesWithTheBoxPlaneTest)
{
    // Random planes and boxes (one with a NaN centre), for the frustum's six
    // planes and for other counts.
    CullingTestRenderer renderer;
    // The fixed seed makes runs repeatable. The generator is not reseeded in the loop, so each
    // plane count gets new planes and boxes.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), offset(-20.0f, 20.0f), size(0.0f, 4.0f);
    for (const int planeCount : {0, 1, 5, 6, 7, kMaxCullingPlanes})
    {
        Plane planes[kMaxCullingPlanes];
        for (Plane& plane : planes)
            plane = Plane(unit(random), unit(random), unit(random), offset(random));
        Lists lists;
        for (int i = 0; i < 400; ++i)
            lists.Add(kDynamicRenderers, &renderer,
                      AABB(Vector3f(offset(random), offset(random), offset(random)),
                           Vector3f(size(random), size(random), size(random))));
        // Takes index 400, after the random boxes. Comparisons with NaN are false, so a test
        // written as "outside" and one written as "not inside" can disagree here; both routines
        // must give the same answer.
        lists.Add(kDynamicRenderers, &renderer, Box(std::nanf(""), 0, 0));
        CullingParameters parameters;
        parameters.cullingMask = 0xFFFFFFFFu;
        SetCullingPlanes(parameters, planes, planeCount);
        lists.Bind(parameters);
        CullRendererLists(parameters, lists.out);
        std::vector<int> expected;
        for (int i = 0; i < int(lists.bounds[kDynamicRenderers].size()); ++i)
            if (BoundsInsidePlanes(lists.bounds[kDynamicRenderers][size_t(i)], planes, planeCount))
                expected.push_back(i);
        // Order matters as well as content: the visible indices must come out ascending, as the
        // reference loop collects them.
        EXPECT_EQ(lists.Visible(kDynamicRenderers), expected) << planeCount << " planes";
    }
}

TEST(RendererListCulling, CullingPlanesSaturate)
{
    LogCapture log;
    CullingParameters parameters;
    Plane planes[12];
    SetCullingPlanes(parameters, planes, 12);
    EXPECT_EQ(parameters.cullingPlaneCount, kMaxCullingPlanes);
    // A negative count becomes 0 without a message. The single log entry expected below therefore
    // comes from the call with 12 planes.
    SetCullingPlanes(parameters, planes, -3);
    EXPECT_EQ(parameters.cullingPlaneCount, 0);
    SetCullingPlanes(parameters, planes, 6);
    EXPECT_EQ(parameters.cullingPlaneCount, 6);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Too many culling planes: the extra ones are ignored.");
}

namespace cullingtest
{
// Random boxes in static and dynamic lists, with occlusion data over the static ones.
struct OcclusionScene
{
    CullingTestRenderer renderer;
    Lists lists;
    occlusion::Data* data = nullptr;
    // The 16 spare bytes leave room to round the start up to a 16-byte boundary.
    std::vector<unsigned char> storage = std::vector<unsigned char>(occlusion::kQueryStorageSize + 16);
    occlusion::Query* query = nullptr;

    explicit OcclusionScene(int staticCount, int dynamicCount)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> xy(-60.0f, 60.0f), depth(-120.0f, 20.0f), size(0.1f, 3.0f);
        std::vector<occlusion::ObjectRecord> objects;
        for (int i = 0; i < staticCount + dynamicCount; ++i)
        {
            const AABB box(Vector3f(xy(random), xy(random), depth(random)), Vector3f(size(random), size(random), size(random)));
            // Static boxes come first, so i is both the object's number in the occlusion data and
            // its index in the static list. The others are dealt over lists 1 to 4: with 200
            // static boxes, 200 goes to list 1 and 203 to list 4.
            const int list = i < staticCount ? kStaticRenderers : 1 + i % 4;
            // Puts boxes 0, 5, 10 and so on in layer 3, which tests can mask out.
            lists.Add(list, &renderer, box, i % 5 == 0 ? 3 : 0);
            if (list == kStaticRenderers)
            {
                const Vector3f mn = box.GetMin(), mx = box.GetMax();
                objects.push_back({i, {{mn.x, mn.y, mn.z}, {mx.x, mx.y, mx.z}}});
            }
        }
        const std::vector<uint8_t> blob = occlusion::WriteData(objects.data(), int(objects.size()), nullptr, 0);
        data = occlusion::LoadData(blob.data(), blob.size());
        // Rounds up to a multiple of 16. The address moves by at most 15 bytes, so
        // kQueryStorageSize bytes still fit behind it.
        void* aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15));
        query = occlusion::QueryCreate(aligned, occlusion::kQueryStorageSize, data);
    }
    // The query was created over the data, so it is destroyed before the data is released.
    ~OcclusionScene()
    {
        if (query)
            occlusion::QueryDestroy(query);
        occlusion::ReleaseData(data);
    }
};
} // namespace cullingtest

TEST(RendererListCulling, OcclusionCullingEqualsPlaneCulling)
{
    OcclusionScene scene(200, 200);
    // Without a query the cull would take the fallback path, and the comparison would no longer
    // exercise occlusion.
    ASSERT_NE(scene.query, nullptr);
    CullingParameters parameters = TestParameters();
    parameters.cullingMask = ~(1u << 3);
    scene.lists.Bind(parameters);
    CullRendererLists(parameters, scene.lists.out);
    std::vector<int> expected[kCullingListCount];
    size_t visibleCount = 0;
    for (int list = 0; list < kCullingListCount; ++list)
    {
        expected[list] = scene.lists.Visible(list);
        visibleCount += expected[list].size();
    }
    // Guards against a pass in which both results are empty or nearly so.
    ASSERT_GT(visibleCount, 10u);

    CullingParameters occluded = parameters;
    occluded.useOcclusionCulling = true;
    occluded.occlusionData = scene.data;
    occluded.occlusionQuery = scene.query;
    scene.lists.Bind(occluded);
    CullRendererListsWithOcclusion(occluded, scene.lists.out);
    // The flag is cleared when the query fails, so a flag still set shows that the result did not
    // come from the plane fallback.
    EXPECT_TRUE(occluded.useOcclusionCulling);
    for (int list = 0; list < kCullingListCount; ++list)
        EXPECT_EQ(scene.lists.Visible(list), expected[list]) << list;
}

TEST(RendererListCulling, FailedOcclusionQueryFallsBackToPlaneCulling)
{
    OcclusionScene scene(50, 50);
    CullingParameters parameters = TestParameters();
    scene.lists.Bind(parameters);
    CullRendererLists(parameters, scene.lists.out);
    std::vector<int> expected[kCullingListCount];
    for (int list = 0; list < kCullingListCount; ++list)
        expected[list] = scene.lists.Visible(list);

    CullingParameters failing = parameters;
    failing.useOcclusionCulling = true;
    failing.occlusionData = scene.data;
    failing.occlusionQuery = nullptr; // the query cannot run
    scene.lists.Bind(failing);
    CullRendererListsWithOcclusion(failing, scene.lists.out);
    // The cull call writes to the parameters it is given: clearing the flag tells the caller that
    // occlusion was not used. The lists must still be filled, with the plane-only result.
    EXPECT_FALSE(failing.useOcclusionCulling);
    for (int list = 0; list < kCullingListCount; ++list)
        EXPECT_EQ(scene.lists.Visible(list), expected[list]) << list;
}

TEST(RendererListCulling, ShadowCastersThroughOcclusionGoBackToTheirLists)
{
    OcclusionScene scene(10, 40);
    // No culling planes are set, so the layer mask is the filter exercised here.
    CullingParameters parameters;
    parameters.cullingMask = ~(1u << 3);
    parameters.occlusionData = scene.data;
    parameters.occlusionQuery = scene.query;
    parameters.lightDirection = Vector3f(0.0f, -1.0f, 0.0f);
    scene.lists.Bind(parameters);
    CullShadowCastersWithOcclusion(parameters, scene.lists.out);
    // The kit keeps every caster: each list holds its own unmasked nodes.
    for (int list = 0; list < kCullingListCount; ++list)
    {
        // With 10 static boxes, 0 and 5 are in layer 3, so the static list expects 1 to 4 and 6 to
        // 9. Indices count within each list, so a caster returned to the wrong list or with a
        // scene-wide number fails.
        std::vector<int> expected;
        for (size_t i = 0; i < scene.lists.nodes[list].size(); ++i)
            if (scene.lists.nodes[list][i].layer != 3)
                expected.push_back(int(i));
        EXPECT_EQ(scene.lists.Visible(list), expected) << list;
    }
}
