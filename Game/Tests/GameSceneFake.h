/*
 * Keeps a list of nodes that stand for game objects, and registers engine calls that answer from
 * it. Each managed object made here holds a raw pointer back to its node, which is how a call that
 * receives only the object finds the data to read or change. The registered lambdas capture
 * nothing, so they reach the scene through the static Current(), which has to be set while they
 * run. A test builds nodes, runs the code under test, then reads the node state, the log and the
 * counters.
 */
#pragma once
// A small scene for the game core's helpers without the engine: named game objects with transforms, parents,
// poses and components, bound to their managed handles; the engine calls the helpers make answer from it and the
// calls that change nothing but the engine are recorded.

#include "Game/Tests/SpritesTestSupport.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/DebugCalls.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/GameObjectCalls.h"
#include "ScriptApi/Core/ObjectCalls.h"
#include "ScriptApi/Core/ResourcesCalls.h"
#include "ScriptApi/Math/RandomCalls.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Type.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Game::Tests {

// One game object together with its managed twins: the GameObject, its Transform and its
// components. Parent and child links are plain pointers; ownership lies with GameScene::nodes.
struct SceneNode
{
    int32_t id = 0;
    std::string name;
    // The node's own flag only. Switching a parent off leaves its children's flags as they are,
    // and lookups don't check the parents.
    bool active = true;
    // A destroyed node stays in GameScene::nodes with this flag set, so pointers to it remain
    // valid; searches have to skip it.
    bool destroyed = false;
    SceneNode* parent = nullptr;
    std::vector<SceneNode*> children;
    // Position and rotation are handed out exactly as stored, with no parent transform applied,
    // and changing the parent leaves them alone.
    VelmoEngine::Vector3 position;
    VelmoEngine::Quaternion rotation = VelmoEngine::Quaternion::get_identity();
    managed::Ref<VelmoEngine::GameObject> gameObject;
    managed::Ref<VelmoEngine::Transform> transform;
    std::vector<managed::Ref<VelmoEngine::Component>> components;
};

struct SceneLogLine
{
    int32_t level;
    std::string text;
};

// Only one scene can be current: constructing a second one takes over Current(), and destroying
// either sets it to null.
class GameScene
{
public:
    GameScene()
    {
        Current() = this;
        RegisterCalls();
    }
    // The handles are released while Current() is still set and every node still exists, so any
    // engine call made during the release can find its node.
    ~GameScene()
    {
        for (auto& node : nodes)
        {
            node->components.clear();
            node->transform.Reset();
            node->gameObject.Reset();
        }
        Current() = nullptr;
    }
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    // Returns a reference to the pointer so that the constructor and destructor can assign it; the
    // function-local static needs no definition outside the header.
    static GameScene*& Current()
    {
        static GameScene* s_Scene = nullptr;
        return s_Scene;
    }

    // The returned reference stays valid for the scene's lifetime, even as more nodes are added,
    // because each node has its own heap allocation.
    SceneNode& Add(const std::string& name, SceneNode* parent = nullptr)
    {
        SceneNode& node = NewNode(name, parent);
        node.gameObject = managed::New<VelmoEngine::GameObject>();
        Bind(*node.gameObject, node);
        return node;
    }

    template <class T>
    managed::Ref<T> AddComponent(SceneNode& node)
    {
        managed::Ref<T> component = managed::New<T>();
        Bind(*component, node);
        node.components.push_back(component);
        return component;
    }

    // Unlike the engine's GameObject.Find call below, this also finds inactive nodes and leaves
    // the finds counter alone.
    SceneNode* Find(const std::string& name)
    {
        for (auto& node : nodes)
            if (!node->destroyed && node->name == name)
                return node.get();
        return nullptr;
    }
    size_t CountNamed(const std::string& name) const
    {
        return static_cast<size_t>(std::count_if(nodes.begin(), nodes.end(), [&](const auto& node) {
            return !node->destroyed && node->name == name;
        }));
    }
    // Gives null for a null pointer, for an object that isn't an engine Object and for a twin
    // whose node was destroyed. The cast from m_CachedPtr is unchecked, so the pointer must be
    // null or have been set by Bind.
    static SceneNode* NodeOf(const managed::Object* twin)
    {
        auto* object = dynamic_cast<const VelmoEngine::Object*>(twin);
        return object ? static_cast<SceneNode*>(object->m_CachedPtr) : nullptr;
    }
    size_t ErrorLines() const
    {
        return static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const SceneLogLine& line) {
            return line.level == VelmoEngine::Debug::kLevelError;
        }));
    }

    // Held by unique_ptr because the twins, parents and child lists keep raw SceneNode pointers,
    // which would dangle if the nodes moved when the vector grows.
    std::vector<std::unique_ptr<SceneNode>> nodes;
    // Ids of destroyed twins. The twins of a node share its id, so destroying an object with one
    // component adds that id three times; the comparison needs only one match.
    std::vector<int32_t> deadIDs;
    std::vector<SceneLogLine> log;
    // Counts every GameObject.Find call, including those that find nothing.
    int32_t finds = 0;
    int32_t unloads = 0;
    // Names of destroyed nodes in order of destruction, each node once.
    std::vector<std::string> destroyed;
    // Collider switches in call order: the collider's object and the value.
    std::vector<std::pair<std::string, bool>> colliderSwitches;
    // Answers of Random.Range(int, int), in order; an empty queue answers min.
    std::deque<int32_t> randomAnswers;

