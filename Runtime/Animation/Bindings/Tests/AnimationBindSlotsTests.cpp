// The binding cache in a started engine: every module's custom binding sits
// in its slot, and bindings registered through the scene's hook land there.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Mesh/BlendShapeBinding.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Mesh/RendererAnimationBinding.h"
#include "Runtime/Mesh/SpriteRenderer.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Mono/Internal/ScriptPropertyBinding.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace animationbindslots
{
// The mesh and animation modules' classes join the scripting tests' engine start.
struct ModuleClassesForSlots
{
    ModuleClassesForSlots()
    {
        scenetest::TestClassDeclarations().emplace(kSkinnedMeshRendererClassID, &DeclareMeshClasses);
        scenetest::TestClassDeclarations().emplace(kAnimationClassID, &DeclareAnimationClasses);
    }
};
ModuleClassesForSlots s_ModuleClasses;

// A script whose enable flag a curve animates.
class BlinkingLight : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", BlinkingLight, VelmoEngine::MonoBehaviour)
};
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<BlinkingLight>(image);
});

class AnimationBindSlotsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        MonoTest::SetUp();
    }
    void TearDown() override
    {
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object);
    }
    GameObject& MakeGameObject(const char* name)
    {
        GameObject* go = CreateObjectFromCode<GameObject>();
        go->SetName(name);
        go->AttachComponent(*CreateObjectFromCode<Transform>());
        go->Activate();
        m_Objects.push_back(go->GetInstanceID());
        return *go;
    }
    template<class T>
    T& Add(GameObject& go)
    {
        T* component = CreateObjectFromCode<T>();
        go.AttachComponent(*component);
        return *component;
    }
    static Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.GetTransformComponent()); }
    static GenericBinding Parsed(int customType, int classID, const char* attribute, bool reference)
    {
        GenericBinding binding;
        EXPECT_TRUE(GetGenericAnimationBindingCache().GetCustomBinding(customType)->GenerateBinding(
            EngineString(attribute), reference, binding))
            << attribute;
        binding.classID = UInt16(classID);
        binding.customType = UInt8(customType);
        binding.isPPtrCurve = reference ? 1 : 0;
        return binding;
    }
    std::vector<SInt32> m_Objects;
};

TEST_F(AnimationBindSlotsTest, EveryModulesCustomBindingIsInItsSlotAfterStart)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    struct Row
    {
        int customType;
        const IAnimationBinding* binding;
    } rows[] = {
        {20, GetBlendShapeAnimationBinding()},
        {21, GetRendererAnimationBinding()},
        {22, GetRendererMaterialAnimationBinding()},
        {23, GetSpriteRendererAnimationBinding()},
        {24, GetMonoBehaviourAnimationBinding()},
    };
    for (const Row& row : rows)
    {
        EXPECT_NE(cache.GetCustomBinding(row.customType), nullptr) << row.customType;
        EXPECT_EQ(cache.GetCustomBinding(row.customType), row.binding) << row.customType;
    }
    for (int type = 0; type < 20; ++type)
        EXPECT_EQ(cache.GetCustomBinding(type), nullptr) << type;
}
TEST_F(AnimationBindSlotsTest, TheModulesBindingsAreReachedThroughTheCache)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    GameObject& go = MakeGameObject("Animated");

    // Blend-shape weights of the skinned renderer's mesh.
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    m_Objects.push_back(mesh->GetInstanceID());
    for (const char* name : {"Blink", "Smile"})
    {
        MeshBlendShapeChannel channel;
        channel.name = name;
        channel.nameHash = ComputeAnimationHash(name);
        mesh->GetBlendShapeDataForWrite().channels.push_back(channel);
    }
    SkinnedMeshRenderer& skinned = Add<SkinnedMeshRenderer>(go);
    skinned.SetMesh(mesh);
    BoundProperty weight;
    ASSERT_EQ(cache.BindGeneric(Parsed(20, kSkinnedMeshRendererClassID, "blendShape.Smile", false), TransformOf(go),
                                weight),
              kAnimationValueFloat);
    EXPECT_EQ(weight.target, 1u);
    SetBoundFloat(weight, 60.0f);
    EXPECT_EQ(skinned.GetBlendShapeWeight(1), 60.0f);
    EXPECT_EQ(GetBoundFloat(weight), 60.0f);

    // Material slot references of a renderer (the skinned renderer is one).
    skinned.SetMaterialCount(2);
    Material* material = Material::GetDefault();
    BoundProperty slot;
    ASSERT_EQ(cache.BindCustom(Parsed(21, kRendererClassID, "m_Materials.Array.data[1]", true), TransformOf(go), slot),
              kMaterialClassID);
    SetBoundObjectReference(slot, material->GetInstanceID());
    EXPECT_EQ(skinned.GetMaterial(1).GetInstanceID(), material->GetInstanceID());
    EXPECT_EQ(GetBoundObjectReference(slot), material->GetInstanceID());

    // A script's enable flag, its behaviour found by its script.
    EngineString error;
    Component* component = ::AddComponent(go, kMonoBehaviourClassID,
                                          ToScriptingClass(monotest::FindScriptClass("BlinkingLight")), &error);
    ASSERT_NE(component, nullptr) << error.c_str();
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(component);
    MonoScript* script = CreateObjectFromCode<MonoScript>();
    m_Objects.push_back(script->GetInstanceID());
    script->Init("", "BlinkingLight", "", monotest::kTestScriptsAssembly, false);
    script->Rebuild();
    behaviour.SetScript(script);
    ASSERT_EQ(behaviour.GetScript(), script);
    GenericBinding enabled = Parsed(24, kMonoBehaviourClassID, "m_Enabled", false);
    enabled.script = script->GetInstanceID();
    BoundProperty flag;
    ASSERT_EQ(cache.BindGeneric(enabled, TransformOf(go), flag), kAnimationValueBool);
    SetBoundFloat(flag, 0.0005f);
    EXPECT_FALSE(behaviour.GetEnabled());
    SetBoundFloat(flag, 1.0f);
    EXPECT_TRUE(behaviour.GetEnabled());
}
} // namespace animationbindslots
