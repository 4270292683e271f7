#pragma once
// A chain of transforms root -> ... -> leaf, each moved, turned and scaled a
// little, with the leaf's managed twin bound by hand: what the transform call
// benchmarks read and write.
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/Component.h"

struct TransformChain
{
    explicit TransformChain(int depth)
    {
        Transform* parent = nullptr;
        for (int i = 0; i <= depth; ++i)
        {
            GameObject* gameObject = CreateGameObject("BenchLink", "Transform", nullptr);
            objects.push_back(gameObject);
            Transform* t = static_cast<Transform*>(gameObject->GetTransformComponent());
            if (parent != nullptr)
                t->SetParent(parent);
            t->SetLocalPosition(Vector3f(1.0f, 0.5f, 0.25f));
            t->SetLocalEulerAngles(Vector3f(10.0f, 20.0f, 30.0f));
            t->SetLocalScale(Vector3f(1.1f, 1.1f, 1.1f));
            parent = t;
        }
        leaf = parent;
        twin = managed::New<VelmoEngine::Transform>();
        BindScriptingObject(twin.Get(), leaf);
    }
    ~TransformChain() { DestroyObjectChecked(objects.front()); }
    std::vector<GameObject*> objects;
    Transform* leaf = nullptr;
    managed::Ref<VelmoEngine::Transform> twin;
};
