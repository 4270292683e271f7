// 1 000 dynamic boxes (game objects with Rigidbody and BoxCollider) dropped
// in a 10 x 10 x 10 block onto a static plane (a wide flat box) and settling:
// 600 fixed steps of 0.02 s through PhysicsManager::FixedUpdate (the kit
// step, pose write-back to the transforms, report delivery) against the same
// bodies in a btDiscreteDynamicsWorld of their own, stepped directly with
// every awake body's pose read after each step. A second anchor gives the raw
// bodies the layer's shape form (a compound holding the box), so the share
// of the shape form and the share of the layers can be told apart.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>
#include "Bench/BenchMain.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsClasses.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace
{
constexpr int kSide = 10;
constexpr int kBoxes = kSide * kSide * kSide;
constexpr int kSteps = 600;
constexpr float kTimeStep = 0.02f;
constexpr float kBoxSize = 1.0f;
constexpr float kPlaneHalf = 30.0f;
constexpr float kFriction = 0.6f;       // the manager's default material
constexpr float kAngularDamping = 0.05f; // Rigidbody's default angular drag
constexpr float kSleepLinear = 0.15f, kSleepAngular = 0.14f;
constexpr float kMaxAngularVelocity = 7.0f;

Vector3f BoxStart(int i)
{
    const int x = i % kSide, z = (i / kSide) % kSide, y = i / (kSide * kSide);
    // Odd layers shifted so the block does not stand in perfect columns.
    const float shift = (y % 2) * 0.25f;
    return Vector3f(-7.0f + x * 1.5f + shift, 1.0f + y * 1.5f, -7.0f + z * 1.5f + shift);
}

std::vector<SInt32> s_Objects;

GameObject& MakeGameObject(const Vector3f& position)
{
    GameObject* go = CreateObjectFromCode<GameObject>();
    Transform* transform = CreateObjectFromCode<Transform>();
    go->AttachComponent(*transform);
    transform->SetPositionAndRotation(position, Quaternionf::identity());
    go->Activate();
    s_Objects.push_back(go->GetInstanceID());
    return *go;
}

template<class T>
T& Add(GameObject& go)
{
    T* component = CreateObjectFromCode<T>();
    go.AttachComponent(*component);
    return *component;
}

void BuildEngineScene()
{
    Add<BoxCollider>(MakeGameObject(Vector3f(0.0f, -0.5f, 0.0f))).SetSize(Vector3f(2 * kPlaneHalf, 1.0f, 2 * kPlaneHalf));
    for (int i = 0; i < kBoxes; ++i)
    {
        GameObject& go = MakeGameObject(BoxStart(i));
        Add<Rigidbody>(go);
        Add<BoxCollider>(go).SetSize(Vector3f(kBoxSize, kBoxSize, kBoxSize));
    }
}

void DestroyEngineScene()
{
    for (SInt32 id : s_Objects)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectChecked(object);
    s_Objects.clear();
}

// The raw world: Bullet's usual parts, the kit's gravity, iterations, sleep
// thresholds, friction, damping and angular velocity limit; mass 1 per box.
struct RawWorld
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;

    explicit RawWorld(bool compounds)
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        // Solver iterations: Bullet's default of 10, which is also the kit's floor.
        btCollisionShape* plane = Shape(btVector3(kPlaneHalf, 0.5f, kPlaneHalf), compounds);
        Body(plane, 0.0f, btVector3(0.0f, -0.5f, 0.0f));
        btCollisionShape* box = Shape(btVector3(0.5f, 0.5f, 0.5f) * kBoxSize, compounds);
        for (int i = 0; i < kBoxes; ++i)
        {
            const Vector3f start = BoxStart(i);
            btRigidBody* body = Body(box, 1.0f, btVector3(start.x, start.y, start.z));
            body->setDamping(0.0f, kAngularDamping);
            body->setSleepingThresholds(kSleepLinear, kSleepAngular);
        }
    }
    ~RawWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    btCollisionShape* Shape(const btVector3& halfExtents, bool compound)
    {
        shapes.push_back(std::make_unique<btBoxShape>(halfExtents));
        if (!compound)
            return shapes.back().get();
        auto holder = std::make_unique<btCompoundShape>(true, 1);
        btTransform identity;
        identity.setIdentity();
        holder->addChildShape(identity, shapes.back().get());
        shapes.push_back(std::move(holder));
        return shapes.back().get();
    }
    btRigidBody* Body(btCollisionShape* shape, float mass, const btVector3& position)
    {
        btTransform pose;
        pose.setIdentity();
        pose.setOrigin(position);
        states.push_back(std::make_unique<btDefaultMotionState>(pose));
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, states.back().get(), shape, inertia);
        // Bullet multiplies the two frictions; the kit's material combine averages them.
        info.m_friction = std::sqrt(kFriction);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
};

