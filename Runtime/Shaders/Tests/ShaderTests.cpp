// Shader assets: parsing on load and on demand, the error shader and its
// shared runtime form, unloading and reloading, the error-shader queue,
// shadow passes and tags, and the serialized form.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

using shadertest::SimpleShader;

namespace
{
// Tests that build shaders with ProduceObject instead of MakeShader must push the instance ID onto
// m_Shaders themselves, because TearDown deletes only what that list and m_ErrorShader name.
class ShaderAssetTest : public shadertest::ShaderTest
{
protected:
    // The pass text goes in unchanged, so several passes joined by a space also work. No pass is
    // added to it, unlike SimpleShader, so support depends on the given passes alone.
    std::string OnePass(const std::string& name, const std::string& pass)
    {
        return "Shader \"" + name + "\" { SubShader { " + pass + " } }";
    }
};

// It has no programs, so its support follows the device: a usable caster with fixed function, an
// unsupported one while NoFixedFunction is alive. The tests below rely on both.
const char* const kShadowCasterPass =
    "Pass { Name \"CASTER\" Tags { \"LightMode\" = \"ShadowCaster\" } }";
} // namespace

// No error shader is loaded here, so the form must come from the shader's own text: one subshader
// with one pass, hence index 0 and a count of 1.
TEST_F(ShaderAssetTest, SupportedShaderOwnsItsFormAndIsNamedByItsText)
{
    Shader* shader = MakeShader(SimpleShader("Plain/Name"));
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Plain/Name");
    EXPECT_EQ(shader->GetScriptClassName(), "Plain/Name");
    EXPECT_EQ(shader->GetPassCount(), 1);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
}

TEST_F(ShaderAssetTest, UnsupportedShaderTakesTheErrorForm)
{
    Shader* error = LoadErrorShader();
    // With fixed-function support the subshader is refused at once; without
    // it the pass is removed with its lines.
    struct Case
    {
        bool fixedFunction;
        const char* console;
    };
    const Case cases[] = {
        {true, "WARNING: Shader Unsupported: 'Bad' - Pass 'NOPE' shader state not supported\n"
               "WARNING: Shader Unsupported: 'Bad' - Setting to default shader.\n"},
        {false, "WARNING: Shader Unsupported: 'Bad' - Pass 'NOPE' has no shader programs (Fixed-Function not "
                "supported)\n"
                "WARNING: Shader Unsupported: 'Bad' - Pass 'NOPE' removed.\n"
                "WARNING: Shader Unsupported: 'Bad' - All passes removed\n"
                "WARNING: Shader Unsupported: 'Bad' - Setting to default shader.\n"},
    };
    for (const Case& c : cases)
    {
        // Held by pointer because only the second case needs it. It dies at the end of the loop
        // body, after everything made in that case, and puts the capability flag back.
        std::unique_ptr<shadertest::NoFixedFunction> noFixedFunction;
        if (!c.fixedFunction)
            noFixedFunction = std::make_unique<shadertest::NoFixedFunction>();
        // A new capture for each case, made after the error shader was loaded, so the exact
        // comparison below sees only the lines about 'Bad'.
        LogCapture log;
        Shader* bad = MakeShader(OnePass("Bad", shadertest::kUnsupportedPass));
        EXPECT_FALSE(bad->IsSupported());
        // The pointers are compared, not the contents: an unsupported shader shares the one error
        // form and does not get a copy.
        EXPECT_EQ(bad->GetShaderKitShader(), Shader::GetErrorShaderRuntime());
        EXPECT_EQ(bad->GetShaderKitShader(), error->GetShaderKitShader());
        EXPECT_EQ(log.Console(), c.console);
        EXPECT_EQ(log.Count(), 0u); // the console only, nothing in the log

        // The material reports the passes of the error form its shader now holds. It is deleted
        // here because TearDown knows only shaders.
        Material* material = Material::CreateForShader(bad, 0);
        EXPECT_EQ(material->GetPassCount(), error->GetPassCount());
        DeleteObject(material);
    }
}

