#pragma once
// Test-only stand-ins for the classes of later subsystems (renderers, mesh
// filter, physics, audio, camera, script component, textures, asset bundle)
// under their real names, class IDs and bases, with just enough state for
// the scene runtime's tests. Including this header declares all of them
// with the SceneTests fixture (inline SceneTestClass variables), so a test
// file includes it once and calls scenetest::EnsureSceneRuntime().
//
// Also here: FakeScriptingBridge, a scripting bridge over small fake
// classes and scripts, reading and writing the MonoBehaviour stand-in.
//
// Shared by the component-rule, game-object-utility and destruction tests:
// keep names, IDs, bases and fields stable; add, do not change.
#include <map>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Transform.h"

// Declares a stand-in class without fields of its own.
#define VELMO_STAND_IN_CLASS(Name, Base, ID)                                  \
    class Name : public Base                                                  \
    {                                                                         \
        DECLARE_OBJECT_CLASS(Name, Base, ID)                                  \
    public:                                                                   \
        Name(MemLabelId label, int mode) : Base(label, mode) {}               \
    };

// Counts the resets and remembers the last PostLoad mode (colliders: the
// primitive set-up resets them to fit the new mesh).
#define VELMO_STAND_IN_COUNTING_CLASS(Name, Base, ID)                         \
    class Name : public Base                                                  \
    {                                                                         \
        DECLARE_OBJECT_CLASS(Name, Base, ID)                                  \
    public:                                                                   \
        Name(MemLabelId label, int mode) : Base(label, mode) {}               \
        void Reset() override { Base::Reset(); ++resetCount; }                \
        void PostLoad(int mode) override { Base::PostLoad(mode); lastPostLoadMode = mode; } \
        int resetCount = 0;                                                   \
        int lastPostLoadMode = -1;                                            \
    };

// --- Renderers and meshes ---------------------------------------------------
class Renderer : public Component
{
    DECLARE_OBJECT_CLASS(Renderer, Component, 25)
public:
    Renderer(MemLabelId label, int mode) : Component(label, mode) {}
    Object* material0 = nullptr;   // set through the fake material hook
};
IMPLEMENT_ABSTRACT_OBJECT_CLASS_INLINE(Renderer)
VELMO_STAND_IN_CLASS(MeshRenderer, Renderer, 23)
IMPLEMENT_OBJECT_CLASS_INLINE(MeshRenderer)
VELMO_STAND_IN_CLASS(SpriteRenderer, Renderer, 212)
IMPLEMENT_OBJECT_CLASS_INLINE(SpriteRenderer)

class MeshFilter : public Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Component, 33)
public:
    MeshFilter(MemLabelId label, int mode) : Component(label, mode) {}
    Object* sharedMesh = nullptr;  // set through the fake mesh hook
};
IMPLEMENT_OBJECT_CLASS_INLINE(MeshFilter)
VELMO_STAND_IN_CLASS(TextMesh, Component, 102)
IMPLEMENT_OBJECT_CLASS_INLINE(TextMesh)

