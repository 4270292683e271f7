// The particle systems' script side on the real bindings: the rows, the wait
// for the frame's particle jobs, the start values and simulation space, the
// effect walks of Play, Stop, Pause and IsAlive over a hierarchy, the live
// particles read out, and the game object's shortcut answering the twin.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <functional>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Particles/Bindings/ParticlesScriptBindings.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Tests/ParticleFixture.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Particles/ParticleEmitterCalls.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/Particles/ParticleSystemCalls.h"

namespace particlescripttests
{
namespace EC = VelmoEngine::EngineCall;
using managed::Ref;
using ScriptSystem = VelmoEngine::ParticleSystem;

// The module's classes (and those of the modules below it) join the engine start of the scripting tests.
struct ParticleClassesForScripts
{
    ParticleClassesForScripts()
    {
        // Keyed by the particle system's class ID, so the test start-up finds the function that
        // declares the module's classes.
        scenetest::TestClassDeclarations().emplace(kParticleSystemClassID, &particletest::DeclareParticleTestModules);
    }
};
// Built during static initialisation, so the declaration is in place before a fixture starts the
// engine. Being inline, it is one object even if several sources hold this definition.
inline ParticleClassesForScripts s_ParticleClasses;

// Starts scripting with the particle calls bound, and keeps a record of what a test makes so that
// it can be stopped or destroyed again.
class ParticleScriptTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        // Follows the base set-up because the calls can be registered only once the scripting
        // runtime is running. It runs again for each test, which is fine since a repeated
        // registration changes nothing.
        RegisterParticlesScriptBindings();
    }
    void TearDown() override
    {
        // Jobs may still be working on the systems, so they have to finish before any object is
        // destroyed.
        ParticleSystem::SyncJobs();
        // Newest first, so children go before the parents they were attached to. Looking the
        // object up by ID skips those that a test or an earlier destruction already removed.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectChecked(object);
        m_Made.clear();
        MonoTest::TearDown();
    }

    GameObject& MakeGameObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        // The ID is kept rather than the pointer, because a test may destroy the object before the
        // tear-down reaches it.
        m_Made.push_back(go->GetInstanceID());
        if (parent != nullptr)
            static_cast<Transform*>(go->GetTransformComponent())
                ->SetParent(static_cast<Transform*>(parent->GetTransformComponent()));
        return *go;
    }
    // Does not enter the system in m_Systems, so StopAll leaves a system made directly through
    // here running.
    ParticleSystem& AddSystem(GameObject& go)
    {
        EngineString error;
        auto* system = static_cast<ParticleSystem*>(AddComponent(go, kParticleSystemClassID, nullptr, &error));
        EXPECT_NE(system, nullptr) << error;
        return *system;
    }
    // A game object with a particle system, below parent when given. It plays on awake: StopAll ends that.
    ParticleSystem& MakeSystem(const char* name, GameObject* parent = nullptr)
    {
        ParticleSystem& system = AddSystem(MakeGameObject(name, parent));
        // A plain pointer that is not checked later: a test that destroys the object must clear
        // m_Systems before calling StopAll.
        m_Systems.push_back(&system);
        return system;
    }
    // Every system made so far stopped and, having no particles, out of the update list: not playing, stopped.
    void StopAll()
    {
        // Stopping comes first: the update that ends below can then drop the systems from its
        // list, since they hold no particles and emit no more.
        for (ParticleSystem* system : m_Systems)
            system->Stop();
        ParticleSystem::EndUpdateAll();
        for (ParticleSystem* system : m_Systems)
            EXPECT_FALSE(system->IsAlive());
    }
    static Ref<ScriptSystem> Twin(ParticleSystem& system)
    {
        // Asking twice for one system gives the same script object, which the shortcut test relies
        // on when it compares pointers.
        return Ref<ScriptSystem>(dynamic_cast<ScriptSystem*>(GetOrCreateScriptingObject(&system)));
    }
    // Turns script systems back into engine ones and lists their names in array order, so a test
    // can check both which systems a walk found and in what order. The name is that of the game
    // object carrying the system.
    static std::vector<std::string> Names(const Ref<VelmoEngine::ParticleSystemArray>& systems)
    {
        std::vector<std::string> names;
        for (const Ref<ScriptSystem>& system : *systems)
            names.push_back(ScriptingObjectToObject<ParticleSystem>(system.Get())->GetName());
        return names;
    }

    // Instance IDs of the game objects in the order they were made.
    std::vector<SInt32> m_Made;
    // Systems made through MakeSystem, for StopAll; not owned.
    std::vector<ParticleSystem*> m_Systems;
};

