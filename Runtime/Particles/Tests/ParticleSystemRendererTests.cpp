// The particle renderer's record: its consistency clamps and defaults, the
// systems it draws (itself and the renderer-less systems below it), the bounds
// those systems hand it, its world box, its visibility callbacks and its
// scene-node rules.
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Particles/Tests/ParticleFixture.h"

namespace particlerenderertests
{
// Builds small transform hierarchies of particle systems and checks what their renderers count,
// bound, clamp and report. The helpers write particle counts and bounding boxes straight into the
// systems, so the counting and bounds tests need no simulation; the culling test is the one that
// steps frames. CountParticles and CombineBounds are called on a root system with a flag, and the
// cases show that true lets the root in although it has a renderer. Renderers given a pretended
// scene handle are kept in a list, and TearDown has to withdraw those handles before the base
// fixture cleans up.
class ParticleRendererTest : public particletest::ParticleTest
{
protected:
    // A system with n particles, below parent when given.
    ParticleSystem& MakeSystemWith(size_t n, bool withRenderer, Transform* parent = nullptr,
                                   const Vector3f& position = Vector3f(0, 0, 0))
    {
        ParticleSystem& system =
            MakeParticleSystem("System", withRenderer, position, Quaternionf::identity(), parent);
        // Sets the count without emitting, so particle values are not prepared; tests built on
        // this helper should rely on counts and boxes only.
        system.GetParticles().Resize(n);
        return system;
    }
    static Transform* TransformOfSystem(ParticleSystem& system)
    {
        // The cast is unchecked and relies on the system's game object carrying a plain Transform.
        return static_cast<Transform*>(system.GetGameObject()->GetTransformComponent());
    }
    static void SetBox(ParticleSystem& system, const Vector3f& min, const Vector3f& max, bool worldSpace)
    {
        system.GetState().minMaxAABB = MinMaxAABB(min, max);
        // The flag means local simulation, hence the negation: a world-space box is one whose
        // system does not move with its transform.
        system.GetReadOnlyState().moveWithTransform = !worldSpace;
    }
    // A renderer as culling finds it in the renderer scene (never really in one).
    void PretendInScene(ParticleSystemRenderer& renderer)
    {
        // No scene entry stands behind this handle, so it must be taken back before the renderer
        // is torn down.
        renderer.SetSceneHandle(0);
        m_SceneRenderers.push_back(&renderer);
    }
    void TearDown() override
    {
        // Goes first because the pointers must still refer to live renderers, and none may reach
        // the base teardown with a made-up handle.
        for (ParticleSystemRenderer* renderer : m_SceneRenderers)
            renderer->SetSceneHandle(kInvalidSceneHandle);
        m_SceneRenderers.clear();
        ParticleTest::TearDown();
    }

