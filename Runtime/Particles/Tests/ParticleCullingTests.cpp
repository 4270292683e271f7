// Culling of invisible systems and their procedural catch-up, and the bounds
// the renderer culls with.
#include <algorithm>
#include <vector>
#include "Runtime/Particles/Tests/ParticleFixture.h"

namespace
{
using particletest::SystemSettings;

// Fixture for the tests below. Renderers made by MakeVisibleSystem get a scene handle by hand,
// with no scene behind it, so each one must be recorded here and have its handle taken back before
// its object is destroyed.
class ParticleCullingTest : public particletest::ParticleTest
{
protected:
    // A renderer in the renderer scene, as the visibility callbacks find it.
    ParticleSystem& MakeVisibleSystem(int renderMode)
    {
        // The true asks for a renderer component; without it RendererOf would return null and the
        // next line would dereference it.
        ParticleSystem& system = MakeParticleSystem("Visible", true);
        ParticleSystemRenderer& renderer = *RendererOf(system);
        renderer.m_RenderMode = renderMode;
        renderer.SetSceneHandle(0);
        m_SceneRenderers.push_back(&renderer);
        // Configure ends in a Stop, Clear and Play, so any state a test wants to survive a fresh
        // Play has to be set after this call.
        Configure(system, SystemSettings());
        return system;
    }

    void TearDown() override
    {
        // Never really in a scene: nothing to take out of it.
        for (ParticleSystemRenderer* renderer : m_SceneRenderers)
            renderer->SetSceneHandle(kInvalidSceneHandle);
        // The pointers are dropped before the base TearDown, which destroys the objects they point
        // to.
        m_SceneRenderers.clear();
        ParticleTest::TearDown();
    }