// Traces the pass array {NOPE, CASTER}: NOPE is removed, which leaves only a shadow pass, so the
// error shader's pass goes in front and the result is {error pass, CASTER}. The shader then counts
// as supported, unlike one that lost all its passes.
TEST_F(ShaderAssetTest, ShadowPassesLeftGetTheErrorPassInFront)
{
    // Loaded while fixed function is still reported, since the error shader's only pass has no
    // programs either.
    Shader* error = LoadErrorShader();
    shadertest::NoFixedFunction noFixedFunction;
    LogCapture log;
    Shader* half = MakeShader(OnePass("Half", std::string(shadertest::kUnsupportedPass) + " " + kShadowCasterPass));
    EXPECT_TRUE(half->IsSupported());
    EXPECT_NE(log.Console().find("WARNING: Shader Unsupported: 'Half' - Pass 'NOPE' removed.\n"), std::string::npos);
    EXPECT_NE(log.Console().find("WARNING: Shader Unsupported: 'Half' - Inserting default pass.\n"),
              std::string::npos);
    const ShaderKit::SubShader& sub = half->GetShaderKitShader()->GetSubShader(0);
    // (error pass, caster): the unsupported caster stays but is not rendered.
    ASSERT_EQ(sub.passes.size(), 2u);
    EXPECT_EQ(sub.passCount, 1);
    // The very Pass object of the error shader is inserted, so the two forms share it.
    EXPECT_EQ(sub.passes[0], error->GetShaderKitShader()->GetActiveSubShader().passes[0]);
    EXPECT_EQ(sub.passes[1]->name, "CASTER");
    // The first caster is found at index 1 although passCount is 1, so this lookup reaches past
    // the rendered passes.
    EXPECT_EQ(half->GetFirstShadowCasterPass(), sub.passes[1]);
}

TEST_F(ShaderAssetTest, TheErrorShaderItselfIsNotSupported)
{
    Shader* error = LoadErrorShader();
    EXPECT_EQ(Shader::GetErrorShader(), error);
    // Holding the shared error form is what reads as unsupported, so the error shader answers
    // false although its text parses well.
    EXPECT_FALSE(error->IsSupported());
    ASSERT_NE(Shader::GetErrorShaderRuntime(), nullptr);
    EXPECT_EQ(error->GetShaderKitShader(), Shader::GetErrorShaderRuntime());
}

TEST_F(ShaderAssetTest, AMissingErrorShaderIsAskedForAgain)
{
    EXPECT_EQ(Shader::GetErrorShader(), nullptr);
    EXPECT_EQ(Shader::GetErrorShader(), nullptr);
    // A failed lookup is not remembered: two calls make two requests.
    EXPECT_EQ(m_Resources.requests, 2);
    // Without it an unsupported shader has no runtime form at all.
    Shader* bad = MakeShader(OnePass("NoError", shadertest::kUnsupportedPass));
    EXPECT_EQ(bad->GetShaderKitShader(), nullptr);
    EXPECT_FALSE(bad->IsSupported());
    EXPECT_EQ(bad->GetPassCount(), 0);
    // With no form there is no property sheet either, so callers have to expect null here.
    EXPECT_EQ(bad->MakeProperties(), nullptr);

    LoadErrorShader();
    // Read only after the load, because the steps before it may have asked as well. Just the next
    // call is measured.
    const int asked = m_Resources.requests;
    EXPECT_NE(Shader::GetErrorShader(), nullptr);
    EXPECT_EQ(m_Resources.requests, asked); // kept once found
}

