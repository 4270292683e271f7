/*
 * Builds components whose field addresses and values a test can check directly, and replaces the
 * engine's scripting, mesh and property-name services with fakes. Binding code reads a component's
 * fields through Transfer and asks the installed fakes about managed classes, instance memory,
 * materials and blend-shape channels. The fakes are members of BindTest, so they are in place
 * before SetUp and stay until TearDown has destroyed the objects. The bridge, mesh and name fakes
 * put back the service they replaced, so overlapping fakes of one kind must be destroyed in
 * reverse order.
 */
#pragma once
// The binding tests' world: components with animatable fields of every kind,
// a renderer and a skinned renderer over a fake MeshServices, script
// behaviours whose managed fields live in a block of their own (the fake
// scripting hooks report it as the managed instance), scripts as objects,
// and a property-name table. Each fake installs itself while alive.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/AnimationScriptingHooks.h"
#include "Runtime/Animation/Tests/AnimationStateTestSupport.h"
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace bindtest
{
// Transfer flag that marks a byte as a boolean. m_FlaggedByte carries it and binds as a bool;
// m_PlainByte has the same type without it and does not bind.
constexpr UInt32 kIntAsBool = 0x100;
// Transfer flag that keeps a field out of animation. m_Frozen is a float like m_Speed, so the flag
// alone accounts for its refusal to bind.
constexpr UInt32 kDontAnimate = 0x800000;

// Fields of every kind the bindings tell apart.
class BindTestFields : public Behaviour
{
    DECLARE_OBJECT_CLASS(BindTestFields, Behaviour, 225)
public:
    BindTestFields(MemLabelId label, int mode) : Behaviour(label, mode) {}
    // The names given here are the ones bindings hash, so renaming one also means changing the
    // tests that look it up.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_FlaggedByte, "m_FlaggedByte", kIntAsBool);
        transfer.Transfer(m_PlainByte, "m_PlainByte");
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_Frozen, "m_Frozen", kDontAnimate);
        // The type tree alone sees these two references, under their PPtr type names, although the
        // members are plain SInt32 IDs. Other backends skip them and neither read nor write their
        // values.
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        {
            transfer.TransferPPtr(m_Material, "m_Material", "PPtr<Material>");
            transfer.TransferPPtr(m_Sprite, "m_Sprite", "PPtr<Sprite>");
        }
    }
    void PostLoad(int mode) override
    {
        Super::PostLoad(mode);
        // Modes are kept in call order with duplicates, so a test can count the load notices as
        // well as check their mode.
        postLoads.push_back(mode);
    }

    float m_Speed = 0.0f;
    bool m_Flag = false;
    UInt8 m_FlaggedByte = 0;
    UInt8 m_PlainByte = 0;
    int m_Count = 0;
    ColorRGBAf m_Color;
    float m_Frozen = 0.0f;
    SInt32 m_Material = 0;
    SInt32 m_Sprite = 0;
    std::vector<int> postLoads;
};
IMPLEMENT_OBJECT_CLASS_INLINE(BindTestFields)

class BindTestDerivedFields : public BindTestFields
{
    DECLARE_OBJECT_CLASS(BindTestDerivedFields, BindTestFields, 222)
public:
    BindTestDerivedFields(MemLabelId label, int mode) : BindTestFields(label, mode) {}
    // The inherited fields are listed first and m_Extra after them, so a table built from this
    // class covers both sets.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Extra, "m_Extra");
    }
    float m_Extra = 0.0f; // only the subclass has it
};
IMPLEMENT_OBJECT_CLASS_INLINE(BindTestDerivedFields)

