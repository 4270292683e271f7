#pragma once

// A small fake of the engine behind the API's internal calls: game objects in a hierarchy with active flags and
// components, destruction, and recorders of the calls that only forward. Tests make one FakeEngine; its
// constructor registers every fake (replacing those of an earlier test).

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptApiImage.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VelmoEngine::Tests {

// Managed script classes of the tests, declared in image "ScriptApiTestScripts".
class Health : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Health, MonoBehaviour)
};
class Armor : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Armor, MonoBehaviour)
};
void RegisterTestScripts();

struct FakeNode
{
    int32_t id = 0;
    bool alive = true;
    bool active = true;  // own flag; active in the hierarchy also needs every parent active
    std::string name;
    FakeNode* parent = nullptr;
    std::vector<FakeNode*> children;
    managed::Ref<GameObject> gameObject;
    managed::Ref<Transform> transform;
    std::vector<managed::Ref<Component>> components;
};

struct LogEntry
{
    int32_t level;
    std::string message;
    int32_t contextID;
};

class FakeEngine
{
public:
    FakeEngine();
    ~FakeEngine();

    // A bound game object (with its transform) under parent (null: a root).
    FakeNode& AddGameObject(const std::string& name, FakeNode* parent = nullptr, bool active = true);
    // A component twin of type T bound on node.
    template <class T>
    managed::Ref<T> AddComponent(FakeNode& node)
    {
        managed::Ref<T> component = managed::New<T>();
        Bind(*component, &node);
        node.components.push_back(component);
        return component;
    }
    // Destroys the native object behind twin: the twin keeps its identifier and loses its pointer.
    void Destroy(Object& twin);
    bool IsAlive(const Object* twin) const;
    bool IsActiveInHierarchy(const FakeNode& node) const;
    void Bind(Object& twin, FakeNode* node);
    FakeNode* NodeOf(const managed::Object* twin) const;

    std::vector<std::unique_ptr<FakeNode>> nodes;
    bool activityFromOwnFlagOnly = false;  // active in the hierarchy ignores the parents
    std::vector<int32_t> deadIDs;  // identifiers whose native object is gone
    int32_t nextID = 2;

    // Recorders.
    std::vector<LogEntry> logs;
    int nativeUnhandledCalls = 0;
    int cloneCalls = 0;
    struct DestroyCall
    {
        int32_t id;
        float t;
    };
    std::vector<DestroyCall> destroyCalls;
    std::vector<bool> destroyImmediateFlags;
    struct MessageCall
    {
        std::string kind;
        std::string method;
        managed::Object* value;
        int32_t options;
    };
    std::vector<MessageCall> messages;
    std::vector<std::string> createdNames;  // names passed to Internal_CreateGameObject ("<null>" for null)
    std::vector<managed::Class*> addedComponentClasses;
    struct ComponentsQuery
    {
        managed::Class* type;
        bool typedArray, recursive, includeInactive, reverse;
    };
    std::vector<ComponentsQuery> componentQueries;
    managed::Ref<managed::ArrayBase> componentsResult;
    managed::Ref<managed::ArrayBase> findObjectsResult;
    std::vector<int32_t> releasedCoroutines;
    struct LogCallbackDefined
    {
        bool defined;
        bool threaded;
    };
    std::vector<LogCallbackDefined> logCallbackDefined;
};

extern FakeEngine* g_Engine;

// Runs f and answers the managed exception it threw (null when it threw none).
template <class F>
managed::Ref<managed::Exception> CatchManaged(F&& f)
{
    try
    {
        f();
    }
    catch (const managed::ThrownException& e)
    {
        return e.GetException();
    }
    return nullptr;
}

inline managed::Ref<managed::String> S(const char* utf8)
{
    return managed::String::FromUtf8(utf8);
}

inline std::string U(const managed::Ref<managed::String>& text)
{
    return text.Get() ? text->ToUtf8() : std::string("<null>");
}

} // namespace VelmoEngine::Tests
