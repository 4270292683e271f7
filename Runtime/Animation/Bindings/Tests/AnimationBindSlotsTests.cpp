// The binding cache in a started engine: every module's custom binding sits
// in its slot after start, and the renderer's and the script bridge's
// bindings are reached through the cache.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <cstring>
#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace animationbindslots
{
// The mesh and animation modules' classes, from the build's module list.
void DeclareSlotModules()
{
    const BuiltModuleList list = GetBuiltModules();
    for (int i = 0; i < list.count; ++i)
    {
        const ModuleEntry& entry = list.entries[i];
        // The name and the function are tested for null first, because strcmp and the call below
        // need both. Going through the build's list means the test declares the same classes as
        // the engine's modules do.
        if (entry.name != nullptr && entry.registerClasses != nullptr &&
            (std::strcmp(entry.name, "Mesh") == 0 || std::strcmp(entry.name, "Animation") == 0))
            entry.registerClasses();
    }
}

// They join the scripting tests' engine start.
struct ModuleClassesForSlots
{
    // Runs during static initialization, so the declaration is in place before a test starts the
    // engine.
    ModuleClassesForSlots() { scenetest::TestClassDeclarations().emplace(kSkinnedMeshRendererClassID, &DeclareSlotModules); }
};
ModuleClassesForSlots s_ModuleClasses;

// A script whose enable flag a curve animates.
class BlinkingLight : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", BlinkingLight, VelmoEngine::MonoBehaviour)
};
// Puts the class into the test image, where the second test finds it by its name.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<BlinkingLight>(image);
});

class AnimationBindSlotsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        // The runtime starts before the base fixture is set up; the slots under test are expected
        // to be filled by that start, not by the test.
        RuntimeInitialize();
        MonoTest::SetUp();
    }
    void TearDown() override
    {
        // Identifiers are kept instead of pointers: an object destroyed during the test no longer
        // resolves and is skipped, where a pointer would dangle.
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object);
    }
    GameObject& MakeGameObject(const char* name)
    {
        GameObject* go = CreateObjectFromCode<GameObject>();
        go->SetName(name);
        // TransformOf casts the transform component without a test, so the helper attaches one to
        // the object it makes.
        go->AttachComponent(*CreateObjectFromCode<Transform>());
        go->Activate();
        m_Objects.push_back(go->GetInstanceID());
        return *go;
    }
    static Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.GetTransformComponent()); }
    // Lets the slot's own binding parse the attribute text, then fills in the class, slot number
    // and curve kind. The slot has to be filled, since its pointer is used without a test. A text
    // that is refused marks the test as failed, but the binding is still returned.
    static GenericBinding Parsed(int customType, int classID, const char* attribute, bool reference)
    {
        GenericBinding binding;
        EXPECT_TRUE(GetGenericAnimationBindingCache().GetCustomBinding(customType)->GenerateBinding(
            EngineString(attribute), reference, binding))
            << attribute;
        // The casts narrow both numbers: a class identifier has to fit in 16 bits and a slot
        // number in 8.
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
    // Each slot's binding knows its own attribute text and no other slot's.
    struct Row
    {
        int customType;
        const char* attribute;
        bool reference;
    } rows[] = {
        {20, "blendShape.Smile", false},
        {21, "m_Materials.Array.data[2]", true},
        {22, "material._Color.a", false},
        {23, "m_Sprite", true},
        {24, "m_Enabled", false},
    };
    // Crosses five slots with five texts. Of the 25 parses, the five where slot and text come from
    // the same row must succeed and the other 20 must be refused, which would show two modules
    // having swapped slots.
    for (const Row& slot : rows)
    {
        IAnimationBinding* binding = cache.GetCustomBinding(slot.customType);
        // Stops the test here, because the pointer is used in the inner loop.
        ASSERT_NE(binding, nullptr) << slot.customType;
        for (const Row& text : rows)
        {
            GenericBinding parsed;
            EXPECT_EQ(binding->GenerateBinding(EngineString(text.attribute), text.reference, parsed),
                      slot.customType == text.customType)
                << slot.customType << " " << text.attribute;
        }
    }
    // Slots 0 to 19 have to stay empty, so a number below the first row's slot finds nothing.
    for (int type = 0; type < 20; ++type)
        EXPECT_EQ(cache.GetCustomBinding(type), nullptr) << type;
}

TEST_F(AnimationBindSlotsTest, TheRendererAndScriptBindingsAreReachedThroughTheCache)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    GameObject& go = MakeGameObject("Animated");
    EngineString error;

    // A material slot reference of a renderer (made from code with one empty slot).
    ASSERT_NE(::AddComponent(go, kMeshRendererClassID, nullptr, &error), nullptr) << error.c_str();
    BoundProperty slot;
    ASSERT_EQ(cache.BindCustom(Parsed(21, kRendererClassID, "m_Materials.Array.data[0]", true), TransformOf(go), slot),
              kMaterialClassID);
    // No object is made with this identifier. The slot gives back the number it was given, so the
    // round trip tests the binding without needing a real material.
    const SInt32 material = 12345;
    SetBoundObjectReference(slot, material);
    EXPECT_EQ(GetBoundObjectReference(slot), material);
    BoundProperty past;
    // Index 3 is beyond the renderer's single slot, yet binding still answers the material class.
    // The bad index shows later: after the write the read gives 0.
    ASSERT_EQ(cache.BindCustom(Parsed(21, kRendererClassID, "m_Materials.Array.data[3]", true), TransformOf(go), past),
              kMaterialClassID);
    SetBoundObjectReference(past, material);
    EXPECT_EQ(GetBoundObjectReference(past), 0); // past the last slot

    // A script's enable flag, its behaviour found by its script.
    Component* component = ::AddComponent(go, kMonoBehaviourClassID,
                                          ToScriptingClass(monotest::FindScriptClass("BlinkingLight")), &error);
    ASSERT_NE(component, nullptr) << error.c_str();
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(component);
    MonoScript* script = CreateObjectFromCode<MonoScript>();
    m_Objects.push_back(script->GetInstanceID());
    script->Init("", "BlinkingLight", "", monotest::kTestScriptsAssembly, false);
    script->Rebuild();
    // The behaviour was added by its class; it also needs the script asset, because the binding
    // names the script by that asset's identifier.
    behaviour.SetScript(script);
    ASSERT_EQ(behaviour.GetScript(), script);
    GenericBinding enabled = Parsed(24, kMonoBehaviourClassID, "m_Enabled", false);
    // Parsed leaves this field alone. It tells which script's behaviour on the object is meant,
    // since they share one class identifier.
    enabled.script = script->GetInstanceID();
    BoundProperty flag;
    ASSERT_EQ(cache.BindGeneric(enabled, TransformOf(go), flag), kAnimationValueBool);
    // The float is turned into a flag by its distance from zero: 0.0005 is close enough to count
    // as off and reads back as exactly 0, while -1 counts as on although it is negative.
    SetBoundFloat(flag, 0.0005f);
    EXPECT_FALSE(behaviour.GetEnabled());
    EXPECT_EQ(GetBoundFloat(flag), 0.0f);
    SetBoundFloat(flag, -1.0f);
    EXPECT_TRUE(behaviour.GetEnabled());
    // The script's enable flag is not a field of a table.
    EXPECT_FALSE(IsFieldBinding(flag));
}
} // namespace animationbindslots
