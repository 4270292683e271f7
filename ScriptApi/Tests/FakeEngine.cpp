/*
 * Stands in for the native engine with an in-memory scene of nodes, each owning a managed
 * GameObject, a Transform and further components. Constructing the engine registers the test
 * scripts, publishes itself through a global pointer and binds fake engine calls, which reach the
 * scene or the recording lists through that pointer. Managed objects find their node through their
 * cached pointer, which Bind sets and Destroy clears. Some calls answer from the scene, while
 * others only record their arguments or return a result the test has prepared. The calls use the
 * global without a check, so a FakeEngine must exist while they run.
 */
#include "ScriptApi/Tests/FakeEngine.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/ApplicationCalls.h"
#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Core/DebugCalls.h"
#include "ScriptApi/Core/GameObjectCalls.h"
#include "ScriptApi/Core/MonoBehaviourCalls.h"
#include "ScriptApi/Core/ObjectCalls.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/PhysicsCalls.h"

#include "Platform/Managed/ClassBuilder.h"

#include <algorithm>
#include <mutex>

namespace VelmoEngine::Tests {

// The fakes capture nothing and find the current scene here. A single pointer means one engine at
// a time: constructing another redirects the calls to it.
FakeEngine* g_Engine = nullptr;

using managed::Ref;
using managed::String;
using Obj = managed::Object;
namespace ec = EngineCall;
using ec::RegisterEngineCall;

// Guarded so that the script classes are declared once per process, although every FakeEngine
// constructor comes through here. The engine image is registered before the image that holds the
// test scripts.
void RegisterTestScripts()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        RegisterEngineApiImage();
        managed::Image& image = managed::Image::Register("ScriptApiTestScripts");
        managed::DeclareScriptClasses<Health, Armor>(image);
    });
}

