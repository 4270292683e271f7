// 1 000 dynamic boxes (game objects with Rigidbody2D and BoxCollider2D)
// falling into a walled pit: 600 fixed steps of 0.02 s through
// Physics2DManager::Step (world step, sensor pass, velocity restores, pose
// write-back to the transforms, contact dispatch) against b2World::Step on
// the same world (the module's, listener and filter detached), with every
// awake body's pose read after each step. Each pass gets a world of its own
// built the same way, so both sides simulate the same pile step for step.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>
#include <chrono>
#include <cstdio>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/ModuleBenchSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Contacts2D.h"
#include "Runtime/Physics2D/Physics2DRegistration.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace
{
constexpr int kColumns = 25;
constexpr int kRows = 40;
constexpr int kSteps = 600;
constexpr float kTimeStep = 0.02f;
constexpr float kBoxSize = 0.5f;
constexpr float kPitHalfWidth = 10.0f;
constexpr float kWallHeight = 40.0f;

// The pit and the boxes' start poses, shared by both sides.
struct Slab
{
    float x, y, halfWidth, halfHeight;
};
constexpr Slab kPit[] = {{0.0f, -0.5f, kPitHalfWidth + 1.0f, 0.5f},
                         {-kPitHalfWidth - 0.5f, kWallHeight * 0.5f, 0.5f, kWallHeight * 0.5f},
                         {kPitHalfWidth + 0.5f, kWallHeight * 0.5f, 0.5f, kWallHeight * 0.5f}};
Vector2f BoxStart(int i)
{
    const int column = i % kColumns, row = i / kColumns;
    // Staggered rows so the pile does not stand in perfect columns.
    return Vector2f(-9.0f + column * 0.75f + (row % 2) * 0.3f, 1.0f + row * 0.75f);
}

bench::SceneObjects s_Objects;

// The 2D boxes live in the x, y plane.
GameObject& MakeGameObject(const Vector2f& position) { return s_Objects.Make(Vector3f(position.x, position.y, 0.0f)); }
using bench::Add;

void BuildEngineScene()
{
    for (const Slab& slab : kPit)
        Add<BoxCollider2D>(MakeGameObject(Vector2f(slab.x, slab.y)))
            .SetSize(Vector2f(slab.halfWidth * 2.0f, slab.halfHeight * 2.0f));
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        GameObject& go = MakeGameObject(BoxStart(i));
        Add<Rigidbody2D>(go);
        Add<BoxCollider2D>(go).SetSize(Vector2f(kBoxSize, kBoxSize));
    }
}

void DestroyEngineScene()
{
    s_Objects.DestroyAll();
}

// A fresh module world for each pass: Box2D's proxy and pair order follow
// the world's history, and the pile follows that order.
void ResetWorld()
{
    CleanupPhysics2DManager();
    InitializePhysics2DManager();
    GetPhysics2DSettings().ApplyGravity();
}

// After the last step: the awake dynamic bodies and the pile's mean height,
// so the two sides can be seen to simulate the same scene.
void CountPile(b2World& world, benchmark::State& state)
{
    int dynamic = 0, awake = 0;
    float height = 0.0f;
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody)
        {
            ++dynamic;
            awake += body->IsAwake() ? 1 : 0;
            height += body->GetPosition().y;
        }
    state.counters["bodies"] = dynamic;
    state.counters["awake"] = awake;
    state.counters["mean_y"] = dynamic > 0 ? height / dynamic : 0.0f;
}

void BM_EngineStep(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetWorld();
        BuildEngineScene();
        Physics2DManager& manager = *GetPhysics2DManager();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            manager.Step();
        state.PauseTiming();
        CountPile(*GetPhysics2DWorld(), state);
        DestroyEngineScene();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EngineStep)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawB2World(benchmark::State& state)
{
    const Physics2DSettings& settings = GetPhysics2DSettings();
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetWorld();
        BuildEngineScene();
        b2World& world = *GetPhysics2DWorld();
        // The bare world: no listener or filter calls (neither changes a contact here).
        world.SetContactListener(nullptr);
        world.SetContactFilter(nullptr);
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            world.Step(kTimeStep, settings.m_VelocityIterations, settings.m_PositionIterations);
            float sum = 0.0f;
            for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
                if (body->IsAwake())
                    sum += body->GetPosition().x + body->GetAngle();
            benchmark::DoNotOptimize(sum);
        }
        state.PauseTiming();
        CountPile(world, state);
        SetPhysics2DContactHooks(GetPhysics2DContactHooks());
        DestroyEngineScene();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawB2World)->Unit(benchmark::kMillisecond)->Iterations(3);

