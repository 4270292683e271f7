/*
 * Exercises a material from creation to release against a small shader and a recording device. A
 * material keeps saved values, which are serialized, and a property sheet built from them and the
 * shader, which is what getters and drawing read. Setters update an existing saved entry and the
 * sheet, and refresh the hashes while the material's own shader resolves; without one, drawing
 * falls back to the error shader. Most tests therefore load the error shader first, then make a
 * material and compare the saved side with the sheet side. The fixture deletes what the tests
 * create, materials before the textures and objects they use.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/Program.h"
#include "Runtime/Shaders/Tests/PassTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
using ShaderKit::PropertySheet;

// Sheets are keyed by this index, while the saved maps are keyed by the name object that
// PropertyNameOfIndex gives back for it.
int MatName(const char* name) { return FastPropertyName(name).index; }

// A colour, a plain vector, two floats (one bound to the blend state), a
// texture; a base pass and a shadow caster.
const char* const kMaterialTestShader =
    "Shader \"Test/MaterialShader\" {"
    " Properties {"
    "  _Color (\"Main Color\", Color) = (1,1,1,1)"
    "  _WindDir (\"Wind\", Vector) = (0,1,0,0)"
    "  _Gloss (\"Gloss\", Float) = 0.5"
    "  _SrcFactor (\"Source factor\", Float) = 1"
    "  _MainTex (\"Base\", 2D) = \"white\" {}"
    " }"
    " SubShader {"
    "  Tags { \"Queue\"=\"Transparent\" \"RenderType\"=\"Opaque\" }"
    "  Pass { Name \"BASE\" Blend [_SrcFactor] Zero Color [_Color] SetTexture [_MainTex] { combine texture * primary } }"
    "  Pass { Name \"CASTER\" Tags { \"LightMode\"=\"ShadowCaster\" } Color (1,1,1,1) }"
    " }"
    "}";

// Adds materials and other objects to the shader fixture and removes them after each test. The
// global keyword set is process-wide, so it is emptied both before and after a test.
class MaterialTest : public shadertest::ShaderTest
{
protected:
    void SetUp() override
    {
        shadertest::ShaderTest::SetUp();
        g_ShaderKeywords = ShaderKeywordSet();
    }
    void TearDown() override
    {
        // Instance ids are kept instead of pointers: an object that a test has already deleted
        // resolves to null and is skipped. Materials go first, while the textures and shaders they
        // refer to still exist, and the base class is torn down last.
        for (SInt32 id : m_Materials)
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        m_Materials.clear();
        TearDownObjects();
        g_ShaderKeywords = ShaderKeywordSet();
        shadertest::ShaderTest::TearDown();
    }

    // Registers the material for deletion and returns it. The instance id must already be
    // assigned, because it is the id that is stored.
    Material& Track(Material* material)
    {
        EXPECT_NE(material, nullptr);
        m_Materials.push_back(material->GetInstanceID());
        return *material;
    }
    // The shader may be null, which gives a material with no shader of its own.
    Material& MakeMaterial(Shader* shader) { return Track(Material::CreateForShader(shader, 0)); }
    // Each call makes a new shader object from the same text. Materials that should share a shader
    // must pass the same pointer, as the twin materials below do.
    Shader* MaterialShader()
    {
        Shader* shader = MakeShader(kMaterialTestShader);
        EXPECT_TRUE(shader->IsSupported());
        return shader;
    }
    // Creates an RGBA32 texture of the given size and registers it for deletion after the
    // materials.
    Texture2D& MakeTexture(int width, int height)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        m_Objects.push_back(texture->GetInstanceID());
        return *texture;
    }
    void TearDownObjects()
    {
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        m_Objects.clear();
    }

    // Two lists and not one, so that TearDown can delete every material before anything a material
    // may point to.
    std::vector<SInt32> m_Materials;
    std::vector<SInt32> m_Objects;
};

// Asking through GetProperties builds the sheet if there is none. The result refers into that
// sheet, so it has to be fetched again after a rebuild.
const Vector4f& SheetVector(Material& material, const char* name)
{
    return material.GetProperties()->GetVectors().at(MatName(name));
}

// Building the sheet fills the saved maps from the shader's declarations: _Color and _WindDir as
// colours, _Gloss and _SrcFactor as floats, _MainTex as a texture. From then on those names have a
// saved entry which a setter can update.
TEST_F(MaterialTest, ASheetBuildSavesEveryDeclaredPropertyAndAssignsTheSavedValues)
{
    LoadErrorShader();
    Material& material = MakeMaterial(MaterialShader());
    EXPECT_STREQ(material.GetName(), "Test/MaterialShader");
    const VelmoPropertySheet& saved = material.GetSavedProperties();
    EXPECT_EQ(saved.m_Colors.size(), 2u) << "_Color and _WindDir; no texture companions";
    EXPECT_EQ(saved.m_Floats.size(), 2u);
    EXPECT_EQ(saved.m_TexEnvs.size(), 1u);
    EXPECT_EQ(material.GetPropertiesIfBuilt()->GetOwner(), &material);

    // A saved value survives a rebuild; a sheet-only write does not.
    material.SetFloat(MatName("_Gloss"), 0.25f);
    // The shader does not declare this name, so no saved entry exists and the value lives in the
    // sheet alone. The rebuild starts from the saved maps, after which the name reads as 0.
    material.SetFloat(MatName("_NotDeclared"), 3.0f);
    EXPECT_EQ(material.GetFloat(MatName("_NotDeclared")), 3.0f);
    EXPECT_TRUE(material.HasProperty(MatName("_NotDeclared")));
    material.RebuildPropertySheet();
    EXPECT_EQ(material.GetFloat(MatName("_Gloss")), 0.25f);
    EXPECT_EQ(material.GetFloat(MatName("_NotDeclared")), 0.0f);
    EXPECT_FALSE(material.HasProperty(MatName("_NotDeclared")));
    // The setter did not add a saved entry either, so the stray name would not be written out with
    // the material.
    EXPECT_EQ(material.GetSavedProperties().m_Floats.count(PropertyNameOfIndex(MatName("_NotDeclared"))), 0u);
}

TEST_F(MaterialTest, ColoursGoLinearInTheSheetAndComeBackThroughTheColourSpaceHook)
{
    LoadErrorShader();
    Material& material = MakeMaterial(MaterialShader());
    const int color = MatName("_Color");
    // Created after the material, so the sheet was first built in gamma space. The conversions
    // below come from the setters and from the rebuild at the end.
    materialtest::LinearColorSpace linear;
    struct Case
    {
        float in;
        float inSheet;
        float readBack;
        const char* why;
    };
    // One input for each part of the curve. 0.5 becomes 0.214041 in the sheet and reads back as
    // 0.500006, so the round trip is close but not exact.
    const Case cases[] = {
        {0.5f, 0.214041f, 0.500006f, "the 0.41666 exponent reads back a little above"},
        {2.0f, 5.278032f, 1.999978f, "above 1: no 0.055 offset either way"},
        {0.02f, 0.02f / 12.92f, 0.02f, "the linear segment"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        material.SetColor(color, ColorRGBAf(c.in, c.in, c.in, 0.5f));
        // Read from the sheet directly, without the conversion back that GetColor applies.
        const Vector4f& sheet = SheetVector(material, "_Color");
        EXPECT_NEAR(sheet.x, c.inSheet, 2e-6f);
        EXPECT_NEAR(sheet.z, c.inSheet, 2e-6f);
        EXPECT_EQ(sheet.w, 0.5f) << "alpha is not converted";
        const ColorRGBAf back = material.GetColor(color);
        EXPECT_NEAR(back.r, c.readBack, 2e-6f);
        EXPECT_EQ(back.a, 0.5f);
        EXPECT_EQ(material.GetSavedProperties().m_Colors.at(PropertyNameOfIndex(color)),
                  ColorRGBAf(c.in, c.in, c.in, 0.5f))
            << "the saved colour stays in gamma space";
    }
    // A component converts whatever its index, alpha too.
    material.SetColorComponent(color, 3, 0.5f);
    // The fourth component went through the curve, 0.5 to 0.214041, although SetColor above left
    // alpha alone. The saved colour still holds 0.5.
    EXPECT_NEAR(SheetVector(material, "_Color").w, 0.214041f, 2e-6f);
    EXPECT_EQ(material.GetSavedProperties().m_Colors.at(PropertyNameOfIndex(color)).a, 0.5f);
    // A plain vector is never converted.
    material.SetColor(MatName("_WindDir"), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    // The shader declares _WindDir as a Vector, and that declaration decides. Setting it through
    // SetColor does not make it a colour.
    EXPECT_EQ(SheetVector(material, "_WindDir").x, 0.5f);
    // A rebuild converts the saved colour again.
    material.SetColor(color, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    // The rebuild starts from the saved gamma value 0.5, so the result is converted once. Had the
    // saved side held 0.214041, every rebuild would darken the colour further.
    material.RebuildPropertySheet();
    EXPECT_NEAR(SheetVector(material, "_Color").x, 0.214041f, 2e-6f);
}

// No linear-space object is alive here, so the sheet, the setter and the getter all work with the
// same numbers, even for 2.0.
TEST_F(MaterialTest, GammaSpaceStoresColoursAsGiven)
{
    LoadErrorShader();
    Material& material = MakeMaterial(MaterialShader());
    material.SetColor(MatName("_Color"), ColorRGBAf(0.5f, 2.0f, 0.25f, 1));
    EXPECT_EQ(SheetVector(material, "_Color"), Vector4f(0.5f, 2.0f, 0.25f, 1));
    EXPECT_EQ(material.GetColor(MatName("_Color")), ColorRGBAf(0.5f, 2.0f, 0.25f, 1));
    // An unknown colour reads as all zeros, alpha included, and not as white or as an error.
    EXPECT_EQ(material.GetColor(MatName("_NoSuchColor")), ColorRGBAf(0, 0, 0, 0));
}

// A material's own keywords take part in choosing the program variant only while its pass is
// applied. The test alternates a keyed and a plain material to show that nothing is carried from
// one to the other.
TEST_F(MaterialTest, MaterialKeywordsPickTheVariantForOneSetPassOnly)
{
    LoadErrorShader();
    Shader* shader = MaterialShader();
    // The base pass gets a vertex program with a plain and a keyed variant.
    const int keyword = ShaderKeywordRegistry::GetKeywordIndex("SHADOWS_SOFT");
    ShaderKeywordSet keyed;
    keyed.Enable(keyword);
    // The first pass of the only SubShader, the one named BASE. Its program is replaced before the
    // materials are made.
    ShaderKit::Pass* pass = shader->GetShaderKitShader()->GetSubShader(0).passes[0];
    // The two variants differ in their channel bindings, and SetPass returns the channels of the
    // variant it chose. Comparing that pointer is how the test learns which one was picked: index
    // 0 is plain, index 1 is keyed.
    ShaderKit::Program* vertex = passtest::MakeProgram(
        kShaderVertex, {passtest::VariantDesc{{}, true, false, {{kShaderChannelVertex, 1}}, {"_Color"}},
                        passtest::VariantDesc{keyed, true, false, {{kShaderChannelNormal, 3}}, {"_Color"}}});
    pass->SetProgram(kShaderVertex, vertex);
    // Gives up the test's own reference. The pass keeps the program alive, which the later uses of
    // this pointer rely on.
    vertex->Release();

    Material& plain = MakeMaterial(shader);
    Material& soft = MakeMaterial(shader);
    soft.SetShaderKeywords({"SHADOWS_SOFT"});
    EXPECT_TRUE(soft.GetShaderKeywordSet().IsEnabled(keyword));

    // Copied before the first apply, as a reference to the global set would change along with it.
    const ShaderKeywordSet global = g_ShaderKeywords;
    EXPECT_EQ(soft.SetPass(0), &vertex->GetVariant(1)->GetChannels());
    EXPECT_EQ(g_ShaderKeywords, global) << "the global set is put back after the apply";
    // The plain material comes right after the keyed one and still gets variant 0, so the keyword
    // did not stay behind.
    EXPECT_EQ(plain.SetPass(0), &vertex->GetVariant(0)->GetChannels());
    // Naming the shader explicitly must bring in the material's keywords in the same way as the
    // plain SetPass.
    EXPECT_EQ(soft.SetPassWithShader(0, shader, 0), &vertex->GetVariant(1)->GetChannels());
    EXPECT_EQ(plain.SetPass(0), &vertex->GetVariant(0)->GetChannels());
    EXPECT_EQ(g_ShaderKeywords, global);
}

// Hashes group materials that draw with the same state. A hash should move only when a value that
// the passes read has moved, or when the keywords have.
TEST_F(MaterialTest, StateAndShadowHashesFollowTheNamesTheyRead)
{
    LoadErrorShader();
    Material& material = MakeMaterial(MaterialShader());
    const UInt32 state = material.GetStateHash();
    const UInt32 caster = material.GetShadowCasterHash();
    EXPECT_NE(state, 0u);
    EXPECT_NE(caster, 0u) << "the shader has a shadow caster";
    // A kind of pass that the shader lacks has hash 0, which separates it from a pass that exists.
    EXPECT_EQ(material.GetShadowCollectorHash(), 0u) << "and no collector";

    // In the test shader no pass refers to _Gloss, while the base pass takes its blend factor from
    // _SrcFactor.
    material.SetFloat(MatName("_Gloss"), 0.75f);
    EXPECT_EQ(material.GetStateHash(), state) << "the state does not read _Gloss";
    material.SetFloat(MatName("_SrcFactor"), 5.0f);
    EXPECT_NE(material.GetStateHash(), state);
    // Back at the declared value 1 the old hash returns, so the hash depends on the current values
    // and not on how often they were written.
    material.SetFloat(MatName("_SrcFactor"), 1.0f);
    EXPECT_EQ(material.GetStateHash(), state);

    material.SetShaderKeywords({"SHADOWS_SOFT"});
    EXPECT_NE(material.GetShadowCasterHash(), caster) << "the keyword set is part of the programs hash";

    // A copy of the same values keys the same states.
    Material& twin = MakeMaterial(material.GetShader());
    twin.SetShaderKeywords({"SHADOWS_SOFT"});
    // The twin still has _Gloss at its default 0.5 while the first material has 0.75. The hashes
    // agree all the same, because the state does not read that property.
    EXPECT_EQ(twin.GetStateHash(), material.GetStateHash());
}

// Clearing the shader does not throw the sheet or the hashes away. The material keeps its values
// and borrows the error shader for drawing.
TEST_F(MaterialTest, SetShaderNullKeepsTheSheetAndDrawsWithTheErrorShader)
{
    Shader* error = LoadErrorShader();
    Material& material = MakeMaterial(MaterialShader());
    // Kept for comparing addresses: the sheet must be the same object afterwards, not an equal one
    // built anew.
    const PropertySheet* sheet = material.GetPropertiesIfBuilt();
    const UInt32 state = material.GetStateHash();
    material.SetShader(nullptr);
    EXPECT_TRUE(material.GetShaderPPtr().IsNull());
    EXPECT_EQ(material.GetPropertiesIfBuilt(), sheet);
    EXPECT_EQ(material.GetStateHash(), state);
    EXPECT_EQ(material.GetShader(), error);
    // The test shader has two passes, so a count of 1 shows that the error shader is being asked.
    EXPECT_EQ(material.GetPassCount(), 1);
    m_Device->ClearCalls();
    // Applying the pass must not rebuild the sheet for the error shader's declarations, which
    // would lose the values of the material's own shader.
    EXPECT_NE(material.SetPass(0), nullptr);
    EXPECT_EQ(material.GetPropertiesIfBuilt(), sheet) << "the old sheet serves the error shader";
    EXPECT_GT(m_Device->CountCalls("SetBlendState"), 0u);
}

// A material remembers the shader it resolved so that setters need not look it up each time. Once
// that shader is deleted, setters must stop using the remembered pointer, and once a new reference
// is set they must take up the new one.
TEST_F(MaterialTest, WritesAfterTheShaderGoesNeverReachItAndFollowANewReference)
{
    Shader* error = LoadErrorShader();
    Shader* shader = MaterialShader();
    Material& material = MakeMaterial(shader);
    const int srcFactor = MatName("_SrcFactor");
    material.SetFloat(srcFactor, 2.0f); // the material keeps the shader it resolved
    const UInt32 state = material.GetStateHash();
    DeleteObject(shader); // the sanitizer build catches any later read of it
    // Both names belong to the deleted shader. The writes have to finish without updating the
    // hashes, since that would need the shader's passes.
    material.SetFloat(srcFactor, 3.0f);
    material.SetColor(MatName("_Color"), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(material.GetStateHash(), state) << "without a shader of its own the hashes stay";
    EXPECT_EQ(material.GetShader(), error);
    EXPECT_NE(material.SetPass(0), nullptr);

    // A new reference is resolved by the next write, and a null one leaves the hashes alone.
    Shader* other = MaterialShader();
    material.SetShader(other);
    material.SetFloat(srcFactor, 5.0f);
    // A fresh material on the same new shader with the same value serves as the reference. Equal
    // hashes mean that the older material's hash was worked out from the new shader.
    Material& twin = MakeMaterial(other);
    twin.SetFloat(srcFactor, 5.0f);
    EXPECT_EQ(material.GetStateHash(), twin.GetStateHash());
    EXPECT_NE(material.GetStateHash(), state);
    const UInt32 kept = material.GetStateHash();
    material.SetShader(nullptr);
    // With a null reference the value 1 is accepted, but the hash stays at the one for 5.
    material.SetFloat(srcFactor, 1.0f);
    EXPECT_EQ(material.GetStateHash(), kept);
}

// Here the material never had a shader, so its sheet can only come from the error shader. Drawing
// works, while everything derived from a shader of its own stays at its empty value.
TEST_F(MaterialTest, AMaterialForNoShaderHasNoNameAndDrawsWithTheErrorShader)
{
    Shader* error = LoadErrorShader();
    Material& material = MakeMaterial(nullptr);
    EXPECT_STREQ(material.GetName(), "");
    EXPECT_TRUE(material.GetShaderPPtr().IsNull());
    EXPECT_EQ(material.GetShader(), error);
    EXPECT_NE(material.GetPropertiesIfBuilt(), nullptr);
    EXPECT_NE(material.SetPass(0), nullptr);
    // The error shader is used for drawing but never for hashing.
    EXPECT_EQ(material.GetStateHash(), 0u) << "hashes stay 0 without a shader of its own";
    EXPECT_EQ(material.GetActualRenderQueue(), 2000);
    // SetTexture only changes the saved map without a resolving shader.
    Texture2D& texture = MakeTexture(4, 4);
    // Put in by hand because setters do not create saved entries. Without it SetTexture would have
    // nothing to update and GetTexture nothing to return.
    material.GetSavedProperties().m_TexEnvs[PropertyNameOfIndex(MatName("_MainTex"))] = VelmoTexEnv();
    material.SetTexture(MatName("_MainTex"), &texture);
    EXPECT_EQ(material.GetTexture(MatName("_MainTex")), &texture);
    // The sheet has no entry for the texture, so the getter above must have answered from the
    // saved map.
    EXPECT_EQ(material.GetPropertiesIfBuilt()->GetTexEnv(MatName("_MainTex")), nullptr);
}

// With neither its own shader nor an error shader there is nothing to build a sheet from. Every
// call must cope with a null sheet: setters touch the saved maps at most, getters give defaults,
// and applying a pass does nothing.
TEST_F(MaterialTest, WithoutAnyRuntimeFormThereIsNoSheetAndNothingIsApplied)
{
    // No error shader loaded: neither shader has a runtime form.
    Material& material = Track(CreateObjectFromCode<Material>());
    EXPECT_EQ(material.GetProperties(), nullptr);
    const int gloss = MatName("_Gloss");
    // Gives SetFloat an existing entry to change from 1 to 2. The colour set afterwards has no
    // such entry, so the colour map stays empty.
    material.GetSavedProperties().m_Floats[PropertyNameOfIndex(gloss)] = 1.0f;
    material.SetFloat(gloss, 2.0f);
    material.SetColor(MatName("_Color"), ColorRGBAf(1, 1, 1, 1));
    material.SetMatrix(MatName("_Rotation"), Matrix4x4f());
    material.SetTextureScale(MatName("_MainTex"), Vector2f(2, 2));
    EXPECT_EQ(material.GetSavedProperties().m_Floats.at(PropertyNameOfIndex(gloss)), 2.0f);
    EXPECT_EQ(material.GetSavedProperties().m_Colors.size(), 0u) << "setters never add saved entries";
    EXPECT_EQ(material.GetPropertiesIfBuilt(), nullptr);
    // The saved value is 2, yet the getter gives 0: floats are read from the sheet, with no
    // fallback to the saved map.
    EXPECT_EQ(material.GetFloat(gloss), 0.0f);
    EXPECT_EQ(material.GetColor(MatName("_Color")), ColorRGBAf(0, 0, 0, 0));
    EXPECT_FALSE(material.HasProperty(gloss));
    // A missing scale reads as 1, 1 and not 0, 0, which would shrink the whole texture to one
    // point.
    EXPECT_EQ(material.GetTextureScale(MatName("_MainTex")), Vector2f(1, 1));
    EXPECT_EQ(material.GetPassCount(), 0);
    m_Device->ClearCalls();
    EXPECT_EQ(material.SetPass(0), nullptr);
    EXPECT_EQ(material.SetShadowCasterPass(0), nullptr);
    EXPECT_EQ(material.SetShadowCollectorPass(0), nullptr);
    // No device call at all may be made, not even a partial state change before the failure is
    // noticed.
    EXPECT_EQ(m_Device->GetCalls().size(), 0u);
}

// The bare material measures 0, so the full one must measure exactly what its sheet reports.
TEST_F(MaterialTest, MemoryUsageIsTheBaseUsagePlusTheSheet)
{
    Material& bare = Track(CreateObjectFromCode<Material>());
    ASSERT_EQ(bare.GetPropertiesIfBuilt(), nullptr);
    EXPECT_EQ(bare.GetMemoryUsage(), 0);
    LoadErrorShader();
    Material& material = MakeMaterial(MaterialShader());
    ASSERT_NE(material.GetPropertiesIfBuilt(), nullptr);
    EXPECT_EQ(size_t(material.GetMemoryUsage()), material.GetPropertiesIfBuilt()->GetMemorySize());
}

// The shader has one SubShader with two passes, one of them a shadow caster, and no collector.
// Each rejected index must give null without touching the device.
TEST_F(MaterialTest, PassIndicesOutsideTheShaderApplyNothing)
{
    LoadErrorShader();
    Material& material = MakeMaterial(MaterialShader());
    m_Device->ClearCalls();
    EXPECT_EQ(material.SetPass(7), nullptr);
    EXPECT_EQ(material.SetPass(0, 3), nullptr);
    EXPECT_EQ(material.SetShadowCasterPass(5), nullptr);
    EXPECT_EQ(material.SetShadowCollectorPass(0), nullptr) << "the shader has no collector";
    EXPECT_EQ(m_Device->GetCalls().size(), 0u);
    // Caster passes are counted by themselves: the shader's only caster is its second pass but
    // answers to index 0. The call succeeds, so the nulls above came from the indices and not from
    // a broken material.
    EXPECT_NE(material.SetShadowCasterPass(0), nullptr);
}

// A private copy belongs to one object. Asking again for the same owner gives the same material
// back, and asking for another owner makes a further copy, even from a material that is itself a
// copy.
TEST_F(MaterialTest, InstantiatedMaterialsArePrivateToTheirOwner)
{
    LoadErrorShader();
    Material& shared = MakeMaterial(MaterialShader());
    // Keywords, queue and _Gloss all get values other than their defaults, so that each one
    // missing from the copy would be noticed.
    shared.SetShaderKeywords({"SHADOWS_SOFT"});
    shared.SetCustomRenderQueue(2100);
    shared.SetFloat(MatName("_Gloss"), 0.125f);
    GameObject* first = CreateObjectFromCode<GameObject>();
    GameObject* second = CreateObjectFromCode<GameObject>();
    m_Objects.push_back(first->GetInstanceID());
    m_Objects.push_back(second->GetInstanceID());

    // Carries over shader, keywords, queue, values and hashes. The sheet is a separate object that
    // names the copy as its owner, since a shared one would let a write to the copy reach the
    // original.
    Material& copy = Track(Material::GetInstantiatedMaterial(&shared, first));
    EXPECT_NE(&copy, &shared);
    EXPECT_STREQ(copy.GetName(), "Test/MaterialShader (Instance)");
    EXPECT_EQ(copy.GetOwnerInstanceID(), first->GetInstanceID());
    EXPECT_EQ(copy.GetShaderPPtr(), shared.GetShaderPPtr());
    EXPECT_EQ(copy.GetCustomRenderQueue(), 2100);
    EXPECT_EQ(copy.GetShaderKeywordSet(), shared.GetShaderKeywordSet());
    EXPECT_EQ(copy.GetStateHash(), shared.GetStateHash());
    EXPECT_EQ(copy.GetShadowCasterHash(), shared.GetShadowCasterHash());
    EXPECT_EQ(copy.GetFloat(MatName("_Gloss")), 0.125f);
    EXPECT_NE(copy.GetPropertiesIfBuilt(), shared.GetPropertiesIfBuilt());
    EXPECT_EQ(copy.GetPropertiesIfBuilt()->GetOwner(), &copy);
    EXPECT_EQ(Material::GetInstantiatedMaterial(&copy, first), &copy) << "already this owner's copy";

    // The suffix is added to the name as it stands, so copying a copy shows it twice.
    Material& again = Track(Material::GetInstantiatedMaterial(&copy, second));
    EXPECT_NE(&again, &copy);
    EXPECT_STREQ(again.GetName(), "Test/MaterialShader (Instance) (Instance)");
    // Writes to the copy leave the shared material alone.
    copy.SetFloat(MatName("_Gloss"), 0.5f);
    EXPECT_EQ(shared.GetFloat(MatName("_Gloss")), 0.125f);

    // A source without a sheet: the copy builds its own from the copied values, not the error shader's.
    GameObject* third = CreateObjectFromCode<GameObject>();
    m_Objects.push_back(third->GetInstanceID());
    // The saved values stay when the sheet goes, so the next copy can take them but has no sheet
    // to duplicate.
    shared.ReleasePropertySheet();
    Material& unbuilt = Track(Material::GetInstantiatedMaterial(&shared, third));
    // Copying does not build a sheet. The read of _Gloss on the next line does, and 0.125 instead
    // of the declared 0.5 shows that it started from the copied values.
    EXPECT_EQ(unbuilt.GetPropertiesIfBuilt(), nullptr);
    EXPECT_EQ(unbuilt.GetFloat(MatName("_Gloss")), 0.125f);
    EXPECT_TRUE(unbuilt.HasProperty(MatName("_SrcFactor")));
}

// CreateCopy and CopyPropertiesFromMaterial take over values, whereas an instantiated material
// also takes over keywords and queue. Code that needs those must set them itself after CreateCopy.
TEST_F(MaterialTest, CopiesTakeTheValuesTheirOperationNames)
{
    LoadErrorShader();
    Material& source = MakeMaterial(MaterialShader());
    source.SetShaderKeywords({"SHADOWS_SOFT"});
    source.SetCustomRenderQueue(2100);
    source.SetFloat(MatName("_Gloss"), 0.125f);
    // The shader does not declare this name. The saved maps must be copied as they are, without
    // filtering by the current shader.
    source.GetSavedProperties().m_Floats[PropertyNameOfIndex(MatName("_OldShaderOnly"))] = 4.0f;

    Material& copy = Track(Material::CreateCopy(source, 0));
    EXPECT_STREQ(copy.GetName(), source.GetName());
    EXPECT_EQ(copy.GetShaderPPtr(), source.GetShaderPPtr());
    EXPECT_EQ(copy.GetFloat(MatName("_Gloss")), 0.125f);
    EXPECT_EQ(copy.GetSavedProperties().m_Floats.at(PropertyNameOfIndex(MatName("_OldShaderOnly"))), 4.0f);
    EXPECT_TRUE(copy.GetShaderKeywords().empty()) << "keywords, queue and owner are not copied";
    // The queue reads -1, meaning that none was set and the shader's own queue applies.
    EXPECT_EQ(copy.GetCustomRenderQueue(), -1);

    // Copying from itself keeps its values and its one sheet.
    const PropertySheet* own = source.GetPropertiesIfBuilt();
    // Source and target are one object here. Releasing the target's sheet before reading the
    // source's would destroy the values about to be copied.
    source.CopyPropertiesFromMaterial(source);
    EXPECT_EQ(source.GetPropertiesIfBuilt(), own);
    EXPECT_EQ(source.GetFloat(MatName("_Gloss")), 0.125f);

    Material& terrain = MakeMaterial(MaterialShader());
    // Called first so that the changed flag checked below is raised by the copying itself.
    terrain.InvalidatePassCaches();
    terrain.CopyPropertiesFromMaterial(source);
    EXPECT_TRUE(terrain.GetPropertiesChanged());
    EXPECT_EQ(terrain.GetFloat(MatName("_Gloss")), 0.125f);
    // The target has its own values afterwards, with its own sheet and owner, just as for an
    // instantiated copy.
    EXPECT_NE(terrain.GetPropertiesIfBuilt(), source.GetPropertiesIfBuilt());
    EXPECT_EQ(terrain.GetPropertiesIfBuilt()->GetOwner(), &terrain);
    EXPECT_EQ(terrain.GetSavedProperties().m_Floats, source.GetSavedProperties().m_Floats);
}

// A texture property has parts in several places: the texture in the sheet's texture entry, scale
// and offset in the companion vector _MainTex_ST, and all of them in one saved entry. The setters
// must keep these in step.
TEST_F(MaterialTest, TexturesAndTheirPlacementReachTheSheetAndTheSavedMap)
{
    LoadErrorShader();
    Material& material = MakeMaterial(MaterialShader());
    const int mainTex = MatName("_MainTex");
    Texture2D& texture = MakeTexture(16, 8);
    material.InvalidatePassCaches();
    material.SetTexture(mainTex, &texture);
    EXPECT_TRUE(material.GetPropertiesChanged());
    EXPECT_EQ(material.GetTexture(mainTex), &texture);
    // The sheet stores the texture's identifier, while GetTexture returns the object.
    EXPECT_EQ(material.GetPropertiesIfBuilt()->GetTexEnv(mainTex)->assignedTexture, texture.GetTextureID());
    material.SetTextureScale(mainTex, Vector2f(2, 3));
    material.SetTextureOffset(mainTex, Vector2f(0.5f, 0.25f));
    // Element 1 is the scale's second number, so the scale goes from 2, 3 to 2, 4. The vector
    // holds scale first and offset second: 2, 4, 0.5, 0.25.
    material.SetTextureScaleOffsetElement(mainTex, 1, 4.0f);
    EXPECT_EQ(material.GetTextureScale(mainTex), Vector2f(2, 4));
    EXPECT_EQ(SheetVector(material, "_MainTex_ST"), Vector4f(2, 4, 0.5f, 0.25f));
    const VelmoTexEnv& saved = material.GetSavedProperties().m_TexEnvs.at(PropertyNameOfIndex(mainTex));
    EXPECT_EQ(saved.m_Scale, Vector2f(2, 4));
    EXPECT_EQ(saved.m_Offset, Vector2f(0.5f, 0.25f));
    EXPECT_EQ(material.GetTextureScale(MatName("_NeitherSheetNorSaved")), Vector2f(1, 1));

    // The texture's environment tells its material when sampling changes.
    material.SetPass(0);
    // Applying the pass takes the changes in and lowers the flag, so the next rise can only come
    // from the texture.
    EXPECT_FALSE(material.GetPropertiesChanged());
    // The material is not called here at all. The texture has to reach it through the sheet's
    // texture entry, otherwise the material would go on drawing with the old sampling.
    texture.SetMipBias(0.5f);
    EXPECT_TRUE(material.GetPropertiesChanged());
    material.SetPass(0);
    EXPECT_FALSE(material.GetPropertiesChanged());
}

// A material without a queue of its own uses the one named in the shader's tags, where Transparent
// stands for 3000.
TEST_F(MaterialTest, QueueAndTagsComeFromTheShader)
{
    LoadErrorShader();
    Material& material = MakeMaterial(MaterialShader());
    EXPECT_EQ(material.GetActualRenderQueue(), 3000);
    // Zero is a real choice and wins over the shader's 3000. Only the unset value gives way to the
    // shader.
    material.SetCustomRenderQueue(0);
    EXPECT_EQ(material.GetActualRenderQueue(), 0);
    EXPECT_EQ(material.GetTag("RenderType", false, "none"), "Opaque");
    EXPECT_EQ(material.GetTag("RenderType", true, "none"), "Opaque");
    EXPECT_EQ(material.GetTag("NoSuchTag", false, "none"), "none");
    Material& bare = MakeMaterial(nullptr);
    // The default comes back even though an error shader is loaded, so tags are not looked up
    // there.
    EXPECT_EQ(bare.GetTag("RenderType", false, "none"), "none") << "no shader of its own";
}

// Follows the two shared materials through loss of their shader and loss of the material itself.
// The order matters: the first request comes before any shader named Diffuse exists.
TEST_F(MaterialTest, TheDefaultMaterialUsesDiffuseOrTheErrorShader)
{
    Shader* error = LoadErrorShader();
    Material* fallback = Material::GetDefaultDiffuseMaterial();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetShader(), error);
    EXPECT_EQ(fallback->GetHideFlags(), 13);
    EXPECT_EQ(Material::GetDefaultDiffuseMaterial(), fallback);
    // Deleting the shared material makes the next request create one anew, this time with a
    // Diffuse shader to be found.
    DeleteObject(fallback);

    Shader* diffuse = MakeNamedShader(shadertest::SimpleShader("Diffuse"));
    Material* material = Material::GetDefaultDiffuseMaterial();
    Track(material);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), diffuse->GetInstanceID());
    EXPECT_STREQ(material->GetName(), "Diffuse");
    // A null source stands for the default material, and with a null owner no private copy is made
    // of it.
    EXPECT_EQ(Material::GetInstantiatedMaterial(nullptr, nullptr), material) << "owner 0 is its own copy";
    // Its shader unloaded and another "Diffuse" loaded: the same material takes the new one.
    DeleteObject(diffuse);
    Shader* reloaded = MakeNamedShader(shadertest::SimpleShader("Diffuse"));
    // Objects that already point to the default material keep it, because the shader reference is
    // replaced inside the same material.
    EXPECT_EQ(Material::GetDefaultDiffuseMaterial(), material);
    EXPECT_EQ(material->GetShader(), reloaded);

    // The blank material has no shader by design, unlike the default one, which looks for Diffuse.
    Material* blank = Material::GetBlankMaterial();
    EXPECT_EQ(Material::GetBlankMaterial(), blank);
    EXPECT_EQ(blank->GetHideFlags(), 13);
    EXPECT_TRUE(blank->GetShaderPPtr().IsNull());
    // A destroyed blank material is made again, never handed out dangling.
    DeleteObject(blank);
    Material* remade = Material::GetBlankMaterial();
    Track(remade);
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(remade->GetClassID(), Material::kClassID);
}

// Writes a material, reads it into an empty one and compares both the values and a second write.
// It also fixes the field names, types, order and versions that stored data depends on.
TEST_F(MaterialTest, SerializedFormRoundTripsAndPostLoadRebuilds)
{
    LoadErrorShader();
    Shader* shader = MaterialShader();
    Material& material = MakeMaterial(shader);
    material.SetShaderKeywords({"SHADOWS_SOFT", "LIGHTMAP_ON"});
    material.SetCustomRenderQueue(2500);
    material.SetFloat(MatName("_Gloss"), 0.125f);
    material.SetColor(MatName("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(material);

    Material& copy = Track(CreateObjectFromCode<Material>());
    ReadObjectFromBytes(copy, bytes);
    // Reading only fills in the saved side. PostLoad turns keyword names into the keyword set and
    // makes the sheet and hashes usable, so it must come before the checks.
    copy.PostLoad(0);
    EXPECT_STREQ(copy.GetName(), "Test/MaterialShader");
    EXPECT_EQ(copy.GetShaderPPtr(), material.GetShaderPPtr());
    EXPECT_EQ(copy.GetShaderKeywords(), material.GetShaderKeywords());
    EXPECT_EQ(copy.GetShaderKeywordSet(), material.GetShaderKeywordSet());
    EXPECT_EQ(copy.GetCustomRenderQueue(), 2500);
    EXPECT_EQ(copy.GetFloat(MatName("_Gloss")), 0.125f);
    EXPECT_EQ(copy.GetColor(MatName("_Color")), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(copy.GetStateHash(), material.GetStateHash());
    const dynamic_array<UInt8> again = WriteObjectToBytes(copy);
    // Sizes are asserted first because the comparison reads that many bytes from both buffers.
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);

    TypeTree tree;
    GenerateTypeTree(material, tree);
    EXPECT_EQ(tree.m_Type, "Material");
    // A change to the stored layout shows up in this version or in the field list below and needs
    // a deliberate update here, since older data is read by these names.
    EXPECT_EQ(tree.m_Version, 3);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string", "m_Shader:PPtr<Shader>", "m_ShaderKeywords:vector",
                                                "m_CustomRenderQueue:int", "m_SavedProperties:VelmoPropertySheet"}));
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_SavedProperties")->m_Version, 2);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_ShaderKeywords.Array.data")->m_Type, "string");
}

// Loading happens in two steps on two threads: creating and reading on the loader, building the
// sheet in PostLoad on the main thread. Reading must therefore leave the sheet alone.
TEST_F(MaterialTest, AMaterialReadOnTheLoadingThreadBuildsItsSheetInPostLoad)
{
    LoadErrorShader();
    Material& source = MakeMaterial(MaterialShader());
    source.SetFloat(MatName("_Gloss"), 0.375f);
    source.SetShaderKeywords({"LIGHTMAP_ON"});
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(source);

    Material* loaded = nullptr;
    std::thread loader([&] {
        // The memory manager has to know this thread before anything is allocated on it, and the
        // matching cleanup comes after the last allocation.
        GetMemoryManager().ThreadInitialize();
        loaded = static_cast<Material*>(Material::Produce(kMemBaseObject, kCreateObjectFromNonMainThread));
        ReadObjectFromBytes(*loaded, bytes);
        GetMemoryManager().ThreadCleanup();
    });
    // Joining makes the loader's writes visible here, so the plain pointer needs no lock.
    loader.join();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetPropertiesIfBuilt(), nullptr) << "nothing is built on the loading thread";
    // A material produced off the main thread has no instance id yet. Track stores that id, so the
    // id must be assigned first.
    Object::AllocateAndAssignInstanceID(loaded);
    Track(loaded);
    loaded->PostLoad(0);
    EXPECT_EQ(loaded->GetFloat(MatName("_Gloss")), 0.375f);
    EXPECT_EQ(loaded->GetShaderKeywordSet(), source.GetShaderKeywordSet());
    EXPECT_EQ(loaded->GetStateHash(), source.GetStateHash());
    EXPECT_EQ(loaded->GetPropertiesIfBuilt()->GetOwner(), loaded);
}

// Scripts may set values every frame, so writing a declared property must reuse the storage that
// the sheet and the saved maps already have.
TEST_F(MaterialTest, SettingFloatsAndColoursOnADeclaredPropertyAllocatesNothing)
{
    LoadErrorShader();
    Material& material = MakeMaterial(MaterialShader());
    const int gloss = MatName("_Gloss");
    const int color = MatName("_Color");
    // These first writes and the pass get any one-time allocation done before counting begins.
    material.SetFloat(gloss, 0.0f);
    material.SetColor(color, ColorRGBAf(0, 0, 0, 0));
    material.SetPass(0);
    // Every allocator the labels reach, counted once.
    std::vector<BaseAllocator*> allocators;
    // Several labels can lead to the same allocator, and adding its count more than once would
    // distort the sum.
    for (int label = 0; label < kMemLabelCount; ++label)
        if (BaseAllocator* allocator = GetMemoryManager().GetAllocator(MemLabelId(label)))
            if (std::find(allocators.begin(), allocators.end(), allocator) == allocators.end())
                allocators.push_back(allocator);
    auto countAll = [&] {
        SInt64 count = 0;
        for (BaseAllocator* allocator : allocators)
            count += allocator->GetAllocationCount();
        return count;
    };
    const SInt64 before = countAll();
    for (int i = 0; i < 1000; ++i)
    {
        // The value differs each round, so a shortcut for unchanged values could not hide an
        // allocation.
        material.SetFloat(gloss, float(i));
        material.SetColor(color, ColorRGBAf(float(i), 0.5f, 0.25f, 1));
    }
    EXPECT_EQ(countAll(), before);
    EXPECT_EQ(material.GetFloat(gloss), 999.0f);
}

// Covers the two calls that work on all live materials at once, using one with its own shader and
// one drawing with the error shader.
TEST_F(MaterialTest, LiveMaterialsReleaseTheirSheetsTogether)
{
    LoadErrorShader();
    Material& a = MakeMaterial(MaterialShader());
    Material& b = MakeMaterial(nullptr);
    // Lowers the flag on the first material so that the release is what raises it.
    a.InvalidatePassCaches();
    Material::ReleaseAllSharedProperties();
    EXPECT_EQ(a.GetPropertiesIfBuilt(), nullptr);
    EXPECT_EQ(b.GetPropertiesIfBuilt(), nullptr);
    EXPECT_TRUE(a.GetPropertiesChanged());
    // Releasing is not final: the next use builds a new sheet from the saved values.
    EXPECT_NE(a.GetProperties(), nullptr) << "rebuilt on the next use";
    Material::InvalidateAllPassCaches();
    EXPECT_FALSE(a.GetPropertiesChanged());
}

// Once the registry is full, an unknown keyword must be ignored without disturbing the known ones.
// SPOT keeps its bit, the surplus name gets none, so the set equals one with SPOT alone. The child
// process reports this as exit code 0 and leaves without running the usual cleanup.
TEST_F(MaterialTest, AFullKeywordRegistrySetsNoBitForANewMaterialKeyword)
{
    // The registry is process-wide and never shrinks: filled in a child process.
    EXPECT_EXIT(
        {
            for (int i = 0; ShaderKeywordRegistry::GetKeywordCount() < kMaxShaderKeywords; ++i)
                ShaderKeywordRegistry::GetKeywordIndex(("MATERIAL_FILLER_" + std::to_string(i)).c_str());
            Material* material = CreateObjectFromCode<Material>();
            material->SetShaderKeywords({"SPOT", "MATERIAL_ONE_TOO_MANY"});
            ShaderKeywordSet spot;
            spot.Enable(ShaderKeywordRegistry::GetKeywordIndex("SPOT"));
            std::_Exit(material->GetShaderKeywordSet() == spot ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
