#pragma once
// What a module's benchmark shares: the classes it starts the engine with
// (the module's, then the scene classes its objects need when the module did
// not declare them) and the game objects it builds and destroys.
//   StartEngineClasses(&bench::DeclareModuleClasses<&DeclarePhysicsClasses>);
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace bench {

template <void (*DeclareModule)()>
void DeclareModuleClasses()
{
    DeclareModule();
    if (FindClassInfo(Behaviour::kClassID) == nullptr)
        DeclareClass<Behaviour>();
    if (FindClassInfo(Transform::kClassID) == nullptr)
        DeclareClass<Transform>();
    if (FindClassInfo(TimeManager::kClassID) == nullptr)
        DeclareClass<TimeManager>();
}

template <class T>
T& Add(GameObject& go)
{
    T* component = CreateObjectFromCode<T>();
    go.AttachComponent(*component);
    return *component;
}

// Active game objects with a transform, destroyed together.
class SceneObjects
{
public:
    GameObject& Make(const Vector3f& position)
    {
        GameObject* go = CreateObjectFromCode<GameObject>();
        Transform* transform = CreateObjectFromCode<Transform>();
        go->AttachComponent(*transform);
        transform->SetPositionAndRotation(position, Quaternionf::identity());
        go->Activate();
        m_Objects.push_back(go->GetInstanceID());
        return *go;
    }
    void DestroyAll()
    {
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object);
        m_Objects.clear();
    }

private:
    std::vector<SInt32> m_Objects;
};

} // namespace bench