TEST_F(ParticleScriptTest, RegistersTheRowsWithTheirSignatures)
{
    // Both tables are walked rather than a list written here, so a row added to either one is
    // covered without touching the test.
    std::vector<EC::CallRow> rows(std::begin(EC::kParticleSystemCalls), std::end(EC::kParticleSystemCalls));
    rows.insert(rows.end(), std::begin(EC::kParticleEmitterCalls), std::end(EC::kParticleEmitterCalls));
    for (const EC::CallRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.boundLater); // the bridge alone leaves them missing
        const std::type_info* signature = managed::GetInternalCallSignature(row.name);
        // Must end the test when it fails, since the pointer is dereferenced next.
        ASSERT_NE(signature, nullptr);
        // Compares the type_info objects and not their addresses, as one type may have more than
        // one such object.
        EXPECT_TRUE(*signature == *row.signature);
    }
}

// Makes a call while a frame's jobs are under way, and shows that the update was already complete
// when the call returned: ending the frame afterwards changes neither the particle count nor the
// system's time.
TEST_F(ParticleScriptTest, ACallDuringTheFramesJobsWaitsForThemFirst)
{
    particletest::ScopedJobScheduler scheduler(3);
    scenetest::s_FrameClock = 100.0;
    // Time comes from a clock the test moves by hand, so each frame lasts exactly as long as the
    // test says and not as long as the machine takes.
    SetTimeSinceStartupOverride(&scenetest::FrameClock);
    GetTimeManager().ResetTime();
    GetTimeManager().Update();
    // Moves the clock by one sixtieth of a second and starts the update without ending it, so the
    // jobs may still be running when this returns.
    auto beginFrame = [] {
        scenetest::s_FrameClock += 1.0 / 60.0;
        GetTimeManager().Update();
        ParticleSystem::BeginUpdateAll();
    };

    GameObject& go = MakeGameObject("Busy");
    ParticleSystem& system = AddSystem(go);
    // Added with the system, as a script's AddComponent adds it.
    auto* renderer = static_cast<ParticleSystemRenderer*>(go.QueryComponent(kParticleSystemRendererClassID));
    ASSERT_NE(renderer, nullptr);
    // At 60 particles a second and 60 frames a second, a frame emits about 60 / 60 = 1 particle,
    // enough for the count to rise above zero.
    particletest::SetConstant(system.GetEmissionModule().rate, 60.0f);
    Ref<ScriptSystem> twin = Twin(system);
    // A state getter, a module getter and a setter: three kinds of access that must all wait.
    const struct
    {
        const char* what;
        std::function<void()> call;
    } calls[] = {
        {"get_isPlaying", [&] { twin->get_isPlaying(); }},
        {"get_startSize", [&] { twin->get_startSize(); }},
        {"set_loop", [&] { twin->set_loop(true); }},
    };
    for (const auto& c : calls)
    {
        SCOPED_TRACE(c.what);
        beginFrame();
        // One whole frame first, so that tBefore is the time of a finished update and the next
        // frame has something to exceed.
        ParticleSystem::EndUpdateAll();
        const float tBefore = system.GetState().t;

        // Cleared before the frame starts, so the renderer can be pending again only because of an
        // update that finished after this point.
        renderer->SetNeedsSceneUpdate(false);
        beginFrame();
        c.call();
        // Only the finished update hands the renderer its bounds.
        EXPECT_TRUE(renderer->IsInPendingList());
        // Read straight from the engine object, before the frame is ended, to catch what the
        // script call left behind.
        const size_t seen = system.GetParticleCount();
        const float tSeen = system.GetState().t;
        // Has nothing left to do if the call waited; had the call returned early, the count or the
        // time could still move here.
        ParticleSystem::EndUpdateAll();
        // The time has passed that of the frame before, so the values seen belong to the new
        // update and not to the old one.
        EXPECT_GT(tSeen, tBefore);
        EXPECT_GT(seen, 0u);
        EXPECT_EQ(system.GetParticleCount(), seen);
        EXPECT_EQ(system.GetState().t, tSeen);
    }
    // The override is global, so it is taken away here to keep later tests off the hand-moved
    // clock.
    SetTimeSinceStartupOverride(nullptr);
    GetTimeManager().ResetTime();
}

