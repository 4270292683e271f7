/*
 * Tests cloth components from their setters down to the simulated particles and up to the vertices
 * a renderer takes over. Grid makes a flat mesh, MakeCloth turns it into a live cloth, and Step
 * advances the physics scene's cloths directly, without the component's FixedUpdate. Where a test
 * depends on FixedUpdate it calls that first, since it is what passes the acceleration on to the
 * simulated cloth. Many checks compare the texts of recorded kit calls, which pins both their
 * values and their order. The last test reads the serialized field lists instead of simulating.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Platform/Physics3D/Physics3DCloth.h"
#include "Runtime/Core/Misc/CallbackArray.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Physics/Tests/MeshStandIns.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace ClothTests
{
inline scenetest::SceneTestClass<Velmo::Cloth> s_ClothClass;
inline scenetest::SceneTestClass<InteractiveCloth> s_InteractiveClothClass;
inline scenetest::SceneTestClass<Collider> s_ColliderClass;
inline scenetest::SceneTestClass<BoxCollider> s_BoxColliderClass;
inline scenetest::SceneTestClass<SkinnedCloth> s_SkinnedClothClass;

// A recording vertex sink: the layouts, bytes and draws it was handed.
struct Sink : ClothVertexSink
{
    UInt32 channels = 0;
    int stride = 0, vertices = 0, indexCount = 0, draws = 0;
    std::vector<UInt8> bytes;
    void UpdateVertexLayout(UInt32 c, int s, int n) override { channels = c, stride = s, vertices = n; }
    UInt8* MapVertexStream(size_t size) override
    {
        // Mapping replaces the bytes of the draw before, so the sink holds one upload at a time.
        bytes.assign(size, 0);
        return bytes.data();
    }
    void UnmapVertexStream() override {}
    void UpdateIndexData(const UInt16*, int count) override { indexCount = count; }
    void Draw(int, int, int, int) override { ++draws; }
};

class ClothTest : public physicstest::PhysicsTest
{
protected:
    meshstandins::ScopedMeshStandIns meshes;

    // An n x n grid in the xz plane, spacing s; normals up unless told not.
    Mesh& Grid(int n, float s, bool normals = true)
    {
        Mesh& mesh = MakeObject<Mesh>();
        std::vector<UInt16> tris;
        std::vector<Vector3f> vertices, up;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
            {
                // Centres the grid on the origin: for n = 3 and s = 1 the coordinates run -1, 0,
                // 1, and for n = 5 and s = 0.5 from -1 to 1. Vertex x + z * n lies in column x of
                // row z.
                vertices.push_back(Vector3f((x - (n - 1) * 0.5f) * s, 0, (z - (n - 1) * 0.5f) * s));
                if (normals)
                    up.push_back(Vector3f(0, 1, 0));
            }
        // Visits cells, not vertices, so n vertices per side give n - 1 cells; a grid of one
        // vertex gets no triangles.
        for (int z = 0; z + 1 < n; ++z)
            for (int x = 0; x + 1 < n; ++x)
            {
                // The four corners of a cell, a and b in row z, c and d in the next. For n = 3, x
                // = 1, z = 0 they are 1, 2, 4, 5. The 16-bit type allows n up to 256, where the
                // last index is 65535.
                UInt16 a = UInt16(z * n + x), b = UInt16(a + 1), c = UInt16(a + n), d = UInt16(c + 1);
                tris.insert(tris.end(), {a, c, b, b, c, d});
            }
        meshstandins::FillMesh(mesh, vertices, {{tris, kMeshTopologyTriangles}}, up);
        return mesh;
    }
    InteractiveCloth& MakeCloth(Mesh& mesh, float tearFactor = 0, Vector3f at = Vector3f(0, 0, 0))
    {
        GameObject& go = MakeGameObject("Cloth", at);
        InteractiveCloth& cloth = AddComponent<InteractiveCloth>(go);
        cloth.SetMesh(&mesh);
        // The field is written before Create, so the cloth is made tearable, or not, in one go;
        // SetTearFactor on a live cloth can release it and create it again.
        cloth.m_TearFactor = tearFactor;
        cloth.Create();
        return cloth;
    }
    static std::vector<std::string> Calls(const char* op) { return KitCallTexts(op); }
    // Advances only the simulation, in steps of 0.02. New accelerations or a tear that the
    // component must react to need a FixedUpdate besides.
    static void Step(int steps)
    {
        for (int i = 0; i < steps; ++i)
            physics3d::stepCloths(*GetPhysicsScene(), 0.02f);
    }
};

TEST_F(ClothTest, RandomAccelerationSpreadsAroundTheExternalOne)
{
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1));
    ASSERT_NE(cloth.GetCloth(), nullptr);
    cloth.m_RandomAcceleration = Vector3f(1, 0, 0);
    // Restarts the shared generator so that the 200 samples below are the same in each run,
    // whatever used it before.
    ClothRandom::Reset();
    // Each limit starts at the far end of the range, so the first sample already pulls it in.
    float lo = 1, hi = -1;
    for (int i = 0; i < 200; ++i)
    {
        // Sets a fresh external acceleration. Only x has a random part, so y and z must stay
        // exactly 0.
        cloth.FixedUpdate();
        physics3d::Vec3 a = cloth.GetCloth()->getExternalAcceleration();
        ASSERT_GE(a.x, -1.0f);
        ASSERT_LE(a.x, 1.0f);
        ASSERT_EQ(a.y, 0.0f);
        ASSERT_EQ(a.z, 0.0f);
        lo = std::min(lo, a.x), hi = std::max(hi, a.x);
    }
    // Staying within -1 to 1 would also hold for a constant; reaching past 0.9 on both sides shows
    // that the samples use the whole range and both signs.
    EXPECT_LT(lo, -0.9f);
    EXPECT_GT(hi, 0.9f);

    // The shared generator restarts from its start words after a level load.
    ClothRandom::Reset();
    const float first = ClothRandom::Next();
    // Moves the generator past its first value, so that getting that value again after the
    // callbacks proves a restart.
    ClothRandom::Next();
    GetGlobalCallbacks().lists[kDidLoadSceneCallbacks].Invoke();
    EXPECT_EQ(ClothRandom::Next(), first);
    // Marsaglia's xorshift-128 from (1, 0x6C078966, 0x714ACB3F, 0xDBFFE6DC): the low
    // 23 bits of w of the first two steps.
    EXPECT_EQ(first, 8385962 * 1.192093e-7f);
    // The comparison after the callbacks already took the first value of the restarted sequence,
    // so this call yields the second: 6494986 * 1.192093e-7, about 0.774.
    EXPECT_EQ(ClothRandom::Next(), 6494986 * 1.192093e-7f);
}

TEST_F(ClothTest, SettersClampWithTheirMessages)
{
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1));
    // One setter call: the value passed in, the value the getter must then return, and the message
    // expected in the log, or null when the value is in range and nothing may be logged.
    struct Row
    {
        // Plain function pointers suffice because the lambdas capture nothing; the cloth is passed
        // in.
        void (*set)(InteractiveCloth&, float);
        float (*get)(InteractiveCloth&);
        float value, stored;
        const char* message;
    };
    // Values are clamped to the nearer limit and reported, so 3 for the stretching stiffness is
    // stored as 1. A limit of "greater than 0" still stores 0: passing 0 keeps it and logs the
    // message. The last row is in range and stays silent.
    const Row rows[] = {
        {[](InteractiveCloth& c, float v) { c.SetThickness(v); }, [](InteractiveCloth& c) { return c.GetThickness(); }, -1, 0, "value must be greater than 0"},
        {[](InteractiveCloth& c, float v) { c.SetBendingStiffness(v); }, [](InteractiveCloth& c) { return c.GetBendingStiffness(); }, -1, 0, "value must be greater than or equal to 0"},
        {[](InteractiveCloth& c, float v) { c.SetBendingStiffness(v); }, [](InteractiveCloth& c) { return c.GetBendingStiffness(); }, 2, 1, "value must be smaller than or equal to 1"},
        {[](InteractiveCloth& c, float v) { c.SetStretchingStiffness(v); }, [](InteractiveCloth& c) { return c.GetStretchingStiffness(); }, 0, 0, "value must be greater than 0"},
        {[](InteractiveCloth& c, float v) { c.SetStretchingStiffness(v); }, [](InteractiveCloth& c) { return c.GetStretchingStiffness(); }, 3, 1, "value must be smaller than or equal to 1"},
        {[](InteractiveCloth& c, float v) { c.SetDamping(v); }, [](InteractiveCloth& c) { return c.GetDamping(); }, -0.5f, 0, "value must be greater than or equal to 0"},
        {[](InteractiveCloth& c, float v) { c.SetFriction(v); }, [](InteractiveCloth& c) { return c.GetFriction(); }, 1.5f, 1, "value must be smaller than or equal to 1"},
        {[](InteractiveCloth& c, float v) { c.SetDensity(v); }, [](InteractiveCloth& c) { return c.GetDensity(); }, -2, 0, "value must be greater than 0"},
        {[](InteractiveCloth& c, float v) { c.SetPressure(v); }, [](InteractiveCloth& c) { return c.GetPressure(); }, -2, 0, "value must be greater than or equal to 0"},
        {[](InteractiveCloth& c, float v) { c.SetCollisionResponse(v); }, [](InteractiveCloth& c) { return c.GetCollisionResponse(); }, -2, 0, "value must be greater than or equal to 0"},
        {[](InteractiveCloth& c, float v) { c.SetAttachmentTearFactor(v); }, [](InteractiveCloth& c) { return c.GetAttachmentTearFactor(); }, -2, 0, "value must be greater than or equal to 0"},
        {[](InteractiveCloth& c, float v) { c.SetAttachmentResponse(v); }, [](InteractiveCloth& c) { return c.GetAttachmentResponse(); }, 7, 1, "value must be smaller than or equal to 1"},
        {[](InteractiveCloth& c, float v) { c.SetAttachmentResponse(v); }, [](InteractiveCloth& c) { return c.GetAttachmentResponse(); }, 0.5f, 0.5f, nullptr},
    };
    for (const Row& row : rows)
    {
        // A new capture for each row keeps the messages of earlier rows from satisfying this one.
        LogCapture log;
        row.set(cloth, row.value);
        EXPECT_EQ(row.get(cloth), row.stored) << row.message;
        if (row.message != nullptr)
            EXPECT_TRUE(log.Contains(row.message)) << row.message;
        else
            EXPECT_EQ(log.Count(), 0u);
    }
}

TEST_F(ClothTest, SettersReachTheLiveClothWithTheirFlags)
{
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1));
    ASSERT_NE(cloth.GetCloth(), nullptr);
    // The flags expected below build on this start value, where gravity is the only bit set, 0x20.
    const UInt32 base = cloth.GetCloth()->getFlags();
    EXPECT_EQ(base, physics3d::kClothGravity);  // bending and damping 0, no pressure
    // Recording starts after creation, so the list below holds the setters' calls alone.
    StartRecording();
    cloth.SetBendingStiffness(0.5f);
    cloth.SetDamping(0.25f);
    // Gravity has no value of its own in the kit, so this gives one flags call: 352 - 32 = 320.
    cloth.SetUseGravity(false);
    // The clamped 0 goes to the kit, not the -1, and it sets the self collision thickness too. No
    // flag depends on it.
    cloth.SetThickness(-1);
    cloth.SetPressure(2);
    cloth.SetCollisionResponse(0.3f);
    // The kit's factor is the component's plus one, so 0.5 arrives as 1.5.
    cloth.SetAttachmentTearFactor(0.5f);
    // Zero switches bending off through its flag, 833 - 64 = 769, and no stiffness value is sent.
    cloth.SetBendingStiffness(0);
    const std::vector<std::string> expected = {
        "Cloth.setBendingStiffness 0.5", "Cloth.setFlags 96",          // 0x20 | 0x40
        "Cloth.setDampingCoefficient 0.25", "Cloth.setFlags 352",      // | 0x100
        "Cloth.setFlags 320",                                          // gravity off
        "Cloth.setThickness 0", "Cloth.setSelfCollisionThickness 0",
        "Cloth.setPressure 2", "Cloth.setFlags 321",                   // | 1
        "Cloth.setCollisionResponseCoefficient 0.3", "Cloth.setFlags 833",  // | 0x200
        "Cloth.setAttachmentTearFactor 1.5",
        "Cloth.setFlags 769",                                          // bending off
    };
    // Without a name the texts of all recorded calls come back, so an extra call or another order
    // fails as well.
    EXPECT_EQ(KitCallTexts(), expected);
}

TEST_F(ClothTest, DisabledWhileInvisibleNeedsTwoResumes)
{
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1));
    ASSERT_NE(cloth.GetCloth(), nullptr);
    Sink sink;
    ClothRendererLogic renderer(sink);
    renderer.SetCloth(&cloth);

    renderer.BecameInvisible();
    renderer.BecameInvisible();  // paired: raises once
    // The suspend count sums independent reasons to stop. Invisibility adds one however often it
    // is reported.
    EXPECT_EQ(cloth.GetSuspendCount(), 1);
    EXPECT_TRUE(cloth.GetCloth()->isSleeping());
    // A suspended interactive cloth is static and ignores collisions.
    EXPECT_EQ(cloth.GetCloth()->getFlags() & 6u, 6u);
    cloth.SetEnabled(false);
    // Disabling is the second reason, so the cloth may run again only after both are taken back.
    EXPECT_EQ(cloth.GetSuspendCount(), 2);
    renderer.BecameVisible();
    // Visible again, but still disabled: the count is 1 and the cloth must stay asleep.
    EXPECT_TRUE(cloth.GetCloth()->isSleeping());
    renderer.BecameVisible();  // never lowers below what it raised
    EXPECT_EQ(cloth.GetSuspendCount(), 1);
    StartRecording();
    cloth.SetEnabled(true);
    // The last reason is gone, which wakes the cloth and clears the two flags that suspension had
    // set.
    EXPECT_EQ(cloth.GetSuspendCount(), 0);
    EXPECT_FALSE(cloth.GetCloth()->isSleeping());
    EXPECT_EQ(cloth.GetCloth()->getFlags() & 6u, 0u);
    EXPECT_EQ(Calls("Cloth.wakeUp"), std::vector<std::string>{"Cloth.wakeUp 0.4"});

    // Without pausing, invisibility leaves the cloth running.
    renderer.m_PauseWhenNotVisible = false;
    renderer.BecameInvisible();
    EXPECT_EQ(cloth.GetSuspendCount(), 0);
    EXPECT_FALSE(renderer.IsPausedByVisibility());
}

TEST_F(ClothTest, MeshWithoutNormalsSimulatesWithZeroNormalsAndAWarning)
{
    LogCapture log;
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1, false));
    EXPECT_TRUE(log.Contains("Cloth simulation requires normals!"));
    ASSERT_NE(cloth.GetCloth(), nullptr);
    // The normals were not computed from the triangles: each one is zero.
    for (UInt32 i = 0; i < cloth.GetNumVertices(); ++i)
        EXPECT_EQ(cloth.GetSimNormals()[i], Vector3f(0, 0, 0));
    Step(5);
    // Missing normals do not stop gravity, so the first particle has dropped below its starting
    // height of 0.
    EXPECT_LT(cloth.GetSimPositions()[0].y, 0.0f);
}

TEST_F(ClothTest, TearMultiplierSizesTheBuffersWithin16BitIndices)
{
    // Buffer sizes expected for an n x n grid. Without tearing the buffers fit the vertices
    // exactly and there are no parents; with it both hold twice the vertices, 9 becoming 18, up to
    // the limit.
    struct Row
    {
        int n;
        float tearFactor;
        size_t vertices, parents;
    };
    // 200 x 200 = 40 000 vertices: doubled for tearing is past what 16-bit
    // indices address, so the room stops at 65 536.
    for (Row r : {Row{3, 0, 9, 0}, Row{3, 0.5f, 18, 18}, Row{200, 0.5f, 65536, 65536}})
    {
        InteractiveCloth& cloth = MakeCloth(Grid(r.n, 0.1f), r.tearFactor);
        ASSERT_NE(cloth.GetCloth(), nullptr) << r.n;
        EXPECT_EQ(cloth.GetSimPositions().size(), r.vertices);
        EXPECT_EQ(cloth.GetParentIndices().size(), r.parents);
        // The extra room is spare: the vertices in use are still those of the mesh until something
        // tears.
        EXPECT_EQ(cloth.GetNumVertices(), UInt32(r.n * r.n));
        // Frees the cloth before the next row, whose grid may be far larger.
        DestroyObjectChecked(cloth.GetGameObjectOrNull());
    }
}

TEST_F(ClothTest, TearFactorOnALiveClothRecreatesItTearable)
{
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1));
    ASSERT_NE(cloth.GetCloth(), nullptr);
    EXPECT_TRUE(cloth.GetParentIndices().empty());
    StartRecording();
    cloth.SetTearFactor(0.5f);
    ASSERT_NE(cloth.GetCloth(), nullptr);
    // Tearing needs larger buffers and a parent list, so the live cloth is replaced, once, rather
    // than changed in place.
    EXPECT_EQ(Calls("Scene.releaseCloth").size(), 1u);
    EXPECT_EQ(Calls("Scene.createCloth").size(), 1u);
    EXPECT_NE(cloth.GetCloth()->getFlags() & physics3d::kClothTearable, 0u);
    EXPECT_FLOAT_EQ(cloth.GetCloth()->getTearFactor(), 1.5f);
    // The nine vertices of the 3 x 3 grid, doubled to leave room for tearing.
    EXPECT_EQ(cloth.GetParentIndices().size(), 18u);
    // Tearable already: only the factor changes.
    cloth.SetTearFactor(1.0f);
    // The count since recording began is still 1, so this second change created nothing.
    EXPECT_EQ(Calls("Scene.createCloth").size(), 1u);
    EXPECT_FLOAT_EQ(cloth.GetCloth()->getTearFactor(), 2.0f);
}

TEST_F(ClothTest, PressureIsLostAtTheFirstTearForGood)
{
    // A box collider over the first row holds the cloth; a strong pull tears it.
    GameObject& holder = MakeGameObject("Holder", Vector3f(0, 0, -1));
    BoxCollider& box = AddComponent<BoxCollider>(holder);
    // The grid's first row lies at z = -1, x from -1 to 1, where the holder stands. The box is 4
    // wide and 0.2 thick, so it encloses that row and no other, the next being at z = -0.5.
    box.SetSize(Vector3f(4, 0.2f, 0.2f));
    InteractiveCloth& cloth = MakeCloth(Grid(5, 0.5f), 0.05f);
    ASSERT_NE(cloth.GetCloth(), nullptr);
    cloth.SetPressure(1);
    cloth.SetAttachmentTearFactor(100);  // the pins hold
    EXPECT_NE(cloth.GetCloth()->getFlags() & physics3d::kClothPressure, 0u);
    StartRecording();
    // No two-way interaction, but tearable; the kit receives this pair as the value 2.
    EXPECT_TRUE(cloth.AttachToCollider(&box, false, true));
    EXPECT_EQ(Calls("Cloth.attachToShape"), std::vector<std::string>{"Cloth.attachToShape 2"});
    // A null collider is refused with false.
    EXPECT_FALSE(cloth.AttachToCollider(nullptr, true, true));

    cloth.m_ExternalAcceleration = Vector3f(0, -2000, 0);
    // Ends at the first tear, or after ten steps, so that a cloth that holds fails the assertion
    // below instead of looping on.
    for (int i = 0; i < 10 && !cloth.IsTorn(); ++i)
    {
        // Hands the pull to the simulated cloth before the step that is to use it.
        cloth.FixedUpdate();
        Step(1);
    }
    // The loop may have ended right after a step, so the component gets one more update before its
    // torn state and flags are read.
    cloth.FixedUpdate();
    ASSERT_TRUE(cloth.IsTorn());
    // A tear splits vertices, so there are more than the 5 x 5 the grid began with.
    EXPECT_GT(cloth.GetNumCurrentVertices(), 25u);
    EXPECT_EQ(cloth.GetCloth()->getFlags() & physics3d::kClothPressure, 0u);
    // Setting the pressure again must not bring the flag back on a torn cloth.
    cloth.SetPressure(1);
    EXPECT_EQ(cloth.GetCloth()->getFlags() & physics3d::kClothPressure, 0u);

    // The renderer takes the torn vertices over: parents' attributes, bounds.
    Sink sink;
    ClothRendererLogic renderer(sink);
    renderer.SetCloth(&cloth);
    renderer.Render(1u << kClothChannelPosition);
    // Vertices made by tearing are those beyond the mesh's own 25.
    EXPECT_EQ(cloth.GetNumVerticesFromTearing(), cloth.GetNumVertices() - 25u);
    EXPECT_EQ(cloth.GetNewVertexCount(), 0u);
    EXPECT_EQ(sink.vertices, int(cloth.GetNumVertices()));
    // The pinned row stays near y = 0 while the rest is pulled down; a half height above 0.5 means
    // the bounds span more than one unit.
    EXPECT_GT(renderer.GetBounds().m_Extent.y, 0.5f);
}
// Runs whole frames instead of Step, so the component and the simulation work together as they do
// in play. The cloth starts at y = 0 and has to come to rest on the floor.
TEST_F(ClothTest, FallsThroughThePlayerLoopOntoABoxCollider)
{
    GameObject& floor = MakeGameObject("Floor", Vector3f(0, -1, 0));
    AddComponent<BoxCollider>(floor).SetSize(Vector3f(4, 1, 4));  // top at y = -0.5
    InteractiveCloth& cloth = MakeCloth(Grid(5, 0.25f));
    ASSERT_NE(cloth.GetCloth(), nullptr);
    RunFrames(40);
    cloth.UpdateTornMesh();
    // The cloth rests one thickness above the top of the box, with a tolerance of 0.03 for each
    // vertex.
    for (UInt32 i = 0; i < cloth.GetNumVertices(); ++i)
        EXPECT_NEAR(cloth.GetSimPositions()[i].y, -0.5f + cloth.GetThickness(), 0.03f) << i;
}

TEST_F(ClothTest, SplitVerticesRenderFromTheirParticles)
{
    // A seam: vertex 9 repeats vertex 0's position with other coordinates.
    Mesh& mesh = Grid(3, 1);
    // Copies are taken because FillMesh below writes new contents into this same mesh.
    std::vector<Vector3f> vertices = mesh.GetVertices(), normals = mesh.GetNormals();
    std::vector<Vector2f> uv0(9, Vector2f(0, 0));
    vertices.push_back(vertices[0]);
    normals.push_back(Vector3f(0, 1, 0));
    uv0.push_back(Vector2f(1, 1));
    std::vector<UInt16> tris;
    for (UInt32 index : mesh.GetIndices(0))
        tris.push_back(UInt16(index));
    // The first triangle was 0, 3, 1 and becomes 9, 3, 1, so the corner is drawn with the second
    // set of coordinates.
    tris[0] = 9;
    meshstandins::FillMesh(mesh, vertices, {{tris, kMeshTopologyTriangles}}, normals, uv0);
    InteractiveCloth& cloth = MakeCloth(mesh);
    ASSERT_NE(cloth.GetCloth(), nullptr);
    ASSERT_TRUE(cloth.HasRenderMap());
    // Vertices at the same position share one particle: nine are simulated although ten are drawn.
    EXPECT_EQ(cloth.GetNumVertices(), 9u);
    EXPECT_EQ(cloth.GetNumRenderVertices(), 10u);
    // The map leads from a drawn vertex to its particle. The drawn triangles keep index 9, while
    // the simulated ones use 0 in its place.
    EXPECT_EQ(cloth.GetRenderToSimMap()[9], 0);
    EXPECT_EQ(cloth.GetRenderIndices()[0], 9);
    EXPECT_EQ(cloth.GetSimIndices()[0], 0);
    Step(5);
    // The render positions are read after this call, which has to bring them up to the particles.
    cloth.UpdateTornMesh();
    EXPECT_LT(cloth.GetRenderPositions()[9].y, 0.0f);
    EXPECT_EQ(cloth.GetRenderPositions()[9], cloth.GetSimPositions()[0]);
    EXPECT_EQ(cloth.GetUV0()[9], Vector2f(1, 1));
}

TEST_F(ClothTest, AClothOutlivingThePhysicsScenesIsDroppedQuietly)
{
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1));
    ASSERT_NE(cloth.GetCloth(), nullptr);
    // Kept before the cleanup, since the lookup afterwards still needs the scene pointer.
    physics3d::Scene* scene = cloth.GetClothScene();
    CleanupPhysics();
    EXPECT_FALSE(physics3d::hasCloth(scene, cloth.GetCloth()));
    // The component goes after its simulated cloth is gone, and must not depend on the scene being
    // there.
    DestroyObjectChecked(cloth.GetGameObjectOrNull());
}

TEST_F(ClothTest, FieldsAreSerializedInTheirOrder)
{
    // Both classes begin with these fields; each row below adds what its own class appends.
    const std::vector<std::string> cloth = {"m_GameObject", "m_Enabled", "m_BendingStiffness", "m_StretchingStiffness",
                                            "m_Damping", "m_Thickness", "m_UseGravity", "m_SelfCollision",
                                            "m_ExternalAcceleration", "m_RandomAcceleration"};
    struct Row
    {
        int classID;
        const char* type;
        std::vector<std::string> more;
    };
    const Row rows[] = {
        {InteractiveCloth::kClassID, "InteractiveCloth",
         {"m_Mesh", "m_Friction", "m_Density", "m_Pressure", "m_CollisionResponse", "m_AttachmentTearFactor",
          "m_AttachmentResponse", "m_TearFactor", "m_AttachedColliders"}},
        {SkinnedCloth::kClassID, "SkinnedCloth", {"m_WorldVelocityScale", "m_WorldAccelerationScale", "m_Coefficients"}},
    };
    for (const Row& row : rows)
    {
        // Made directly from the class ID, without a game object, and so deleted by hand at the
        // end of the loop.
        Object* object = ProduceObject(row.classID, 0, kMemBaseObject, 0);
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        object->TransferTypeTree(builder);
        EXPECT_EQ(tree.m_Type, row.type);
        // Starts as a copy of the shared fields, so that the appended ones follow them in the
        // compared list.
        std::vector<std::string> names, expected = cloth;
        expected.insert(expected.end(), row.more.begin(), row.more.end());
        for (const TypeTree& child : tree.m_Children)
        {
            names.push_back(child.m_Name.c_str());
            if (child.m_Name == "m_Mesh")
                EXPECT_EQ(child.m_Type, "PPtr<Mesh>");
            // A list appears as a vector node with one array node below it. The second of the
            // array's two children describes an element, and its children are the element's
            // fields.
            if (child.m_Name == "m_Coefficients" || child.m_Name == "m_AttachedColliders")
            {
                EXPECT_EQ(child.m_Type, "vector");
                // Stops here if the node has no single child, because front() on an empty list
                // would be undefined.
                ASSERT_EQ(child.m_Children.size(), 1u);
                const TypeTree& array = child.m_Children.front();
                ASSERT_EQ(array.m_Children.size(), 2u);
                std::vector<std::string> fields;
                for (const TypeTree& field : array.m_Children.back().m_Children)
                    fields.push_back(field.m_Name.c_str());
                EXPECT_EQ(fields, child.m_Name == "m_Coefficients"
                                      ? (std::vector<std::string>{"maxDistance", "maxDistanceBias", "collisionSphereRadius",
                                                                  "collisionSphereDistance"})
                                      : (std::vector<std::string>{"m_Collider", "m_TwoWayInteraction", "m_Tearable"}));
            }
        }
        EXPECT_EQ(names, expected) << row.type;
        DeleteObject(object);
    }
}
}  // namespace ClothTests