TEST_F(ShaderAssetTest, ReloadLeavesTheErrorShaderAndParsesTheOthersAgain)
{
    Shader* error = LoadErrorShader();
    // Remembered to compare identity after the reload. Unsupported shaders point at this same
    // object, so replacing it would leave them with a stale pointer.
    ShaderKit::ParsedShader* errorForm = error->GetShaderKitShader();
    Shader* plain = MakeShader(SimpleShader("Plain"));
    Shader* switched = MakeShader(SimpleShader("Switched"));
    // The queue puts a shader with good text into the error state, so a later parse of the same
    // text can succeed.
    Shader::AddToErrorShaderQueue(switched);
    Shader::SwitchQueuedShadersToErrorShader();
    ASSERT_FALSE(switched->IsSupported());

    // The device's reload of shaders reaches ReloadAllShaders.
    ReloadGraphicsResources(kReloadShadersAndMaterials);
    EXPECT_EQ(error->GetShaderKitShader(), errorForm);
    EXPECT_EQ(Shader::GetErrorShaderRuntime(), errorForm);
    EXPECT_TRUE(plain->IsSupported());
    // The switch to the error form does not outlast a reload, because the text is parsed again and
    // nothing in it is unsupported.
    EXPECT_TRUE(switched->IsSupported());
    EXPECT_FALSE(plain->NeedsParse());
}

TEST_F(ShaderAssetTest, UnloadDropsOwnedFormsAndTheLookupParsesOnDemand)
{
    LoadErrorShader();
    Shader* plain = MakeNamedShader(SimpleShader("OnDemand"));
    Shader* bad = MakeShader(OnePass("StaysError", shadertest::kUnsupportedPass));
    dynamic_array<SInt32> ids(kMemTempAlloc);
    Shader::UnloadAllShaders(ids);
    // At least the error shader, 'OnDemand' and 'StaysError'. Not an exact count, since other
    // shaders may be alive.
    EXPECT_GE(ids.size(), 3u);
    EXPECT_EQ(plain->GetShaderKitShader(), nullptr);
    EXPECT_TRUE(plain->NeedsParse());
    EXPECT_EQ(bad->GetShaderKitShader(), Shader::GetErrorShaderRuntime()); // never owned: kept
    // It still holds a form, the shared one, so it does not ask for a parse as the unloaded shader
    // does.
    EXPECT_FALSE(bad->NeedsParse());

    // A UsePass reaching the unloaded shader parses it first.
    Shader* user = MakeShader("Shader \"User\" { SubShader { UsePass \"OnDemand/BASE\" } }");
    EXPECT_TRUE(user->IsSupported());
    EXPECT_FALSE(plain->NeedsParse());
    // UsePass takes the other shader's Pass object itself, so both subshaders point at one pass.
    EXPECT_EQ(user->GetShaderKitShader()->GetSubShader(0).passes[0],
              plain->GetShaderKitShader()->GetSubShader(0).passes[0]);
}

TEST_F(ShaderAssetTest, AShaderLoadedOnTheLoadingThreadParsesOnFirstNeed)
{
    LoadErrorShader();
    // Built by hand because MakeShader calls SetScript, which parses at once. SetScriptDirect
    // below leaves the constructed form alone, as the check after it shows.
    Shader* loaded = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
    m_Shaders.push_back(loaded->GetInstanceID());
    loaded->SetScriptDirect(EngineString(SimpleShader("Threaded")));
    // The name is written out because the text has not been parsed yet and so has not named the
    // shader.
    m_Mapper->m_Shaders.Add(PPtr<Shader>(loaded), EngineString("Threaded"));
    ASSERT_EQ(loaded->GetShaderKitShader(), Shader::GetErrorShaderRuntime()); // as constructed
    // PostLoadThreaded runs on a real second thread and drops the constructed error form without
    // parsing. The join comes before the checks, so they do not race with it.
    std::thread loader([loaded] { loaded->PostLoadThreaded(); });
    loader.join();
    EXPECT_EQ(loaded->GetShaderKitShader(), nullptr);
    EXPECT_TRUE(loaded->NeedsParse());

    ShaderDependencyList none;
    // The lookup by name is the first need: it returns the same object, now parsed and named by
    // its text.
    EXPECT_EQ(FindShaderKitShader("Threaded", none, false), loaded);
    EXPECT_TRUE(loaded->IsSupported());
    EXPECT_STREQ(loaded->GetName(), "Threaded");
}

