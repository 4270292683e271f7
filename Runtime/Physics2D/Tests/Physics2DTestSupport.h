#pragma once
// The 2D module's test fixture: the engine's classes with the module's
// (DeclarePhysics2DClasses) and the scene tests' declared classes, global
// managers made from code (so the 2D world exists: Physics2DSettings's class
// initialisation creates it), and frames driven as the player drives them:
// the time manager's fixed-step loop with the FixedUpdate behaviours and
// Physics2DManager::Step per fixed step, then Physics2DManager::Interpolate.
//
//     class MyTest : public physics2dtest::Physics2DTest {};
//     TEST_F(MyTest, Falls)
//     {
//         GameObject& go = MakeGameObject("Box", Vector3f(0, 5, 0));
//         Rigidbody2D& body = AddComponent<Rigidbody2D>(go);
//         RunFrames(10);       // 10 frames of 0.05 s: 2 or 3 fixed steps each
//         RunFixedSteps(3);    // or single fixed steps, without a frame
//     }
//
// Game objects made here are destroyed in TearDown; the settings are reset
// (defaults, tunables applied) in SetUp and the world is left empty of
// bodies other than the shared static body once the objects are gone.
// Test files declare further classes with scenetest::SceneTestClass<T>.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Physics2D/Contacts2D.h"
#include "Runtime/Physics2D/Physics2DRegistration.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace physics2dtest
{
inline scenetest::SceneTestClass<Behaviour> s_BehaviourClass;
inline scenetest::SceneTestClass<Transform> s_TransformClass;
inline scenetest::SceneTestClass<TimeManager> s_TimeManagerClass;

inline void DeclareTestAndModuleClasses()
{
    DeclarePhysics2DClasses();
    scenetest::DeclareTestClasses();
}

// Once per process.
inline void EnsurePhysics2DRuntime()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    StartEngineClasses(&DeclareTestAndModuleClasses);
    CreateMissingGlobalManagersFromCode();
}

// The frame clock the time manager reads in these tests.
inline double s_FrameClock = 0.0;
inline double FrameClock() { return s_FrameClock; }

class Physics2DTest : public ::testing::Test
{
protected:
    static constexpr double kFrameTime = 0.05;

    void SetUp() override
    {
        EnsurePhysics2DRuntime();
        s_FrameClock = 100.0;
        SetTimeSinceStartupOverride(&FrameClock);
        GetTimeManager().SetFixedDeltaTime(0.02f);
        GetTimeManager().ResetTime();
        Physics2DSettings& settings = GetPhysics2DSettings();
        settings.Reset();
        settings.ApplyGravity();
    }

    void TearDown() override
    {
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object);
        m_Objects.clear();
        // The runtime stays up across tests: the listener's storage must not
        // outlive the last one (nothing labelled is freed after exit).
        GetCollisionListener2D().Clear();
        SetTimeSinceStartupOverride(nullptr);
    }

    // An active game object with a transform at the pose, destroyed in TearDown.
    GameObject& MakeGameObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                               const Quaternionf& rotation = Quaternionf::identity(), Transform* parent = nullptr)
    {
        GameObject* go = CreateObjectFromCode<GameObject>();
        go->SetName(name);
        Transform* transform = CreateObjectFromCode<Transform>();
        go->AttachComponent(*transform);
        if (parent != nullptr)
            transform->SetParent(parent);
        transform->SetPositionAndRotation(position, rotation);
        go->Activate();
        m_Objects.push_back(go->GetInstanceID());
        return *go;
    }

    static Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.GetTransformComponent()); }

    // A component made from code, attached to the (active) game object, so
    // that it gets its Box2D objects as it would on load.
    template<class T>
    T& AddComponent(GameObject& go)
    {
        T* component = CreateObjectFromCode<T>();
        go.AttachComponent(*component);
        return *component;
    }

    // One frame: the time update, then per fixed step the FixedUpdate
    // behaviours and the 2D step, then the interpolation; the clock moves on
    // by kFrameTime afterwards.
    void RunFrame()
    {
        TimeManager& time = GetTimeManager();
        time.Update();
        while (time.StepFixedTime())
        {
            GetFixedBehaviourManager().Update();
            GetPhysics2DManager()->Step();
        }
        GetPhysics2DManager()->Interpolate();
        s_FrameClock += kFrameTime;
    }
    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            RunFrame();
    }
    // Steps without frames (the time manager is left alone).
    void RunFixedSteps(int count)
    {
        for (int i = 0; i < count; ++i)
            GetPhysics2DManager()->Step();
    }

    std::vector<SInt32> m_Objects;
};
} // namespace physics2dtest