// A material stand-in the fake services hand out.
class BindTestMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(BindTestMaterial, NamedObject, 228)
public:
    BindTestMaterial(MemLabelId label, int mode) : NamedObject(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS_INLINE(BindTestMaterial)

// The renderer (class 25): its slots' instantiated materials (null: none).
class BindTestRenderer : public Component
{
    DECLARE_OBJECT_CLASS(BindTestRenderer, Component, 25)
public:
    BindTestRenderer(MemLabelId label, int mode) : Component(label, mode) {}
    // Indexed by material slot. The pointers are not owned, so the materials must stay alive while
    // the renderer is queried.
    std::vector<Object*> materials;
};
IMPLEMENT_OBJECT_CLASS_INLINE(BindTestRenderer)

// Blend-shape channels of its mesh; "blendShape.Extra" is also a float field.
struct BindTestBlendShapeFields
{
    float Extra = 0.0f;
    static const char* GetTypeString() { return "BlendShapeFields"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(Extra, "Extra"); }
};

class BindTestSkinnedRenderer : public BindTestRenderer
{
    DECLARE_OBJECT_CLASS(BindTestSkinnedRenderer, BindTestRenderer, 137)
public:
    BindTestSkinnedRenderer(MemLabelId label, int mode) : BindTestRenderer(label, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(blendShape, "blendShape");
    }
    std::vector<std::string> channels; // the mesh's; empty with hasMesh false: no mesh
    bool hasMesh = true;
    // Keyed by channel index. A missing key means that no weight was written to that channel.
    std::map<int, float> weights;
    BindTestBlendShapeFields blendShape;
};
IMPLEMENT_OBJECT_CLASS_INLINE(BindTestSkinnedRenderer)

// A managed class: its base for subclass tests.
struct BindTestClass
{
    BindTestClass* base = nullptr;
};
// The address of the test class serves as the opaque handle. Two handles are therefore equal
// exactly when they name the same BindTestClass object, which must outlive its handles.
inline ScriptingClass* AsScriptingClass(BindTestClass& klass) { return reinterpret_cast<ScriptingClass*>(&klass); }

// A script asset (class 115) naming its managed class.
class BindTestScript : public NamedObject
{
    DECLARE_OBJECT_CLASS(BindTestScript, NamedObject, 115)
public:
    BindTestScript(MemLabelId label, int mode) : NamedObject(label, mode) {}
    BindTestClass* klass = nullptr;
};
IMPLEMENT_OBJECT_CLASS_INLINE(BindTestScript)

// The managed side of a behaviour: a block apart from the component.
struct BindTestManaged
{
    float health = 0.0f;
    bool alive = false;
    float armour = 0.0f;
};

// A script behaviour (class 114, declared by the state tests' script class).
// Its type tree lists the managed fields at their addresses in the block,
// and one float ("outside") that lies past the part of the block that
// counts as the instance.
class BindTestBehaviour : public animstatetest::StateTestScript
{
    DECLARE_OBJECT_CLASS(BindTestBehaviour, animstatetest::StateTestScript, 114)
public:
    BindTestBehaviour(MemLabelId label, int mode) : animstatetest::StateTestScript(label, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // Without a managed block there are no addresses to list, so the fields end with the
        // inherited ones and null is not dereferenced.
        if (managed == nullptr)
            return;
        transfer.Transfer(managed->health, "health");
        transfer.Transfer(managed->alive, "alive");
        // Listed as an ordinary float, so its position and not its type rules it out. With 4-byte
        // floats, health is at offset 0, alive at 4 and armour at 8; managedSize is then 8, and
        // offset 8 is the first one outside.
        transfer.Transfer(managed->armour, "outside");
    }
    void PostLoad(int mode) override
    {
        Super::PostLoad(mode);
        postLoads.push_back(mode);
    }
    BindTestClass* klass = nullptr;
    BindTestScript* script = nullptr;
    std::unique_ptr<BindTestManaged> managed;
    // The instance's size: health and alive count, armour lies past it.
    size_t managedSize = offsetof(BindTestManaged, armour);
    std::vector<int> postLoads;
};
IMPLEMENT_OBJECT_CLASS_INLINE(BindTestBehaviour)

inline scenetest::SceneTestClass<BindTestFields> s_BindFieldsClass;
inline scenetest::SceneTestClass<BindTestDerivedFields> s_BindDerivedFieldsClass;
inline scenetest::SceneTestClass<BindTestMaterial> s_BindMaterialClass;
inline scenetest::SceneTestClass<BindTestRenderer> s_BindRendererClass;
inline scenetest::SceneTestClass<BindTestSkinnedRenderer> s_BindSkinnedRendererClass;
inline scenetest::SceneTestClass<BindTestScript> s_BindScriptClass;

// The class ID alone decides the cast, so an object with this ID must really be a
// BindTestBehaviour while the fakes are in use. Other objects give null, which the hooks below
// turn into null, false or 0.
inline BindTestBehaviour* AsBindBehaviour(Object& object)
{
    return object.GetClassID() == kMonoBehaviourClassID ? static_cast<BindTestBehaviour*>(&object) : nullptr;
}

// Scripts are BindTestScript objects; behaviours are BindTestBehaviour.
class FakeBindScripting final : public ScriptingBridgeHooks, public AnimationScriptingHooks
{
public:
    FakeBindScripting()
    {
        // The current bridge is read before it is replaced; in the opposite order the fake would
        // save itself and restore a dangling pointer.
        m_PreviousBridge = &GetScriptingBridgeHooks();
        SetScriptingBridgeHooks(this);
        SetAnimationScriptingHooks(this);
    }
    ~FakeBindScripting() override
    {
        // The animation hooks are reset to null rather than to an earlier value, unlike the
        // bridge, so an outer fake would not get them back.
        SetAnimationScriptingHooks(nullptr);
        SetScriptingBridgeHooks(m_PreviousBridge);
    }

    ScriptingClassPtr GetComponentClass(Component& c) override
    {
        BindTestBehaviour* b = AsBindBehaviour(c);
        return b != nullptr && b->klass != nullptr ? AsScriptingClass(*b->klass) : nullptr;
    }
    MonoScript* GetComponentScript(Component& c) override
    {
        BindTestBehaviour* b = AsBindBehaviour(c);
        // The script travels as an opaque MonoScript pointer and is turned back into a
        // BindTestScript in GetScriptClass, so the two casts must stay a matching pair.
        return b != nullptr ? reinterpret_cast<MonoScript*>(b->script) : nullptr;
    }
    bool ComponentHasInstance(Component& c) override
    {
        BindTestBehaviour* b = AsBindBehaviour(c);
        return b != nullptr && b->managed != nullptr;
    }
    ScriptingClassPtr GetScriptClass(MonoScript* s) override
    {
        // The pointer's real type cannot be checked here: the caller must pass null or something
        // that is a BindTestScript.
        BindTestScript* script = reinterpret_cast<BindTestScript*>(s);
        return script != nullptr && script->klass != nullptr ? AsScriptingClass(*script->klass) : nullptr;
    }
    bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        // The walk starts at klass itself, so a class counts as its own subclass. For derived with
        // base as its parent, derived against base matches on the second step, while base against
        // derived runs off the end and gives false. A null klass also gives false.
        for (BindTestClass* k = reinterpret_cast<BindTestClass*>(klass); k != nullptr; k = k->base)
            if (AsScriptingClass(*k) == base)
                return true;
        return false;
    }

    uintptr_t GetManagedInstanceAddress(Object& object) override
    {
        BindTestBehaviour* b = AsBindBehaviour(object);
        // An empty managed pointer yields address 0, the same answer as for an object that is not
        // a behaviour.
        return b != nullptr ? reinterpret_cast<uintptr_t>(b->managed.get()) : 0;
    }
    size_t GetManagedInstanceSize(Object& object) override
    {
        BindTestBehaviour* b = AsBindBehaviour(object);
        // The size is reported from managedSize, not sizeof, so a field can be present in the
        // block and still count as outside the instance.
        return b != nullptr && b->managed != nullptr ? b->managedSize : 0;
    }

private:
    ScriptingBridgeHooks* m_PreviousBridge = nullptr;
};