// The counterpart of the threaded load: PostLoad parses within the call, so the shader is
// supported and named without a lookup. No error shader is loaded, so the form cannot be the
// shared one.
TEST_F(ShaderAssetTest, PostLoadParsesTheText)
{
    Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
    m_Shaders.push_back(shader->GetInstanceID());
    shader->SetScriptDirect(EngineString(SimpleShader("Loaded")));
    shader->PostLoad(0);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Loaded");
}

TEST_F(ShaderAssetTest, UsePassOfItsOwnNameWhileItsFormIsRebuilt)
{
    // Registered under its name, the shader's second parse reaches itself:
    // its old form is gone and it is not found, so that subshader drops.
    Shader* self = MakeNamedShader(
        "Shader \"Self\" { SubShader { UsePass \"Self/BASE\" } SubShader { Pass { Name \"BASE\" } } }");
    // MakeNamedShader registers the name only after its first parse, so it takes this second parse
    // for UsePass to look up the shader itself. One of the two subshaders drops out and the plain
    // pass moves to index 0.
    ASSERT_TRUE(self->SetScript(self->GetScript()));
    EXPECT_EQ(self->GetSubShaderCount(), 1);
    EXPECT_EQ(self->GetShaderKitShader()->GetSubShader(0).passes[0]->name, "BASE");
}

TEST_F(ShaderAssetTest, ShaderWithoutAFormOffersNothingToUsePassOrFallback)
{
    // No error shader: the unsupported shader is left with no form.
    Shader* empty = MakeNamedShader(OnePass("Formless", shadertest::kUnsupportedPass));
    // The rest depends on this: the shader is registered and can be found by name, but has nothing
    // to give.
    ASSERT_EQ(empty->GetShaderKitShader(), nullptr);
    Shader* user = MakeShader(
        "Shader \"User\" { SubShader { UsePass \"Formless/NOPE\" } SubShader { Pass { } } Fallback \"Formless\" }");
    EXPECT_TRUE(user->IsSupported());
    // Two subshaders are written; the one with UsePass drops and the fallback adds none, so 2 - 1
    // + 0 = 1.
    EXPECT_EQ(user->GetSubShaderCount(), 1);
}

TEST_F(ShaderAssetTest, CleanupErrorShaderLeavesNoShaderHoldingTheFreedForm)
{
    Shader* error = LoadErrorShader();
    Shader* bad = MakeShader(OnePass("Orphan", shadertest::kUnsupportedPass));
    Shader* good = MakeShader(SimpleShader("Keeps"));
    ASSERT_EQ(bad->GetShaderKitShader(), Shader::GetErrorShaderRuntime());
    // Besides freeing the form, the call has to clear the pointer in every shader that shares it,
    // here both 'Orphan' and the error shader. TearDown calls it a second time, when nothing is
    // left to free.
    Shader::CleanupErrorShader();
    EXPECT_EQ(Shader::GetErrorShaderRuntime(), nullptr);
    EXPECT_EQ(bad->GetShaderKitShader(), nullptr);
    EXPECT_EQ(error->GetShaderKitShader(), nullptr);
    EXPECT_FALSE(bad->IsSupported());
    EXPECT_TRUE(good->IsSupported());
    // Destroying them now frees nothing twice.
    Forget(bad);
    // Deleted inside the test, after its ID was taken off the list, so that its destruction is
    // exercised while the other shaders are still alive.
    DeleteObject(bad);
}

