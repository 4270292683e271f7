/*
 * Creates game objects and built-in primitives, sends messages to the active game objects,
 * searches hierarchies and tags, and turns tag and property names into IDs. The two creation
 * functions that take component names share CreateGameObjectImpl; CreatePrimitive builds on one of
 * them and finishes the result from a table row. Meshes, materials and name interning are reached
 * through hook slots that the Set functions fill. The hierarchy searches share two walks,
 * CollectInChildren going down and FindInParents going up.
 */
#include "Runtime/Scene/GameObjectUtility.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string_view>
#include "Platform/Text/Utf.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/HookSlot.h"
#include "Runtime/Core/Utilities/RadixSort.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/PhysicsInterface.h"
#include "Runtime/Scene/Transform.h"

namespace
{

// constinit makes these slots ready before any dynamic initialisation runs, so a hook can be
// installed or read that early.
constinit HookSlot<PropertyNameInterning> s_PropertyNameInterning;
constinit HookSlot<MeshFilterHooks> s_MeshFilterHooks;
constinit HookSlot<MaterialHooks> s_MaterialHooks;

// Allocate, construct, instance ID, (hide flags), Reset, SetName, PostLoad 4,
// (activate), then the components.
GameObject* CreateGameObjectImpl(const EngineString& name, bool activate, const int* hideFlags,
                                 const char* firstComponent, va_list components)
{
    void* memory = AllocateObjectMemory(sizeof(GameObject), alignof(GameObject), kMemBaseObject);
    // Callers have to expect null; in that case no component name is read.
    if (memory == nullptr)
        return nullptr;
    GameObject* gameObject = new (memory) GameObject(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(gameObject);
    // A pointer, so that flags of 0 can be told apart from no flags given, which keeps what the
    // constructor set.
    if (hideFlags != nullptr)
        gameObject->SetHideFlags(*hideFlags);
    gameObject->Reset();
    gameObject->SetName(name.c_str());
    gameObject->PostLoad(4);
    if (activate && !gameObject->IsActive())
        gameObject->Activate();
    // Comes after the activation, so with activate true the components join a game object that
    // Activate has already been called on.
    AddComponentsByNameV(*gameObject, firstComponent, components);
    return gameObject;
}

// What CreatePrimitive still does to the collider once the mesh is in place.
enum ColliderSetUp
{
    kColliderAsCreated,
    kColliderCapsuleHeight,   // height 2 through IPhysics
    kColliderFitToMesh,       // reset, which fits it to the new mesh
};

// One row of the primitive table: the names to create the parts by, and what is needed to find and
// finish them afterwards.
struct PrimitiveDescription
{
    const char* name;
    const char* colliderName;
    // Must be the class ID of colliderName: CreatePrimitive adds the collider by name but finds it
    // again by this exact ID, and skips the set-up when they differ.
    int colliderClassID;
    const char* meshFileName;
    ColliderSetUp colliderSetUp;
};

// The primitive type is used directly as the index, so the rows must follow the order of the type
// constants, starting at 0. A row added after Quad also needs the upper bound in CreatePrimitive
// raised.
const PrimitiveDescription kPrimitives[] = {
    {"Sphere", "SphereCollider", 135, "New-Sphere.fbx", kColliderAsCreated},
    {"Capsule", "CapsuleCollider", 136, "New-Capsule.fbx", kColliderCapsuleHeight},
    {"Cylinder", "CapsuleCollider", 136, "New-Cylinder.fbx", kColliderCapsuleHeight},
    {"Cube", "BoxCollider", 65, "Cube.fbx", kColliderFitToMesh},
    {"Plane", "MeshCollider", 64, "New-Plane.fbx", kColliderFitToMesh},
    {"Quad", "MeshCollider", 64, "Quad.fbx", kColliderFitToMesh},
};

// Appends to out without clearing it, in the component order of the game object. Null entries are
// skipped.
void AppendComponentsDerivedFrom(GameObject& gameObject, int classID, dynamic_array<Component*>& out)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), classID))
            continue;
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            out.push_back(component);
    }
}

Transform* TransformOf(const GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.QueryComponentExactClassID(kTransformClassID));
}

