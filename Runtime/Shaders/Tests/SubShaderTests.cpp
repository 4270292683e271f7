/*
 * Checks how a subshader sorts its passes: which ones it keeps, removes or is rejected for, and
 * what it derives from their tags, programs and state. The fixture owns one subshader per test;
 * passes go in through AddPass, then ValidatePasses or AnalyzePasses runs and the resulting fields
 * and console text are compared. Passes are reference counted and shared by the fixture, the
 * subshaders and collected lists, so several tests also check the counts. Support depends on the
 * global fixed-function flag, so a test that turns it off does so before validating.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Shaders/ShaderKit/SubShader.h"
#include "Runtime/Shaders/Tests/PassTestSupport.h"

using namespace ShaderKit;
using namespace passtest;

namespace
{
class SubShaderTest : public PassTest
{
protected:
    void SetUp() override
    {
        PassTest::SetUp();
        // The console lines quote this name, so the expected texts below depend on it.
        SetCurrentShaderName("Test/Shader");
        m_SubShader = VELMO_NEW(SubShader, kMemShader);
    }
    void TearDown() override
    {
        // Deleted before the base fixture is taken down, so the subshader gives up its pass
        // references while the base is still set up.
        VELMO_DELETE(m_SubShader, kMemShader);
        PassTest::TearDown();
    }
    SubShader& Sub() { return *m_SubShader; }

    // A pass of the light mode (null: no tag) added to the subshader; with
    // programs it runs without fixed function, "unsupported" makes its blend
    // state one no device here runs (a logical operation).
    Pass* AddPass(const char* name, const char* lightMode, bool programs, bool unsupported = false)
    {
        Pass* pass = MakePass(name);
        if (lightMode != nullptr)
            Tag(pass->tags, "LIGHTMODE", lightMode);
        if (programs)
        {
            Program* vertex =
                MakeProgram(kShaderVertex, {VariantDesc{{}, true, false, {{kShaderChannelNormal, 3}}, {}}});
            Program* fragment = MakeProgram(kShaderFragment, {VariantDesc{}});
            pass->SetProgram(kShaderVertex, vertex);
            pass->SetProgram(kShaderFragment, fragment);
            // The pass holds its own references to the programs, so dropping these makes it their
            // last owner. The test of released GPU resources counts on that.
            vertex->Release();
            fragment->Release();
        }
        if (unsupported)
        {
            pass->state.blend.blendOp = Literal(7);
            // The device states were built from the earlier blend values, so they are thrown away
            // and built again; otherwise the new operation would not reach the support check.
            pass->state.deviceStates.clear();
            pass->state.GetOrCreateDeviceStates(0, nullptr);
        }
        // Share makes the reference that the subshader takes over, while the fixture keeps its
        // own. The returned pointer therefore stays valid even if validation removes the pass.
        Sub().AddPass(Share(pass));
        return pass;
    }
    static void WithoutFixedFunction() { gGraphicsCaps.hasFixedFunction = false; }

private:
    SubShader* m_SubShader = nullptr;
};

TEST_F(SubShaderTest, ANewSubShaderHoldsTheInitialValues)
{
    EXPECT_TRUE(Sub().passes.empty());
    EXPECT_EQ(Sub().passCount, 0);
    EXPECT_EQ(Sub().lod, 0);
    EXPECT_EQ(Sub().renderPaths, 0);
    EXPECT_TRUE(Sub().castShadows);
    // -1 stands for no such pass, since 0 is a valid index.
    EXPECT_EQ(Sub().shadowCasterPass, -1);
    EXPECT_EQ(Sub().shadowCollectorPass, -1);
    EXPECT_EQ(Sub().queue, -1);
    EXPECT_TRUE(Sub().ValidatePasses(Sheet())) << "no passes: usable";
    EXPECT_EQ(Sub().FindPassWithLightMode(kLightModeAlways), -1);
}

// Contrast with unsupported normal passes: a failing shadow pass neither rejects the subshader nor
// is removed. It stays in the array at index 1, with passCount at 1 to keep it from being
// rendered.
TEST_F(SubShaderTest, AnUnsupportedShadowPassStaysOutsideThePassCount)
{
    AddPass("BASE", "ForwardBase", false);
    Pass* caster = AddPass("CASTER", "ShadowCaster", false, true);
    EXPECT_TRUE(Sub().ValidatePasses(Sheet()));
    EXPECT_EQ(Sub().passes.size(), 2u);
    EXPECT_EQ(Sub().passCount, 1);
    EXPECT_EQ(Sub().passes[1], caster);
    EXPECT_FALSE(Sub().onlyShadowPassesLeft);
    EXPECT_EQ(Console(), "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'CASTER' shader state not supported\n");
}

TEST_F(SubShaderTest, ASingleUnsupportedPassIsRemovedAndTheSubShaderDropped)
{
    WithoutFixedFunction();
    Pass* pass = AddPass("ONLY", nullptr, false);
    EXPECT_FALSE(Sub().ValidatePasses(Sheet()));
    EXPECT_TRUE(Sub().passes.empty());
    EXPECT_EQ(Sub().passCount, 0);
    // It was 2 while the pass was in the array; only the fixture's reference is left.
    EXPECT_EQ(pass->GetReferenceCount(), 1) << "the subshader's reference was dropped";
    EXPECT_EQ(Console(), "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'ONLY' has no shader programs "
                         "(Fixed-Function not supported)\n"
                         "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'ONLY' removed.\n"
                         "WARNING: Shader Unsupported: 'Test/Shader' - All passes removed\n");
    EXPECT_TRUE(Log().Entries().empty());
}

TEST_F(SubShaderTest, OnlyShadowPassesLeftAfterRemovals)
{
    WithoutFixedFunction();
    AddPass("BASE", "FORWARDBASE", false);
    // Has programs, so it survives without fixed function while BASE does not.
    Pass* caster = AddPass("CASTER", "SHADOWCASTER", true);
    EXPECT_TRUE(Sub().ValidatePasses(Sheet()));
    ASSERT_EQ(Sub().passes.size(), 1u);
    EXPECT_EQ(Sub().passes[0], caster);
    EXPECT_EQ(Sub().passCount, 1);
    // This flag separates the case from a usable subshader: validation succeeds, but no normal
    // pass is left to draw. A shader then puts the error pass in front, as the shader asset tests
    // show.
    EXPECT_TRUE(Sub().onlyShadowPassesLeft);
    EXPECT_NE(Console().find("Unsupported: 'Test/Shader' - Pass 'BASE' removed.\n"), std::string::npos);
    EXPECT_EQ(Console().find("All passes removed"), std::string::npos);
}

TEST_F(SubShaderTest, AnUnsupportedNormalPassBesideASupportedOneRejectsTheSubShader)
{
    WithoutFixedFunction();
    AddPass("GOOD", nullptr, true);
    AddPass("BAD", nullptr, false);
    // Removing a normal pass while another normal pass survives rejects the whole subshader.
    EXPECT_FALSE(Sub().ValidatePasses(Sheet()));
    // The removal is not undone by the rejection: two passes went in and one is left.
    EXPECT_EQ(Sub().passes.size(), 1u);
    EXPECT_EQ(Sub().passCount, 1);
    const std::string console = Console();
    EXPECT_NE(console.find("Unsupported: 'Test/Shader' - Pass 'BAD' removed.\n"), std::string::npos);
    EXPECT_NE(console.find("WARNING: Shader Unsupported: 'Test/Shader' - Has unsupported passes\n"), std::string::npos);
}

TEST_F(SubShaderTest, WithFixedFunctionAnUnsupportedPassRejectsAtOnceButLightmapRGBMPassesGoQuietly)
{
    // Unsupported like BAD below, but its light mode lets it be dropped without a console line and
    // without rejecting the subshader.
    AddPass("RGBM", "VertexLMRGBM", false, true);
    AddPass("GOOD", "Vertex", false);
    EXPECT_TRUE(Sub().ValidatePasses(Sheet()));
    EXPECT_EQ(Sub().passes.size(), 1u);
    EXPECT_EQ(Sub().passCount, 1);
    EXPECT_EQ(Console().find("removed"), std::string::npos);

    AddPass("BAD", "Vertex", false, true);
    AddPass("LATER", "Vertex", false, true);
    // Drops what the first validation wrote, so the exact comparison covers the second run only.
    ClearOutput();
    EXPECT_FALSE(Sub().ValidatePasses(Sheet()));
    EXPECT_EQ(Sub().passes.size(), 3u) << "nothing is removed";
    // Checking stops at the first failure: LATER is just as unsupported but is not reported.
    EXPECT_EQ(Console(), "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'BAD' shader state not supported\n");
}

TEST_F(SubShaderTest, RenderPathsFollowTheLightModes)
{
    struct Case
    {
        std::vector<const char*> modes;
        int renderPaths;
    };
    // The values are bits added over the passes: Vertex 1, the VertexLM modes 2, ForwardBase 4,
    // the PrePass modes 8, shadow modes 0. So VertexLMRGBM with ForwardBase gives 2 + 4 = 6.
    // Always gives 1 + 4 = 5, but only when no other mode is present: beside Vertex it adds
    // nothing and the result is 1.
    const Case cases[] = {
        {{"Always"}, 5},
        {{"Always", "Always"}, 5},
        {{"Vertex", "Always"}, 1},
        {{"VertexLM"}, 2},
        {{"VertexLMRGBM", "ForwardBase"}, 6},
        {{"PrePassBase"}, 8},
        {{"PrePassFinal", "ShadowCaster"}, 8},
        {{"ShadowCaster", "ShadowCollector"}, 0},
        {{}, 0},
    };
    for (const Case& c : cases)
    {
        SubShader sub;
        for (const char* mode : c.modes)
        {
            Pass* pass = MakePass();
            Tag(pass->tags, "LightMode", mode);
            sub.AddPass(Share(pass));
        }
        sub.AnalyzePasses();
        EXPECT_EQ(sub.renderPaths, c.renderPaths) << (c.modes.empty() ? "-" : c.modes[0]);
        EXPECT_FALSE(sub.hasForwardAdd);
    }
}

TEST_F(SubShaderTest, ForwardAddShadowsComeFromShadowKeywordsOrTheTag)
{
    Pass* add = AddPass("ADD", "ForwardAdd", false);
    Sub().AnalyzePasses();
    EXPECT_TRUE(Sub().hasForwardAdd);
    EXPECT_FALSE(Sub().forwardAddShadows);
    // The tag's value does not matter, only that it is present. The second analysis works the
    // answer out afresh from the tags.
    Tag(add->tags, "SHADOWSUPPORT", "anything");
    Sub().AnalyzePasses();
    EXPECT_TRUE(Sub().forwardAddShadows);

    SubShader keyed;
    Pass* keywords = MakePass();
    Tag(keywords->tags, "LIGHTMODE", "FORWARDADD");
    ShaderKeywordSet shadows;
    // The other way in: a program variant compiled for a shadow keyword is enough, without the
    // tag.
    shadows.Enable(ShaderKeywordRegistry::GetKeywordIndex("SHADOWS_SCREEN"));
    Program* fragment = MakeProgram(kShaderFragment, {VariantDesc{shadows, true, false, {}, {}}});
    keywords->SetProgram(kShaderFragment, fragment);
    fragment->Release();
    keyed.AddPass(Share(keywords));
    keyed.AnalyzePasses();
    EXPECT_TRUE(keyed.forwardAddShadows);
}

TEST_F(SubShaderTest, ShadowPassesCastingAndQueue)
{
    AddPass("BASE", "ForwardBase", false);
    AddPass("COLLECT", "ShadowCollector", false);
    AddPass("CAST", "shadowcaster", false);
    Tag(Sub().tags, "ForceNoShadowCasting", "TRUE");
    Tag(Sub().tags, "Queue", "Transparent+1");
    Sub().AnalyzePasses();
    // Index 2, because the passes are BASE, COLLECT, CAST. The lower-case mode is recognised too.
    EXPECT_EQ(Sub().shadowCasterPass, 2);
    EXPECT_EQ(Sub().shadowCollectorPass, 1);
    EXPECT_FALSE(Sub().castShadows);
    // The name gives 3000 and the "+1" after it is added.
    EXPECT_EQ(Sub().queue, 3001);
    EXPECT_TRUE(IsShadowPass(*Sub().passes[1]));
    EXPECT_TRUE(IsShadowPass(*Sub().passes[2]));
    EXPECT_FALSE(IsShadowPass(*Sub().passes[0]));
    // The shadow passes are looked for among the first passCount passes only.
    Sub().passCount = 2;
    // With passCount at 2, only indices 0 and 1 are searched, so the caster at 2 is not found
    // although it is still in the array.
    EXPECT_EQ(Sub().FindPassWithLightMode(kLightModeShadowCaster), -1);
    EXPECT_EQ(Sub().FindPassWithLightMode(kLightModeShadowCollector), 1);
    // The count is not a light mode, and asking for it gives -1 like any mode not found.
    EXPECT_EQ(Sub().FindPassWithLightMode(kLightModeCount), -1);
    Sub().passCount = 0;
    EXPECT_EQ(Sub().FindPassWithLightMode(kLightModeForwardBase), -1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SubShaderTest, AQueueTextNamingNoQueueIsAnError)
{
    Tag(Sub().tags, "QUEUE", "Somewhere");
    // A value that must not survive: a bad queue text resets the field to -1 instead of leaving
    // the old number.
    Sub().queue = 55;
    Sub().AnalyzePasses();
    EXPECT_EQ(Sub().queue, -1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Undefined Queue: 'Somewhere'"});
    // "true" in any case clears casting; other values leave it.
    SubShader other;
    Tag(other.tags, "ForceNoShadowCasting", "false");
    other.AnalyzePasses();
    EXPECT_TRUE(other.castShadows);
}

TEST_F(SubShaderTest, ACloneSharesThePassesAndStartsItsAnalysisOver)
{
    Pass* first = AddPass("A", "Vertex", false);
    AddPass("B", "ShadowCaster", false);
    Tag(Sub().tags, "RenderType", "Opaque");
    // Set below the array's size to show that the clone takes its count from the array and not
    // from this field.
    Sub().passCount = 1;
    Sub().channels = 0x21;
    Sub().lod = 300;
    Sub().castShadows = false;
    Sub().shadowCasterPass = 1;
    Sub().shadowCollectorPass = 4;
    Sub().stateProperties.push_back(Name("_X"));
    Sub().AnalyzePasses();
    Sub().onlyShadowPassesLeft = true;
    // Set after AnalyzePasses, which would clear it again as no pass here is ForwardAdd. The clone
    // can then show that it starts from false.
    Sub().hasForwardAdd = true;

    // Passes, tags, channels, lod and the shadow settings carry over; what analysis works out,
    // such as renderPaths and queue, goes back to its initial value. A clone therefore needs its
    // own analysis before those fields can be used.
    SubShader* copy = Sub().Clone();
    ASSERT_EQ(copy->passes.size(), 2u);
    EXPECT_EQ(copy->passes[0], first);
    EXPECT_EQ(first->GetReferenceCount(), 3); // fixture, original, copy
    EXPECT_EQ(copy->passCount, 2) << "the array's size";
    EXPECT_EQ(copy->tags, Sub().tags);
    EXPECT_EQ(copy->channels, 0x21u);
    EXPECT_EQ(copy->lod, 300);
    EXPECT_FALSE(copy->castShadows);
    EXPECT_EQ(copy->shadowCasterPass, Sub().shadowCasterPass);
    EXPECT_EQ(copy->shadowCollectorPass, Sub().shadowCollectorPass);
    EXPECT_TRUE(copy->stateProperties.empty());
    EXPECT_EQ(copy->renderPaths, 0);
    EXPECT_FALSE(copy->hasForwardAdd);
    EXPECT_FALSE(copy->onlyShadowPassesLeft);
    EXPECT_EQ(copy->queue, -1);
    VELMO_DELETE(copy, kMemShader);
    EXPECT_EQ(first->GetReferenceCount(), 2);
}

TEST_F(SubShaderTest, PassesAreInsertedFirstAndCollectedByExactName)
{
    AddPass("FORWARD", nullptr, false);
    AddPass("FORWARDX", nullptr, false);
    AddPass("FORWARD", nullptr, false);
    Pass* front = MakePass("ERROR");
    Sub().InsertPassFirst(front);
    EXPECT_EQ(Sub().passes[0], front);
    EXPECT_EQ(Sub().passCount, 4);
    // One reference from the fixture and one that InsertPassFirst took itself. AddPass differs: it
    // takes over a reference made by Share.
    EXPECT_EQ(front->GetReferenceCount(), 2);

    dynamic_array<Pass*> found(kMemShader);
    // Seven is the length of "FORWARD", and the whole pass name must equal those characters, so
    // FORWARDX at index 2 is passed over.
    Sub().CollectPassesNamed("FORWARD", 7, found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], Sub().passes[1]);
    EXPECT_EQ(found[1], Sub().passes[3]);
    // Fixture, subshader and list: each entry collected holds a reference of its own.
    EXPECT_EQ(found[0]->GetReferenceCount(), 3);
    Sub().CollectPassesNamed("forward", 7, found);
    Sub().CollectPassesNamed("FORWARDX", 7, found); // the length given decides
    // Results are appended: 2 from the first call, 0 for the lower-case name, and 2 more because
    // only seven characters of "FORWARDX" are read.
    EXPECT_EQ(found.size(), 4u);
    // One release per entry, so a pass listed twice gives back both of its references.
    for (Pass* pass : found)
        pass->Release();
}

TEST_F(SubShaderTest, ChannelsAreTheUnionOfThePasses)
{
    AddPass("FF", nullptr, false);
    Pass* lit = AddPass("LIT", nullptr, false);
    lit->state.lightingOn = true;
    AddPass("PROGRAMS", nullptr, true);
    Sub().ComputeChannels(&Sheet());
    // Lighting needs normals and the vertex program binds them as well, yet the union holds that
    // bit once.
    EXPECT_EQ(Sub().channels, (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal));
}

TEST_F(SubShaderTest, ReleasingGpuResourcesDropsProgramsAndCombiners)
{
    Pass* pass = AddPass("P", nullptr, true);
    // Checking support sets up the combiners, which gives the release something to delete. The
    // calls recorded so far are then cleared, so the counts cover the release alone.
    ASSERT_TRUE(pass->IsSupported(Sheet()));
    Device().ClearCalls();
    Sub().ReleaseGpuResources();
    EXPECT_EQ(pass->combiners, nullptr);
    EXPECT_FALSE(pass->state.HasProgram(kShaderVertex));
    EXPECT_EQ(Device().CountCalls("DeleteTextureCombiners"), 1u);
    // One each for the vertex and the fragment program, as both have a single variant.
    EXPECT_EQ(Device().CountCalls("DestroySubProgram"), 2u);
}
} // namespace