// Renderers and materials over the test classes; records what is written.
class FakeBindMeshServices final : public MeshServices
{
public:
    FakeBindMeshServices()
    {
        m_Previous = &GetMeshServices();
        SetMeshServices(this);
    }
    ~FakeBindMeshServices() { SetMeshServices(m_Previous); }

    // One recorded material write. The material is a raw pointer, so it may be dereferenced only
    // while that material lives.
    struct Write
    {
        Object* material;
        int kind; // 0 float, 1 colour component, 2 scale-offset component
        int propertyID;
        int component;
        float value;
    };
    std::vector<Write> writes;

    static BindTestRenderer* Renderer(Component& c)
    {
        // Derived classes are accepted, so a skinned renderer (137) also answers the material
        // queries made for class 25.
        return IsDerivedFromClassID(c.GetClassID(), 25) ? static_cast<BindTestRenderer*>(&c) : nullptr;
    }
    static BindTestSkinnedRenderer* Skinned(Component& c)
    {
        // An exact match, unlike Renderer: a plain renderer gives null and so has no channels or
        // weights.
        return c.GetClassID() == 137 ? static_cast<BindTestSkinnedRenderer*>(&c) : nullptr;
    }

    int GetMaterialCount(Component& c) override
    {
        BindTestRenderer* r = Renderer(c);
        return r != nullptr ? int(r->materials.size()) : 0;
    }
    Object* GetInstantiatedMaterial(Component& c, int slot) override
    {
        BindTestRenderer* r = Renderer(c);
        // Both ends of the range are checked, so a negative slot or one past the last gives null.
        // A slot within range can hold null too.
        return r != nullptr && slot >= 0 && slot < int(r->materials.size()) ? r->materials[slot] : nullptr;
    }
    int GetBlendShapeChannelIndex(Component& c, const char* name) override
    {
        BindTestSkinnedRenderer* r = Skinned(c);
        // A renderer without a mesh reports -1 even if channels has names in it, the same answer
        // as for an unknown name.
        if (r == nullptr || !r->hasMesh)
            return -1;
        // Names are compared exactly, and the first match wins if two channels share a name.
        for (size_t i = 0; i < r->channels.size(); ++i)
            if (r->channels[i] == name)
                return int(i);
        return -1;
    }
    void SetBlendShapeWeight(Component& c, int channel, float weight) override
    {
        // The channel index is not checked against channels, so a write to a wrong index shows up
        // in weights. A later write to the same channel replaces the earlier one.
        if (BindTestSkinnedRenderer* r = Skinned(c))
            r->weights[channel] = weight;
    }
    // A float has no component, so 0 is stored there. Writes are appended and never merged, which
    // keeps their order and repeats visible.
    void SetMaterialFloat(Object& m, int id, float v) override { writes.push_back({&m, 0, id, 0, v}); }
    void SetMaterialColorComponent(Object& m, int id, int c, float v) override { writes.push_back({&m, 1, id, c, v}); }
    void SetMaterialTextureScaleOffsetComponent(Object& m, int id, int c, float v) override
    {
        writes.push_back({&m, 2, id, c, v});
    }

private:
    MeshServices* m_Previous = nullptr;
};