private:
    // Ids run 2, 4, 6 and so on. Zero is not used because the object comparison reads it as "no
    // object".
    int32_t nextID = 2;

    // Makes the node and its transform but leaves gameObject empty: the caller must set and bind
    // it, since Kill dereferences it. The parent's child list and the node's parent pointer are
    // set together here.
    SceneNode& NewNode(const std::string& name, SceneNode* parent)
    {
        auto node = std::make_unique<SceneNode>();
        node->id = nextID;
        nextID += 2;
        node->name = name;
        node->parent = parent;
        node->transform = managed::New<VelmoEngine::Transform>();
        Bind(*node->transform, *node);
        if (parent)
            parent->children.push_back(node.get());
        nodes.push_back(std::move(node));
        return *nodes.back();
    }

    static void Bind(VelmoEngine::Object& twin, SceneNode& node)
    {
        twin.m_InstanceID = node.id;
        twin.m_CachedPtr = &node;
    }

    // Returns the first match in the order the components were added. The node's own transform is
    // held apart from that list and isn't searched.
    static managed::Ref<managed::Object> FirstComponent(SceneNode* node, managed::Object* type)
    {
        const managed::Class* wanted = managed::GetClassFromType(dynamic_cast<managed::Type*>(type));
        if (!node || !wanted)
            return nullptr;
        for (const auto& component : node->components)
            if (component->GetClass()->IsSubclassOf(wanted, true))
                return managed::Ref<managed::Object>(component);
        return nullptr;
    }

    static void Kill(SceneNode& node)
    {
        GameScene& scene = *Current();
        node.destroyed = true;
        scene.destroyed.push_back(node.name);
        // The twin keeps its id but loses its node pointer. Both halves matter to the comparison:
        // a pointer left in place would count as alive at once, and without the recorded id the
        // leftover non-zero id would.
        auto kill = [&](VelmoEngine::Object& twin) {
            scene.deadIDs.push_back(twin.m_InstanceID);
            twin.m_CachedPtr = nullptr;
        };
        kill(*node.gameObject);
        kill(*node.transform);
        for (auto& component : node.components)
            kill(*component);
    }

    static void RegisterCalls()
    {
        namespace ec = VelmoEngine::EngineCall;
        using managed::Object;
        using managed::Ref;
        using managed::String;
        ec::RegisterEngineCall(ec::Debug_Internal_Log, [](int32_t level, const String* message, Object*) {
            Current()->log.push_back({level, message ? message->ToUtf8() : std::string()});
        });
        // Mirrors the engine's rule that a destroyed object equals null. Two dead or null sides
        // are equal, one dead side is unequal to a live one, and two live sides compare by id.
        ec::RegisterEngineCall(ec::Object_CompareBaseObjectsInternal, [](Object* lhs, Object* rhs) -> bool {
            auto alive = [](Object* o) {
                auto* twin = dynamic_cast<VelmoEngine::Object*>(o);
                if (!twin)
                    return false;
                if (twin->m_CachedPtr)
                    return true;
                const auto& dead = Current()->deadIDs;
                // An object with no node still counts as alive if it has a non-zero id that was
                // never recorded as dead, which covers engine objects made outside this scene.
                return twin->m_InstanceID != 0 && std::find(dead.begin(), dead.end(), twin->m_InstanceID) == dead.end();
            };
            const bool lhsNull = !alive(lhs);
            const bool rhsNull = !rhs || !alive(rhs);
            if (lhsNull || rhsNull)
                return lhsNull && rhsNull;
            return static_cast<VelmoEngine::Object*>(lhs)->m_InstanceID ==
                   static_cast<VelmoEngine::Object*>(rhs)->m_InstanceID;
        });
        ec::RegisterEngineCall(ec::Object_get_name, [](Object* self) -> Ref<String> {
            SceneNode* node = NodeOf(self);
            return node ? String::FromUtf8(node->name) : nullptr;
        });
        // Takes effect at once, whatever the float argument. A second call on the same object does
        // nothing, as its node pointer is already cleared.
        ec::RegisterEngineCall(ec::Object_Destroy, [](Object* obj, float) {
            if (SceneNode* node = NodeOf(obj))
                Kill(*node);
        });
        ec::RegisterEngineCall(ec::Object_INTERNAL_CALL_Internal_InstantiateSingle,
                               [](Object* data, const VelmoEngine::Vector3* position,
                                  const VelmoEngine::Quaternion* rotation) -> Ref<Object> {
                                   SceneNode* original = NodeOf(data);
                                   if (!original)
                                       return nullptr;
                                   // The clone is a new active root: "Crate" gives "Crate(Clone)"
                                   // with the passed position and rotation. Components and
                                   // children are not copied.
                                   SceneNode& clone = Current()->NewNode(original->name + "(Clone)", nullptr);
                                   clone.gameObject = managed::New<VelmoEngine::GameObject>();
                                   Bind(*clone.gameObject, clone);
                                   clone.position = *position;
                                   clone.rotation = *rotation;
                                   return Ref<Object>(clone.gameObject);
                               });
        ec::RegisterEngineCall(ec::GameObject_Find, [](const String* name) -> Ref<Object> {
            ++Current()->finds;
            for (auto& node : Current()->nodes)
                if (!node->destroyed && node->active && name && node->name == name->ToUtf8())
                    return Ref<Object>(node->gameObject);
            return nullptr;
        });
        // Here the managed object already exists, so the node adopts self instead of making a new
        // GameObject.
        ec::RegisterEngineCall(ec::GameObject_Internal_CreateGameObject, [](Object* self, const String* name) {
            SceneNode& node = Current()->NewNode(name ? name->ToUtf8() : std::string("New Game Object"), nullptr);
            node.gameObject = Ref<VelmoEngine::GameObject>(static_cast<VelmoEngine::GameObject*>(self));
            Bind(*node.gameObject, node);
        });
        ec::RegisterEngineCall(ec::GameObject_Internal_AddComponentWithType, [](Object* self,
                                                                                Object* type) -> Ref<Object> {
            SceneNode* node = NodeOf(self);
            const managed::Class* wanted = managed::GetClassFromType(dynamic_cast<managed::Type*>(type));
            if (!node || !wanted)
                return nullptr;
            Ref<VelmoEngine::Component> component = managed::As<VelmoEngine::Component>(wanted->CreateInstance());
            Bind(*component, *node);
            node->components.push_back(component);
            return Ref<Object>(component);
        });
        ec::RegisterEngineCall(ec::GameObject_GetComponent, [](Object* self, Object* type) -> Ref<Object> {
            return FirstComponent(NodeOf(self), type);
        });
        ec::RegisterEngineCall(ec::GameObject_get_transform, [](Object* self) -> Ref<Object> {
            SceneNode* node = NodeOf(self);
            return node ? Ref<Object>(node->transform) : nullptr;
        });
        ec::RegisterEngineCall(ec::GameObject_SetActive, [](Object* self, bool value) {
            if (SceneNode* node = NodeOf(self))
                node->active = value;
        });
        ec::RegisterEngineCall(ec::Component_InternalGetGameObject, [](Object* self) -> Ref<Object> {
            SceneNode* node = NodeOf(self);
            return node ? Ref<Object>(node->gameObject) : nullptr;
        });
        ec::RegisterEngineCall(ec::Component_InternalGetTransform, [](Object* self) -> Ref<Object> {
            SceneNode* node = NodeOf(self);
            return node ? Ref<Object>(node->transform) : nullptr;
        });
        ec::RegisterEngineCall(ec::Transform_get_parent, [](Object* self) -> Ref<Object> {
            SceneNode* node = NodeOf(self);
            return node && node->parent ? Ref<Object>(node->parent->transform) : nullptr;
        });
        ec::RegisterEngineCall(ec::Transform_set_parent, [](Object* self, Object* parent) {
            SceneNode* node = NodeOf(self);
            if (!node)
                return;
            // Leave the old parent's list before joining the new one, or the node would be listed
            // twice. Setting the same parent again moves it to the end: A in {A, B} gives {B, A}.
            // A null parent makes it a root.
            if (node->parent)
                std::erase(node->parent->children, node);
            node->parent = NodeOf(parent);
            if (node->parent)
                node->parent->children.push_back(node);
        });
        ec::RegisterEngineCall(ec::Transform_get_childCount, [](Object* self) -> int32_t {
            SceneNode* node = NodeOf(self);
            return node ? static_cast<int32_t>(node->children.size()) : 0;
        });
        ec::RegisterEngineCall(ec::Transform_GetChild, [](Object* self, int32_t index) -> Ref<Object> {
            // An index out of range throws std::out_of_range from at(); a negative one becomes a
            // huge size_t and throws as well.
            return Ref<Object>(NodeOf(self)->children.at(static_cast<size_t>(index))->transform);
        });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_position, [](Object* self, VelmoEngine::Vector3* value) {
            *value = NodeOf(self)->position;
        });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_rotation, [](Object* self, VelmoEngine::Quaternion* value) {
            *value = NodeOf(self)->rotation;
        });
        ec::RegisterEngineCall(ec::Resources_UnloadUnusedAssets, []() -> Ref<Object> {
            ++Current()->unloads;
            return nullptr;
        });
        // Queued answers are returned without a check against the range. With 3 and 1 queued,
        // three calls with min 0 give 3, 1 and 0.
        ec::RegisterEngineCall(ec::Random_RandomRangeInt, [](int32_t min, int32_t) -> int32_t {
            auto& answers = Current()->randomAnswers;
            if (answers.empty())
                return min;
            const int32_t answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
};

} // namespace Game::Tests
