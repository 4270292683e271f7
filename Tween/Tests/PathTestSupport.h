/*
 * Backs managed game objects and transforms with plain C++ nodes, so position calls read and write
 * a struct instead of an engine. SetUp replaces the engine calls with lambdas that turn the
 * managed object they receive back into its node through NodeOf. AddNode makes the nodes and binds
 * both managed halves to them; the fixture owns the nodes until it is destroyed. Log entries go to
 * a list shared by the whole process, which SetUp empties for each test.
 */
#pragma once
// Scene objects for the path tests: game objects and transforms whose world position the fake engine keeps, and
// a recorder of every log entry (the path lookup's messages are not errors).

#include "Tween/Tests/TweenTestSupport.h"

#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/GameObjectCalls.h"

#include <memory>

namespace Tween::Tests {

struct PathFakeNode
{
    VelmoEngine::Vector3 position;
    managed::Ref<VelmoEngine::Transform> transform;
    managed::Ref<VelmoEngine::GameObject> gameObject;
};

struct PathLogEntry
{
    int32_t level;
    std::string message;
};

inline std::vector<PathLogEntry>& PathLogs()
{
    static std::vector<PathLogEntry> s_Logs;
    return s_Logs;
}

class PathSceneTest : public TweenTest
{
protected:
    void SetUp() override
    {
        TweenTest::SetUp();
        namespace ec = VelmoEngine::EngineCall;
        // An error goes into both LoggedErrors() and PathLogs(), other levels into PathLogs()
        // alone. A null message is kept as an empty string, so the entry still counts.
        ec::RegisterEngineCall(ec::Debug_Internal_Log,
                               [](int32_t level, const managed::String* message, managed::Object*) {
                                   const std::string text = message ? message->ToUtf8() : std::string();
                                   if (level == VelmoEngine::Debug::kLevelError)
                                       LoggedErrors().push_back(text);
                                   PathLogs().push_back({level, text});
                               });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_position,
                               [](managed::Object* self, VelmoEngine::Vector3* value) {
                                   *value = NodeOf(self)->position;
                               });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_position,
                               [](managed::Object* self, const VelmoEngine::Vector3* value) {
                                   NodeOf(self)->position = *value;
                               });
        ec::RegisterEngineCall(ec::GameObject_get_transform,
                               [](managed::Object* self) -> managed::Ref<managed::Object> {
                                   return managed::Ref<managed::Object>(NodeOf(self)->transform);
                               });
        PathLogs().clear();
    }

    // A bound game object and its transform at position.
    PathFakeNode& AddNode(VelmoEngine::Vector3 position)
    {
        auto node = std::make_unique<PathFakeNode>();
        node->position = position;
        node->transform = managed::New<VelmoEngine::Transform>();
        node->gameObject = managed::New<VelmoEngine::GameObject>();
        // Both halves point at the same node, so NodeOf works for a transform asking for its
        // position and for a game object asking for its transform.
        Bind(*node->transform, node.get());
        Bind(*node->gameObject, node.get());
        // The vector may reallocate as nodes are added, but each node stays at its own heap
        // address. The bound raw pointers and the returned reference therefore stay valid.
        m_Nodes.push_back(std::move(node));
        return *m_Nodes.back();
    }

    managed::Ref<Tweener::TransformArray> TransformsOf(std::initializer_list<PathFakeNode*> nodes)
    {
        managed::Ref<Tweener::TransformArray> array =
            Tweener::TransformArray::Create(static_cast<int32_t>(nodes.size()));
        int32_t i = 0;
        // A null entry keeps its place: {a, nullptr, b} gives an array of three with null at index
        // 1.
        for (PathFakeNode* node : nodes)
            (*array)[i++] = node ? node->transform : nullptr;
        return array;
    }

    // The native object is gone: the handle tests as null.
    static void Destroy(VelmoEngine::Object& twin) { DestroyTwin(twin); }

private:
    void Bind(VelmoEngine::Object& twin, PathFakeNode* node)
    {
        BindTwin(twin, node, m_NextID);
        // Two steps per node: the first node's transform gets 2 and its game object 4, the next
        // node's get 6 and 8.
        m_NextID += 2;
    }

    static PathFakeNode* NodeOf(managed::Object* self) { return FakeNativeOf<PathFakeNode>(self); }

    std::vector<std::unique_ptr<PathFakeNode>> m_Nodes;
    int32_t m_NextID = 2;
};

} // namespace Tween::Tests