// --- Physics ------------------------------------------------------------------
VELMO_STAND_IN_CLASS(Rigidbody, Component, 54)
IMPLEMENT_OBJECT_CLASS_INLINE(Rigidbody)
VELMO_STAND_IN_CLASS(Collider, Component, 56)
IMPLEMENT_ABSTRACT_OBJECT_CLASS_INLINE(Collider)
VELMO_STAND_IN_COUNTING_CLASS(BoxCollider, Collider, 65)
IMPLEMENT_OBJECT_CLASS_INLINE(BoxCollider)
VELMO_STAND_IN_COUNTING_CLASS(SphereCollider, Collider, 135)
IMPLEMENT_OBJECT_CLASS_INLINE(SphereCollider)
VELMO_STAND_IN_COUNTING_CLASS(MeshCollider, Collider, 64)
IMPLEMENT_OBJECT_CLASS_INLINE(MeshCollider)
class CapsuleCollider : public Collider
{
    DECLARE_OBJECT_CLASS(CapsuleCollider, Collider, 136)
public:
    CapsuleCollider(MemLabelId label, int mode) : Collider(label, mode) {}
    void Reset() override { Collider::Reset(); ++resetCount; }
    float height = 1.0f;  // set through a fake IPhysics
    int resetCount = 0;
};
IMPLEMENT_OBJECT_CLASS_INLINE(CapsuleCollider)
VELMO_STAND_IN_CLASS(Joint, Component, 57)
IMPLEMENT_ABSTRACT_OBJECT_CLASS_INLINE(Joint)
VELMO_STAND_IN_CLASS(HingeJoint, Joint, 59)
IMPLEMENT_OBJECT_CLASS_INLINE(HingeJoint)
VELMO_STAND_IN_CLASS(FixedJoint, Joint, 138)
IMPLEMENT_OBJECT_CLASS_INLINE(FixedJoint)
VELMO_STAND_IN_CLASS(ConstantForce, Behaviour, 75)
IMPLEMENT_OBJECT_CLASS_INLINE(ConstantForce)
VELMO_STAND_IN_CLASS(Rigidbody2D, Component, 50)
IMPLEMENT_OBJECT_CLASS_INLINE(Rigidbody2D)
VELMO_STAND_IN_CLASS(Collider2D, Behaviour, 53)
IMPLEMENT_ABSTRACT_OBJECT_CLASS_INLINE(Collider2D)
VELMO_STAND_IN_CLASS(CircleCollider2D, Collider2D, 58)
IMPLEMENT_OBJECT_CLASS_INLINE(CircleCollider2D)
VELMO_STAND_IN_CLASS(Joint2D, Behaviour, 230)
IMPLEMENT_ABSTRACT_OBJECT_CLASS_INLINE(Joint2D)

// --- Audio ----------------------------------------------------------------------
VELMO_STAND_IN_CLASS(AudioBehaviour, Behaviour, 180)
IMPLEMENT_ABSTRACT_OBJECT_CLASS_INLINE(AudioBehaviour)
VELMO_STAND_IN_CLASS(AudioSource, AudioBehaviour, 82)
IMPLEMENT_OBJECT_CLASS_INLINE(AudioSource)
VELMO_STAND_IN_CLASS(AudioListener, AudioBehaviour, 81)
IMPLEMENT_OBJECT_CLASS_INLINE(AudioListener)
VELMO_STAND_IN_CLASS(AudioFilter, Behaviour, 181)
IMPLEMENT_ABSTRACT_OBJECT_CLASS_INLINE(AudioFilter)
VELMO_STAND_IN_CLASS(AudioLowPassFilter, AudioFilter, 169)
IMPLEMENT_OBJECT_CLASS_INLINE(AudioLowPassFilter)

// --- Camera and script component ----------------------------------------------------
VELMO_STAND_IN_CLASS(Camera, Behaviour, 20)
IMPLEMENT_OBJECT_CLASS_INLINE(Camera)

// The script component. Its script state is plain fields that tests and the
// fake bridge set and read.
class MonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour, 114)
public:
    MonoBehaviour(MemLabelId label, int mode) : Behaviour(label, mode) {}
    void WillDestroy() override { beingDestroyed = true; }

    ScriptingClassPtr scriptClass = nullptr;  // MonoBehaviour::GetClass
    MonoScript* script = nullptr;
    bool hasInstance = true;                  // the managed instance exists
    bool beingDestroyed = false;
};
IMPLEMENT_OBJECT_CLASS_INLINE(MonoBehaviour)

