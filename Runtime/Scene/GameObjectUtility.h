#pragma once
// Operations over game objects shared by the script bindings and the
// engine's subsystems: creating game objects and primitives, finding game
// objects by tag and the main camera, finding components up the parent
// chain or down the hierarchy, sending a message to every active game
// object, describing an object as text, checking tag names and interning
// shader property names. Main thread only.
#include <cstddef>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"

class Object;
class Component;
class Behaviour;
class GameObject;
class MessageIdentifier;
struct MessageData;

// Each hook interface below has its own provider and slot; the defaults are
// the answers of a process without that provider.

// Shader property names for PropertyNameToID, interned by the graphics
// device's property-name table (InstallPropertyNameHooks). Default: names
// cannot be interned (-1).
class PropertyNameInterning
{
public:
    // FastPropertyName::Init: interns the name, gives its index.
    virtual int InternPropertyName(const char* name) { return -1; }

protected:
    PropertyNameInterning() = default;
    ~PropertyNameInterning() = default;
};
// Installs the implementation (null: the defaults); the caller keeps it alive.
void SetPropertyNameInterning(PropertyNameInterning* interning);
PropertyNameInterning& GetPropertyNameInterning();

// A primitive's mesh, from the mesh module (the built-in mesh itself comes
// from BuiltinResourceHooks). Default: the mesh filter stays empty.
class MeshFilterHooks
{
public:
    // MeshFilter::SetSharedMesh (mesh may be null).
    virtual void SetMeshFilterSharedMesh(Component& meshFilter, Object* mesh) {}

protected:
    MeshFilterHooks() = default;
    ~MeshFilterHooks() = default;
};
void SetMeshFilterHooks(MeshFilterHooks* hooks);
MeshFilterHooks& GetMeshFilterHooks();

// A primitive's material, from the materials and renderers. Default: no
// default material, the renderer's slot stays empty.
class MaterialHooks
{
public:
    // Material::GetDefault, or null.
    virtual Object* GetDefaultMaterial() { return nullptr; }
    // Sets the renderer's material at index (material may be null).
    virtual void SetRendererMaterial(Component& renderer, int index, Object* material) {}

protected:
    MaterialHooks() = default;
    ~MaterialHooks() = default;
};
void SetMaterialHooks(MaterialHooks* hooks);
MaterialHooks& GetMaterialHooks();

enum PrimitiveType : int
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
};

// A new, active game object named name with the components named (class or
// script names), in order, up to the terminating null; names that cannot be
// added are logged as errors. Null only when memory runs out. The caller owns
// the game object (destroy it with DestroyObjectChecked or DeleteObject).
GameObject* CreateGameObject(const EngineString& name, const char* firstComponent, ...);
// The same with hideFlags applied first; activated only when activate is set.
GameObject* CreateGameObjectWithHideFlags(const EngineString& name, bool activate, int hideFlags,
                                          const char* firstComponent, ...);
// A primitive of type 0..5 with its mesh filter, collider and renderer, the
// built-in mesh and the default material; null (nothing created) otherwise.
GameObject* CreatePrimitive(int type);

// Delivers the message to every game object active in the hierarchy, in
// ascending instance-ID order; one destroyed or deactivated meanwhile is
// skipped, one created meanwhile gets nothing.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData data);

// The first / every active game object with the tag (0 never matches),
// in the order of the registry's tagged list.
GameObject* FindGameObjectWithTag(UInt32 tag);
void FindGameObjectsWithTag(UInt32 tag, dynamic_array<GameObject*>& out);
// The first enabled Camera (exact class 20) on an active game object tagged 5.
Behaviour* FindMainCamera();

// The first component derived from classID (exactly classID) on the game
// object or up its transform's parent chain; null without a transform.
Component* FindComponentInParents(GameObject& gameObject, int classID);
Component* FindExactComponentInParents(GameObject& gameObject, int classID);
// For classID other than 114 the first component derived from it; for 114
// the first script component with a managed instance whose class equals or
// derives from the script's class (null without a script or its class).
Component* FindComponentByClassOrScript(GameObject& gameObject, int classID, MonoScript* script);
// Appends the components derived from classID of the game object and all its
// descendants (depth first, child order). Without includeInactive a game
// object not active in the hierarchy contributes nothing (its children
// decide for themselves).
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                             dynamic_array<Component*>& out);
void GetComponentsInChildrenUnchecked(GameObject& gameObject, int classID, dynamic_array<Component*>& out);

// Reset, ContextualReset, then PostLoad 0.
void ResetObjectToDefaults(Object& object);
// "null", or "Name (VelmoEngine.ClassName)"; script components (exactly 114)
// show their script's full class name.
EngineString GetObjectDescription(Object* object);
// The tag number of the name; an unknown name raises the engine exception
// "Tag: %s is not defined!" (ScriptingBridgeHooks::RaiseEngineException): when
// that returns (no bridge), the answer is -1.
int StringToTagChecked(const EngineString& tagName);
// The shader property index of a managed string given as its UTF-16 code
// units (chars null: a null string, -1). -1 when names cannot be interned.
int PropertyNameToID(const char16_t* chars, size_t length);
// The object when its class derives from MonoBehaviour (114), else null.
Component* CastToMonoBehaviour(Object* object);
