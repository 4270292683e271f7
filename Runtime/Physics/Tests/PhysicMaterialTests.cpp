// The physic material: its fields, what its kit material receives, the
// default material's copy into kit material 0, and its serialized layout.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Serialize/CopyObjectState.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace physicmaterialtests
{
// Each material a test makes takes the next index behind the manager's three fixed kit materials,
// so a test should ask GetMaterialIndex() for its slot unless the index itself is under test.
class PhysicMaterialTest : public physicstest::PhysicsTest
{
protected:
    // MakeObject has already loaded the object once, so this PostLoad is a repeat. It has to find
    // the existing kit material and update it, not add a second one.
    PhysicMaterial& Material()
    {
        PhysicMaterial& material = MakeObject<PhysicMaterial>();
        material.PostLoad(0);
        return material;
    }
    // There is no null check: the index must name a live kit material, and the physics scene must
    // exist.
    static const physics3d::MaterialDesc& Kit(int index) { return *GetPhysicsScene()->getMaterial(index); }
};

TEST_F(PhysicMaterialTest, ResetDefaultsAndTheFirstPostLoadMakesTheKitMaterial)
{
    // Recording starts before the object is made, because the createMaterial call happens inside
    // MakeObject.
    StartRecording();
    PhysicMaterial& material = MakeObject<PhysicMaterial>(); // made from code: loaded once
    EXPECT_FLOAT_EQ(material.GetDynamicFriction(), 0.4f);
    EXPECT_FLOAT_EQ(material.GetStaticFriction(), 0.4f);
    EXPECT_EQ(material.GetBounciness(), 0.0f);
    EXPECT_EQ(material.GetFrictionCombine(), 0);
    EXPECT_EQ(material.GetBounceCombine(), 0);
    EXPECT_EQ(material.GetFrictionDirection2(), Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(material.HasKitMaterial());
    // The default, frictionless and wheel materials hold 0 to 2, so the first one made here lands
    // on 3.
    EXPECT_EQ(material.GetMaterialIndex(), 3); // after the three fixed ones
    EXPECT_EQ(KitCalls("Scene.createMaterial").size(), 1u);
    // Later PostLoads update the same kit material.
    material.PostLoad(0);
    EXPECT_EQ(material.GetMaterialIndex(), 3);
    EXPECT_EQ(KitCalls("Scene.createMaterial").size(), 1u);
    EXPECT_FLOAT_EQ(Kit(3).dynamicFriction, 0.4f);
}

TEST_F(PhysicMaterialTest, TheKitGetsBouncinessClampedAndTheCombineModesUnchanged)
{
    struct Row { float stored; float kit; };
    PhysicMaterial& material = Material();
    // The setter keeps the value as given and the clamp to 0..1 happens on the way to the kit: 1.7
    // stays 1.7 in the material and arrives as 1.0, and -0.2 arrives as 0.
    for (Row row : {Row{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}})
    {
        material.SetBounciness(row.stored);
        EXPECT_FLOAT_EQ(material.GetBounciness(), row.stored);
        EXPECT_FLOAT_EQ(Kit(material.GetMaterialIndex()).restitution, row.kit) << row.stored;
        // Saved as stored.
        dynamic_array<UInt8> bytes;
        // The trip through the bytes into a second object shows that the clamped kit value does
        // not leak into saved data.
        WriteObjectToArray(material, bytes, 0);
        PhysicMaterial& copy = MakeObject<PhysicMaterial>();
        ReadObjectFromArray(copy, bytes, 0);
        EXPECT_FLOAT_EQ(copy.GetBounciness(), row.stored);
    }
    for (int mode : {0, 1, 2, 3})
    {
        material.SetFrictionCombine(mode);
        // With 3 - mode the pairs are (0,3), (1,2), (2,1) and (3,0). The two modes differ in each
        // pass, so swapped fields would fail.
        material.SetBounceCombine(3 - mode);
        EXPECT_EQ(Kit(material.GetMaterialIndex()).frictionCombine, mode);
        EXPECT_EQ(Kit(material.GetMaterialIndex()).restitutionCombine, 3 - mode);
    }
    material.SetDynamicFriction(0.25f);
    material.SetStaticFriction(0.75f);
    EXPECT_FLOAT_EQ(Kit(material.GetMaterialIndex()).dynamicFriction, 0.25f);
    EXPECT_FLOAT_EQ(Kit(material.GetMaterialIndex()).staticFriction, 0.75f);
}

TEST_F(PhysicMaterialTest, AShortSecondFrictionDirectionSwitchesAnisotropyOff)
{
    struct Row { Vector3f direction; bool on; physics3d::Vec3 kitDirection; };
    // The first row is not zero but has a length of about 0.07, which is still too short to count
    // as a direction. Longer ones are normalised: (3, 4, 0) has length 5 and becomes (0.6, 0.8,
    // 0). The zero row follows a row that switched the flag on, so the flag and the kit direction
    // have to be cleared, not merely left unset.
    const Row rows[] = {
        {Vector3f(0.05f, 0.0f, 0.05f), false, {0, 0, 0}},
        {Vector3f(0.0f, 0.0f, 2.0f), true, {0, 0, 1}},
        {Vector3f(0.0f, 0.0f, 0.0f), false, {0, 0, 0}},
        {Vector3f(3.0f, 4.0f, 0.0f), true, {0.6f, 0.8f, 0}},
    };
    PhysicMaterial& material = Material();
    // Set once before the loop: both values must stay in the kit material in every row, also while
    // the anisotropy is off.
    material.SetDynamicFriction2(0.3f);
    material.SetStaticFriction2(0.35f);
    for (const Row& row : rows)
    {
        material.SetFrictionDirection2(row.direction);
        const physics3d::MaterialDesc& kit = Kit(material.GetMaterialIndex());
        EXPECT_EQ((kit.flags & PhysicMaterial::kAnisotropicFlag) != 0, row.on) << row.direction.z;
        EXPECT_NEAR(kit.dirOfAnisotropy.x, row.kitDirection.x, 1e-6f);
        EXPECT_NEAR(kit.dirOfAnisotropy.y, row.kitDirection.y, 1e-6f);
        EXPECT_NEAR(kit.dirOfAnisotropy.z, row.kitDirection.z, 1e-6f);
        EXPECT_FLOAT_EQ(kit.dynamicFrictionV, 0.3f);
        EXPECT_FLOAT_EQ(kit.staticFrictionV, 0.35f);
    }
}

TEST_F(PhysicMaterialTest, DestructionReleasesTheKitMaterial)
{
    PhysicMaterial& material = Material();
    // Index and count are read first, because the reference is dead once the object is destroyed.
    const int index = material.GetMaterialIndex();
    const int count = GetPhysicsScene()->getMaterialCount();
    StartRecording();
    DestroyObjectChecked(&material);
    EXPECT_EQ(KitCallTexts("Scene.releaseMaterial"), std::vector<std::string>{"Scene.releaseMaterial " + std::to_string(index)});
    EXPECT_EQ(GetPhysicsScene()->getMaterialCount(), count - 1);
}

TEST_F(PhysicMaterialTest, TheDefaultMaterialAlsoUpdatesKitMaterialZero)
{
    PhysicMaterial& material = Material();
    PhysicsManager& manager = GetPhysicsManager();
    // Assigning the member does not touch the kit by itself. ApplyDefaultMaterial copies the
    // values into kit material 0, and from then on a setter on this material writes both its own
    // kit material and number 0.
    manager.m_DefaultMaterial = &material;
    manager.ApplyDefaultMaterial();
    EXPECT_FLOAT_EQ(Kit(0).dynamicFriction, 0.4f);
    material.SetDynamicFriction(0.9f);
    EXPECT_FLOAT_EQ(Kit(material.GetMaterialIndex()).dynamicFriction, 0.9f);
    EXPECT_FLOAT_EQ(Kit(0).dynamicFriction, 0.9f);
    // Another material leaves kit material 0 alone.
    PhysicMaterial& other = Material();
    other.SetDynamicFriction(0.1f);
    EXPECT_FLOAT_EQ(Kit(0).dynamicFriction, 0.9f);
    // Without a default material, 0.6/0.6 again.
    manager.m_DefaultMaterial.SetInstanceID(0);
    // The cleared reference takes effect with this call, which also drops the cached pointer that
    // the setters' second write depends on.
    manager.ApplyDefaultMaterial();
    EXPECT_FLOAT_EQ(Kit(0).dynamicFriction, 0.6f);
    EXPECT_EQ(manager.GetCachedDefaultMaterial(), nullptr);
}

TEST_F(PhysicMaterialTest, TheFieldsAreSerializedInTheirOrderUnderTheirNames)
{
    PhysicMaterial& material = MakeObject<PhysicMaterial>();
    // Each row is a field's name, its type and its flags. The whole list is compared, so adding,
    // moving or renaming a field fails here.
    const std::vector<std::string> expected = {
        "m_Name string 0",          "dynamicFriction float 2048", "staticFriction float 2048",
        "bounciness float 2048",    "frictionCombine int 0",      "bounceCombine int 0",
        "frictionDirection2 Vector3f 0", "dynamicFriction2 float 0", "staticFriction2 float 0",
    };
    EXPECT_EQ(physicstest::FieldRows(material), expected);
    // Files that still say "bouncyness" read into bounciness.
    const std::vector<const char*> renamed = GetRenamedFieldNames("PhysicMaterial", "bounciness");
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_STREQ(renamed[0], "bouncyness");
}

TEST_F(PhysicMaterialTest, WithoutTheKitPostLoadDoesNothing)
{
    // The material is made while no kit exists, so neither the load inside MakeObject nor the
    // explicit one has a scene to create anything in. The index then stays at -1.
    CleanupPhysics();
    PhysicMaterial& material = MakeObject<PhysicMaterial>();
    material.PostLoad(0);
    EXPECT_FALSE(material.HasKitMaterial());
    EXPECT_EQ(material.GetMaterialIndex(), -1);
    // Starts the kit again, so that whatever runs after this body finds it up.
    InitializePhysics();
}
} // namespace physicmaterialtests