namespace {

// Keeps a null string apart from an empty one in the recorded calls.
std::string Text(const String* text)
{
    return text ? text->ToUtf8() : std::string("<null>");
}

template <class T>
Ref<Obj> Result(const Ref<T>& object)
{
    return Ref<Obj>(object);
}

FakeNode* Node(Obj* twin)
{
    return g_Engine->NodeOf(twin);
}

// Tests the transform before the other components, then follows the order of the list. A request
// for a base class that the transform shares with them therefore yields the transform. A missing
// node or a type without a class gives null.
Ref<Obj> FirstComponent(FakeNode* node, Obj* type)
{
    const managed::Class* wanted = managed::GetClassFromType(dynamic_cast<managed::Type*>(type));
    if (!node || !wanted)
        return nullptr;
    if (node->transform->GetClass()->IsSubclassOf(wanted, true))
        return Result(node->transform);
    for (const Ref<Component>& c : node->components)
        if (c->GetClass()->IsSubclassOf(wanted, true))
            return Result(c);
    return nullptr;
}

// The first component of class T on node or the nearest parent having one (a collider's rigid body), destroyed
// ones included: the API must test them itself.
template <class T>
Ref<Obj> ComponentUpwards(FakeNode* node)
{
    // The search starts at the node itself, so a component there wins over one on a parent. A null
    // node skips the loop and gives null.
    for (; node; node = node->parent)
        for (const Ref<Component>& c : node->components)
            if (dynamic_cast<T*>(c.Get()))
                return Result(c);
    return nullptr;
}

void RegisterFakes()
{
    // Follows the engine's idea of equality, in which a destroyed object equals null. A destroyed
    // object against null or against another destroyed one is true, a destroyed one against a live
    // one is false, and two live ones are compared by instance ID.
    RegisterEngineCall(ec::Object_CompareBaseObjectsInternal, [](Obj* lhs, Obj* rhs) -> bool {
        const bool lhsNull = !g_Engine->IsAlive(dynamic_cast<Object*>(lhs));
        if (!rhs)
            return lhsNull;
        const bool rhsNull = !g_Engine->IsAlive(dynamic_cast<Object*>(rhs));
        if (lhsNull || rhsNull)
            return lhsNull && rhsNull;
        return static_cast<Object*>(lhs)->m_InstanceID == static_cast<Object*>(rhs)->m_InstanceID;
    });
    // Hands back the object it was given and counts the call. Tests can see that cloning was
    // requested, but must not expect a separate copy.
    RegisterEngineCall(ec::Object_Internal_CloneSingle, [](Obj* data) -> Ref<Obj> {
        ++g_Engine->cloneCalls;
        return Ref<Obj>(data);
    });
    RegisterEngineCall(ec::Object_INTERNAL_CALL_Internal_InstantiateSingle,
                       [](Obj* data, const Vector3*, const Quaternion*) -> Ref<Obj> {
                           ++g_Engine->cloneCalls;
                           return Ref<Obj>(data);
                       });
    // Only records the request, with ID 0 when there is no object, and leaves the twin alive. A
    // test that needs a dead object calls FakeEngine::Destroy.
    RegisterEngineCall(ec::Object_Destroy, [](Obj* obj, float t) {
        auto* twin = dynamic_cast<Object*>(obj);
        g_Engine->destroyCalls.push_back({twin ? twin->m_InstanceID : 0, t});
    });
    RegisterEngineCall(ec::Object_DestroyImmediate,
                       [](Obj*, bool allow) { g_Engine->destroyImmediateFlags.push_back(allow); });
    RegisterEngineCall(ec::Object_FindObjectsOfType,
                       [](Obj*) -> Ref<Obj> { return Ref<Obj>(g_Engine->findObjectsResult); });
    RegisterEngineCall(ec::Object_get_name, [](Obj* self) -> Ref<String> {
        FakeNode* node = Node(self);
        return node ? String::FromUtf8(node->name) : nullptr;
    });
    RegisterEngineCall(ec::Object_ToString, [](Obj* self) -> Ref<String> {
        FakeNode* node = Node(self);
        return String::FromUtf8(node ? node->name + " (VelmoEngine.GameObject)" : std::string("null"));
    });

    RegisterEngineCall(ec::Component_InternalGetGameObject, [](Obj* self) -> Ref<Obj> {
        FakeNode* node = Node(self);
        return node ? Result(node->gameObject) : nullptr;
    });
    RegisterEngineCall(ec::Component_InternalGetTransform, [](Obj* self) -> Ref<Obj> {
        FakeNode* node = Node(self);
        return node ? Result(node->transform) : nullptr;
    });
    RegisterEngineCall(ec::Component_SendMessage, [](Obj*, const String* method, Obj* value, int32_t options) {
        g_Engine->messages.push_back({"Component.SendMessage", Text(method), value, options});
    });
    RegisterEngineCall(ec::Transform_get_parent, [](Obj* self) -> Ref<Obj> {
        FakeNode* node = Node(self);
        return node && node->parent ? Result(node->parent->transform) : nullptr;
    });
    RegisterEngineCall(ec::Transform_get_childCount, [](Obj* self) -> int32_t {
        FakeNode* node = Node(self);
        return node ? static_cast<int32_t>(node->children.size()) : 0;
    });
    RegisterEngineCall(ec::Transform_GetChild, [](Obj* self, int32_t index) -> Ref<Obj> {
        FakeNode* node = Node(self);
        // The checked access throws for an index outside the list. A negative index becomes a very
        // large unsigned one and is refused in the same way.
        return Result(node->children.at(static_cast<size_t>(index))->transform);
    });

    RegisterEngineCall(ec::Collider_get_attachedRigidbody,
                       [](Obj* self) -> Ref<Obj> { return ComponentUpwards<Rigidbody>(Node(self)); });
    RegisterEngineCall(ec::Collider2D_get_attachedRigidbody,
                       [](Obj* self) -> Ref<Obj> { return ComponentUpwards<Rigidbody2D>(Node(self)); });

    // A null name is recorded as the marker text, while the node itself gets the default name, so
    // a test can tell the two overloads apart.
    RegisterEngineCall(ec::GameObject_Internal_CreateGameObject, [](Obj* self, const String* name) {
        g_Engine->createdNames.push_back(Text(name));
        FakeNode& node = g_Engine->AddGameObject(name ? name->ToUtf8() : std::string("New Game Object"));
        // The engine binds the managed object under construction instead of making a twin of its own.
        node.gameObject = Ref<GameObject>(static_cast<GameObject*>(self));
        // AddGameObject has already bound a twin of its own, which the line above replaced. The
        // object under construction must be bound again to receive the node's ID and pointer.
        g_Engine->Bind(*node.gameObject, &node);
    });
    RegisterEngineCall(ec::GameObject_GetComponent,
                       [](Obj* self, Obj* type) -> Ref<Obj> { return FirstComponent(Node(self), type); });
    // Does no search. It records the class and the four flags and returns the array the test
    // prepared, so tests check how the API builds its query.
    RegisterEngineCall(ec::GameObject_GetComponentsInternal,
                       [](Obj*, Obj* type, bool typed, bool recursive, bool includeInactive, bool reverse) -> Ref<Obj> {
                           g_Engine->componentQueries.push_back(
                               {managed::GetClassFromType(dynamic_cast<managed::Type*>(type)), typed, recursive,
                                includeInactive, reverse});
                           return Ref<Obj>(g_Engine->componentsResult);
                       });
    RegisterEngineCall(ec::GameObject_get_transform, [](Obj* self) -> Ref<Obj> {
        FakeNode* node = Node(self);
        return node ? Result(node->transform) : nullptr;
    });
    RegisterEngineCall(ec::GameObject_get_activeInHierarchy, [](Obj* self) -> bool {
        FakeNode* node = Node(self);
        return node && g_Engine->IsActiveInHierarchy(*node);
    });
    // Records the requested class and returns null, so no component is added to the scene.
    RegisterEngineCall(ec::GameObject_Internal_AddComponentWithType, [](Obj*, Obj* type) -> Ref<Obj> {
        g_Engine->addedComponentClasses.push_back(managed::GetClassFromType(dynamic_cast<managed::Type*>(type)));
        return nullptr;
    });
    RegisterEngineCall(ec::GameObject_SendMessageUpwards, [](Obj*, const String* method, Obj* value, int32_t options) {
        g_Engine->messages.push_back({"SendMessageUpwards", Text(method), value, options});
    });
    RegisterEngineCall(ec::GameObject_SendMessage, [](Obj*, const String* method, Obj* value, int32_t options) {
        g_Engine->messages.push_back({"SendMessage", Text(method), value, options});
    });
    RegisterEngineCall(ec::GameObject_BroadcastMessage, [](Obj*, const String* method, Obj* value, int32_t options) {
        g_Engine->messages.push_back({"BroadcastMessage", Text(method), value, options});
    });

    // The native pointer is read as a plain number, which lets a test mark a coroutine with a
    // small integer and look for that number in the list.
    RegisterEngineCall(ec::Coroutine_ReleaseCoroutine, [](Obj* self) {
        auto* coroutine = static_cast<Coroutine*>(self);
        g_Engine->releasedCoroutines.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(coroutine->m_Ptr)));
    });

    // A log without a context object is stored with ID 0.
    RegisterEngineCall(ec::Debug_Internal_Log, [](int32_t level, const String* msg, Obj* context) {
        auto* twin = dynamic_cast<Object*>(context);
        g_Engine->logs.push_back({level, Text(msg), twin ? twin->m_InstanceID : 0});
    });
    RegisterEngineCall(ec::UnhandledExceptionHandler_NativeUnhandledExceptionHandler,
                       [] { ++g_Engine->nativeUnhandledCalls; });
    RegisterEngineCall(ec::Application_SetLogCallbackDefined, [](bool defined, bool threaded) {
        g_Engine->logCallbackDefined.push_back({defined, threaded});
    });
}

} // namespace