TEST_F(ShaderAssetTest, QueuedShadersSwitchOnceAndMaterialsForgetTheirCaches)
{
    LoadErrorShader();
    Shader* shader = MakeShader(SimpleShader("Queued"));
    Material* material = Material::CreateForShader(shader, 0);
    // The shader declares no such property; setting any value is enough to raise the changed flag
    // that the switch must clear.
    material->SetFloat(FastPropertyName("_Any").index, 1.0f);
    ASSERT_TRUE(material->GetPropertiesChanged());

    Shader::AddToErrorShaderQueue(shader);
    // A duplicate and a null are both accepted, so callers need not check before queueing.
    Shader::AddToErrorShaderQueue(shader);
    Shader::AddToErrorShaderQueue(nullptr);
    Shader::SwitchQueuedShadersToErrorShader();
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetShaderKitShader(), Shader::GetErrorShaderRuntime());
    // The switch reaches the materials of the shader too, since what they cached belonged to the
    // form that was replaced.
    EXPECT_FALSE(material->GetPropertiesChanged());
    Shader::SwitchQueuedShadersToErrorShader(); // empty: nothing
    // It stays so until parsed again.
    EXPECT_TRUE(shader->SetScript(shader->GetScript()));
    DeleteObject(material);
}

TEST_F(ShaderAssetTest, ApplyPassChecksItsIndices)
{
    Shader* shader = MakeShader(SimpleShader("Apply"));
    ShaderKit::PropertySheet* sheet = shader->MakeProperties();
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(shader->ApplyPass(0, 0, 0, *sheet), nullptr);
    // Pairs of subshader and pass. The shader has one of each, so index 1 is just past the end and
    // -1 just before the start, tried for each index in turn.
    const int bad[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& indices : bad)
        EXPECT_EQ(shader->ApplyPass(indices[0], indices[1], 0, *sheet), nullptr) << indices[0] << "," << indices[1];
    // MakeProperties hands its caller a reference, which is given back here.
    sheet->Release();
    EXPECT_EQ(shader->GetShadowCasterPass(3), nullptr);
    EXPECT_EQ(shader->GetShadowCollectorPass(-1), nullptr);
}

TEST_F(ShaderAssetTest, ShadowPassesAndTagsOfSubShaders)
{
    Shader* shader = MakeShader(
        "Shader \"Tagged\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } "
        "SubShader { Tags { \"RenderType\" = \"Cutout\" \"ForceNoShadowCasting\" = \"True\" } Pass { } " +
        std::string(kShadowCasterPass) + " Pass { Tags { \"LightMode\" = \"ShadowCollector\" } } } }");
    const int renderType = ShaderKit::GetShaderTag("RenderType");
    // Written "Cutout" in the text and asked for as "cutout": tag values match whatever their
    // case. An absent value gives -1 in the next check.
    EXPECT_EQ(shader->FindSubShaderWithTagValue(renderType, ShaderKit::GetShaderTag("cutout")), 1);
    EXPECT_EQ(shader->FindSubShaderWithTagValue(renderType, ShaderKit::GetShaderTag("Transparent")), -1);
    // Subshader 0 casts with the shader's first caster; 1 casts no shadows.
    ShaderKit::Pass* caster = shader->GetFirstShadowCasterPass();
    ASSERT_NE(caster, nullptr);
    EXPECT_EQ(caster->name, "CASTER");
    EXPECT_EQ(shader->GetShadowCasterPass(0), caster);
    // ForceNoShadowCasting wins over the subshader's own caster pass.
    EXPECT_EQ(shader->GetShadowCasterPass(1), nullptr);
    EXPECT_EQ(shader->GetShadowCollectorPass(0), shader->GetFirstShadowCollectorPass());
    // Collectors are not affected by that tag. The passes of subshader 1 are plain, caster,
    // collector, so its own collector is at index 2, and subshader 0 borrows the same one.
    EXPECT_EQ(shader->GetShadowCollectorPass(1), shader->GetShaderKitShader()->GetSubShader(1).passes[2]);
}

