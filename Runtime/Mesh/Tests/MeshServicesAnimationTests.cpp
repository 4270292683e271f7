// What animation asks of renderers and materials through MeshServices:
// blend-shape channels and weights, the material count, a slot's own
// material copy and the material's component setters; any other component
// answers nothing.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Mesh/Tests/SkinnedRendererTestSupport.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The fixture adds nothing of its own. The name only groups these tests apart from other suites
// built on the same base.
class MeshServicesAnimationTest : public skinnedtest::SkinnedRendererTest
{
};

TEST_F(MeshServicesAnimationTest, BlendShapeChannelsAndWeightsOfTheRenderersMesh)
{
    Mesh& mesh = MakeStripMesh();
    AddBlendShapeChannels(mesh, {"Blink", "Smile", "Frown"});
    SkinnedMeshRenderer& renderer = MakeSkinnedRenderer(&mesh);
    // A skinned renderer with no mesh has no channels to search, so a name that exists on the
    // other renderer's mesh must still give -1 here.
    SkinnedMeshRenderer& bare = MakeSkinnedRenderer(nullptr);
    // A transform is a valid Component but not a renderer. The services must tell the two apart
    // themselves, since they accept any Component.
    Component& notARenderer = TransformOf(*renderer.GetGameObject());
    MeshServices& services = GetMeshServices();
    struct Row
    {
        Component* renderer;
        const char* name;
        // Indices follow the order in which the channels were added, from 0: "Blink" 0, "Smile" 1,
        // "Frown" 2. The lookup is case sensitive ("smile" gives -1), and an empty name matches no
        // channel.
        int index;
    } rows[] = {
        {&renderer, "Smile", 1}, {&renderer, "Frown", 2}, {&renderer, "smile", -1},
        {&renderer, "", -1},     {&bare, "Smile", -1},    {&notARenderer, "Smile", -1},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(services.GetBlendShapeChannelIndex(*row.renderer, row.name), row.index) << row.name;
        // The hash lookup must agree with the name lookup on each row, misses included, so a
        // caller may use either form.
        EXPECT_EQ(services.GetBlendShapeChannelIndexByHash(*row.renderer, skinnedtest::NameHash(row.name)), row.index) << row.name;
    }
    // Index 2 is the last of the three channels. The weight is read back from the renderer and
    // through the services, to show that both see the same stored value.
    services.SetBlendShapeWeight(renderer, 2, 35.0f);
    EXPECT_EQ(renderer.GetBlendShapeWeight(2), 35.0f);
    EXPECT_EQ(services.GetBlendShapeWeight(renderer, 2), 35.0f);
    // Writing a weight to something that is not a renderer does nothing, and reading one gives 0
    // rather than an error value.
    services.SetBlendShapeWeight(notARenderer, 2, 1.0f);
    EXPECT_EQ(services.GetBlendShapeWeight(notARenderer, 2), 0.0f);
    EXPECT_FALSE(services.IsRendererVisible(notARenderer));
    EXPECT_FALSE(services.IsRendererVisible(renderer)); // never culled in yet
}

TEST_F(MeshServicesAnimationTest, SlotsGiveTheRenderersOwnMaterialAndItsSettersWrite)
{
    SkinnedMeshRenderer& renderer = MakeSkinnedRenderer(nullptr);
    Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
    Track(*shader);
    // The defaults matter to the checks below: _Color starts white and _Shininess at 0.5, so a
    // component that was not written can be recognised by its old value.
    shader->SetScript(EngineString("Shader \"Test/AnimatedProperties\" { Properties { _Color (\"Color\", Color) = (1,1,1,1)"
                                   " _Shininess (\"Shininess\", Float) = 0.5 _MainTex (\"Base\", 2D) = \"white\" {} }"
                                   " SubShader { Pass { Color [_Color] } } }"));
    Material* shared = Material::CreateForShader(shader, 0);
    Track(*shared);
    renderer.SetMaterialCount(2);
    // Slot 0 alone gets a material. Slot 1 exists but is left unset, so the count of 2 comes from
    // the slots and not from the materials assigned.
    renderer.SetMaterial(shared, 0);
    MeshServices& services = GetMeshServices();
    EXPECT_EQ(services.GetMaterialCount(renderer), 2);
    EXPECT_EQ(services.GetMaterialCount(TransformOf(*renderer.GetGameObject())), 0);

    // Past the last slot: nothing, and the list does not grow.
    EXPECT_EQ(services.GetInstantiatedMaterial(renderer, 2), nullptr);
    EXPECT_EQ(services.GetInstantiatedMaterial(renderer, -1), nullptr);
    EXPECT_EQ(services.GetMaterialCount(renderer), 2);

    Object* instance = services.GetInstantiatedMaterial(renderer, 0);
    ASSERT_NE(instance, nullptr);
    Track(*instance);
    EXPECT_NE(instance, shared);
    // The copy is made once: a second request for the same slot returns the same object, so values
    // written to it earlier are kept.
    EXPECT_EQ(services.GetInstantiatedMaterial(renderer, 0), instance);
    Material& material = *static_cast<Material*>(instance);

    const int color = FastPropertyName("_Color").index;
    const int shininess = FastPropertyName("_Shininess").index;
    const int mainTex = FastPropertyName("_MainTex").index;
    services.SetMaterialFloat(material, shininess, 0.25f);
    // Component 2 of a colour is blue. One call changes one component, so red must still be 1 from
    // the shader's default.
    services.SetMaterialColorComponent(material, color, 2, 0.125f);
    services.SetMaterialColorComponent(material, color, 4, 9.0f); // no such component: ignored
    // Components 0 and 1 are the scale's x and y, 2 and 3 the offset's x and y. So 1 lands in
    // scale.y and 2 in offset.x.
    services.SetMaterialTextureScaleOffsetComponent(material, mainTex, 1, 3.0f);
    services.SetMaterialTextureScaleOffsetComponent(material, mainTex, 2, 0.5f);
    EXPECT_FLOAT_EQ(material.GetFloat(shininess), 0.25f);
    EXPECT_FLOAT_EQ(material.GetColor(color).b, 0.125f);
    EXPECT_FLOAT_EQ(material.GetColor(color).r, 1.0f);
    EXPECT_FLOAT_EQ(material.GetTextureScale(mainTex).y, 3.0f);
    EXPECT_FLOAT_EQ(material.GetTextureOffset(mainTex).x, 0.5f);
    EXPECT_FLOAT_EQ(shared->GetFloat(shininess), 0.5f); // the shared material unchanged

    // A non-material object is ignored.
    services.SetMaterialFloat(renderer, shininess, 1.0f);
}
} // namespace