// Depth first, in child order, without recursion (hierarchies may be deep).
void CollectInChildren(GameObject& root, bool checkActive, int classID, dynamic_array<Component*>& out)
{
    dynamic_array<GameObject*> stack(kMemTempAlloc);
    stack.push_back(&root);
    while (!stack.empty())
    {
        GameObject* gameObject = stack.back();
        stack.pop_back();
        // The active test decides only whether this object's components are taken. Its children
        // are pushed either way and tested for themselves.
        if (!checkActive || gameObject->IsActive())
            AppendComponentsDerivedFrom(*gameObject, classID, out);
        Transform* transform = TransformOf(*gameObject);
        if (transform == nullptr)
            continue;
        // Pushed last to first because the stack returns the newest entry first. For A with
        // children B and C, C is pushed before B, so the visit order is A, B, everything under B,
        // then C.
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
        {
            Transform* child = transform->GetChild(i);
            GameObject* childObject = child != nullptr ? child->GetGameObject() : nullptr;
            if (childObject != nullptr)
                stack.push_back(childObject);
        }
    }
}

template<class Query>
Component* FindInParents(GameObject& gameObject, Query query)
{
    // Starts at the game object itself, so its own component wins over one further up. Activity is
    // not tested. Without a transform the loop does not run and the result is null.
    for (Transform* transform = TransformOf(gameObject); transform != nullptr; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObject();
        if (owner == nullptr)
            continue;
        if (Component* component = query(*owner))
            return component;
    }
    return nullptr;
}

// Unpaired surrogates become U+FFFD.
EngineString UTF16ToUTF8(const char16_t* chars, size_t length)
{
    EngineString out;
    // One byte per unit is exact for ASCII. Other text needs more, such as two bytes for the
    // single unit U+00E9, and the string then grows while appending.
    out.reserve(length);
    utf::Utf16ToUtf8(std::u16string_view(chars, length), utf::Malformed::Replace, [&](char byte) { out += byte; });
    return out;
}
} // namespace

void SetPropertyNameInterning(PropertyNameInterning* interning) { s_PropertyNameInterning.Set(interning); }
PropertyNameInterning& GetPropertyNameInterning() { return s_PropertyNameInterning.Get(); }
void SetMeshFilterHooks(MeshFilterHooks* hooks) { s_MeshFilterHooks.Set(hooks); }
MeshFilterHooks& GetMeshFilterHooks() { return s_MeshFilterHooks.Get(); }
void SetMaterialHooks(MaterialHooks* hooks) { s_MaterialHooks.Set(hooks); }
MaterialHooks& GetMaterialHooks() { return s_MaterialHooks.Get(); }

// --- Creation -------------------------------------------------------------------

GameObject* CreateGameObject(const EngineString& name, const char* firstComponent, ...)
{
    // The component names follow firstComponent, and the list has to end with a null pointer, as
    // in CreatePrimitive. va_end may come only after CreateGameObjectImpl has read them.
    va_list components;
    va_start(components, firstComponent);
    GameObject* gameObject = CreateGameObjectImpl(name, true, nullptr, firstComponent, components);
    va_end(components);
    return gameObject;
}

GameObject* CreateGameObjectWithHideFlags(const EngineString& name, bool activate, int hideFlags,
                                          const char* firstComponent, ...)
{
    va_list components;
    va_start(components, firstComponent);
    GameObject* gameObject = CreateGameObjectImpl(name, activate, &hideFlags, firstComponent, components);
    va_end(components);
    return gameObject;
}