// --- Assets -------------------------------------------------------------------------------
VELMO_STAND_IN_CLASS(Texture, NamedObject, 27)
IMPLEMENT_ABSTRACT_OBJECT_CLASS_INLINE(Texture)
VELMO_STAND_IN_CLASS(Texture2D, Texture, 28)
IMPLEMENT_OBJECT_CLASS_INLINE(Texture2D)
VELMO_STAND_IN_CLASS(AssetBundle, NamedObject, 142)
IMPLEMENT_OBJECT_CLASS_INLINE(AssetBundle)

namespace scenetest
{
// Every stand-in declared with the fixture (duplicates by class ID are declared once).
inline SceneTestClass<Renderer> s_StandInRenderer;
inline SceneTestClass<MeshRenderer> s_StandInMeshRenderer;
inline SceneTestClass<SpriteRenderer> s_StandInSpriteRenderer;
inline SceneTestClass<MeshFilter> s_StandInMeshFilter;
inline SceneTestClass<TextMesh> s_StandInTextMesh;
inline SceneTestClass<Rigidbody> s_StandInRigidbody;
inline SceneTestClass<Collider> s_StandInCollider;
inline SceneTestClass<BoxCollider> s_StandInBoxCollider;
inline SceneTestClass<SphereCollider> s_StandInSphereCollider;
inline SceneTestClass<CapsuleCollider> s_StandInCapsuleCollider;
inline SceneTestClass<MeshCollider> s_StandInMeshCollider;
inline SceneTestClass<Joint> s_StandInJoint;
inline SceneTestClass<HingeJoint> s_StandInHingeJoint;
inline SceneTestClass<FixedJoint> s_StandInFixedJoint;
inline SceneTestClass<ConstantForce> s_StandInConstantForce;
inline SceneTestClass<Rigidbody2D> s_StandInRigidbody2D;
inline SceneTestClass<Collider2D> s_StandInCollider2D;
inline SceneTestClass<CircleCollider2D> s_StandInCircleCollider2D;
inline SceneTestClass<Joint2D> s_StandInJoint2D;
inline SceneTestClass<AudioBehaviour> s_StandInAudioBehaviour;
inline SceneTestClass<AudioSource> s_StandInAudioSource;
inline SceneTestClass<AudioListener> s_StandInAudioListener;
inline SceneTestClass<AudioFilter> s_StandInAudioFilter;
inline SceneTestClass<AudioLowPassFilter> s_StandInAudioLowPassFilter;
inline SceneTestClass<Camera> s_StandInCamera;
inline SceneTestClass<MonoBehaviour> s_StandInMonoBehaviour;
inline SceneTestClass<Texture> s_StandInTexture;
inline SceneTestClass<Texture2D> s_StandInTexture2D;
inline SceneTestClass<AssetBundle> s_StandInAssetBundle;

// Deletes the game object, its descendants and all their components without
// the destruction rules (no WillDestroy, no dependency checks): test
// clean-up that does not depend on the destruction code under test.
inline void DeleteGameObjectForTest(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    if (Transform* transform = static_cast<Transform*>(gameObject->QueryComponentExactClassID(Transform::kClassID)))
    {
        while (transform->GetChildrenCount() > 0)
        {
            Transform* child = transform->GetChild(transform->GetChildrenCount() - 1);
            GameObject* childObject = child != nullptr ? child->GetGameObject() : nullptr;
            if (child == nullptr || childObject == nullptr)
            {
                transform->GetChildrenInternal().pop_back();
                continue;
            }
            child->RemoveFromParentList();
            child->SetParentInternal(nullptr);
            DeleteGameObjectForTest(childObject);
        }
        transform->RemoveFromParentList();
        transform->SetParentInternal(nullptr);
    }
    while (gameObject->GetComponentCount() > 0)
    {
        const int last = gameObject->GetComponentCount() - 1;
        Component* component = gameObject->GetComponentPtrAtIndex(last);
        gameObject->RemoveComponentAtIndex(last);
        DeleteObject(component);
    }
    DeleteObject(gameObject);
}

// Number of live components (to show that a refusal created nothing).
inline int CountLiveComponents() { return FindAllDerivedObjects(Component::kClassID, nullptr, false); }

// --- Fake scripting bridge ---------------------------------------------------------
// A managed class: name, namespace, base; the attributes the component rules
// read (DisallowMultipleComponent on this class, RequireComponent types, in
// order; null entries stand for types without a class).
struct FakeScriptClass
{
    std::string name;
    std::string nameSpace;
    FakeScriptClass* base = nullptr;
    bool disallowMultiple = false;
    std::vector<FakeScriptClass*> required;
};
// A script asset: its compiled class, status, editor flag and names.
struct FakeScript
{
    FakeScriptClass* klass = nullptr;
    int status = kScriptStatusBehaviour;
    bool editorScript = false;
    std::string className;  // m_ClassName
    std::string name;       // the asset name
};

inline ScriptingClassPtr ToScriptingClass(FakeScriptClass* klass) { return reinterpret_cast<ScriptingClassPtr>(klass); }
inline FakeScriptClass* FromScriptingClass(ScriptingClassPtr klass) { return reinterpret_cast<FakeScriptClass*>(klass); }
inline MonoScript* ToMonoScript(FakeScript* script) { return reinterpret_cast<MonoScript*>(script); }
inline FakeScript* FromMonoScript(MonoScript* script) { return reinterpret_cast<FakeScript*>(script); }

// Installs itself on construction and puts the previous hooks back on
// destruction; one at a time. Scripts and class-ID mappings are registered
// with AddScript / MapClassID; the fake objects stay the test's. Null
// scripts and classes are answered as the defaults answer them.
class FakeScriptingBridge final : public ScriptingBridgeHooks
{
public:
    FakeScriptingBridge()
    {
        m_Previous = &GetScriptingBridgeHooks();
        SetScriptingBridgeHooks(this);
    }
    ~FakeScriptingBridge() { SetScriptingBridgeHooks(m_Previous); }
    FakeScriptingBridge(const FakeScriptingBridge&) = delete;
    FakeScriptingBridge& operator=(const FakeScriptingBridge&) = delete;

