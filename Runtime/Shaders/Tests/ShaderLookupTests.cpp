// Finding shaders by name: the ScriptMapper's candidates (hidden shaders,
// unresolvable references), the legacy names, the build's lookup through a
// baked dependency list or the ScriptMapper, and the parser's current name.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

using shadertest::SimpleShader;

namespace
{
class ShaderLookupTest : public shadertest::ShaderTest
{
};

// Hidden and not saved: hide flags 13 (header bits 0x68000).
constexpr int kLookupHiddenUnsaved = 13;
} // namespace

TEST(ShaderLookupLegacyNames, TableCasesAndMisses)
{
    struct Case
    {
        const char* name;
        const char* current;
    };
    const Case cases[] = {
        {" VertexLit", "VertexLit"},
        {" Glossy", "Specular"},
        {"Alpha/Diffuse", "Transparent/Diffuse"},
        {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
        {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
        {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
        {"Glossy", nullptr},       // without the leading space
        {" glossy", nullptr},      // case counts
        {"Alpha/Diffuse ", nullptr}, // the whole name
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        const char* current = LookupLegacyShaderName(c.name);
        if (c.current == nullptr)
            EXPECT_EQ(current, nullptr) << "'" << c.name << "'";
        else
            EXPECT_STREQ(current, c.current) << "'" << c.name << "'";
    }
    EXPECT_EQ(LookupLegacyShaderName(nullptr), nullptr);
}

TEST_F(ShaderLookupTest, LegacyNameFindsTheCurrentShader)
{
    Shader* specular = MakeNamedShader(SimpleShader("Specular"));
    EXPECT_EQ(m_Mapper->LookupShader(" Glossy"), specular);
    EXPECT_EQ(m_Mapper->LookupShader("Glossy"), nullptr);
    EXPECT_EQ(m_Mapper->LookupShader("Specular"), specular);
    // A shader registered under the old name itself wins.
    Shader* old = MakeShader(SimpleShader("Old Glossy"));
    m_Mapper->m_Shaders.Add(PPtr<Shader>(old), EngineString(" Glossy"));
    EXPECT_EQ(m_Mapper->LookupShader(" Glossy"), old);
}

TEST_F(ShaderLookupTest, HiddenUnsavedShaderGivesWayToAnEarlierOne)
{
    // "first" and "second" in the name index: increasing instance IDs.
    struct Case
    {
        bool firstHidden;
        bool secondHidden;
        int expected; // index of the shader found
    };
    const Case cases[] = {
        {false, true, 0}, // the hidden later one does not replace the candidate
        {true, false, 1}, // the last in the range wins
        {false, false, 1},
        {true, true, 0}, // a hidden one is found when it is the first candidate
    };
    for (const Case& c : cases)
    {
        ScriptMapper* mapper = CreateObjectFromCode<ScriptMapper>();
        Shader* shaders[2] = {MakeShader(SimpleShader("Twin")), MakeShader(SimpleShader("Twin"))};
        if (shaders[0]->GetInstanceID() > shaders[1]->GetInstanceID())
            std::swap(shaders[0], shaders[1]);
        if (c.firstHidden)
            shaders[0]->SetHideFlags(kLookupHiddenUnsaved);
        if (c.secondHidden)
            shaders[1]->SetHideFlags(kLookupHiddenUnsaved);
        for (Shader* shader : shaders)
            mapper->m_Shaders.Add(PPtr<Shader>(shader), EngineString("Twin"));
        EXPECT_EQ(mapper->LookupShader("Twin"), shaders[c.expected]) << c.firstHidden << c.secondHidden;
        DeleteObject(mapper);
    }
}

TEST_F(ShaderLookupTest, UnresolvableEntriesAreSkippedThenTheLegacyTable)
{
    Shader* gone = MakeShader(SimpleShader("Gone"));
    Shader* current = MakeShader(SimpleShader("Transparent/Diffuse"));
    m_Mapper->m_Shaders.Add(PPtr<Shader>(gone), EngineString("Alpha/Diffuse"));
    m_Mapper->m_Shaders.Add(PPtr<Shader>(current), EngineString("Transparent/Diffuse"));
    Forget(gone);
    DeleteObject(gone);
    EXPECT_EQ(m_Mapper->LookupShader("Alpha/Diffuse"), current);
    EXPECT_EQ(m_Mapper->m_Shaders.Find("Alpha/Diffuse"), nullptr);
}

TEST_F(ShaderLookupTest, BakedListResolvesLegacyNamesThroughDeclaredNames)
{
    Shader* transparent = MakeShader(SimpleShader("Transparent/Diffuse"));
    Shader* other = MakeShader(SimpleShader("Other"));
    ShaderDependencyList list{PPtr<Shader>(other), PPtr<Shader>(transparent)};
    EXPECT_EQ(FindShaderKitShader("Alpha/Diffuse", list, true), transparent);
    EXPECT_EQ(FindShaderKitShader("Other", list, true), other);
    EXPECT_EQ(FindShaderKitShader("Missing", list, true), nullptr);
    EXPECT_EQ(list.size(), 2u); // baked lists never grow
    ShaderDependencyList empty;
    EXPECT_EQ(FindShaderKitShader("Other", empty, true), nullptr);
    // Not baked, the same names go to the ScriptMapper (where none is registered).
    EXPECT_EQ(FindShaderKitShader("Other", list, false), nullptr);
}

TEST_F(ShaderLookupTest, FallbackJoinsTheDependenciesOnceHoweverOftenParsed)
{
    Shader* diffuse = MakeNamedShader(SimpleShader("Diffuse"));
    Shader* shader = MakeShader(SimpleShader("Falls", "BASE", "Fallback \"Diffuse\""));
    for (int i = 0; i < 3; ++i)
        shader->SetScript(shader->GetScript());
    ASSERT_EQ(shader->GetDependencies().size(), 1u);
    EXPECT_EQ(shader->GetDependencies()[0].GetInstanceID(), diffuse->GetInstanceID());
    // A second lookup into the same list adds nothing.
    ShaderDependencyList& list = shader->GetDependencies();
    EXPECT_EQ(FindShaderKitShader("Diffuse", list, false), diffuse);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(ShaderLookupTest, ParsingAnotherShaderOnDemandKeepsTheCurrentName)
{
    Shader* target = MakeNamedShader(SimpleShader("Wanted"));
    dynamic_array<SInt32> ids(kMemTempAlloc);
    Shader::UnloadAllShaders(ids);
    ASSERT_TRUE(target->NeedsParse());
    SetCurrentShaderName("Being Built");
    ShaderDependencyList list;
    EXPECT_EQ(FindShaderKitShader("Wanted", list, false), target);
    EXPECT_FALSE(target->NeedsParse());
    EXPECT_STREQ(GetCurrentShaderName(), "Being Built");
    // The baked path parses on demand as well.
    Shader::UnloadAllShaders(ids);
    EXPECT_EQ(FindShaderKitShader("Wanted", list, true), target);
    EXPECT_STREQ(GetCurrentShaderName(), "Being Built");
}

TEST_F(ShaderLookupTest, WithoutAScriptMapperNothingIsFound)
{
    MakeNamedShader(SimpleShader("Somewhere"));
    SetManagerPtrInContext(kScriptMapperSlot, nullptr);
    ShaderDependencyList list;
    EXPECT_EQ(FindShaderKitShader("Somewhere", list, false), nullptr);
    EXPECT_EQ(GetScriptMapper(), nullptr);
    SetManagerPtrInContext(kScriptMapperSlot, m_Mapper);
    EXPECT_EQ(GetScriptMapper(), m_Mapper);
}
