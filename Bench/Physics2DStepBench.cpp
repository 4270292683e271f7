// 1 000 dynamic boxes (game objects with Rigidbody2D and BoxCollider2D)
// falling into a walled pit: 600 fixed steps of 0.02 s through
// Physics2DManager::Step (world step, pose write-back to the transforms,
// contact dispatch) against the same bodies in a b2World of their own,
// stepped directly with every awake body's pose read after each step.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>
#include <cstdio>
#include <vector>
#include "Bench/BenchMain.h"
#include "Bench/ModuleBenchSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Physics2DClasses.h"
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

// The same bodies as the engine makes them: mass 1 (density 1 / area),
// friction 0.4, no bounce, angular drag 0.05, the pit on one static body.
std::unique_ptr<b2World> BuildRawWorld()
{
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, -9.81f));
    b2BodyDef groundDef;
    b2Body* ground = world->CreateBody(&groundDef);
    for (const Slab& slab : kPit)
    {
        b2PolygonShape shape;
        shape.SetAsBox(slab.halfWidth, slab.halfHeight, b2Vec2(slab.x, slab.y), 0.0f);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.friction = 0.4f;
        ground->CreateFixture(&fixture);
    }
    for (int i = 0; i < kColumns * kRows; ++i)
    {
        const Vector2f start = BoxStart(i);
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(start.x, start.y);
        def.angularDamping = 0.05f;
        b2Body* body = world->CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(kBoxSize * 0.5f, kBoxSize * 0.5f);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = 1.0f / (kBoxSize * kBoxSize);
        fixture.friction = 0.4f;
        body->CreateFixture(&fixture);
    }
    return world;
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
    Physics2DManager& manager = *GetPhysics2DManager();
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildEngineScene();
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
        std::unique_ptr<b2World> world = BuildRawWorld();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            world->Step(kTimeStep, settings.m_VelocityIterations, settings.m_PositionIterations);
            float sum = 0.0f;
            for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
                if (body->IsAwake())
                    sum += body->GetPosition().x + body->GetAngle();
            benchmark::DoNotOptimize(sum);
        }
        state.PauseTiming();
        CountPile(*world, state);
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawB2World)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    },
});