// After the last step: awake bodies and the pile's mean height, so the sides
// can be seen to simulate the same scene.
void CountPile(const std::vector<float>& heights, int awake, benchmark::State& state)
{
    float sum = 0.0f;
    for (float y : heights)
        sum += y;
    state.counters["bodies"] = static_cast<double>(heights.size());
    state.counters["awake"] = awake;
    state.counters["mean_y"] = heights.empty() ? 0.0 : sum / heights.size();
}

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
        std::vector<float> heights;
        int awake = 0;
        for (SInt32 id : s_Objects)
            if (GameObject* go = dynamic_cast<GameObject*>(Object::IDToPointer(id)))
                if (Rigidbody* body = go->QueryComponent<Rigidbody>())
                {
                    heights.push_back(body->GetPosition().y);
                    awake += body->IsResting() ? 0 : 1;
                }
        CountPile(heights, awake, state);
        DestroyEngineScene();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EngineFixedUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);

void RawSteps(benchmark::State& state, bool compounds)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto raw = std::make_unique<RawWorld>(compounds);
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            // The kit's angular velocity limit, as it applies it before each step.
            for (auto& body : raw->bodies)
                if (body->getAngularVelocity().length2() > kMaxAngularVelocity * kMaxAngularVelocity)
                    body->setAngularVelocity(body->getAngularVelocity().normalized() * kMaxAngularVelocity);
            raw->world.stepSimulation(kTimeStep, 0, kTimeStep);
            float sum = 0.0f;
            for (auto& body : raw->bodies)
                if (body->isActive())
                {
                    const btTransform& pose = body->getWorldTransform();
                    sum += pose.getOrigin().x() + pose.getRotation().w();
                }
            benchmark::DoNotOptimize(sum);
        }
        state.PauseTiming();
        std::vector<float> heights;
        int awake = 0;
        for (size_t i = 1; i < raw->bodies.size(); ++i)
        {
            heights.push_back(raw->bodies[i]->getWorldTransform().getOrigin().y());
            awake += raw->bodies[i]->isActive() ? 1 : 0;
        }
        CountPile(heights, awake, state);
        raw.reset();
        state.ResumeTiming();
    }
}

void BM_RawBullet(benchmark::State& state) { RawSteps(state, false); }
BENCHMARK(BM_RawBullet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawBulletCompounds(benchmark::State& state) { RawSteps(state, true); }
BENCHMARK(BM_RawBulletCompounds)->Unit(benchmark::kMillisecond)->Iterations(3);

void DeclareBenchClasses()
{
    DeclarePhysicsClasses();
    if (FindClassInfo(Behaviour::kClassID) == nullptr)
        DeclareClass<Behaviour>();
    if (FindClassInfo(Transform::kClassID) == nullptr)
        DeclareClass<Transform>();
    if (FindClassInfo(TimeManager::kClassID) == nullptr)
        DeclareClass<TimeManager>();
}
} // namespace

const bool s_Registered = bench::Register({
    .setUp = [] {
        StartEngineClasses(&DeclareBenchClasses);
        CreateMissingGlobalManagersFromCode();
        if (GetPhysicsSDK() == nullptr)
            InitializePhysics();
        GetTimeManager().SetFixedDeltaTime(kTimeStep);
        PhysicsManager& manager = GetPhysicsManager();
        manager.Reset();
        manager.PostLoad(0);
        return GetPhysicsScene() != nullptr;
    },
    .report = [](const RatioReporter& reporter) {
        std::printf("Ratios:\n");
        bench::PrintRatio(reporter, "PhysicsManager::FixedUpdate / Bullet stepSimulation (goal <= 1.2)",
                          "BM_EngineFixedUpdate/iterations:3", "BM_RawBullet/iterations:3");
        bench::PrintRatio(reporter, "PhysicsManager::FixedUpdate / Bullet with compound shapes",
                          "BM_EngineFixedUpdate/iterations:3", "BM_RawBulletCompounds/iterations:3");
    },
    .tearDown = [] { CleanupPhysics(); },
});