// The pointer is set before the calls are bound, so no fake of this engine can run without a scene
// behind it.
FakeEngine::FakeEngine()
{
    RegisterTestScripts();
    g_Engine = this;
    RegisterFakes();
}

FakeEngine::~FakeEngine()
{
    // Twins hold no reference back to the nodes; drop the scene's references before the nodes go.
    for (auto& node : nodes)
    {
        node->components.clear();
        node->transform.Reset();
        node->gameObject.Reset();
    }
    g_Engine = nullptr;
}

FakeNode& FakeEngine::AddGameObject(const std::string& name, FakeNode* parent, bool active)
{
    auto node = std::make_unique<FakeNode>();
    // IDs advance by two, so the second node's ID is two above the first. The twins take their IDs
    // from the node, which is why it is set before either is bound.
    node->id = nextID;
    nextID += 2;
    node->name = name;
    node->active = active;
    node->parent = parent;
    node->gameObject = managed::New<GameObject>();
    Bind(*node->gameObject, node.get());
    node->transform = managed::New<Transform>();
    Bind(*node->transform, node.get());
    if (parent)
        parent->children.push_back(node.get());
    // Moving the owner into the list does not move the node itself. The raw pointers held by
    // twins, parents and children, and the reference returned, stay valid as the list grows.
    nodes.push_back(std::move(node));
    return *nodes.back();
}

// Every twin bound to a node receives that node's ID, so a GameObject and its Transform carry the
// same number and are told apart by class, not by ID.
void FakeEngine::Bind(Object& twin, FakeNode* node)
{
    twin.m_InstanceID = node->id;
    twin.m_CachedPtr = node;
}

// Gives null for a null object, for one that is not an engine object, and for a twin whose pointer
// Destroy has cleared.
FakeNode* FakeEngine::NodeOf(const managed::Object* twin) const
{
    auto* object = dynamic_cast<const Object*>(twin);
    return object ? static_cast<FakeNode*>(object->m_CachedPtr) : nullptr;
}

// Both steps are needed. Clearing the pointer cuts the twin off from its node, and the stored ID
// keeps IsAlive from taking it for an object that merely has no pointer. The managed object and
// the node both remain, as after a native destroy.
void FakeEngine::Destroy(Object& twin)
{
    deadIDs.push_back(twin.m_InstanceID);
    twin.m_CachedPtr = nullptr;
}

// A cached pointer settles the question at once. Without one, an object still counts as alive if
// it has a nonzero ID that was never destroyed, while an ID of 0 means it was never bound.
bool FakeEngine::IsAlive(const Object* twin) const
{
    if (!twin)
        return false;
    if (twin->m_CachedPtr)
        return true;
    return twin->m_InstanceID != 0 &&
           std::find(deadIDs.begin(), deadIDs.end(), twin->m_InstanceID) == deadIDs.end();
}

// Normally one inactive ancestor is enough: an active child under an inactive parent gives false.
// With activityFromOwnFlagOnly set, the parents are ignored and the same child gives true.
bool FakeEngine::IsActiveInHierarchy(const FakeNode& node) const
{
    if (activityFromOwnFlagOnly)
        return node.active;
    for (const FakeNode* n = &node; n; n = n->parent)
        if (!n->active)
            return false;
    return true;
}

} // namespace VelmoEngine::Tests