    // Not owned: the objects belong to the fixture's object list and die in the base TearDown.
    std::vector<ParticleSystemRenderer*> m_SceneRenderers;
};

TEST_F(ParticleCullingTest, InvisibleCullableSystemsStopUpdatingAndEmpty)
{
    ParticleSystem& system = MakeVisibleSystem(kParticleRenderBillboard);
    // 0.2 s at the default 10 particles per second gives about two births, and with a 5 s lifetime
    // none of them can die by itself. The zero count further down therefore comes from the cull.
    Step(0.05f, 4);
    ASSERT_GT(system.GetParticleCount(), 0u);
    ASSERT_TRUE(system.IsCullable());

    system.CullIfPossible();
    EXPECT_TRUE(system.GetState().culled);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(IsListed(system));
    // Culling takes the system off the update list but does not stop it: it still counts as
    // playing.
    EXPECT_TRUE(system.IsPlaying());
    // These frames also move the clock by 0.15 s, which the later comparison of cull times needs;
    // without them both culls would fall on the same time.
    Step(0.05f, 3);
    EXPECT_EQ(system.GetParticleCount(), 0u);

    // Play while culled culls again, with a fresh time.
    const double firstCull = system.GetState().cullTime;
    system.Play();
    EXPECT_TRUE(system.GetState().culled);
    EXPECT_FALSE(IsListed(system));
    EXPECT_GT(system.GetState().cullTime, firstCull);
}

TEST_F(ParticleCullingTest, StretchedRenderersAndScriptChangesKeepSystemsUpdating)
{
    struct Case
    {
        const char* what;
        int renderMode;
        bool invalidated; // what a script's set_enableEmission or set_startLifetime leaves
    };
    // Each case has one obstacle and leaves the other setting harmless, so either one must be
    // enough to prevent the cull.
    for (const Case& c : {Case{"stretched billboard", kParticleRenderStretched, false},
                          Case{"emission toggled by a script", kParticleRenderBillboard, true}})
    {
        ParticleSystem& system = MakeVisibleSystem(c.renderMode);
        // Set after MakeVisibleSystem, whose closing Play would lift the flag again, as the end of
        // this test shows.
        system.GetState().invalidateProcedural = c.invalidated;
        Step(0.05f, 2);
        EXPECT_FALSE(system.IsCullable()) << c.what;
        // Must change nothing here: the system stays unculled, listed and filled.
        system.CullIfPossible();
        EXPECT_FALSE(system.GetState().culled) << c.what;
        EXPECT_TRUE(IsListed(system)) << c.what;
        EXPECT_GT(system.GetParticleCount(), 0u) << c.what;
    }

    // The next fresh Play lifts the script's block.
    ParticleSystem& system = MakeVisibleSystem(kParticleRenderBillboard);
    system.GetState().invalidateProcedural = true;
    // Stopping first makes the following Play a fresh start instead of a call on a running system.
    system.Stop();
    system.Play();
    EXPECT_TRUE(system.IsCullable());
}

TEST_F(ParticleCullingTest, SettingsThatAreNotAFunctionOfTimeForbidCulling)
{
    struct Case
    {
        const char* what;
        void (*change)(ParticleSystem&);
    };
    // One entry per setting that must rule out procedural catch-up. The lambdas capture nothing,
    // so they convert to the plain function pointer in Case.
    const Case cases[] = {
        {"world space", [](ParticleSystem& s) { s.GetReadOnlyState().moveWithTransform = false; }},
        {"random lifetime",
         [](ParticleSystem& s) { s.GetInitialModule().startLifetime.minMaxState = kMinMaxCurveRandomBetweenConstants; }},
        {"distance emission", [](ParticleSystem& s) { s.GetEmissionModule().m_Type = kEmissionTypeDistance; }},
        {"collision", [](ParticleSystem& s) { s.GetCollisionModule().enabled = true; }},
        {"sub-emitters", [](ParticleSystem& s) { s.GetSubModule().enabled = true; }},
        {"wind", [](ParticleSystem& s) { s.GetExternalForcesModule().enabled = true; }},
        {"velocity limit", [](ParticleSystem& s) { s.GetClampVelocityModule().enabled = true; }},
        {"rotation by speed", [](ParticleSystem& s) { s.GetRotationBySpeedModule().enabled = true; }},
        {"force drawn per frame",
         [](ParticleSystem& s) {
             // The module is switched on together with its flag, so that the flag is tested on a
             // force that is in use.
             s.GetForceModule().enabled = true;
             s.GetForceModule().randomizePerFrame = true;
         }},
    };
    ParticleSystem& system = MakeParticleSystem();
    // The baseline: default settings do support it, so each failure in the loop is owed to the one
    // change made there.
    EXPECT_TRUE(system.CheckSupportsProcedural());
    for (const Case& c : cases)
    {
        // A new system for each case, so that changes do not add up and hide one another.
        ParticleSystem& changed = MakeParticleSystem(c.what);
        c.change(changed);
        // Asks the check directly, since the flag in the state is refreshed by Restart, which does
        // not run after the change.
        EXPECT_FALSE(changed.CheckSupportsProcedural()) << c.what;
    }
}

// Positions sorted along z, with the count: the systems below emit straight along +z.
std::vector<Vector3f> SortedPositions(const ParticleSystem& system)
{
    const ParticleSystemParticles& ps = system.GetParticles();
    // Sorts a copy, leaving the system's own particle order alone.
    std::vector<Vector3f> out(ps.position.begin(), ps.position.end());
    std::sort(out.begin(), out.end(), [](const Vector3f& a, const Vector3f& b) { return a.z < b.z; });
    return out;
}

// Two systems with the same settings and seed run side by side. One is stepped throughout as the
// reference, the other is culled for 50 frames and must reach the same particles through Uncull.
TEST_F(ParticleCullingTest, CatchUpAfterCullingMatchesTheSteppedRun)
{
    // Constant start values, no shape, no gravity; frames as long as the fixed step.
    SystemSettings settings;
    settings.randomSeed = 7;
    // With 15 births per second and a 1 s life, about 15 particles are alive in the steady state,
    // which is why more than 10 are asked for below.
    settings.startLifetime = 1.0f;
    settings.startSpeed = 2.0f;
    settings.rate = 15.0f; // births off the frame boundaries
    ParticleSystem& stepped = MakeParticleSystem("Stepped");
    ParticleSystem& culled = MakeParticleSystem("Culled");
    Configure(stepped, settings);
    Configure(culled, settings);
    const float frame = GetTimeManager().GetFixedDeltaTime();

    Step(frame, 25);
    // Culled directly: this system has no renderer, and the test is about catching up, not about
    // the decision to cull.
    culled.Cull();
    ASSERT_TRUE(culled.GetState().culled);
    // Moves the clock for both, but the particles of the stepped system alone; Uncull has to make
    // up for these frames.
    Step(frame, 50);
    culled.Uncull();

    EXPECT_FALSE(culled.GetState().culled);
    EXPECT_TRUE(culled.IsPlaying());
    EXPECT_TRUE(IsListed(culled));
    EXPECT_NEAR(culled.GetState().t, stepped.GetState().t, 0.03f);
    const std::vector<Vector3f> expected = SortedPositions(stepped);
    const std::vector<Vector3f> caught = SortedPositions(culled);
    ASSERT_GT(expected.size(), 10u);
    ASSERT_NEAR(double(caught.size()), double(expected.size()), 1.0);
    // Each caught-up particle has its stepped twin, but for one born or dying right at the end.
    size_t unmatched = 0;
    for (const Vector3f& c : caught)
    {
        float nearest = 1e9f;
        for (const Vector3f& e : expected)
            nearest = std::min(nearest, Magnitude(c - e));
        // Neighbours are 2 / 15 = 0.133 apart along z, far more than the 0.001 allowed, so a
        // particle cannot pass by matching the wrong twin.
        unmatched += nearest <= 1e-3f ? 0 : 1;
    }
    EXPECT_LE(unmatched, 1u);

    // Both go on alike.
    Step(frame, 10);
    EXPECT_NEAR(double(culled.GetParticleCount()), double(stepped.GetParticleCount()), 1.0);
}

TEST_F(ParticleCullingTest, CatchUpEmissionKeepsTheParticleBudgetOfAFieldSetDirectly)
{
    ParticleSystem& system = MakeParticleSystem();
    Configure(system, SystemSettings());
    system.GetInitialModule().maxNumParticles = 250000; // not through a transfer: no clamp ran
    // The two requests ask for 300000 together and the field would allow 250000. The limit holds
    // for the sum over the queued records, not for each record, and kMaxParticleCap wins over the
    // larger field.
    system.QueueProceduralEmission(0.0f, 0.02f, 0, 150000);
    system.QueueProceduralEmission(0.1f, 0.02f, 0, 150000);
    long long total = 0;
    for (const ProceduralEmission& record : system.GetState().proceduralEmissions)
        total += record.count;
    EXPECT_EQ(total, InitialModule::kMaxParticleCap);
}

TEST_F(ParticleCullingTest, UncullOfAStoppedSystemLeavesItEmptyUntilTheNextPlay)
{
    ParticleSystem& system = MakeParticleSystem();
    Configure(system, SystemSettings());
    Step(0.05f, 4);
    system.Cull();
    // Stopped while culled, so that Uncull finds a system that no longer plays: it clears the
    // culled state but must neither catch up nor put the system back on the update list.
    system.Stop();
    system.Uncull();
    EXPECT_FALSE(system.GetState().culled);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(IsListed(system));
    system.Play();
    EXPECT_TRUE(IsListed(system));
}

TEST_F(ParticleCullingTest, BoundsCoverTheParticlesAndTheirSize)
{
    ParticleSystem& system = MakeParticleSystem();
    system.GetState().invalidateProcedural = true; // bounds from the particles
    ParticleSystemParticles& ps = system.GetParticles();
    ps.Resize(2);
    ps.position[0] = Vector3f(1.0f, 2.0f, 3.0f);
    ps.position[1] = Vector3f(-1.0f, 0.0f, 5.0f);
    particletest::SetConstant(system.GetInitialModule().startSize, 2.0f);
    // Called directly, without a frame, so the particles stay exactly where they were placed.
    system.UpdateBounds(ps, system.GetState());
    // A reference into the state, which the second UpdateBounds overwrites; the checks on this box
    // have to come before it.
    const MinMaxAABB& box = system.GetState().minMaxAABB;
    // The margin on each side is 0.71 x 2 = 1.42, taken from the start size. Along z the box runs
    // from 3 - 1.42 = 1.58 to 5 + 1.42 = 6.42.
    const float s = 0.71f * 2.0f;
    EXPECT_FLOAT_EQ(box.m_Min.x, -1.0f - s);
    EXPECT_FLOAT_EQ(box.m_Min.y, 0.0f - s);
    EXPECT_FLOAT_EQ(box.m_Min.z, 3.0f - s);
    EXPECT_FLOAT_EQ(box.m_Max.x, 1.0f + s);
    EXPECT_FLOAT_EQ(box.m_Max.y, 2.0f + s);
    EXPECT_FLOAT_EQ(box.m_Max.z, 5.0f + s);

    // No particles: the point at the origin, without the size.
    ps.Resize(0);
    // The start size is still 2 here, so a box of exactly zero shows that the margin is skipped
    // when there are no particles.
    system.UpdateBounds(ps, system.GetState());
    EXPECT_EQ(system.GetState().minMaxAABB.m_Min, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(system.GetState().minMaxAABB.m_Max, Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(ParticleCullingTest, StretchedBoundsReachBackAlongTheVelocity)
{
    ParticleSystem& system = MakeParticleSystem("Stretched", true);
    ParticleSystemRenderer& renderer = *RendererOf(system);
    renderer.m_RenderMode = kParticleRenderStretched;
    renderer.m_VelocityScale = 0.5f;
    renderer.m_LengthScale = 2.0f;
    // A start size of zero removes the margin, leaving the stretch alone to widen the box. The
    // particle's own size, set to 1 below, still enters the tail length.
    particletest::SetConstant(system.GetInitialModule().startSize, 0.0f);
    ParticleSystemParticles& ps = system.GetParticles();
    ps.Resize(1);
    ps.position[0] = Vector3f(0.0f, 0.0f, 10.0f);
    ps.velocity[0] = Vector3f(0.0f, 0.0f, 4.0f);
    // Zero, so that the expected tail follows from the 4 units per second in velocity alone.
    ps.animatedVelocity[0] = Vector3f(0.0f, 0.0f, 0.0f);
    ps.size[0] = 1.0f;
    system.UpdateBounds(ps, system.GetState());
    // Tail: 10 - 4 x (0.5 + 2 x 1 / 4) = 6.
    EXPECT_FLOAT_EQ(system.GetState().minMaxAABB.m_Min.z, 6.0f);
    // The front stays at the particle's position: the stretch reaches backwards and adds nothing
    // ahead.
    EXPECT_FLOAT_EQ(system.GetState().minMaxAABB.m_Max.z, 10.0f);
}
} // namespace