TEST_F(ParticleScriptTest, StartColorChannelsAreClampedAndRounded)
{
    ParticleSystem& system = MakeSystem("Colour");
    Ref<ScriptSystem> twin = Twin(system);
    ASSERT_TRUE(twin);
    struct Case
    {
        VelmoEngine::Color in;
        ColorRGBA32 stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values beyond both ends, non-finite values, and values near a rounding step. 0.498 x 255 +
    // 0.5 is 127.49 and gives 127, 0.002 gives 1.01 and so 1, and 0.25 gives 64.25 and so 64.
    const Case cases[] = {
        {{1.5f, -0.2f, 0.5f, 1.0f}, ColorRGBA32(255, 0, 128, 255)},
        {{0.0f, 1.0f, 0.498f, 0.002f}, ColorRGBA32(0, 255, 127, 1)},
        {{nan, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.25f},
         ColorRGBA32(0, 255, 0, 64)},
    };
    for (const Case& c : cases)
    {
        twin->set_startColor(c.in);
        // Read from the engine's field, as the script class is only being used to write it.
        const ColorRGBA32 stored = system.GetInitialModule().startColor.maxColor;
        EXPECT_EQ(stored.r, c.stored.r);
        EXPECT_EQ(stored.g, c.stored.g);
        EXPECT_EQ(stored.b, c.stored.b);
        EXPECT_EQ(stored.a, c.stored.a);
    }
}

TEST_F(ParticleScriptTest, SimulationSpaceZeroIsLocalAnythingElseWorld)
{
    ParticleSystem& system = MakeSystem("Space");
    Ref<ScriptSystem> twin = Twin(system);
    const struct
    {
        int32_t set;
        int32_t read;
        // The 0 stands between other values so that the flag has to change in both directions: 2
        // clears it, 0 sets it, 1 clears it again. The -1 shows that negative numbers count as
        // world too.
        bool moveWithTransform;
    } cases[] = {{2, 1, false}, {0, 0, true}, {1, 1, false}, {-1, 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.set);
        twin->set_simulationSpace(c.set);
        EXPECT_EQ(twin->get_simulationSpace(), c.read);
        EXPECT_EQ(system.GetReadOnlyState().moveWithTransform, c.moveWithTransform);
    }
}

TEST_F(ParticleScriptTest, StartValuesAreTheCurvesScalars)
{
    ParticleSystem& system = MakeSystem("Start");
    Ref<ScriptSystem> twin = Twin(system);
    InitialModule& initial = system.GetInitialModule();

    // Each value is checked in the engine's curve and through the script getter, so a setter and
    // getter that agreed on the wrong field would still fail.
    twin->set_startSize(3.0f);
    EXPECT_FLOAT_EQ(initial.startSize.GetScalar(), 3.0f);
    EXPECT_FLOAT_EQ(twin->get_startSize(), 3.0f);
    twin->set_startRotation(1.25f);
    EXPECT_FLOAT_EQ(initial.startRotation.GetScalar(), 1.25f);
    EXPECT_FLOAT_EQ(twin->get_startRotation(), 1.25f);

    // Cleared by hand, so that finding it set below can only be the work of the lifetime setter.
    system.GetState().invalidateProcedural = false;
    twin->set_startLifetime(7.0f);
    EXPECT_FLOAT_EQ(initial.startLifetime.GetScalar(), 7.0f);
    EXPECT_FLOAT_EQ(twin->get_startLifetime(), 7.0f);
    EXPECT_TRUE(system.GetState().invalidateProcedural);

    twin->set_loop(false);
    EXPECT_FALSE(system.GetReadOnlyState().looping);
    EXPECT_FALSE(twin->get_loop());

    // Cleared again, as the lifetime setter left it set and would hide a switch that does not
    // raise it.
    system.GetState().invalidateProcedural = false;
    twin->set_enableEmission(false);
    EXPECT_FALSE(system.GetEmissionModule().enabled);
    EXPECT_TRUE(system.GetState().invalidateProcedural);
}

TEST_F(ParticleScriptTest, EmissionSwitchLeavesAStoppingSystemStopping)
{
    ParticleSystem& system = MakeSystem("Stopping");
    Ref<ScriptSystem> twin = Twin(system);
    twin->Play(false);
    // Stopping marks the system as no longer emitting; the two switches that follow must not undo
    // that.
    twin->Stop(false);
    twin->set_enableEmission(false);
    twin->set_enableEmission(true);
    EXPECT_TRUE(system.GetEmissionModule().enabled);
    EXPECT_TRUE(system.GetState().stopEmitting); // not restarted
    EXPECT_TRUE(system.GetState().stopped);
}

TEST_F(ParticleScriptTest, TheEffectSkipsChildrenWithoutASystemAndAllBelowThem)
{
    ParticleSystem& root = MakeSystem("Root");
    GameObject* rootObject = root.GetGameObject();
    ParticleSystem& a = MakeSystem("A", rootObject);
    MakeSystem("A1", a.GetGameObject());
    // An object with a transform but no particle system. It breaks the chain, so the system below
    // it does not belong to the root's effect.
    GameObject& gap = MakeGameObject("Gap", rootObject);
    MakeSystem("Grandchild", &gap);
    MakeSystem("B", rootObject);

    // Depth first, with a parent before its children: A1 comes right after A and ahead of its
    // sibling B.
    const std::vector<std::string> expected = {"Root", "A", "A1", "B"};
    EXPECT_EQ(Names(ScriptSystem::GetParticleSystems(Twin(root))), expected);
    // A walk goes only downwards from the system it is given: neither the root nor B is found from
    // A.
    EXPECT_EQ(Names(ScriptSystem::GetParticleSystems(Twin(a))), (std::vector<std::string>{"A", "A1"}));
    EXPECT_FALSE(ScriptSystem::GetParticleSystems(Ref<ScriptSystem>()));
}

TEST_F(ParticleScriptTest, PlayStopAndPauseActOnTheEffectOrOneSystem)
{
    ParticleSystem& root = MakeSystem("Root");
    ParticleSystem& child = MakeSystem("Child", root.GetGameObject());
    GameObject& gap = MakeGameObject("Gap", root.GetGameObject());
    ParticleSystem& cutOff = MakeSystem("CutOff", &gap);
    // Systems start by themselves on awake, so without this the checks that a child is not playing
    // would fail whatever Play did.
    StopAll();
    Ref<ScriptSystem> twin = Twin(root);

    twin->Play(false);
    EXPECT_TRUE(root.IsPlaying());
    EXPECT_FALSE(child.IsPlaying());

    // The root is already playing here; the call still reaches the child, and it stops at the
    // object without a system.
    twin->Play(true);
    EXPECT_TRUE(child.IsPlaying());
    EXPECT_FALSE(cutOff.IsPlaying());
    EXPECT_TRUE(Twin(child)->get_isPlaying());

    twin->Stop(false);
    EXPECT_TRUE(root.GetState().stopEmitting);
    EXPECT_FALSE(child.GetState().stopEmitting); // the child keeps running

    // The root has stopped emitting by now, but it still counts as paused after this call, just as
    // the running child does.
    twin->Pause(true);
    EXPECT_TRUE(twin->get_isPaused());
    EXPECT_TRUE(Twin(child)->get_isPaused());
    EXPECT_FALSE(Twin(cutOff)->get_isPaused()); // never played: stopped
}

TEST_F(ParticleScriptTest, IsAliveIncludesTheChildrenByDefault)
{
    ParticleSystem& root = MakeSystem("Root");
    ParticleSystem& child = MakeSystem("Child", root.GetGameObject());
    StopAll();
    Ref<ScriptSystem> twin = Twin(root);
    EXPECT_FALSE(twin->IsAlive());

    // Only the child runs, so the answers below differ by nothing but whether the children are
    // asked.
    Twin(child)->Play(false);
    EXPECT_TRUE(twin->IsAlive());
    EXPECT_TRUE(twin->IsAlive(true));
    EXPECT_FALSE(twin->IsAlive(false));
}

TEST_F(ParticleScriptTest, ADeadSystemRaisesTheNullReference)
{
    ParticleSystem& root = MakeSystem("Root");
    Ref<ScriptSystem> twin = Twin(root);
    // Destroys the engine object alone. The script object lives on through the reference held
    // here, as it would in a script that kept a variable.
    DestroyObjectChecked(root.GetGameObject());
    m_Made.clear();
    // These pointers are dangling now.
    m_Systems.clear();

    // With children the script side first walks the hierarchy, without them it goes to the system
    // alone; both ways have to raise.
    for (bool withChildren : {true, false})
    {
        SCOPED_TRACE(withChildren);
        EXPECT_EQ(monotest::RaisedBy([&] { twin->Play(withChildren); }).first, "NullReferenceException");
        EXPECT_EQ(monotest::RaisedBy([&] { twin->Stop(withChildren); }).first, "NullReferenceException");
        EXPECT_EQ(monotest::RaisedBy([&] { twin->Pause(withChildren); }).first, "NullReferenceException");
        EXPECT_EQ(monotest::RaisedBy([&] { twin->IsAlive(withChildren); }).first, "NullReferenceException");
    }
    // Plain getters make no walk, so these check the receiver test in the bindings themselves.
    EXPECT_EQ(monotest::RaisedBy([&] { twin->get_startSize(); }).first, "NullReferenceException");
    EXPECT_EQ(monotest::RaisedBy([&] { twin->get_particleCount(); }).first, "NullReferenceException");
}

TEST_F(ParticleScriptTest, GetParticlesCopiesTheLiveParticlesUpToTheArraysLength)
{
    ParticleSystem& system = MakeSystem("Read");
    // Keeps an update from running over the buffers that are filled by hand below.
    StopAll();
    ParticleSystemParticles& ps = system.GetParticles();
    ps.Resize(3);
    // The values change with the index and differ between fields, so a copied element or field
    // that ended up in the wrong place shows.
    for (size_t i = 0; i < 3; ++i)
    {
        const float f = float(i + 1);
        ps.position[i] = Vector3f(f, -f, 0.5f * f);
        ps.velocity[i] = Vector3f(f, 0.0f, 0.0f);
        ps.animatedVelocity[i] = Vector3f(0.25f, 2.0f, -1.0f);
        ps.rotation[i] = 0.1f * f;
        ps.size[i] = 2.0f * f;
        ps.color[i] = ColorRGBA32(UInt8(10 * i), 20, 30, 255);
        // The seeds lie near the top of the unsigned range, so a detour through a signed or
        // floating type would be noticed. The second one is 0xFFFFFFF0 + 1 = 0xFFFFFFF1.
        ps.randomSeed[i] = UInt32(0xFFFFFFF0u + i);
        ps.lifetime[i] = 0.5f * f;
        ps.startLifetime[i] = 4.0f;
    }
    Ref<ScriptSystem> twin = Twin(system);
    EXPECT_EQ(twin->get_particleCount(), 3);

    using Particles = ScriptSystem::ParticleArray;
    // Two elements longer than the three particles; the marker set in element 3 shows whether the
    // copy runs past the count.
    Ref<Particles> wide = Particles::Create(5);
    (*wide)[3].m_Size = 42.0f;
    ASSERT_EQ(twin->GetParticles(wide), 3);
    // The second particle, so f is 2 in the filling loop: position (2, -2, 1), size 4 and lifetime
    // 1.
    const ScriptSystem::Particle& p = (*wide)[1];
    EXPECT_EQ(p.get_position().x, 2.0f);
    EXPECT_EQ(p.get_position().y, -2.0f);
    EXPECT_EQ(p.get_position().z, 1.0f);
    EXPECT_EQ(p.get_velocity().x, 2.25f); // own plus animated
    EXPECT_EQ(p.get_velocity().y, 2.0f);
    EXPECT_EQ(p.get_velocity().z, -1.0f);
    EXPECT_EQ(p.get_size(), 4.0f);
    EXPECT_EQ(p.get_rotation(), 0.2f);
    EXPECT_EQ(p.get_angularVelocity(), 0.0f); // the buffer keeps none
    EXPECT_EQ(p.get_lifetime(), 1.0f);
    EXPECT_EQ(p.get_startLifetime(), 4.0f);
    EXPECT_EQ(p.get_color().r, 10);
    EXPECT_EQ(p.get_color().a, 255);
    EXPECT_EQ(p.get_randomSeed(), 0xFFFFFFF1u);
    EXPECT_EQ((*wide)[3].m_Size, 42.0f); // past the count: untouched

    // From here on the buffers hold angular velocities, so the read-out must take them instead of
    // writing zero.
    ps.SetUsesAngularVelocity();
    ps.angularVelocity[0] = 3.0f;
    ps.angularVelocity[1] = -1.5f;
    // Shorter than the buffer: the copy has to end at the array's length, not at the particle
    // count.
    Ref<Particles> narrow = Particles::Create(2);
    EXPECT_EQ(twin->GetParticles(narrow), 2);
    EXPECT_EQ((*narrow)[0].m_AngularVelocity, 3.0f);
    EXPECT_EQ((*narrow)[1].m_AngularVelocity, -1.5f);
    EXPECT_EQ(twin->GetParticles(Particles::Create(0)), 0);

    // The opposite limit: room in the array, but no particles to copy.
    ps.Resize(0);
    EXPECT_EQ(twin->get_particleCount(), 0);
    EXPECT_EQ(twin->GetParticles(wide), 0);
}

TEST_F(ParticleScriptTest, GetParticlesRefusesANullOrForeignArray)
{
    ParticleSystem& system = MakeSystem("Refuse");
    Ref<ScriptSystem> twin = Twin(system);
    EXPECT_EQ(monotest::RaisedBy([&] { twin->GetParticles(nullptr); }).first, "NullReferenceException");
    LogCapture capture;
    Ref<managed::Array<float>> floats = managed::Array<float>::Create(4);
    // Called through the raw engine call, as the script method accepts only its own array type. A
    // foreign array is logged and answered with 0, where a null one raises.
    EXPECT_EQ(EC::ParticleSystem_GetParticles(twin.Get(), floats.Get()), 0);
    EXPECT_NE(capture.Console().find("must be a ParticleSystem.Particle array"), std::string::npos);
}

TEST_F(ParticleScriptTest, TheShortcutsAnswerTheParticleTwins)
{
    ParticleSystem& system = MakeSystem("Shortcut");
    Ref<VelmoEngine::GameObject> go(
        dynamic_cast<VelmoEngine::GameObject*>(GetOrCreateScriptingObject(system.GetGameObject())));
    ASSERT_TRUE(go);
    Ref<ScriptSystem> fromObject = go->get_particleSystem();
    ASSERT_TRUE(fromObject);
    // Compares addresses: the shortcut must hand out the very script object the engine already
    // has, not a second one for the same system.
    EXPECT_EQ(fromObject.Get(), Twin(system).Get());
    Ref<ScriptSystem> fromComponent = go->get_transform()->get_particleSystem();
    EXPECT_EQ(fromComponent.Get(), fromObject.Get());
    // No emitter kind exists: nothing to answer.
    EXPECT_FALSE(go->get_particleEmitter());
}
} // namespace particlescripttests
