// 10 000 rays through PhysicsManager::Raycast (the engine's closest-hit
// cast, the hit converted to a RaycastHit)
// against the layer's raw closest-shape cast on the same scene: 400 static
// unit boxes on a 20 x 20 grid, rays from above at points between and on them.
#include <benchmark/benchmark.h>

#include <cstdio>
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
// Setup starts the engine's physics, builds the grid of boxes and fills s_Rays once; both
// benchmarks then only read that scene and ray list. One iteration is a pass over every ray, and
// each side publishes its hit count, so a difference in what they find shows next to the times.
// The report divides the two pass times.
constexpr int kGrid = 20;
constexpr int kRays = 10000;
constexpr float kSpacing = 2.0f;

// BuildScene appends without clearing, so a second call would double the rays of each pass.
std::vector<Ray> s_Rays;

void BuildScene()
{
    for (int i = 0; i < kGrid * kGrid; ++i)
    {
        GameObject* go = CreateObjectFromCode<GameObject>();
        Transform* transform = CreateObjectFromCode<Transform>();
        go->AttachComponent(*transform);
        // Column from the remainder, row from the quotient: i = 43 lands at x = 6, z = 4.
        transform->SetPositionAndRotation(Vector3f((i % kGrid) * kSpacing, 0.0f, (i / kGrid) * kSpacing),
                                          Quaternionf::identity());
        go->Activate();
        BoxCollider* box = CreateObjectFromCode<BoxCollider>();
        go->AttachComponent(*box);
    }
    // Straight down at points spread over the grid: about a quarter hit a box.
    for (int i = 0; i < kRays; ++i)
    {
        // 100 points per row, 0.4 apart: ray 1234 starts at x = 13.6, z = 4.8. The rows cover the
        // grid evenly because kRays is 100 x 100.
        const float x = (i % 100) * (kGrid * kSpacing / 100.0f);
        const float z = (i / 100) * (kGrid * kSpacing / 100.0f);
        s_Rays.push_back(Ray(Vector3f(x, 10.0f, z), Vector3f(0.0f, -1.0f, 0.0f)));
    }
}

void BM_EngineRaycast(benchmark::State& state)
{
    const PhysicsManager& manager = GetPhysicsManager();
    int hits = 0;
    for (auto _ : state)
    {
        // Reset on each pass, so the counter holds one pass's hits however many iterations run.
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
    // Setup has already checked that this pointer is not null.
    const physics3d::Scene& scene = *GetPhysicsScene();
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        physics3d::RaycastHit hit;
        for (const Ray& ray : s_Rays)
        {
            // The conversion to the layer's vectors is inside the timed loop and counts toward the
            // raw side.
            const Vector3f& o = ray.GetOrigin();
            const Vector3f& d = ray.GetDirection();
            hits += scene.raycastClosestShape(physics3d::Vec3{o.x, o.y, o.z}, physics3d::Vec3{d.x, d.y, d.z},
                                              std::numeric_limits<float>::max(), true, 0xFFFFFFFFu, hit)
                        ? 1
                        : 0;
        }
        benchmark::DoNotOptimize(hit);
    }
    // Should match the engine side's count; otherwise the ratio compares different work.
    state.counters["hits"] = hits;
}
BENCHMARK(BM_RawLayerRaycast)->Unit(benchmark::kMillisecond);

} // namespace

const bool s_Registered = bench::Register({
    .setUp = [] {
        StartEngineClasses(&bench::DeclareModuleClasses<&DeclarePhysicsClasses>);
        CreateMissingGlobalManagersFromCode();
        // Initializes physics only when no SDK exists yet.
        if (GetPhysicsSDK() == nullptr)
            InitializePhysics();
        // Checked before BuildScene, so a failed start leaves no boxes or rays behind.
        if (GetPhysicsScene() == nullptr || GetPhysicsManagerPtr() == nullptr)
            return false;
        BuildScene();
        return true;
    },
    .report = [](const RatioReporter& reporter) {
        std::printf("Ratios:\n");
        // These names must match the benchmark functions, or the report cannot find their times.
        bench::PrintRatio(reporter, "PhysicsManager::Raycast / layer raycastClosestShape (goal <= 1.2)",
                          "BM_EngineRaycast", "BM_RawLayerRaycast");
    },
});