GameObject* CreatePrimitive(int type)
{
    // Protects the table access below; a type outside the range creates nothing.
    if (type < kPrimitiveSphere || type > kPrimitiveQuad)
        return nullptr;
    const PrimitiveDescription& primitive = kPrimitives[type];
    GameObject* gameObject =
        CreateGameObject(primitive.name, "MeshFilter", primitive.colliderName, "MeshRenderer", nullptr);
    if (gameObject == nullptr)
        return nullptr;
    // Each component may be missing (its class not in the build): skip its step.
    if (Component* meshFilter = gameObject->QueryComponent(kMeshFilterClassID))
    {
        // The mesh has to be set before the collider step, because kColliderFitToMesh fits the
        // collider to the mesh found at that time.
        Object* mesh = GetBuiltinResourceHooks().GetBuiltinResource(kMeshClassID, primitive.meshFileName);
        s_MeshFilterHooks.Get().SetMeshFilterSharedMesh(*meshFilter, mesh);
    }

    if (Component* collider = gameObject->QueryComponentExactClassID(primitive.colliderClassID))
    {
        // A sphere matches neither branch and keeps its collider as created.
        if (primitive.colliderSetUp == kColliderCapsuleHeight)
        {
            // The physics module owns CapsuleCollider; it reaches us as a
            // Component, whose object starts at the same address.
            if (IPhysics* physics = GetIPhysics())
                physics->SetCapsuleColliderHeight(*reinterpret_cast<CapsuleCollider*>(collider), 2.0f);
        }
        else if (primitive.colliderSetUp == kColliderFitToMesh)
            ResetObjectToDefaults(*collider);
    }

    if (Component* renderer = gameObject->QueryComponent(kRendererClassID))
    {
        MaterialHooks& materials = s_MaterialHooks.Get();
        materials.SetRendererMaterial(*renderer, 0, materials.GetDefaultMaterial());
    }
    return gameObject;
}

// --- Messages and finds ---------------------------------------------------------------

void SendMessageToEveryone(const MessageIdentifier& message, MessageData data)
{
    // Works in two steps: collect the IDs of the game objects active now, then send. Game objects
    // created by a receiver are not in the list and do not get this message.
    dynamic_array<Object*> candidates(kMemTempAlloc);
    CollectDerivedObjectPointers(GameObject::kClassID, candidates);
    dynamic_array<SInt32> active(kMemTempAlloc);
    for (Object* object : candidates)
        if (static_cast<GameObject*>(object)->IsActive())
            active.push_back(object->GetInstanceID());
    // Makes the sending order follow the instance IDs and not the order in which the objects were
    // collected.
    SortInt32(active.data(), active.size());

    for (SInt32 instanceID : active)
    {
        // Receivers may destroy or deactivate the later ones.
        Object* object = Object::IDToPointer(instanceID);
        // The ID may no longer lead to a loaded game object, so the class is tested again before
        // the cast.
        if (object == nullptr || !IsDerivedFromClassID(object->GetCachedClassID(), GameObject::kClassID))
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        if (gameObject->IsActive())
            gameObject->SendMessageAny(message, data);
    }
}

GameObject* FindGameObjectWithTag(UInt32 tag)
{
    GameObjectRegistry* registry = GetGameObjectRegistry();
    // Tag 0 finds nothing, even if tagged objects exist.
    if (registry == nullptr || tag == 0)
        return nullptr;
    // The first match in the registry's list order wins; with several objects of one tag the
    // caller cannot choose between them.
    for (GameObjectListNode& node : registry->taggedGameObjects)
        if (GameObject* gameObject = node.GetOwner(); gameObject != nullptr && gameObject->GetTag() == tag)
            return gameObject;
    return nullptr;
}

// Appends to out without clearing it, so a caller that reuses an array gets the earlier entries as
// well.
void FindGameObjectsWithTag(UInt32 tag, dynamic_array<GameObject*>& out)
{
    GameObjectRegistry* registry = GetGameObjectRegistry();
    if (registry == nullptr || tag == 0)
        return;
    for (GameObjectListNode& node : registry->taggedGameObjects)
        if (GameObject* gameObject = node.GetOwner(); gameObject != nullptr && gameObject->GetTag() == tag)
            out.push_back(gameObject);
}