// The split: Physics2DManager::Step's passes one by one, each timed (for
// this scene: no interpolation, no overrides pending, no parents).
struct Split
{
    double worldStep = 0.0, sensorPass = 0.0, restores = 0.0, writeBack = 0.0, dispatch = 0.0;
    int passes = 0;
};
Split s_Split;

void BM_EngineStepSplit(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const Physics2DSettings& settings = GetPhysics2DSettings();
    auto seconds = [](Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); };
    for (auto _ : state)
    {
        ResetWorld();
        BuildEngineScene();
        Physics2DManager& manager = *GetPhysics2DManager();
        b2World& world = *GetPhysics2DWorld();
        const Physics2DContactHooks& hooks = GetPhysics2DContactHooks();
        for (int step = 0; step < kSteps; ++step)
        {
            const Clock::time_point t0 = Clock::now();
            world.Step(kTimeStep, settings.m_VelocityIterations, settings.m_PositionIterations);
            const Clock::time_point t1 = Clock::now();
            hooks.afterWorldStep();
            const Clock::time_point t2 = Clock::now();
            manager.SetColliderTransformMessages(false);
            for (int depth = 0; depth < Physics2DManager::kDepthBucketCount; ++depth)
                for (const IntrusiveListNode<Rigidbody2D>& node : manager.GetDepthBucket(depth))
                    if (Rigidbody2D& body = *node.GetOwner(); body.IsActive())
                    {
                        body.RestoreVelocity();
                        body.RestoreAngularVelocity();
                    }
            const Clock::time_point t3 = Clock::now();
            for (int depth = 0; depth < Physics2DManager::kDepthBucketCount; ++depth)
                for (const IntrusiveListNode<Rigidbody2D>& node : manager.GetDepthBucket(depth))
                    if (Rigidbody2D& body = *node.GetOwner(); body.IsActive())
                        body.WriteBodyPoseToTransform();
            manager.SetColliderTransformMessages(true);
            const Clock::time_point t4 = Clock::now();
            hooks.reportCollisions();
            const Clock::time_point t5 = Clock::now();
            s_Split.worldStep += seconds(t0, t1);
            s_Split.sensorPass += seconds(t1, t2);
            s_Split.restores += seconds(t2, t3);
            s_Split.writeBack += seconds(t3, t4);
            s_Split.dispatch += seconds(t4, t5);
        }
        ++s_Split.passes;
        CountPile(world, state);
        DestroyEngineScene();
    }
}
BENCHMARK(BM_EngineStepSplit)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

const bool s_Registered = bench::Register({
    .setUp = [] {
        StartEngineClasses(&bench::DeclareModuleClasses<&DeclarePhysics2DClasses>);
        CreateMissingGlobalManagersFromCode();
        GetTimeManager().SetFixedDeltaTime(kTimeStep);
        GetPhysics2DSettings().Reset();
        GetPhysics2DSettings().ApplyGravity();
        return GetPhysics2DManager() != nullptr;
    },
    .report = [](const RatioReporter& reporter) {
        std::printf("Ratios:\n");
        bench::PrintRatio(reporter, "Physics2DManager::Step / b2World::Step (goal <= 1.2)", "BM_EngineStep/iterations:3",
                          "BM_RawB2World/iterations:3");
        if (s_Split.passes > 0)
        {
            const double scale = 1000.0 / s_Split.passes;
            std::printf("Split of one pass (ms): world step %.1f, sensor pass %.1f, velocity restores %.1f, "
                        "write-back %.1f, contact dispatch %.1f\n",
                        s_Split.worldStep * scale, s_Split.sensorPass * scale, s_Split.restores * scale,
                        s_Split.writeBack * scale, s_Split.dispatch * scale);
        }
    },
});