// Property names interned in the order met, from 1.
class FakePropertyNames final : public PropertyNameInterning
{
public:
    FakePropertyNames()
    {
        m_Previous = &GetPropertyNameInterning();
        SetPropertyNameInterning(this);
    }
    ~FakePropertyNames() { SetPropertyNameInterning(m_Previous); }
    int InternPropertyName(const char* name) override
    {
        // The lookup builds a std::string from name, so name must not be null.
        auto found = ids.find(name);
        if (found != ids.end())
            return found->second;
        // Taken before the insertion, so the first name gets 1 and the second 2, and asking for
        // the first again returns 1. Entries must not be erased, or a later name could receive an
        // ID already in use.
        const int id = int(ids.size()) + 1;
        ids.emplace(name, id);
        return id;
    }
    std::map<std::string, int> ids;

private:
    PropertyNameInterning* m_Previous = nullptr;
};

// The fixture: the engine's classes with the module's and the test classes.
class BindTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override { scenetest::EnsureModuleRuntime<&DeclareAnimationClasses>(); }
    // Runs before the fixture's members are destroyed, so objects that call a service while going
    // away still reach the fakes.
    void TearDown() override { DestroyObjects(); }
    void RunFrame() override {}

    // Gives the component a managed class and a fresh managed block, but no script asset. The
    // class is kept by address, so the caller's klass must outlive the use of the behaviour.
    BindTestBehaviour& AddBehaviour(GameObject& go, BindTestClass& klass)
    {
        BindTestBehaviour& behaviour = AddComponent<BindTestBehaviour>(go);
        behaviour.klass = &klass;
        behaviour.managed = std::make_unique<BindTestManaged>();
        return behaviour;
    }
    BindTestScript& MakeScript(BindTestClass& klass)
    {
        BindTestScript& script = MakeObject<BindTestScript>();
        // The script and a behaviour are related only through klass: a binding names the script,
        // and the class chain decides which behaviours fit it.
        script.klass = &klass;
        return script;
    }

    // Construction installs these fakes in this order and destruction removes them in reverse.
    FakeBindScripting m_Scripting;
    FakeBindMeshServices m_Meshes;
    FakePropertyNames m_Names;
};
} // namespace bindtest
