// 1 000 dynamic boxes (game objects with Rigidbody and BoxCollider) dropped
// on a ground slab and settling for 600 fixed steps of 0.02 s through
// PhysicsManager::FixedUpdate (kit step, pose write-back to the transforms,
// reports) against the same boxes in a Bullet world of their own, stepped
// directly with every awake body's pose read after each step.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/ModuleBenchSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsClasses.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace
{
constexpr int kSide = 10; // 10 x 10 x 10 boxes
constexpr int kSteps = 600;
constexpr float kTimeStep = 0.02f;
constexpr float kGroundHalf = 20.0f;

Vector3f BoxStart(int i)
{
    const int x = i % kSide, z = (i / kSide) % kSide, y = i / (kSide * kSide);
    // Staggered layers so the pile does not stand in perfect columns.
    return Vector3f(-6.0f + x * 1.3f + (y % 2) * 0.3f, 1.0f + y * 1.3f, -6.0f + z * 1.3f);
}

bench::SceneObjects s_Objects;

GameObject& MakeGameObject(const Vector3f& position) { return s_Objects.Make(position); }

void BuildEngineScene()
{
    bench::Add<BoxCollider>(MakeGameObject(Vector3f(0.0f, -0.5f, 0.0f))).SetSize(Vector3f(kGroundHalf * 2, 1.0f, kGroundHalf * 2));
    for (int i = 0; i < kSide * kSide * kSide; ++i)
    {
        GameObject& go = MakeGameObject(BoxStart(i));
        bench::Add<BoxCollider>(go);
        bench::Add<Rigidbody>(go);
    }
}

void DestroyEngineScene()
{
    s_Objects.DestroyAll();
}

// The same boxes in Bullet: unit boxes of mass 1, angular damping 0.05, one
// step of exactly dt, with the kit's contact and sleep settings: Bullet multiplies
// the two frictions where the kit averages them, so each body holds the root of
// the default material's 0.6; the sleep speeds are the kit's defaults (0.15, 0.14).
struct RawWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape groundShape{btVector3(kGroundHalf, 0.5f, kGroundHalf)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    RawWorld()
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        Add(groundShape, 0.0f, btVector3(0.0f, -0.5f, 0.0f));
        for (int i = 0; i < kSide * kSide * kSide; ++i)
        {
            const Vector3f start = BoxStart(i);
            Add(boxShape, 1.0f, btVector3(start.x, start.y, start.z));
        }
    }
    ~RawWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    void Add(btCollisionShape& shape, float mass, const btVector3& position)
    {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f)
            shape.calculateLocalInertia(mass, inertia);
        states.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), position)));
        btRigidBody::btRigidBodyConstructionInfo info(mass, states.back().get(), &shape, inertia);
        info.m_friction = std::sqrt(0.6f);
        info.m_angularDamping = 0.05f;
        info.m_linearSleepingThreshold = 0.15f;
        info.m_angularSleepingThreshold = 0.14f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
};

void BM_EngineFixedUpdate(benchmark::State& state)
{
    PhysicsManager& manager = GetPhysicsManager();
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildEngineScene();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            manager.FixedUpdate();
        state.PauseTiming();
        DestroyEngineScene();
        // A fresh scene, as the anchor's fresh world: in the old one the next pass's
        // proxies get new ids, the pairs another order, and the pile falls otherwise.
        PhysicsManager::RecreateSceneIfEmpty();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EngineFixedUpdate)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawBullet(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto raw = std::make_unique<RawWorld>();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            raw->world.stepSimulation(kTimeStep, 0, kTimeStep);
            float sum = 0.0f;
            for (auto& body : raw->bodies)
                if (body->isActive())
                    sum += body->getWorldTransform().getOrigin().y() + body->getWorldTransform().getRotation().w();
            benchmark::DoNotOptimize(sum);
        }
        state.PauseTiming();
        raw.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawBullet)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

const bool s_Registered = bench::Register({
    .setUp = [] {
        StartEngineClasses(&bench::DeclareModuleClasses<&DeclarePhysicsClasses>);
        CreateMissingGlobalManagersFromCode();
        GetTimeManager().SetFixedDeltaTime(kTimeStep);
        return GetPhysicsSDK() != nullptr && GetPhysicsManagerPtr() != nullptr;
    },
    .report = [](const RatioReporter& reporter) {
        std::printf("Ratios:\n");
        bench::PrintRatio(reporter, "PhysicsManager::FixedUpdate / Bullet step (goal <= 1.2)",
                          "BM_EngineFixedUpdate/iterations:1", "BM_RawBullet/iterations:1");
    },
    .tearDown = [] { CleanupPhysics(); },
    // Medians of interleaved passes: on a shared machine one pass of a side
    // alone ranges by a quarter, and a fixed order gives each side its own bursts.
    .options = {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true"},
});