TEST_F(ShaderAssetTest, NamedDependencyOfTheText)
{
    // Registered by name, because the dependency in the text is nothing but a name.
    Shader* target = MakeNamedShader(SimpleShader("Terrain/Base"));
    Shader* shader = MakeShader(SimpleShader("Terrain", "BASE",
                                             "Dependency \"BaseMapShader\" = \"Terrain/Base\" Dependency \"None\" = \"\""));
    EXPECT_EQ(shader->GetDependency("BaseMapShader"), target);
    // A dependency declared with an empty name gives null, just like one that was never declared.
    EXPECT_EQ(shader->GetDependency("None"), nullptr);
    EXPECT_EQ(shader->GetDependency("Other"), nullptr);
}

TEST_F(ShaderAssetTest, WrittenShaderComesBackBakedWithItsDependencies)
{
    Shader* base = MakeNamedShader(SimpleShader("Base"));
    Shader* top = MakeShader(SimpleShader("Top", "TOP", "Fallback \"Base\""));
    top->SetPathName(EngineString("Assets/Top.shader"));
    // The fallback is the one dependency recorded; it was found through the ScriptMapper while
    // parsing.
    ASSERT_EQ(top->GetDependencies().size(), 1u);
    ASSERT_FALSE(top->IsBaked());

    const dynamic_array<UInt8> bytes = WriteObjectToBytes(*top);
    // ... m_Dependencies (count 1, the reference), m_ShaderIsBaked written true and aligned.
    ASSERT_GE(bytes.size(), 16u);
    // The last 16 bytes are the count (4), the reference (8, starting with the instance ID), the
    // baked flag (1) and padding (3), so the flag is at offset 12. A field added after
    // m_ShaderIsBaked would shift all of these.
    const UInt8* tail = bytes.data() + bytes.size() - 16;
    SInt32 count;
    SInt32 id;
    std::memcpy(&count, tail, 4);
    std::memcpy(&id, tail + 4, 4);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(id, base->GetInstanceID());
    // Written as true although top itself is not baked, so baking shows only in the data and in
    // whatever is read from it.
    EXPECT_EQ(tail[12], 1);
    EXPECT_EQ(tail[13] | tail[14] | tail[15], 0);

    Shader* copy = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
    m_Shaders.push_back(copy->GetInstanceID());
    ReadObjectFromBytes(*copy, bytes);
    EXPECT_TRUE(copy->IsBaked());
    EXPECT_EQ(copy->GetScript(), top->GetScript());
    EXPECT_EQ(copy->GetPathName(), "Assets/Top.shader");
    ASSERT_EQ(copy->GetDependencies().size(), 1u);

    // Baked, the copy finds its fallback without the ScriptMapper.
    SetManagerPtrInContext(kScriptMapperSlot, nullptr);
    copy->PostLoad(0);
    // Its own subshader plus the one of 'Base', reached through the stored reference.
    EXPECT_EQ(copy->GetSubShaderCount(), 2);
    // Made after the copy was loaded, so the message below can come only from top, which is not
    // baked and must look up 'Base' by name.
    LogCapture log;
    top->SetScript(top->GetScript());
    EXPECT_EQ(top->GetSubShaderCount(), 1);
    EXPECT_EQ(log.Console(), "Shader 'Top': fallback shader 'Base' not found\n");
    SetManagerPtrInContext(kScriptMapperSlot, m_Mapper);
}

TEST_F(ShaderAssetTest, IsDeclaredAsATextAsset)
{
    const ClassInfo* info = FindClassInfo(kShaderClassID);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->className, "Shader");
    EXPECT_FALSE(info->isAbstract);
    EXPECT_EQ(GetSuperClassID(kShaderClassID), kTextAssetClassID);
    EXPECT_EQ(GetSuperClassID(kMaterialClassID), kNamedObjectClassID);
}
