/*
 * Exercises how a shader picks the subshader to run and what it derives from that choice: queue,
 * tags, projector flag and one subshader for each render path. It also covers fallbacks,
 * dependencies, device states and reference counts. Most tests build subshaders on the fixture's
 * shader or on a named second one, set limits, tags or names, and then call the choosing or
 * resolving method, because the derived fields are brought up to date by that call and not by the
 * edits. The fixture's map of named shaders stands behind the lookup passed to the resolving
 * methods. Errors, console text and device calls are read back through the shared base fixture.
 */
#include <gtest/gtest.h>
#include <climits>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/Tests/PassTestSupport.h"

using namespace ShaderKit;
using namespace passtest;

namespace
{
// A name matches whole and without regard to case, and a signed offset is added to its base:
// "Geometry-10" gives 2000 - 10 = 1990. A space also introduces an offset, so "Transparent 5"
// gives 3005. Text after the digits is ignored ("Transparent+1x" is 3001), but a letter straight
// after the name, a sign without digits, a leading space or a bare number makes the parse fail.
TEST(ParseQueue, NamesWithOptionalOffsets)
{
    struct Case
    {
        const char* text;
        bool parsed;
        int queue;
    };
    const Case cases[] = {
        {"Background", true, 1000},
        {"geometry", true, 2000},
        {"AlphaTest", true, 2450},
        {"Transparent+1", true, 3001},
        {"Geometry-10", true, 1990},
        {"Overlay", true, 4000},
        {"OVERLAY+0", true, 4000},
        {"Transparent 5", true, 3005},
        {"Transparent+1x", true, 3001},
        {"Overlay+99999999999", true, INT_MAX},
        {"Background-99999999999", true, INT_MIN + 1000}, // the offset saturates at 32 bits, then the sum
        {"Transparentx", false, -7},
        {"Transparent+", false, -7},
        {"2500", false, -7},
        {"Geo", false, -7},
        {"", false, -7},
        {" Geometry", false, -7},
    };
    for (const Case& c : cases)
    {
        // The value -7 is no queue in the table, so finding it afterwards proves that a failed
        // parse leaves the output untouched.
        int queue = -7;
        EXPECT_EQ(ParseQueue(c.text, queue), c.parsed) << c.text;
        EXPECT_EQ(queue, c.queue) << c.text;
    }
    int queue = 1;
    EXPECT_FALSE(ParseQueue(nullptr, queue));
}

// Owns one shader under test plus any number of named ones. Subshaders handed to a shader belong
// to it, so pointers the helpers return are borrowed and last no longer than that shader keeps
// them.
class ParsedShaderTest : public PassTest
{
protected:
    void SetUp() override
    {
        PassTest::SetUp();
        // The console messages quote this name, so the expected texts below depend on it.
        SetCurrentShaderName("Test/Shader");
        m_Shader = VELMO_NEW(ParsedShader, kMemShader);
    }
    void TearDown() override
    {
        VELMO_DELETE(m_Shader, kMemShader);
        for (auto& [name, shader] : m_Others)
            VELMO_DELETE(shader, kMemShader);
        // The limit is global and would otherwise carry over into later tests, where it could
        // change which subshader is chosen.
        SetGlobalMaximumShaderLOD(INT_MAX);
        PassTest::TearDown();
    }
    ParsedShader& Shader() { return *m_Shader; }