    void AddScript(FakeScript& script) { m_Scripts.push_back(&script); }
    void MapClassID(int classID, FakeScriptClass& klass) { m_ClassIDMap[classID] = &klass; }

    // Texts handed to RaiseEngineException (the fake returns).
    std::vector<std::string> raisedExceptions;
    // Called after SetScript / SetScriptClass (e.g. to destroy the component, as an Awake may).
    void (*onScriptSet)(MonoBehaviour& behaviour) = nullptr;

    ScriptingClassPtr GetComponentClass(Component& c) override { return AsBehaviour(c).scriptClass; }
    MonoScript* GetComponentScript(Component& c) override { return AsBehaviour(c).script; }
    bool ComponentHasInstance(Component& c) override { return AsBehaviour(c).hasInstance; }
    bool IsComponentBeingDestroyed(Component& c) override { return AsBehaviour(c).beingDestroyed; }
    void SetComponentScript(Component& c, MonoScript* script) override
    {
        MonoBehaviour& behaviour = AsBehaviour(c);
        behaviour.script = script;
        behaviour.scriptClass = script != nullptr ? ToScriptingClass(FromMonoScript(script)->klass) : nullptr;
        RunOnScriptSet(behaviour);
    }
    void SetComponentScriptClass(Component& c, ScriptingClassPtr klass) override
    {
        MonoBehaviour& behaviour = AsBehaviour(c);
        behaviour.scriptClass = klass;
        behaviour.script = FindForClass(klass);
        RunOnScriptSet(behaviour);
    }
    void CopyScriptFrom(Component& clone, Component& source) override
    {
        AsBehaviour(clone).script = AsBehaviour(source).script;
        AsBehaviour(clone).scriptClass = AsBehaviour(source).scriptClass;
    }
    EngineString GetComponentScriptClassName(Component& c) override
    {
        MonoBehaviour& behaviour = AsBehaviour(c);
        if (behaviour.script != nullptr && !FromMonoScript(behaviour.script)->className.empty())
            return EngineString(FromMonoScript(behaviour.script)->className);
        return behaviour.scriptClass != nullptr ? EngineString(FromScriptingClass(behaviour.scriptClass)->name)
                                                : EngineString();
    }
    EngineString GetComponentScriptFullClassName(Component& c) override
    {
        FakeScriptClass* klass = FromScriptingClass(AsBehaviour(c).scriptClass);
        if (klass == nullptr)
            return EngineString();
        return klass->nameSpace.empty() ? EngineString(klass->name) : EngineString(klass->nameSpace + "." + klass->name);
    }

