#pragma once
// The base of a module's test fixture: the engine's classes with the
// module's and the declared test classes (once per process, with the global
// managers made from code), a frame clock the time manager reads, and game
// objects and components made from code. The fixture destroys the objects in
// its TearDown (DestroyObjects) and says what one frame runs (RunFrame).
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace scenetest
{
inline SceneTestClass<Behaviour> s_ModuleBehaviourClass;
inline SceneTestClass<Transform> s_ModuleTransformClass;
inline SceneTestClass<TimeManager> s_ModuleTimeManagerClass;

// Once per process for the module whose classes DeclareModuleClasses declares.
template<void (*DeclareModuleClasses)()>
void EnsureModuleRuntime()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    StartEngineClasses([] {
        DeclareModuleClasses();
        DeclareTestClasses();
    });
    CreateMissingGlobalManagersFromCode();
}

// The frame clock the time manager reads in these tests.
inline double s_FrameClock = 0.0;
inline double FrameClock() { return s_FrameClock; }

class ModuleTest : public ::testing::Test
{
protected:
    static constexpr double kFrameTime = 0.05;

    // The clock at 100 s for the time manager, with its fixed step.
    static void StartFrameClock(float fixedStep)
    {
        s_FrameClock = 100.0;
        SetTimeSinceStartupOverride(&FrameClock);
        GetTimeManager().SetFixedDeltaTime(fixedStep);
    }

    void DestroyObjects()
    {
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object);
        m_Objects.clear();
    }

    // An active game object with a transform at the pose, destroyed in TearDown.
    GameObject& MakeGameObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                               const Quaternionf& rotation = Quaternionf::identity(), Transform* parent = nullptr,
                               int layer = 0)
    {
        GameObject* go = CreateObjectFromCode<GameObject>();
        go->SetName(name);
        go->SetLayer(layer);
        Transform* transform = CreateObjectFromCode<Transform>();
        go->AttachComponent(*transform);
        if (parent != nullptr)
            transform->SetParent(parent);
        transform->SetPositionAndRotation(position, rotation);
        go->Activate();
        m_Objects.push_back(go->GetInstanceID());
        return *go;
    }
    // Any object made from code, destroyed in TearDown.
    template<class T>
    T& MakeObject()
    {
        T* object = CreateObjectFromCode<T>();
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }

    static Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.GetTransformComponent()); }

    // A component made from code, attached to the (active) game object, so
    // that it makes its module objects as it would on load.
    template<class T>
    T& AddComponent(GameObject& go)
    {
        T* component = CreateObjectFromCode<T>();
        go.AttachComponent(*component);
        return *component;
    }

    // One frame in the player's order of the module's steps; the clock moves
    // on by kFrameTime afterwards.
    virtual void RunFrame() = 0;
    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            RunFrame();
    }

    std::vector<SInt32> m_Objects;
};
} // namespace scenetest