    // Non-owning: a renderer entered here has to outlive the test body, since TearDown
    // dereferences it.
    std::vector<ParticleSystemRenderer*> m_SceneRenderers;
};

// Compares each axis within an absolute 1e-5, because boxes that went through a quaternion carry
// rounding error and would fail an exact comparison.
void ExpectNear(const Vector3f& got, const Vector3f& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST_F(ParticleRendererTest, CheckConsistencyClampsSizeAndNormalDirection)
{
    ParticleSystemRenderer& renderer = *RendererOf(MakeParticleSystem("Clamp", true));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The size has a floor of 0 but is not capped at 1, as 2.0 stays 2.0, while the normal
    // direction is held to [0, 1]. Non-finite input falls back to 0.5 and 1.0 instead of being
    // clamped: minus infinity gives a normal of 1.0, where a plain clamp would give 0.
    const struct
    {
        float maxSize, normal;
        float wantSize, wantNormal;
    } cases[] = {
        {0.5f, 1.5f, 0.5f, 1.0f}, {2.0f, -0.2f, 2.0f, 0.0f}, {-1.0f, 0.3f, 0.0f, 0.3f}, {nan, nan, 0.5f, 1.0f},
        {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.5f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.maxSize);
        renderer.m_MaxParticleSize = c.maxSize;
        renderer.m_NormalDirection = c.normal;
        renderer.CheckConsistency();
        // Exact equality also catches a NaN left in place, since NaN equals nothing.
        EXPECT_EQ(renderer.m_MaxParticleSize, c.wantSize);
        EXPECT_EQ(renderer.m_NormalDirection, c.wantNormal);
    }
}

TEST_F(ParticleRendererTest, ResetRestoresTheDefaults)
{
    ParticleSystemRenderer& renderer = *RendererOf(MakeParticleSystem("Reset", true));
    // Each value written here differs from the default expected below, so a Reset that skipped one
    // of these fields would be noticed.
    renderer.m_RenderMode = kParticleRenderMesh;
    renderer.m_SortMode = kParticleSortOldestFirst;
    renderer.m_MaxParticleSize = 3.0f;
    renderer.m_LengthScale = 7.0f;
    renderer.m_NormalDirection = 0.25f;
    renderer.m_SortingFudge = 4.0f;
    renderer.localAABB = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    renderer.Reset();
    EXPECT_EQ(renderer.m_RenderMode, kParticleRenderBillboard);
    EXPECT_EQ(renderer.m_SortMode, kParticleSortNone);
    EXPECT_EQ(renderer.m_MaxParticleSize, 0.5f);
    EXPECT_EQ(renderer.m_CameraVelocityScale, 0.0f);
    EXPECT_EQ(renderer.m_VelocityScale, 0.0f);
    EXPECT_EQ(renderer.m_LengthScale, 2.0f);
    EXPECT_EQ(renderer.m_SortingFudge, 0.0f);
    EXPECT_EQ(renderer.GetSortingFudge(), 0.0f);
    EXPECT_EQ(renderer.m_NormalDirection, 1.0f);
    // Instance ID 0 is the empty reference: no mesh is assigned.
    EXPECT_EQ(renderer.m_Mesh.GetInstanceID(), 0);
    EXPECT_TRUE(renderer.GetLocalAABB() == AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

// The particle counts are distinct powers of two, so a sum identifies exactly which systems were
// counted: 7 can only be 1 + 2 + 4.
TEST_F(ParticleRendererTest, ItDrawsTheSystemsBelowWithoutARendererOfTheirOwn)
{
    // Root (renderer, 1) > Plain (2) > Deep (4); Root > Own (renderer, 8) > OwnChild (16);
    // Root > Gap (no system) > Lost (32).
    ParticleSystem& root = MakeSystemWith(1, true);
    ParticleSystem& plain = MakeSystemWith(2, false, TransformOfSystem(root));
    MakeSystemWith(4, false, TransformOfSystem(plain));
    ParticleSystem& own = MakeSystemWith(8, true, TransformOfSystem(root));
    MakeSystemWith(16, false, TransformOfSystem(own));
    // A game object without a system ends the walk down, so the 32 particles below it stay
    // uncounted even though their system has no renderer.
    GameObject& gap = MakeGameObject("Gap", Vector3f(0, 0, 0), Quaternionf::identity(), TransformOfSystem(root));
    MakeSystemWith(32, false, &TransformOf(gap));

    EXPECT_EQ(ParticleSystemRenderer::CountParticles(root, true), 1u + 2u + 4u);
    EXPECT_EQ(ParticleSystemRenderer::CountParticles(own, true), 8u + 16u);
    EXPECT_EQ(ParticleSystemRenderer::CountParticles(own, false), 0u); // drawn by its own renderer only
    // Plain has no renderer, so it counts even with the flag false, and the walk goes on to Deep.
    EXPECT_EQ(ParticleSystemRenderer::CountParticles(plain, false), 2u + 4u);
}

TEST_F(ParticleRendererTest, CombinedBoundsBringWorldSpaceBoxesIntoTheRenderersFrame)
{
    ParticleSystem& root = MakeSystemWith(1, true, nullptr, Vector3f(10, 0, 0));
    ParticleSystem& child = MakeSystemWith(1, false, TransformOfSystem(root));
    ParticleSystem& own = MakeSystemWith(1, true, TransformOfSystem(root));
    SetBox(root, Vector3f(-1, -1, -1), Vector3f(1, 1, 1), false);
    // World space: [11, 13] on x is [1, 3] in the root's frame.
    SetBox(child, Vector3f(11, 0, 0), Vector3f(13, 2, 0), true);
    SetBox(own, Vector3f(-100, -100, -100), Vector3f(100, 100, 100), false); // its own renderer's

    AABB box;
    // The result is a union per axis: the minimum and the z maximum come from the root's box, x 3
    // and y 2 from the child's. Had the box of 100 been included, every component would show it.
    ParticleSystemRenderer::CombineBounds(root, box, true);
    ExpectNear(box.GetMin(), Vector3f(-1, -1, -1));
    ExpectNear(box.GetMax(), Vector3f(3, 2, 1));

    // A system with no particles yet adds nothing; alone it gives a zero box.
    child.GetState().minMaxAABB = MinMaxAABB();
    // The same variable is passed again, so the call must overwrite the earlier box; merely
    // growing it would leave the maximum at (3, 2, 1).
    ParticleSystemRenderer::CombineBounds(root, box, true);
    ExpectNear(box.GetMax(), Vector3f(1, 1, 1));
    root.GetState().minMaxAABB = MinMaxAABB();
    ParticleSystemRenderer::CombineBounds(root, box, true);
    EXPECT_TRUE(box == AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

TEST_F(ParticleRendererTest, CombinedBoundsUndoTheRootsTurnForWorldSpaceBoxes)
{
    // The root at (10, 0, 0) turned 90 degrees about y: a world offset (dx, dy, dz) is (-dz, dy, dx) in its frame.
    const Quaternionf quarterTurn = EulerToQuaternion(Vector3f(0, float(M_PI / 2), 0));
    // The wanted boxes are unions with the child's box. For the world-space root, x [2, 3] joins
    // [-5, -4] to give [-5, 3], y [0, 1] joins [0, 2], and z [0, 2] joins [1, 3] to give [0, 3].
    const struct
    {
        const char* what;
        bool rootWorldSpace;
        Vector3f rootMin, rootMax; // the root's own box, in its simulation space
        Vector3f wantMin, wantMax;
    } cases[] = {
        {"local-space root", false, Vector3f(-1, -1, -1), Vector3f(1, 1, 1), Vector3f(-5, -1, -1), Vector3f(1, 2, 3)},
        // Offsets x [0, 2], z [-3, -2]: x [2, 3], z [0, 2] in the root's frame.
        {"world-space root", true, Vector3f(10, 0, -3), Vector3f(12, 1, -2), Vector3f(-5, 0, 0), Vector3f(3, 2, 3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem& root = MakeParticleSystem("Root", true, Vector3f(10, 0, 0), quarterTurn);
        ParticleSystem& child = MakeSystemWith(1, false, TransformOfSystem(root));
        SetBox(root, c.rootMin, c.rootMax, c.rootWorldSpace);
        // World offsets x [1, 3], y [0, 2], z [4, 5]: x [-5, -4], y [0, 2], z [1, 3] in the root's frame.
        SetBox(child, Vector3f(11, 0, 4), Vector3f(13, 2, 5), true);
        AABB box;
        ParticleSystemRenderer::CombineBounds(root, box, true);
        ExpectNear(box.GetMin(), c.wantMin);
        ExpectNear(box.GetMax(), c.wantMax);
    }
}

TEST_F(ParticleRendererTest, TheWorldBoxIsTheLocalBoxTurnedAndMovedWithoutScale)
{
    // The scene culls with the same box, and the local box stays unscaled, whatever the scale.
    const Quaternionf quarterTurn = EulerToQuaternion(Vector3f(0, 0, float(M_PI / 2)));
    const Vector3f scales[] = {Vector3f(1, 1, 1), Vector3f(3, 3, 3), Vector3f(1, 2, 0.5f), Vector3f(0.1f, 0.1f, 0.1f)};
    for (const Vector3f& scale : scales)
    {
        // Packs the scale into one number to tell the cases apart: (1, 2, 0.5) gives 1 + 20 + 50 =
        // 71.
        SCOPED_TRACE(scale.x + scale.y * 10 + scale.z * 100);
        ParticleSystem& system = MakeParticleSystem("Turned", true, Vector3f(5, 0, 0), quarterTurn);
        TransformOfSystem(system)->SetLocalScale(scale);
        ParticleSystemRenderer& renderer = *RendererOf(system);
        // The arguments are centre and extent. The quarter turn about z takes centre (1, 0, 0) to
        // (0, 1, 0), the position adds 5 on x, and the x and y extents 2 and 1 change places.
        const AABB local(Vector3f(1, 0, 0), Vector3f(2, 1, 0.5f));
        renderer.SetLocalAABB(local);
        // Changing the local box must queue the renderer for a scene update.
        EXPECT_TRUE(renderer.IsInPendingList());
        const AABB world = renderer.GetWorldAABB();
        ExpectNear(world.m_Center, Vector3f(5, 1, 0));
        ExpectNear(world.m_Extent, Vector3f(1, 2, 0.5f));

        // Both marks come before the read so that the bounds are worked out from the present
        // transform and local box.
        renderer.SetTransformDirty();
        renderer.SetBoundsDirty();
        const AABB& sceneBox = renderer.GetWorldBounds(); // what culling reads
        ExpectNear(sceneBox.m_Center, world.m_Center);
        ExpectNear(sceneBox.m_Extent, world.m_Extent);
        EXPECT_TRUE(renderer.GetLocalBounds() == local);
    }
}

TEST_F(ParticleRendererTest, BecomingInvisibleCullsTheSystemAndVisibleUnculls)
{
    ParticleSystem& system = MakeParticleSystem("Seen", true);
    ParticleSystemRenderer& renderer = *RendererOf(system);
    PretendInScene(renderer);
    Configure(system, particletest::SystemSettings());
    // Particles must exist before culling, or the count of 0 below would prove nothing.
    Step(0.05f, 4);
    ASSERT_GT(system.GetParticleCount(), 0u);
    BaseRenderer& seen = renderer; // the entries culling calls

    seen.RendererBecameInvisible();
    EXPECT_FALSE(renderer.IsVisibleInScene());
    EXPECT_TRUE(system.GetState().culled);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(IsListed(system));

    // Lets time pass while the system is off the update list, so that becoming visible has
    // something to catch up on.
    Step(0.05f, 4);
    seen.RendererBecameVisible();
    EXPECT_TRUE(renderer.IsVisibleInScene());
    EXPECT_FALSE(system.GetState().culled);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_TRUE(IsListed(system));
    EXPECT_GT(system.GetParticleCount(), 0u); // caught up

    // Without a system on its game object only the renderer's own flag changes.
    ParticleSystemRenderer& lonely = AddComponent<ParticleSystemRenderer>(MakeGameObject("Alone"));
    PretendInScene(lonely);
    BaseRenderer& alone = lonely;
    alone.RendererBecameInvisible();
    EXPECT_FALSE(lonely.IsVisibleInScene());
    alone.RendererBecameVisible();
    EXPECT_TRUE(lonely.IsVisibleInScene());
    // The lone renderer's callbacks must not reach a system on another game object.
    EXPECT_FALSE(system.GetState().culled);
}

TEST_F(ParticleRendererTest, ItBecomesVisibleOnlyWithAParticleSystem)
{
    GameObject& alone = MakeGameObject("Alone");
    ParticleSystemRenderer& lonely = AddComponent<ParticleSystemRenderer>(alone);
    EXPECT_FALSE(lonely.GetVisibleRequest());
    // Requests the update explicitly, so the check below shows that UpdateSceneNode clears the
    // request even when there is nothing to draw.
    lonely.SetNeedsSceneUpdate(true);
    lonely.UpdateSceneNode();
    EXPECT_FALSE(lonely.IsInPendingList());
    EXPECT_FALSE(lonely.GetVisibleRequest());
    EXPECT_FALSE(lonely.ShouldBeInScene());

    ParticleSystemRenderer& drawn = *RendererOf(MakeParticleSystem("Drawn", true));
    drawn.UpdateSceneNode();
    EXPECT_TRUE(drawn.GetVisibleRequest());
    EXPECT_TRUE(drawn.ShouldBeInScene());
}
} // namespace particlerenderertests