    MonoScript* FindScriptForClass(ScriptingClassPtr klass) override { return FindForClass(klass); }
    MonoScript* FindScriptByClassName(const EngineString& name) override
    {
        for (FakeScript* script : m_Scripts)
            if (script->className == name)
                return ToMonoScript(script);
        return nullptr;
    }
    ScriptingClassPtr GetScriptClass(MonoScript* s) override
    {
        return s != nullptr ? ToScriptingClass(FromMonoScript(s)->klass) : nullptr;
    }
    int GetScriptStatus(MonoScript* s) override { return s != nullptr ? FromMonoScript(s)->status : kScriptStatusNotCompiled; }
    bool IsEditorScript(MonoScript* s) override { return s != nullptr && FromMonoScript(s)->editorScript; }
    const char* GetScriptClassName(MonoScript* s) override { return s != nullptr ? FromMonoScript(s)->className.c_str() : ""; }
    const char* GetScriptName(MonoScript* s) override { return s != nullptr ? FromMonoScript(s)->name.c_str() : ""; }

    ScriptingClassPtr ClassIDToScriptingClass(int classID) override
    {
        auto it = m_ClassIDMap.find(classID);
        return it != m_ClassIDMap.end() ? ToScriptingClass(it->second) : nullptr;
    }
    bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        if (base == nullptr)
            return false;
        for (FakeScriptClass* k = FromScriptingClass(klass); k != nullptr; k = k->base)
            if (k == FromScriptingClass(base))
                return true;
        return false;
    }
    const char* GetClassName(ScriptingClassPtr k) override { return k != nullptr ? FromScriptingClass(k)->name.c_str() : ""; }
    const char* GetClassNamespace(ScriptingClassPtr k) override
    {
        return k != nullptr ? FromScriptingClass(k)->nameSpace.c_str() : "";
    }
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) override
    {
        for (FakeScriptClass* k = FromScriptingClass(klass); k != nullptr; k = k->base)
            if (k->disallowMultiple)
                return ToScriptingClass(k);
        return nullptr;
    }
    bool GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) override
    {
        FakeScriptClass* k = FromScriptingClass(klass);
        if (k == nullptr || k->required.empty())
            return false;
        for (FakeScriptClass* required : k->required)
            out.push_back(ToScriptingClass(required));
        return true;
    }
    void RaiseEngineException(const char* message) override { raisedExceptions.push_back(message); }

private:
    static MonoBehaviour& AsBehaviour(Component& component) { return static_cast<MonoBehaviour&>(component); }
    MonoScript* FindForClass(ScriptingClassPtr klass)
    {
        for (FakeScript* script : m_Scripts)
            if (klass != nullptr && ToScriptingClass(script->klass) == klass)
                return ToMonoScript(script);
        return nullptr;
    }
    void RunOnScriptSet(MonoBehaviour& behaviour)
    {
        if (onScriptSet != nullptr)
            onScriptSet(behaviour);
    }

    ScriptingBridgeHooks* m_Previous = nullptr;
    std::vector<FakeScript*> m_Scripts;
    std::map<int, FakeScriptClass*> m_ClassIDMap;
};
} // namespace scenetest