Behaviour* FindMainCamera()
{
    // The cast to Behaviour below is valid only if the camera class derives from it; otherwise
    // there is no camera to find.
    if (!IsDerivedFromClassID(kCameraClassID, kBehaviourClassID))
        return nullptr;
    dynamic_array<GameObject*> tagged(kMemTempAlloc);
    FindGameObjectsWithTag(kMainCameraTag, tagged);
    for (GameObject* gameObject : tagged)
    {
        Behaviour* camera = static_cast<Behaviour*>(gameObject->QueryComponentExactClassID(kCameraClassID));
        // A tagged object without a camera, or with a disabled one, is passed over and the next is
        // tried.
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

Component* FindComponentInParents(GameObject& gameObject, int classID)
{
    return FindInParents(gameObject, [classID](GameObject& owner) { return owner.QueryComponent(classID); });
}

Component* FindExactComponentInParents(GameObject& gameObject, int classID)
{
    return FindInParents(gameObject, [classID](GameObject& owner) { return owner.QueryComponentExactClassID(classID); });
}

Component* FindComponentByClassOrScript(GameObject& gameObject, int classID, MonoScript* script)
{
    // Script components share the MonoBehaviour class ID, which cannot tell one script from
    // another. Only that ID needs the comparison by script class below; script is ignored for the
    // others.
    if (classID != kMonoBehaviourClassID)
        return gameObject.QueryComponent(classID);
    ScriptingBridgeHooks& bridge = GetScriptingBridgeHooks();
    ScriptingClassPtr scriptClass = bridge.GetScriptClass(script);
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kMonoBehaviourClassID))
            continue;
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        // The instance test stands first, so the class is asked only of components that have an
        // instance. A component whose script class derives from the wanted one matches too.
        if (component != nullptr && bridge.ComponentHasInstance(*component) &&
            bridge.IsSubclassOf(bridge.GetComponentClass(*component), scriptClass))
            return component;
    }
    return nullptr;
}

void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID, dynamic_array<Component*>& out)
{
    // The flag is inverted, as CollectInChildren asks whether to check activity. The search
    // includes the game object itself and appends to out.
    CollectInChildren(gameObject, !includeInactive, classID, out);
}

void GetComponentsInChildrenUnchecked(GameObject& gameObject, int classID, dynamic_array<Component*>& out)
{
    CollectInChildren(gameObject, false, classID, out);
}

// --- Objects, tags and property names ----------------------------------------------------

void ResetObjectToDefaults(Object& object)
{
    // CreatePrimitive relies on this sequence to fit a box or mesh collider to the mesh it has
    // just set.
    object.Reset();
    object.ContextualReset();
    object.PostLoad(0);
}

EngineString GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    EngineString typeName;
    // Scripts are described by their own full class name, since the class ID would give the same
    // name for each of them.
    if (object->GetClassID() == kMonoBehaviourClassID)
        typeName = GetScriptingBridgeHooks().GetComponentScriptFullClassName(*static_cast<Component*>(object));
    else
        typeName = "VelmoEngine." + ClassIDToString(object->GetClassID());
    return FormatString("%s (%s)", object->GetName(), typeName.c_str());
}

int StringToTagChecked(const EngineString& tagName)
{
    const int tag = StringToTag(tagName);
    // The exception goes through the scripting hook; if that call returns, the caller still gets
    // -1.
    if (tag == -1)
        GetScriptingBridgeHooks().RaiseEngineException(
            FormatString("Tag: %s is not defined!", tagName.c_str()).c_str());
    return tag;
}

int PropertyNameToID(const char16_t* chars, size_t length)
{
    if (chars == nullptr)
        return -1;
    PropertyNameInterning& interning = s_PropertyNameInterning.Get();

    // The limit of 255 leaves room for the terminator in the 256-byte buffer: at length 255 it
    // lands in buffer[255]. ASCII is the same in UTF-8, so both paths give the same text for it,
    // and this one needs no string allocation here. A name of 256 ASCII characters takes the path
    // below. An empty name passes the test and is interned as an empty string.
    const bool ascii = length <= 255 && std::all_of(chars, chars + length, [](char16_t c) { return c < 128; });
    if (ascii)
    {
        char buffer[256];
        for (size_t i = 0; i < length; ++i)
            buffer[i] = static_cast<char>(chars[i]);
        buffer[length] = '\0';
        return interning.InternPropertyName(buffer);
    }
    const EngineString text = UTF16ToUTF8(chars, length);
    return interning.InternPropertyName(text.c_str());
}

Component* CastToMonoBehaviour(Object* object)
{
    // Tested before the cast, so null and objects of other classes both give null.
    if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), kMonoBehaviourClassID))
        return nullptr;
    return static_cast<Component*>(object);
}
