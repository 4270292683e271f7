// 10 000 rays through PhysicsManager::Raycast (the engine's closest-hit
// cast, the hit converted to a RaycastHit) against the layer's raw
// closest-shape cast on the same scene, and against Bullet's own rayTest over
// the same boxes in a collision world of its own: 1 000 static unit boxes on a
// 40 x 25 grid, rays from above at points between and on them.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <cstdio>
#include <memory>
#include <limits>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/ModuleBenchSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsClasses.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace
{
constexpr int kColumns = 40, kRows = 25;
constexpr int kRays = 10000;
constexpr float kSpacing = 2.0f;

std::vector<Ray> s_Rays;

// The anchor: the same boxes as Bullet collision objects, found by the world's rayTest.
struct BulletScene
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};
std::unique_ptr<BulletScene> s_Bullet;

Vector3f BoxPosition(int i) { return Vector3f((i % kColumns) * kSpacing, 0.0f, (i / kColumns) * kSpacing); }

void BuildScene()
{
    s_Bullet = std::make_unique<BulletScene>();
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        const Vector3f p = BoxPosition(i);
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(&s_Bullet->box);
        object->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        s_Bullet->world.addCollisionObject(object.get());
        s_Bullet->objects.push_back(std::move(object));
    }
    // A few broadphase passes settle the static boxes into Bullet's fixed tree, as a running world has them.
    for (int i = 0; i < 4; ++i)
        s_Bullet->world.performDiscreteCollisionDetection();
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        GameObject* go = CreateObjectFromCode<GameObject>();
        Transform* transform = CreateObjectFromCode<Transform>();
        go->AttachComponent(*transform);
        transform->SetPositionAndRotation(BoxPosition(i), Quaternionf::identity());
        go->Activate();
        BoxCollider* box = CreateObjectFromCode<BoxCollider>();
        go->AttachComponent(*box);
    }
    // Straight down at points spread over the grid: about a quarter hit a box.
    for (int i = 0; i < kRays; ++i)
    {
        const float x = (i % 100) * (kColumns * kSpacing / 100.0f);
        const float z = (i / 100) * (kRows * kSpacing / 100.0f);
        s_Rays.push_back(Ray(Vector3f(x, 10.0f, z), Vector3f(0.0f, -1.0f, 0.0f)));
    }
}

void BM_EngineRaycast(benchmark::State& state)
{
    const PhysicsManager& manager = GetPhysicsManager();
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        RaycastHit hit;
        for (const Ray& ray : s_Rays)
            hits += manager.Raycast(ray, std::numeric_limits<float>::infinity(), -1, &hit) ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_EngineRaycast)->Unit(benchmark::kMillisecond);

void BM_RawLayerRaycast(benchmark::State& state)
{
    const physics3d::Scene& scene = *GetPhysicsScene();
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        physics3d::RaycastHit hit;
        for (const Ray& ray : s_Rays)
        {
            const Vector3f& o = ray.GetOrigin();
            const Vector3f& d = ray.GetDirection();
            hits += scene.raycastClosestShape(physics3d::Vec3{o.x, o.y, o.z}, physics3d::Vec3{d.x, d.y, d.z},
                                              std::numeric_limits<float>::max(), true, 0xFFFFFFFFu, hit)
                        ? 1
                        : 0;
        }
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_RawLayerRaycast)->Unit(benchmark::kMillisecond);

// Rays of 100 units (all boxes lie within 10): Bullet's rayTest needs a finite end point.
void BM_BulletRayTest(benchmark::State& state)
{
    const btCollisionWorld& world = s_Bullet->world;
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        btVector3 point;
        for (const Ray& ray : s_Rays)
        {
            const Vector3f& o = ray.GetOrigin();
            const Vector3f& d = ray.GetDirection();
            const btVector3 from(o.x, o.y, o.z), to = from + btVector3(d.x, d.y, d.z) * 100.0f;
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            world.rayTest(from, to, callback);
            if (callback.hasHit())
            {
                ++hits;
                point = callback.m_hitPointWorld;
            }
        }
        benchmark::DoNotOptimize(point);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_BulletRayTest)->Unit(benchmark::kMillisecond);

} // namespace

const bool s_Registered = bench::Register({
    .setUp = [] {
        StartEngineClasses(&bench::DeclareModuleClasses<&DeclarePhysicsClasses>);
        CreateMissingGlobalManagersFromCode();
        if (GetPhysicsSDK() == nullptr)
            InitializePhysics();
        if (GetPhysicsScene() == nullptr || GetPhysicsManagerPtr() == nullptr)
            return false;
        BuildScene();
        return true;
    },
    .report = [](const RatioReporter& reporter) {
        std::printf("Ratios:\n");
        bench::PrintRatio(reporter, "PhysicsManager::Raycast / layer raycastClosestShape (goal <= 1.2)",
                          "BM_EngineRaycast", "BM_RawLayerRaycast");
        bench::PrintRatio(reporter, "PhysicsManager::Raycast / Bullet rayTest (goal <= 1.5)", "BM_EngineRaycast",
                          "BM_BulletRayTest");
    },
    .tearDown = [] { s_Bullet.reset(); },
});