    // A subshader of the lod whose passes have the light modes (null: no tag).
    SubShader* AddSubShader(ParsedShader& shader, int lod, std::vector<const char*> lightModes = {"Always"})
    {
        SubShader* sub = VELMO_NEW(SubShader, kMemShader);
        sub->lod = lod;
        for (const char* mode : lightModes)
        {
            // A null mode makes a pass with no LightMode tag at all, which differs from a tag with
            // an empty value.
            Pass* pass = MakePass(mode != nullptr ? mode : "");
            if (mode != nullptr)
                Tag(pass->tags, "LightMode", mode);
            sub->AddPass(Share(pass));
        }
        shader.AddSubShader(sub);
        return sub;
    }
    // Another runtime shader the lookup finds by name (its form may be null).
    ParsedShader* Other(const char* name)
    {
        // The reference is to the map slot itself, so a new name first inserts null and is then
        // filled in. Asking for the same name again returns the same shader.
        ParsedShader*& shader = m_Others[name];
        if (shader == nullptr)
            shader = VELMO_NEW(ParsedShader, kMemShader);
        return shader;
    }
    // Gives three answers: found with a shader, found with null for "Unloaded", and not found. The
    // lambda captures the fixture, so it sees shaders added after it was made but must not outlive
    // the test.
    ShaderByNameLookup Lookup()
    {
        return [this](const char* name, const ParsedShader*& runtime) {
            const auto it = m_Others.find(name);
            if (it != m_Others.end())
            {
                runtime = it->second;
                return true;
            }
            if (std::string(name) == "Unloaded")
            {
                runtime = nullptr;
                return true;
            }
            return false;
        };
    }

private:
    ParsedShader* m_Shader = nullptr;
    std::map<std::string, ParsedShader*> m_Others;
};

TEST_F(ParsedShaderTest, ANewShaderHoldsTheInitialValues)
{
    for (int best : Shader().bestForPath)
        EXPECT_EQ(best, -1);
    EXPECT_EQ(Shader().activeSubShader, 0);
    EXPECT_EQ(Shader().queue, 2000);
    // As an own limit, -1 means none is set, and the global limit then applies.
    EXPECT_EQ(Shader().lod, -1);
    EXPECT_FALSE(Shader().ignoreProjector);
    EXPECT_EQ(Shader().GetDefaults(), nullptr);
    // Choosing among no subshaders leaves the first slot active and the geometry queue.
    Shader().ChooseSubShader();
    EXPECT_EQ(Shader().activeSubShader, 0);
    EXPECT_EQ(Shader().queue, 2000);
    EXPECT_EQ(Shader().GetTag(GetShaderTag("QUEUE"), true), -1);
}

// The limit is inclusive: with subshaders at 600, 300 and 100, a limit of 300 picks index 1 while
// 299 moves on to index 2. When nothing fits, as with 50, index 0 is used instead of failing.
TEST_F(ParsedShaderTest, TheActiveSubShaderIsTheFirstUnderTheLodLimit)
{
    AddSubShader(Shader(), 600);
    AddSubShader(Shader(), 300);
    AddSubShader(Shader(), 100);
    struct Case
    {
        int ownLod;
        int globalLod;
        int active;
    };
    const Case cases[] = {
        {-1, INT_MAX, 0}, {400, INT_MAX, 1}, {-1, 400, 1}, {-1, 300, 1}, {-1, 299, 2}, {50, INT_MAX, 0}, {-1, 50, 0},
        {700, 50, 0}, // the shader's own limit wins over the global one
    };
    for (const Case& c : cases)
    {
        Shader().lod = c.ownLod;
        SetGlobalMaximumShaderLOD(c.globalLod);
        Shader().ChooseSubShader();
        EXPECT_EQ(Shader().activeSubShader, c.active) << c.ownLod << " " << c.globalLod;
    }
}

// Slots 0 to 3 of bestForPath stand for vertex-lit, lightmapped vertex, forward and deferred, with
// -1 for a path that has no usable subshader. In the last case forward finds subshader 1 and
// deferred 2, but vertex-lit already found 0, so both fall back to -1.
TEST_F(ParsedShaderTest, EachPathTakesItsFirstSubShaderUnlessAnEarlierPathTookAnEarlierOne)
{
    AddSubShader(Shader(), 0, {"Vertex"});
    AddSubShader(Shader(), 0, {"ForwardBase"});
    Shader().ChooseSubShader();
    EXPECT_EQ(Shader().bestForPath[0], 0);
    EXPECT_EQ(Shader().bestForPath[1], -1);
    EXPECT_EQ(Shader().bestForPath[2], -1) << "forward dropped: vertex-lit found an earlier subshader";
    EXPECT_EQ(Shader().bestForPath[3], -1);

    ParsedShader* other = Other("Paths");
    AddSubShader(*other, 0, {"ForwardBase", "PrePassBase"});
    AddSubShader(*other, 0, {"VertexLM", "Vertex"});
    // Deferred already matched PrePassBase in subshader 0, so this later match does not replace
    // it.
    AddSubShader(*other, 0, {"PrePassFinal"});
    other->ChooseSubShader();
    // Forward and deferred found subshader 0, before the vertex paths' 1: all kept.
    EXPECT_EQ(other->bestForPath[0], 1);
    EXPECT_EQ(other->bestForPath[1], 1);
    EXPECT_EQ(other->bestForPath[2], 0);
    EXPECT_EQ(other->bestForPath[3], 0);

    ParsedShader* later = Other("Later");
    AddSubShader(*later, 0, {"Vertex"});
    AddSubShader(*later, 0, {"VertexLM", "ForwardBase"});
    AddSubShader(*later, 0, {"PrePassBase"});
    later->ChooseSubShader();
    EXPECT_EQ(later->bestForPath[0], 0);
    EXPECT_EQ(later->bestForPath[1], 1) << "the lightmapped path is never dropped";
    EXPECT_EQ(later->bestForPath[2], -1);
    EXPECT_EQ(later->bestForPath[3], -1);
    EXPECT_EQ(later->activeSubShader, 0);
}

TEST_F(ParsedShaderTest, TagsQueueAndProjectorFlagComeFromTheActiveSubShader)
{
    SubShader* high = AddSubShader(Shader(), 500);
    SubShader* low = AddSubShader(Shader(), 100);
    Tag(high->tags, "RenderType", "Opaque");
    Tag(high->tags, "Queue", "Transparent");
    Tag(low->tags, "Queue", "Geometry+5");
    Tag(low->tags, "IgnoreProjector", "TRUE");
    // A limit of 200 rules out the 500 subshader, making the second one active.
    Shader().lod = 200;
    Shader().ChooseSubShader();
    EXPECT_EQ(Shader().activeSubShader, 1);
    EXPECT_EQ(Shader().queue, 2005);
    EXPECT_TRUE(Shader().ignoreProjector);
    // Without activeOnly the first subshader that has the tag answers.
    const ShaderTag renderType = GetShaderTag("RenderType");
    EXPECT_EQ(Shader().GetTag(renderType, false), GetShaderTag("Opaque"));
    // The active subshader has no RenderType tag, and -1 reports that instead of falling back to
    // the other subshader's value.
    EXPECT_EQ(Shader().GetTag(renderType, true), -1);
    EXPECT_EQ(Shader().GetTag(GetShaderTag("Queue"), true), GetShaderTag("Geometry+5"));
    // Each subshader's own queue, or the shader's.
    EXPECT_EQ(Shader().GetSubShaderQueue(0), 3000);
    EXPECT_EQ(Shader().GetSubShaderQueue(1), 2005);
    // A queue of -1 means the subshader has none of its own, so the shader's 2005 is returned. An
    // index past the end gets the same answer.
    high->queue = -1;
    EXPECT_EQ(Shader().GetSubShaderQueue(0), 2005);
    EXPECT_EQ(Shader().GetSubShaderQueue(5), 2005);

    // Tags changed after a choice take effect at the next ChooseSubShader call. An unknown queue
    // name falls back to 2000, and a projector value other than true clears the flag.
    Tag(low->tags, "Queue", "Later");
    Tag(low->tags, "IgnoreProjector", "no");
    Shader().ChooseSubShader();
    EXPECT_EQ(Shader().queue, 2000);
    EXPECT_FALSE(Shader().ignoreProjector);
    // The subshader's analysis and the shader's choice each report the text.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Undefined Queue: 'Later'", "Undefined Queue: 'Later'"}));
}

TEST_F(ParsedShaderTest, DependenciesAndTheDefaultSheetCopy)
{
    Shader().dependencies.push_back({"BaseMap", "Hidden/Base"});
    Shader().dependencies.push_back({"Details", ""});
    // Names match case-sensitively. An empty target is returned as an empty string, so callers can
    // tell it from null, which means there is no such dependency.
    EXPECT_STREQ(Shader().FindDependency("BaseMap"), "Hidden/Base");
    EXPECT_STREQ(Shader().FindDependency("Details"), "");
    EXPECT_EQ(Shader().FindDependency("basemap"), nullptr);
    EXPECT_EQ(Shader().FindDependency(nullptr), nullptr);

    // Even without defaults the caller gets a real, empty sheet, and must release it.
    PropertySheet* empty = Shader().CreateDefaultSheetCopy();
    EXPECT_TRUE(empty->GetFloats().empty());
    empty->Release();
    PropertySheet* defaults = VELMO_NEW(PropertySheet, kMemShader)();
    defaults->SetFloat(Name("_Glossiness"), 0.5f);
    // The shader takes over the creating reference, so the test does not release this sheet
    // itself.
    Shader().SetDefaults(defaults);
    PropertySheet* copy = Shader().CreateDefaultSheetCopy();
    ASSERT_NE(copy, defaults);
    EXPECT_EQ(copy->GetFloats().at(Name("_Glossiness")), 0.5f);
    // Writing to the copy must not reach the shader's defaults, which still hold 0.5.
    copy->SetFloat(Name("_Glossiness"), 1.0f);
    EXPECT_EQ(defaults->GetFloats().at(Name("_Glossiness")), 0.5f);
    copy->Release();
}

TEST_F(ParsedShaderTest, AFallbackAppendsCopiesOfItsSubShaders)
{
    AddSubShader(Shader(), 400);
    ParsedShader* fallback = Other("Fallback/One");
    SubShader* theirs = AddSubShader(*fallback, 200, {"Vertex", "ShadowCaster"});
    Shader().fallbackName = "Fallback/One";
    Shader().ResolveFallback(Lookup());
    ASSERT_EQ(Shader().GetSubShaderCount(), 2);
    const SubShader& copied = Shader().GetSubShader(1);
    EXPECT_NE(&copied, theirs);
    EXPECT_EQ(copied.lod, 200);
    ASSERT_EQ(copied.passes.size(), 2u);
    // The subshader is copied but its passes are shared. The copy adds one reference to the two a
    // pass has after AddSubShader, which gives 3.
    EXPECT_EQ(copied.passes[0], theirs->passes[0]);
    EXPECT_EQ(theirs->passes[0]->GetReferenceCount(), 3);
    EXPECT_TRUE(Console().empty());

    // Not found: a console line, nothing added.
    Shader().fallbackName = "Missing/Shader";
    Shader().ResolveFallback(Lookup());
    EXPECT_EQ(Shader().GetSubShaderCount(), 2);
    EXPECT_EQ(Console(), "Shader 'Test/Shader': fallback shader 'Missing/Shader' not found\n");
    EXPECT_TRUE(Log().Entries().empty());
    // Found without a runtime form (unloaded or being built): nothing to copy, no message.
    ClearOutput();
    Shader().fallbackName = "Unloaded";
    Shader().ResolveFallback(Lookup());
    EXPECT_EQ(Shader().GetSubShaderCount(), 2);
    EXPECT_TRUE(Console().empty());
    // No fallback: nothing at all.
    Shader().fallbackName.clear();
    Shader().ResolveFallback(ShaderByNameLookup());
    EXPECT_EQ(Shader().GetSubShaderCount(), 2);
}

TEST_F(ParsedShaderTest, ResolvingDependenciesDropsSubShadersThatCannotRunAndCollectsTheRest)
{
    // Without fixed function support, a pass that has no programs cannot run, so the untagged
    // subshader added below gets dropped.
    gGraphicsCaps.hasFixedFunction = false;
    Other("Found");
    Shader().dependencies.push_back({"Known", "Found"});
    Shader().dependencies.push_back({"Gone", "Nowhere"});
    SubShader* first = AddSubShader(Shader(), 0, {nullptr}); // fixed function: cannot run
    (void)first;
    SubShader* runs = VELMO_NEW(SubShader, kMemShader);
    Pass* pass = MakePass("RUNS");
    Program* vertex = MakeProgram(kShaderVertex, {VariantDesc{{}, true, false, {{kShaderChannelNormal, 3}}, {}}});
    Program* fragment = MakeProgram(kShaderFragment, {VariantDesc{}});
    pass->SetProgram(kShaderVertex, vertex);
    pass->SetProgram(kShaderFragment, fragment);
    // The pass keeps its own references to the programs, so the local ones can go.
    vertex->Release();
    fragment->Release();
    pass->state.blend.srcBlend = Bound("_SrcMode");
    pass->state.depth.zTest = Bound("_ZTest");
    runs->AddPass(Share(pass));
    Shader().AddSubShader(runs);
    PropertySheet* defaults = VELMO_NEW(PropertySheet, kMemShader)();
    // Only _SrcMode gets a default. _ZTest is still collected as a state property, but it marks
    // the pass as using an undeclared one.
    defaults->SetFloat(Name("_SrcMode"), 1.0f);
    Shader().SetDefaults(defaults);

    Shader().ResolveDependencies(Lookup());
    ASSERT_EQ(Shader().GetSubShaderCount(), 1);
    EXPECT_EQ(&Shader().GetSubShader(0), runs);
    // The program asks for normals alone, yet the vertex channel is in the mask as well.
    EXPECT_EQ(runs->channels, (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal));
    ASSERT_EQ(Shader().stateProperties.size(), 2u);
    EXPECT_EQ(Shader().stateProperties[0], Name("_SrcMode"));
    EXPECT_EQ(Shader().stateProperties[1], Name("_ZTest"));
    EXPECT_TRUE(pass->state.stateUsesUndeclaredProperties) << "_ZTest is not declared";
    const std::string console = Console();
    // Searching backwards from position 0 tests for a prefix, so the missing dependency must be
    // reported before the dropped subshader.
    EXPECT_EQ(console.rfind("Shader 'Test/Shader': dependency 'Gone' shader 'Nowhere' not found\n", 0), 0u);
    EXPECT_EQ(console.find("'Known'"), std::string::npos);
    EXPECT_NE(console.find("Unsupported: 'Test/Shader' - All passes removed\n"), std::string::npos);
}

TEST_F(ParsedShaderTest, DeviceStatesArePreparedForEveryPassAndGpuResourcesReleased)
{
    SubShader* a = AddSubShader(Shader(), 0, {"Always", "Vertex"});
    SubShader* b = AddSubShader(Shader(), 0, {"Always"});
    a->passes[1]->state.blend.srcBlend = Bound("_Src");
    Sheet().SetFloat(Name("_Src"), 5.0f);
    // The bound blend factor is resolved from the sheet passed in: _Src holds 5, so the state
    // stored under key 99 has a source blend of 5.
    Shader().PrecreateDeviceStates(99, &Sheet());
    for (SubShader* sub : {a, b})
        for (Pass* pass : sub->passes)
        {
            ASSERT_EQ(pass->state.deviceStates.size(), 2u);
            EXPECT_EQ(pass->state.deviceStates[1].key, 99);
        }
    EXPECT_EQ(a->passes[1]->state.deviceStates[1].blend->sourceState.srcBlend, 5);

    for (SubShader* sub : {a, b})
        for (Pass* pass : sub->passes)
            ASSERT_TRUE(pass->IsSupported(Sheet()));
    // Clearing the record here leaves just the calls made by the release: one deletion for each of
    // the three passes, two in the first subshader and one in the second.
    Device().ClearCalls();
    Shader().ReleaseGpuResources();
    EXPECT_EQ(Device().CountCalls("DeleteTextureCombiners"), 3u);
}

TEST_F(ParsedShaderTest, DestroyingTheShaderReleasesItsDefaultsAndSubShaders)
{
    ParsedShader* shader = VELMO_NEW(ParsedShader, kMemShader);
    SubShader* sub = AddSubShader(*shader, 0);
    Pass* pass = sub->passes[0];
    EXPECT_EQ(pass->GetReferenceCount(), 2);
    PropertySheet* defaults = VELMO_NEW(PropertySheet, kMemShader)();
    // The extra reference keeps the sheet alive past the shader, so its count can still be read.
    // The drop to 1 shows the shader gave up exactly its own.
    defaults->AddRef();
    shader->SetDefaults(defaults);
    VELMO_DELETE(shader, kMemShader);
    EXPECT_EQ(pass->GetReferenceCount(), 1);
    EXPECT_EQ(defaults->GetRefCount(), 1);
    defaults->Release();
}
} // namespace
