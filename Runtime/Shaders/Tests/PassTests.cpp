/*
 * Checks how a shader pass puts its state on the graphics device, tells whether the hardware
 * supports it, maps vertex channels and hashes its program inputs. A typical test builds a pass,
 * fills the shared property sheet, clears the device's call log, applies the pass and compares the
 * logged calls or the last bound objects. Two fixtures extend a common base: one adds camera views
 * for fog and grab passes, the other sets the shader name that warnings quote. Programs are
 * reference counted, so a test drops its own reference after handing one to a pass. The order
 * matters throughout, because calls logged during setup would otherwise be counted with those
 * under test.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/SubShader.h"
#include "Runtime/Shaders/Tests/PassTestSupport.h"

using namespace ShaderKit;
using namespace passtest;

namespace
{
// The error shader's runtime form the hooks hand out, and what was queued.
const ParsedShader* s_PassTestErrorShader = nullptr;
// The hooks are plain functions without access to a fixture, so what they return and collect lives
// at file scope. SetUp resets both variables, which keeps one test's queue out of the next.
std::vector<Shader*> s_PassTestQueued;
const ParsedShader* PassTestErrorShader() { return s_PassTestErrorShader; }
void PassTestQueue(Shader* shader) { s_PassTestQueued.push_back(shader); }

// Fixture for applying passes. The base is set up first and torn down last, so the device, sheet
// and object services it provides surround the camera work done here.
class PassApplyTest : public PassTest
{
protected:
    void SetUp() override
    {
        PassTest::SetUp();
        // The address is registered, not a snapshot: tests change the camera, scene fog,
        // projection or HDR flag afterwards and expect the next apply to see the change.
        SetCameraViews(&cameras);
        s_PassTestErrorShader = nullptr;
        s_PassTestQueued.clear();
    }
    void TearDown() override
    {
        // The object exists only in tests that called StartCamera. It has to go before the base
        // fixture is torn down.
        if (cameraObject != nullptr)
            DestroyObjectChecked(cameraObject);
        cameraObject = nullptr;
        PassTest::TearDown();
    }
    // A camera renders from here on (its object is any engine object: it only marks that one renders).
    void StartCamera(float width, float height)
    {
        // A repeated call reuses the object, so TearDown has a single one to destroy.
        if (cameraObject == nullptr)
            cameraObject = CreateObjectFromCode<RenderTexture>();
        cameras.camera = cameraObject;
        cameras.pixelRect = Rectf(10, 20, width, height);
        // The fractional origin makes the rounding of the edges visible in grab tests, and it
        // differs from the pixel rectangle, so a grab that used the wrong one could be told apart.
        cameras.renderRect = Rectf(10.4f, 19.6f, width, height);
    }
    // A pass with vertex and fragment programs of one GLSL variant each.
    Pass* MakeProgramPass(std::vector<std::pair<int, int>> vertexChannels = {{kShaderChannelVertex, 1}})
    {
        // The vertex program reads the vector "_Color" and the fragment program "_Tint". The
        // channel list, pairs of source and target, is a parameter so that a test can recognise
        // which pass's channels were returned.
        Pass* pass = MakePass("PROGRAMS");
        Program* vertex = MakeProgram(kShaderVertex, {VariantDesc{{}, true, false, vertexChannels, {"_Color"}}});
        Program* fragment = MakeProgram(kShaderFragment, {VariantDesc{{}, true, false, {}, {"_Tint"}}});
        pass->SetProgram(kShaderVertex, vertex);
        pass->SetProgram(kShaderFragment, fragment);
        // SetProgram takes a reference of its own, so these releases give up the creator's and
        // leave the pass as the remaining owner.
        vertex->Release();
        fragment->Release();
        return pass;
    }

    // Must outlive every apply in a test, since the code under test holds a pointer to it.
    TestCameras cameras;
    Object* cameraObject = nullptr;
};

TEST_F(PassApplyTest, AFixedFunctionPassSetsItsStateInOrder)
{
    Pass* pass = MakePass();
    // IsSupported creates the texture combiners on first use. Doing it before ClearCalls keeps
    // that creation out of the exact call sequence compared below.
    ASSERT_TRUE(pass->IsSupported(Sheet()));
    Device().ClearCalls();
    const ChannelAssigns* channels = pass->ApplyPass(0, Sheet(), nullptr);
    // Without programs, the pass returns its own channel mapping; with a vertex program it would
    // be the chosen variant's.
    EXPECT_EQ(channels, &pass->channels);
    EXPECT_EQ(Device().GetCallNames(), "DisableFog|SetShadersThreadable|SetFFLighting|SetColor|SetBlendState|"
                                       "SetDepthState|SetRasterState|SetStencilState|SetTextureCombiners");
    EXPECT_EQ(CallsNamed("SetFFLighting")[0], "false, false, 0");
    EXPECT_EQ(CallsNamed("SetColor")[0], "[0, 0, 0, 1]");
    EXPECT_EQ(CallsNamed("SetStencilState")[0], "ptr, 0");
    EXPECT_EQ(CallsNamed("SetTextureCombiners")[0], "ptr, ptr");
    EXPECT_EQ(Device().lastPrograms[kShaderVertex], nullptr);
    EXPECT_TRUE(Console().empty());
    EXPECT_TRUE(Log().Entries().empty());
}

// The pass's own fog mode wins over the scene's unless it is -1, which means "take the scene's".
// Mode 0 turns fog off, also when the scene has fog.
TEST_F(PassApplyTest, FogFollowsThePassOrTheScene)
{
    struct Case
    {
        int passFog;
        int sceneFog;
        const char* expected;
    };
    // For example, {-1, 2} yields the scene's mode 2, while {0, 3} disables fog although the scene
    // asks for mode 3.
    const Case cases[] = {
        {-1, 0, "DisableFog"},
        {-1, 2, "EnableFog 2"},
        {0, 3, "DisableFog"},
        {1, 0, "EnableFog 1"},
    };
    for (const Case& c : cases)
    {
        Pass* pass = MakePass();
        pass->state.fogMode = c.passFog;
        cameras.sceneFog = c.sceneFog;
        Device().ClearCalls();
        pass->ApplyPass(0, Sheet(), nullptr);
        const std::vector<std::string> enables = CallsNamed("EnableFog");
        // Reduces the logged call to a name and the mode, which is the first character of the
        // arguments and a single digit here. A "?" means fog was neither enabled nor disabled
        // exactly once, so a missing or doubled call fails the comparison.
        const std::string got = enables.empty() ? (Device().CountCalls("DisableFog") == 1 ? "DisableFog" : "?")
                                                : "EnableFog " + enables[0].substr(0, 1);
        EXPECT_EQ(got, c.expected) << c.passFog << " " << c.sceneFog;
    }
    // The values come from the pass (here literals and a bound density).
    Pass* pass = MakePass();
    pass->state.fogMode = 1;
    pass->state.fogStart = Literal(2);
    pass->state.fogEnd = Literal(30);
    pass->state.fogDensity = Bound("_Density");
    Sheet().SetFloat(Name("_Density"), 0.25f);
    Device().ClearCalls();
    pass->ApplyPass(0, Sheet(), nullptr);
    // The arguments are mode, start, end and density; the density 0.25 was read from the sheet at
    // apply time.
    EXPECT_EQ(CallsNamed("EnableFog")[0], "1, 2, 30, 0.25");
}

// Material values are sent when lighting is on or when a vertex program is present. A plain pass
// with neither skips the call.
TEST_F(PassApplyTest, LightingAndVertexProgramsSetTheMaterial)
{
    Pass* lit = MakePass();
    lit->state.lightingOn = true;
    lit->state.separateSpecular = true;
    lit->state.colorMaterialMode = 2;
    // A colour is bound as a whole vector through its property index, whereas the shininess is a
    // single bound float.
    lit->state.diffuse.vectorPropertyIndex = Name("_Diffuse");
    lit->state.shininess = Bound("_Shininess");
    const float diffuse[4] = {0.5f, 0.25f, 1, 1};
    Sheet().SetVector(Name("_Diffuse"), diffuse);
    Sheet().SetFloat(Name("_Shininess"), 0.7f);
    Device().ClearCalls();
    lit->ApplyPass(0, Sheet(), nullptr);
    EXPECT_EQ(CallsNamed("SetFFLighting")[0], "true, true, 2");
    ASSERT_EQ(CallsNamed("SetMaterial").size(), 1u);
    // Diffuse is the second vector and shininess the last value. The other three vectors were left
    // unbound and arrive as the default [0, 0, 0, 1].
    EXPECT_EQ(CallsNamed("SetMaterial")[0],
              "[0, 0, 0, 1], [0.5, 0.25, 1, 1], [0, 0, 0, 1], [0, 0, 0, 1], 0.7");

    Pass* programs = MakeProgramPass();
    Device().ClearCalls();
    programs->ApplyPass(0, Sheet(), nullptr);
    EXPECT_EQ(Device().CountCalls("SetMaterial"), 1u) << "a vertex program reads the material too";
    Pass* plain = MakePass();
    Device().ClearCalls();
    plain->ApplyPass(0, Sheet(), nullptr);
    EXPECT_EQ(Device().CountCalls("SetMaterial"), 0u);
}

// With the recording flag on, the pass calls other device entry points for values that depend on
// properties, so the ordinary calls must not appear in the log.
TEST_F(PassApplyTest, ARecordingDeviceGetsTheUnresolvedValues)
{
    Pass* pass = MakePass();
    pass->state.lightingOn = true;
    pass->state.fogMode = 1;
    Device().SetRecordingFlag(true);
    pass->ApplyPass(0, Sheet(), nullptr);
    Device().SetRecordingFlag(false);
    // This system's devices record nothing: each recording variant reports it.
    EXPECT_EQ(Device().CountCalls("EnableFog"), 0u);
    EXPECT_EQ(Device().CountCalls("SetMaterial"), 0u);
    EXPECT_EQ(Device().CountCalls("SetColor"), 0u);
    EXPECT_EQ(Device().CountCalls("SetBlendState"), 0u);
    // One error for each of the four kinds of call checked above: fog, material, colour and blend.
    EXPECT_EQ(Errors().size(), 4u);
}

// The stencil reference is a float property converted to an integer at apply time, and a global
// switch can suppress the stencil call.
TEST_F(PassApplyTest, TheStencilSwitchAndReferenceReachTheDevice)
{
    Pass* pass = MakePass();
    pass->state.stencilRef = Bound("_Ref");
    // Conversion truncates towards zero: 3.9 gives 3 and -1.5 gives -1, where rounding down would
    // give -2. Values outside the int range are clamped to its ends, so 1e10 becomes 2147483647,
    // which the log prints with six digits as 2.14748e+09.
    const std::pair<float, const char*> cases[] = {
        {3.9f, "ptr, 3"}, {-1.5f, "ptr, -1"}, {1e10f, "ptr, 2.14748e+09"}, {-1e10f, "ptr, -2.14748e+09"}};
    for (auto [value, expected] : cases)
    {
        Sheet().SetFloat(Name("_Ref"), value);
        Device().ClearCalls();
        pass->ApplyPass(0, Sheet(), nullptr);
        ASSERT_EQ(CallsNamed("SetStencilState").size(), 1u);
        EXPECT_EQ(CallsNamed("SetStencilState")[0], expected) << value;
    }
    SetGlobalStencilSwitch(false);
    Device().ClearCalls();
    pass->ApplyPass(0, Sheet(), nullptr);
    EXPECT_EQ(Device().CountCalls("SetStencilState"), 0u);
    // The switch leaves out the stencil call alone; the raster state set just before it still
    // reaches the device.
    EXPECT_EQ(Device().CountCalls("SetRasterState"), 1u);
}

// Device states are cached per pass in a list of entries with keys. Which key an apply looks up
// depends on whether the state's bound properties are all declared by the shader.
TEST_F(PassApplyTest, DeviceStatesComeFromTheStateKeyOrTheUndeclaredPropertiesHash)
{
    Sheet().SetFloat(Name("_Src"), 5.0f);
    // Declared properties: the material's key selects the entry it made beforehand.
    Pass* declared = MakePass();
    declared->state.blend.srcBlend = Bound("_Src");
    PropertySheet defaults;
    defaults.SetFloat(Name("_Src"), 1.0f);
    dynamic_array<SInt32> union_;
    // "_Src" is in the defaults, so it counts as declared. The pass can then rely on the key its
    // caller passes to ApplyPass instead of hashing values itself.
    declared->CollectStateProperties(&defaults, union_);
    EXPECT_FALSE(declared->state.stateUsesUndeclaredProperties);
    // Adds an entry for key 42, resolved with the sheet's "_Src" of 5 rather than the default 1.
    // It lands at index 1, after the entry that already exists for key 0.
    declared->GetOrCreateDeviceStates(42, &Sheet());
    const DeviceBlendState* first = declared->state.deviceStates[0].blend;
    const DeviceBlendState* forKey = declared->state.deviceStates[1].blend;
    EXPECT_EQ(forKey->sourceState.srcBlend, 5);
    declared->ApplyPass(42, Sheet(), nullptr);
    EXPECT_EQ(Device().lastBlend, forKey);
    EXPECT_EQ(declared->state.deviceStates.size(), 2u);
    // An unknown key falls back to the first entry (the build's, key 0) and adds none.
    declared->ApplyPass(7, Sheet(), nullptr);
    EXPECT_EQ(Device().lastBlend, first);
    EXPECT_EQ(declared->state.deviceStates.size(), 2u);
    // Guards the two checks above: if both entries shared one blend state, the fallback could not
    // be told from a match.
    EXPECT_NE(first, forKey);

    // Undeclared properties: the pass hashes their values at every apply.
    Pass* undeclared = MakePass();
    undeclared->state.blend.dstBlend = Bound("_Dst");
    // "_Dst" is missing from the defaults, which marks the pass as using undeclared properties.
    undeclared->CollectStateProperties(&defaults, union_);
    EXPECT_TRUE(undeclared->state.stateUsesUndeclaredProperties);
    Sheet().SetFloat(Name("_Dst"), 10.0f);
    // The caller's key 0 is not used here. If it were, the existing first entry would be found and
    // the list would stay at one entry.
    undeclared->ApplyPass(0, Sheet(), nullptr);
    ASSERT_EQ(undeclared->state.deviceStates.size(), 2u);
    EXPECT_EQ(Device().lastBlend, undeclared->state.deviceStates[1].blend);
    // The entry's key is the hash of the state properties' current values, cast to a signed
    // integer like the material keys.
    EXPECT_EQ(undeclared->state.deviceStates[1].key,
              SInt32(ComputeStatePropertiesHash(undeclared->state.stateProperties, &Sheet())));
    EXPECT_EQ(undeclared->state.deviceStates[1].blend->sourceState.dstBlend, 10);
    undeclared->ApplyPass(0, Sheet(), nullptr);
    EXPECT_EQ(undeclared->state.deviceStates.size(), 2u) << "the same values find their entry";
    // A new value changes the hash, so a third entry is added and the old ones stay. The list
    // therefore grows with each distinct set of values the pass is applied with.
    Sheet().SetFloat(Name("_Dst"), 4.0f);
    undeclared->ApplyPass(0, Sheet(), nullptr);
    EXPECT_EQ(undeclared->state.deviceStates.size(), 3u);
}

// The alpha test reference travels as the second argument of the blend state call, not as a state
// of its own.
TEST_F(PassApplyTest, AlphaReferenceIsResolvedForTheBlendState)
{
    Pass* pass = MakePass();
    pass->state.alphaTestRef = Bound("_Cutoff");
    Sheet().SetFloat(Name("_Cutoff"), 0.375f);
    Device().ClearCalls();
    pass->ApplyPass(0, Sheet(), nullptr);
    EXPECT_EQ(CallsNamed("SetBlendState")[0], "ptr, 0.375");
}

// The variant is chosen at apply time from the global keyword set, so the same pass can draw with
// different programs and channels from one apply to the next.
TEST_F(PassApplyTest, ProgramsDrawWithTheVariantOfTheGlobalKeywords)
{
    const int keyword = ShaderKeywordRegistry::GetKeywordIndex("PASS_TEST_ON");
    ShaderKeywordSet on;
    on.Enable(keyword);
    Pass* pass = MakePass();
    Program* vertex = MakeProgram(kShaderVertex, {
        VariantDesc{{}, true, false, {{kShaderChannelVertex, 1}}, {"_Color"}},
        VariantDesc{on, true, false, {{kShaderChannelNormal, 3}}, {"_Color"}},
    });
    Program* fragment = MakeProgram(kShaderFragment, {VariantDesc{{}, true, false, {}, {}}});
    // SetProgram returns the union of the channels read by all variants, not just the one that
    // would draw now: here vertex from the first and normal from the second.
    EXPECT_EQ(pass->SetProgram(kShaderVertex, vertex), (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal));
    pass->SetProgram(kShaderFragment, fragment);
    vertex->Release();
    fragment->Release();
    const float color[4] = {1, 2, 3, 4};
    Sheet().SetVector(Name("_Color"), color);

    Device().ClearCalls();
    const ChannelAssigns* plain = pass->ApplyPass(0, Sheet(), nullptr);
    // The returned mapping belongs to the vertex variant in use, so callers must not keep it
    // across a keyword change.
    EXPECT_EQ(plain, &vertex->GetVariant(0)->GetChannels());
    EXPECT_EQ(Device().lastPrograms[kShaderVertex], vertex->GetVariant(0)->GetGpuProgram());
    EXPECT_EQ(Device().lastPrograms[kShaderFragment], fragment->GetVariant(0)->GetGpuProgram());
    // The four components of "_Color" were written to the vertex program's parameters before
    // drawing.
    EXPECT_EQ(Device().LastFloats(kShaderVertex), (std::vector<float>{1, 2, 3, 4}));
    // A program is active: no texture combiners.
    EXPECT_EQ(Device().CountCalls("SetTextureCombiners"), 0u);

    g_ShaderKeywords = on;
    const ChannelAssigns* keyed = pass->ApplyPass(0, Sheet(), nullptr);
    EXPECT_EQ(keyed, &vertex->GetVariant(1)->GetChannels());
    EXPECT_EQ(Device().lastPrograms[kShaderVertex], vertex->GetVariant(1)->GetGpuProgram());
}

// A variant can have a separate parameter set per fog mode. The GL renderers select it by the
// current fog mode and build it on first use; the other renderer tried here uses the mode 0 set
// even though the pass has fog on.
TEST_F(PassApplyTest, ParameterSetsFollowTheDeviceFogOnTheGLRenderers)
{
    // On renderer 11 the current fog mode picks the set; its set is not built, so the device builds it.
    Pass* pass = MakePass();
    Program* vertex = MakeProgram(kShaderVertex, {VariantDesc{{}, true, false, {}, {"_Color"}, true}});
    Program* fragment = MakeProgram(kShaderFragment, {VariantDesc{{}, true, false, {}, {}, true}});
    pass->SetProgram(kShaderVertex, vertex);
    pass->SetProgram(kShaderFragment, fragment);
    vertex->Release();
    fragment->Release();
    pass->state.fogMode = 1;
    Device().ClearCalls();
    pass->ApplyPass(0, Sheet(), nullptr);
    const std::vector<std::string> built = CallsNamed("CreateShaderParameters");
    // One set is built for the vertex program and one for the fragment program, both for fog mode
    // 1.
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built[0], "ptr, 1");
    // Renderer type 4 draws with the fog-0 set, built already.
    Device().SetRenderer(4);
    Device().ClearCalls();
    pass->ApplyPass(0, Sheet(), nullptr);
    EXPECT_EQ(Device().CountCalls("CreateShaderParameters"), 0u);
    // Fog off on a GL renderer: the built set of mode 0.
    Device().SetRenderer(8);
    pass->state.fogMode = 0;
    Device().ClearCalls();
    pass->ApplyPass(0, Sheet(), nullptr);
    EXPECT_EQ(Device().CountCalls("CreateShaderParameters"), 0u);
}

// The device's threadable flag picks one of two calls for binding programs, and exactly one of
// them must be made. The flag is set back once the apply is done.
TEST_F(PassApplyTest, AMainThreadDeviceTakesTheProgramsDirectly)
{
    Pass* pass = MakeProgramPass();
    Device().SetThreadable(false);
    Device().ClearCalls();
    pass->ApplyPass(0, Sheet(), nullptr);
    Device().SetThreadable(true);
    EXPECT_EQ(Device().CountCalls("SetShadersMainThread"), 1u);
    EXPECT_EQ(Device().CountCalls("SetShadersThreadable"), 0u);
}

// A GLSL fragment program cannot draw here without a vertex program. The pass then borrows the
// programs and channels of the error shader's pass and reports the shader it was drawing through
// the queue hook.
TEST_F(PassApplyTest, AGLSLFragmentProgramAloneDrawsWithTheErrorShader)
{
    // The error shader: one subshader whose first pass has GLSL programs.
    ParsedShader* errorShader = VELMO_NEW(ParsedShader, kMemShader);
    // The error shader owns the subshader, which holds the pass, so deleting the error shader at
    // the end takes the subshader with it.
    SubShader* errorSub = VELMO_NEW(SubShader, kMemShader);
    // Its colour channel is bound to target 2 and so differs from the default vertex channel.
    Pass* errorPass = MakeProgramPass({{kShaderChannelColor, 2}});
    errorSub->AddPass(Share(errorPass));
    errorShader->AddSubShader(errorSub);
    s_PassTestErrorShader = errorShader;
    // The first hook reads the file-scope pointer when called, so clearing that pointer later
    // takes effect without installing the hooks again.
    SetErrorShaderHooks(ErrorShaderHooks{&PassTestErrorShader, &PassTestQueue});

    Pass* pass = MakePass("FRAGMENT ONLY");
    Program* fragment = MakeProgram(kShaderFragment, {VariantDesc{}});
    pass->SetProgram(kShaderFragment, fragment);
    fragment->Release();
    Shader* drawn = reinterpret_cast<Shader*>(errorShader); // only compared
    const ChannelAssigns* channels = pass->ApplyPass(0, Sheet(), drawn);
    // The mapping comes from the error pass, matching the programs that are bound; the failing
    // pass's own channels would not fit them.
    EXPECT_EQ(channels, &errorPass->state.programs[kShaderVertex]->GetVariant(0)->GetChannels());
    EXPECT_EQ(Device().lastPrograms[kShaderVertex],
              errorPass->state.programs[kShaderVertex]->GetVariant(0)->GetGpuProgram());
    EXPECT_EQ(Device().lastPrograms[kShaderFragment],
              errorPass->state.programs[kShaderFragment]->GetVariant(0)->GetGpuProgram());
    ASSERT_EQ(s_PassTestQueued.size(), 1u);
    EXPECT_EQ(s_PassTestQueued[0], drawn);

    // A fragment program of another kind draws as it is.
    Pass* other = MakePass();
    // The first false makes this variant something other than GLSL, so a missing vertex program is
    // accepted and nothing is queued.
    Program* plain = MakeProgram(kShaderFragment, {VariantDesc{{}, false, false, {}, {}}});
    other->SetProgram(kShaderFragment, plain);
    plain->Release();
    other->ApplyPass(0, Sheet(), drawn);
    EXPECT_EQ(Device().lastPrograms[kShaderFragment], plain->GetVariant(0)->GetGpuProgram());
    EXPECT_EQ(s_PassTestQueued.size(), 1u);

    // Without an error shader nothing draws the programs, and the shader is still queued.
    s_PassTestErrorShader = nullptr;
    // The fallback is now the pass's own channels with no programs bound. The queue grows to two
    // entries for the same shader, so the pass does not filter duplicates.
    EXPECT_EQ(pass->ApplyPass(0, Sheet(), drawn), &pass->channels);
    EXPECT_EQ(Device().lastPrograms[kShaderFragment], nullptr);
    EXPECT_EQ(s_PassTestQueued.size(), 2u);
    VELMO_DELETE(errorShader, kMemShader);
}

// A pass of this kind has no state of its own to set: applying it returns null and makes no device
// call, and it reports itself as unsupported.
TEST_F(PassApplyTest, UsePassKindsDrawNothing)
{
    Pass* pass = Pass::Create(kPassUse);
    Device().ClearCalls();
    EXPECT_EQ(pass->ApplyPass(0, Sheet(), nullptr), nullptr);
    EXPECT_TRUE(Device().GetCalls().empty());
    EXPECT_FALSE(pass->IsSupported(Sheet()));
    pass->Release();
}

// ---- grab passes

TEST_F(PassApplyTest, AGrabPassWithoutACameraDoesNothing)
{
    // StartCamera was not called, so no camera is rendering and there is nothing to copy. The pass
    // must not take a temporary texture either.
    Pass* grab = Pass::Create(kPassGrab);
    Device().ClearCalls();
    EXPECT_EQ(grab->ApplyPass(0, Sheet(), nullptr), nullptr);
    EXPECT_TRUE(Device().GetCalls().empty());
    EXPECT_EQ(GetUnnamedGrabTexture(), nullptr);
    grab->Release();
}

TEST_F(PassApplyTest, AnUnnamedGrabCopiesTheCameraAreaIntoTheGrabTexture)
{
    StartCamera(99.5f, 50.4f);
    Pass* grab = Pass::Create(kPassGrab);
    // A grab returns null even when it succeeds, because it prepares a texture and leaves nothing
    // to draw with.
    EXPECT_EQ(grab->ApplyPass(0, Sheet(), nullptr), nullptr);
    RenderTexture* texture = GetUnnamedGrabTexture();
    ASSERT_NE(texture, nullptr);
    // The size is the difference of the rounded edges: 110 - 10 = 100 wide and 70 - 20 = 50 high.
    EXPECT_EQ(texture->GetWidth(), 100);
    EXPECT_EQ(texture->GetHeight(), 50);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_EQ(texture->GetColorFormat(), Device().defaultFormat);
    EXPECT_EQ(texture->GetFilterMode(), 1);
    // The render rectangle rounded: x 10, y 20, right 109.9 -> 110, top 70.
    ASSERT_EQ(CallsNamed("GrabIntoRenderTexture").size(), 1u);
    EXPECT_EQ(CallsNamed("GrabIntoRenderTexture")[0], "ptr, ptr, 10, 20, 100, 50");

    const TexEnv* texEnv = g_GlobalProperties->GetTexEnv(Name("_GrabTexture"));
    ASSERT_NE(texEnv, nullptr);
    // The texture is published through the global properties, so any later pass can read it by
    // name.
    EXPECT_EQ(texEnv->effectiveTexture, texture->GetTextureID());
    EXPECT_EQ(texEnv->texGenMode, 3);
    EXPECT_FALSE(texEnv->matrixIsIdentity);
    // Identity projection: the matrix is the clip-to-texture one (s 0.5: GL texture coordinates).
    const float expected[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(texEnv->matrix[i], expected[i]) << i;

    // Another grab returns the first texture and takes one again.
    const int lentBefore = int(GetTempRenderTexturePool()->GetLentCount());
    grab->ApplyPass(0, Sheet(), nullptr);
    // An unchanged count shows that the old texture went back to the pool before or as the new one
    // was taken; a leak would raise it by one for every grab.
    EXPECT_EQ(int(GetTempRenderTexturePool()->GetLentCount()), lentBefore);
    EXPECT_EQ(CallsNamed("GrabIntoRenderTexture").size(), 2u);
    grab->Release();
}

// The texture matrix combines the camera's projection with the clip-to-texture mapping and must
// flip vertically where texture coordinates start at the top.
TEST_F(PassApplyTest, TheGrabMatrixFlipsForFlippedTextureOriginsAndTakesTheProjection)
{
    StartCamera(64, 32);
    cameras.projection.Get(0, 0) = 2.0f;
    cameras.hdr = true;
    Device().SetUsesOpenGLTextureCoords(false);
    Pass* grab = Pass::Create(kPassGrab);
    grab->ApplyPass(0, Sheet(), nullptr);
    const TexEnv* texEnv = g_GlobalProperties->GetTexEnv(Name("_GrabTexture"));
    ASSERT_NE(texEnv, nullptr);
    // The projection's x scale of 2 times 0.5 gives 1. Vertically, -0.5 * y + 0.5 sends y = 1 to 0
    // and y = -1 to 1, which is the flip.
    EXPECT_EQ(texEnv->matrix[0], 1.0f);
    EXPECT_EQ(texEnv->matrix[5], -0.5f);
    EXPECT_EQ(texEnv->matrix[13], 0.5f);
    EXPECT_EQ(GetUnnamedGrabTexture()->GetColorFormat(), Device().defaultHDRFormat);
    // An inverted projection counts as no flip.
    Device().SetInvertProjection(true);
    grab->ApplyPass(0, Sheet(), nullptr);
    EXPECT_EQ(g_GlobalProperties->GetTexEnv(Name("_GrabTexture"))->matrix[5], 0.5f);
    grab->Release();
}

// Named grabs are shared by name, not by pass: the first one copies and later ones reuse its
// texture until the grab textures are released.
TEST_F(PassApplyTest, NamedGrabsOfOneNameGrabOncePerCameraRender)
{
    StartCamera(32, 32);
    Pass* first = Pass::Create(kPassGrab);
    Pass* second = Pass::Create(kPassGrab);
    first->grabTextureName = second->grabTextureName = Name("_Behind");
    first->ApplyPass(0, Sheet(), nullptr);
    second->ApplyPass(0, Sheet(), nullptr);
    EXPECT_EQ(CallsNamed("GrabIntoRenderTexture").size(), 1u);
    EXPECT_EQ(GetNamedGrabTextureCount(), 1);
    // Named and unnamed grabs are tracked separately, so this slot stays empty.
    EXPECT_EQ(GetUnnamedGrabTexture(), nullptr);
    const TexEnv* texEnv = g_GlobalProperties->GetTexEnv(Name("_Behind"));
    ASSERT_NE(texEnv, nullptr);
    EXPECT_EQ(texEnv->texGenMode, 3);

    // The end of the camera's rendering returns them; the next render grabs again.
    EXPECT_EQ(GetTempRenderTexturePool()->GetLentCount(), 1u);
    // Needed between camera renders. Without it, the next grab of the same name would keep the
    // stale picture.
    ReleaseGrabTextures();
    EXPECT_EQ(GetTempRenderTexturePool()->GetLentCount(), 0u);
    EXPECT_EQ(GetNamedGrabTextureCount(), 0);
    second->ApplyPass(0, Sheet(), nullptr);
    EXPECT_EQ(CallsNamed("GrabIntoRenderTexture").size(), 2u);
    // A level load forgets them without returning anything.
    ForgetGrabTextures();
    EXPECT_EQ(GetNamedGrabTextureCount(), 0);
    // The texture taken by the last grab still counts as lent, since forgetting only drops the
    // record of it.
    EXPECT_EQ(GetTempRenderTexturePool()->GetLentCount(), 1u);
    first->Release();
    second->Release();
}

// While a render texture is active, its size decides the grab's size, and the camera's 640 x 480
// rectangle is ignored.
TEST_F(PassApplyTest, AGrabIntoAnActiveRenderTextureTakesItsSize)
{
    StartCamera(640, 480);
    RenderTexture* target = CreateObjectFromCode<RenderTexture>();
    target->SetWidth(128);
    target->SetHeight(64);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    Pass* grab = Pass::Create(kPassGrab);
    grab->ApplyPass(0, Sheet(), nullptr);
    ASSERT_NE(GetUnnamedGrabTexture(), nullptr);
    EXPECT_EQ(GetUnnamedGrabTexture()->GetWidth(), 128);
    EXPECT_EQ(GetUnnamedGrabTexture()->GetHeight(), 64);
    // The target is deactivated before it is destroyed, so no destroyed texture remains active.
    RenderTexture::SetActive(nullptr);
    grab->Release();
    DestroyObjectChecked(target);
}

// ---- support

class PassSupportTest : public PassTest
{
protected:
    void SetUp() override
    {
        PassTest::SetUp();
        // Unsupported-pass warnings quote this name, and the expected console texts below depend
        // on it.
        SetCurrentShaderName("Test/Shader");
    }
    // Vertex and fragment programs reading one vector each ("_Color", "_Tint").
    Pass* MakeProgramPassForHash()
    {
        // Two passes made here are alike except for their addresses and program objects, which is
        // what the hash test needs.
        Pass* pass = MakePass();
        Program* vertex = MakeProgram(kShaderVertex, {VariantDesc{{}, true, false, {}, {"_Color"}}});
        Program* fragment = MakeProgram(kShaderFragment, {VariantDesc{{}, true, false, {}, {"_Tint"}}});
        pass->SetProgram(kShaderVertex, vertex);
        pass->SetProgram(kShaderFragment, fragment);
        vertex->Release();
        fragment->Release();
        return pass;
    }
};

// Support checking also prepares the pass: the first call creates the combiners and later calls
// reuse them. ReleaseGpuResources deletes them and clears the pointer.
TEST_F(PassSupportTest, FixedFunctionPassesMakeTheirCombinersOnce)
{
    Pass* pass = MakePass("FF");
    pass->stages.resize_initialized(2, TextureBinding{});
    Device().ClearCalls();
    EXPECT_TRUE(pass->IsSupported(Sheet()));
    EXPECT_NE(pass->combiners, nullptr);
    // The count passed to the device is the number of texture stages, two here.
    EXPECT_EQ(CallsNamed("CreateTextureCombiners"), (std::vector<std::string>{"2, ptr"}));
    EXPECT_TRUE(pass->IsSupported(Sheet()));
    EXPECT_EQ(Device().CountCalls("CreateTextureCombiners"), 1u);
    EXPECT_TRUE(Console().empty());
    pass->ReleaseGpuResources();
    EXPECT_EQ(pass->combiners, nullptr);
    EXPECT_EQ(Device().CountCalls("DeleteTextureCombiners"), 1u);
}

// Each refusal must write exactly one warning to the console and nothing to the log, while a
// supported pass writes nothing at all.
TEST_F(PassSupportTest, UnsupportedPassesSayWhyOnTheConsole)
{
    struct Case
    {
        const char* what;
        const char* caps;
        bool programs;
        int blendOp;
        bool failCombiners;
        const char* console;
    };
    // The second row shows that missing fixed function matters just to passes without programs:
    // with both programs set, the same capability override is accepted silently.
    const Case cases[] = {
        {"fixed function without the capability", "hasFixedFunction=0", false, 0, false,
         "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'P' has no shader programs (Fixed-Function not "
         "supported)\n"},
        {"programs without fixed function", "hasFixedFunction=0", true, 0, false, ""},
        {"logical blending", "hasBlendLogicOps=0", false, 7, false,
         "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'P' shader state not supported\n"},
        {"no combiners", "", false, 0, true, "WARNING: Shader Unsupported: 'Test/Shader' - Invalid texture combiner\n"},
    };
    const GraphicsCaps saved = gGraphicsCaps;
    for (const Case& c : cases)
    {
        // Start each case from the saved capabilities, or the overrides of earlier rows would add
        // up.
        gGraphicsCaps = saved;
        ASSERT_TRUE(ApplyGraphicsCapsOverrides(gGraphicsCaps, c.caps));
        Pass* pass = c.programs ? nullptr : MakePass("P");
        if (c.programs)
        {
            pass = MakePass("P");
            Program* vertex = MakeProgram(kShaderVertex, {VariantDesc{}});
            Program* fragment = MakeProgram(kShaderFragment, {VariantDesc{}});
            pass->SetProgram(kShaderVertex, vertex);
            pass->SetProgram(kShaderFragment, fragment);
            vertex->Release();
            fragment->Release();
        }
        pass->state.blend.blendOp = Literal(float(c.blendOp));
        // Entries made earlier still hold the previous blend operation. They are dropped and the
        // key 0 entry is made again, so the support check sees the new operation under the current
        // capabilities.
        pass->state.deviceStates.clear();
        pass->state.GetOrCreateDeviceStates(0, nullptr);
        Device().failTextureCombiners = c.failCombiners;
        ClearOutput();
        // Support is expected exactly when the row has no console text, so the table needs no
        // separate flag.
        EXPECT_EQ(pass->IsSupported(Sheet()), c.console[0] == '\0') << c.what;
        EXPECT_EQ(Console(), c.console) << c.what;
        EXPECT_TRUE(Log().Entries().empty()) << c.what;
        Device().failTextureCombiners = false;
    }
    gGraphicsCaps = saved;
}

// A grab pass needs render textures, the grab capability and at least level 1 of non-power-of-two
// support. Unlike other passes, it is refused without a console message.
TEST_F(PassSupportTest, GrabPassesNeedRenderTextures)
{
    struct Case
    {
        const char* caps;
        bool supported;
    };
    const Case cases[] = {{"", true},
                          {"hasRenderToTexture=0", false},
                          {"npotRenderTextureLevel=0", false},
                          {"npotRenderTextureLevel=1", true},
                          {"hasGrabPass=0", false}};
    const GraphicsCaps saved = gGraphicsCaps;
    Pass* grab = Pass::Create(kPassGrab);
    for (const Case& c : cases)
    {
        gGraphicsCaps = saved;
        ASSERT_TRUE(ApplyGraphicsCapsOverrides(gGraphicsCaps, c.caps));
        EXPECT_EQ(grab->IsSupported(Sheet()), c.supported) << c.caps;
    }
    gGraphicsCaps = saved;
    EXPECT_TRUE(Console().empty());
    grab->Release();
}

TEST_F(PassSupportTest, LightModesComeFromTheTags)
{
    struct Case
    {
        const char* lightMode; // null: no tag
        const char* options;   // null: no tag
        bool lighting;
        int mode;
        int option;
        const char* error;
    };
    // Mode names match in any case. Without a tag, the mode is 1 when lighting is on and 0
    // otherwise; an unknown name gives 0 and an error, even with lighting on. The option is found
    // as a whole word among others, so "SOFT VEGETATION" with a space does not match.
    const Case cases[] = {
        {"forwardbase", nullptr, false, 4, 0, nullptr},
        {"ForwardAdd", nullptr, false, 5, 0, nullptr},
        {"SHADOWCOLLECTOR", nullptr, true, 9, 0, nullptr},
        {"Always", nullptr, true, 0, 0, nullptr},
        {nullptr, nullptr, true, 1, 0, nullptr},
        {nullptr, nullptr, false, 0, 0, nullptr},
        {"Sideways", nullptr, true, 0, 0, "Invalid lightMode: Sideways"},
        {"Vertex", "softvegetation", false, 1, 1, nullptr},
        {nullptr, "Foo SoftVegetation bar", false, 0, 1, nullptr},
        {nullptr, "SOFT VEGETATION", false, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        Pass* pass = MakePass();
        pass->state.lightingOn = c.lighting;
        if (c.lightMode != nullptr)
            Tag(pass->tags, "LIGHTMODE", c.lightMode);
        if (c.options != nullptr)
            Tag(pass->tags, "RequireOptions", c.options);
        ClearOutput();
        EXPECT_EQ(pass->ReadLightModeTags(), c.mode) << (c.lightMode ? c.lightMode : "-");
        // Mode and options share one integer, with the mode in the upper 16 bits: "Vertex" with
        // the vegetation option gives (1 << 16) | 1 = 65537.
        EXPECT_EQ(pass->lightModeAndOptions, (c.mode << 16) | c.option) << (c.lightMode ? c.lightMode : "-");
        EXPECT_EQ(Errors(), c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
        if (c.error == nullptr)
        {
            EXPECT_TRUE(Console().empty());
        }
    }
    EXPECT_STREQ(GetLightModeName(3), "VERTEXLMRGBM");
    // Indexes outside the known modes, whose last tested one is 9, give null on both sides, so a
    // caller has to check before printing a name.
    EXPECT_EQ(GetLightModeName(10), nullptr);
    EXPECT_EQ(GetLightModeName(-1), nullptr);
}

// ---- channels

TEST_F(PassSupportTest, FixedFunctionChannelsComeFromTheStateAndTheStages)
{
    // With no declared channels, the mapping is derived. Lighting needs normals, a colour material
    // mode needs vertex colours, and each texture stage asks for what its generation mode reads.
    Pass* pass = MakePass();
    pass->state.lightingOn = true;
    pass->state.colorMaterialMode = 1;
    pass->stages.resize_initialized(3, TextureBinding{});
    const int sphere = Name("_Sphere"), plain = Name("_Plain"), object = Name("_Object");
    pass->stages[0].textureName = sphere;
    pass->stages[1].textureName = plain;
    pass->stages[2].textureName = object;
    Sheet().GetOrCreateTextureProperty(sphere).texEnv->SetTexGenMode(kTexGenSphereMap);
    Sheet().GetOrCreateTextureProperty(plain);
    Sheet().GetOrCreateTextureProperty(object).texEnv->SetTexGenMode(kTexGenObject);
    const UInt32 mask = pass->GetChannels(&Sheet());
    EXPECT_EQ(mask, (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) |
                        (1u << kShaderChannelTexCoord0));
    // Targets 1, 2 and 3 are position, colour and normal. Texture unit n reads target 5 + n, so
    // the three stages are targets 5, 6 and 7.
    EXPECT_EQ(pass->channels.GetSourceForTarget(1), kShaderChannelVertex);
    EXPECT_EQ(pass->channels.GetSourceForTarget(2), kShaderChannelColor);
    EXPECT_EQ(pass->channels.GetSourceForTarget(3), kShaderChannelNormal);
    EXPECT_EQ(pass->channels.GetSourceForTarget(5), -1) << "sphere mapping reads normals";
    EXPECT_EQ(pass->channels.GetSourceForTarget(6), kShaderChannelTexCoord0);
    EXPECT_EQ(pass->channels.GetSourceForTarget(7), -1) << "object-linear generation reads nothing";
    // The mapping is kept: a second call computes nothing new.
    EXPECT_EQ(pass->GetChannels(&Sheet()), mask);
}

// Target 4 stands for all texture units. GetChannels replaces it with one binding per stage that
// reads coordinates, and then unbinds it.
TEST_F(PassSupportTest, DeclaredChannelsSpreadTheAllUnitsSourceOverTheStages)
{
    Pass* pass = MakePass();
    pass->stages.resize_initialized(2, TextureBinding{});
    pass->stages[0].textureName = Name("_A");
    pass->stages[1].textureName = Name("_B");
    Sheet().GetOrCreateTextureProperty(Name("_B")).texEnv->SetTexGenMode(kTexGenCubeReflect);
    pass->channels.Bind(kShaderChannelTexCoord1, 4); // every unit's coordinates from the second set
    pass->channels.Bind(kShaderChannelColor, 2);
    const UInt32 mask = pass->GetChannels(&Sheet());
    EXPECT_EQ(pass->channels.GetSourceForTarget(4), -1);
    // Stage 0 uses target 5 and receives the second coordinate set. Stage 1 would be target 6, but
    // its reflection mapping generates coordinates, so it gets nothing.
    EXPECT_EQ(pass->channels.GetSourceForTarget(5), kShaderChannelTexCoord1);
    EXPECT_EQ(pass->channels.GetSourceForTarget(6), -1);
    // The position was not declared; GetChannels adds it, and it appears in the mask as well.
    EXPECT_EQ(pass->channels.GetSourceForTarget(1), kShaderChannelVertex);
    EXPECT_EQ(mask, (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord1));

    // With a vertex program the all-units target is dropped and the programs' channels join.
    Pass* programs = MakePass();
    Program* vertex = MakeProgram(kShaderVertex, {VariantDesc{{}, true, false, {{kShaderChannelTangent, 7}}, {}}});
    programs->SetProgram(kShaderVertex, vertex);
    vertex->Release();
    programs->channels.Bind(kShaderChannelTexCoord0, 4);
    programs->channels.Bind(kShaderChannelVertex, 1);
    // (Unbinding a target leaves its source in the mask.)
    EXPECT_EQ(programs->GetChannels(&Sheet()),
              (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTangent));
    EXPECT_EQ(programs->channels.GetSourceForTarget(4), -1);
    EXPECT_EQ(programs->channels.GetSourceForTarget(5), -1);
}

// With a fragment program but no vertex program, the fixed pipeline must still feed the textures,
// so the bindings follow the program's texture parameters instead of the pass's stages.
TEST_F(PassSupportTest, AFragmentProgramAloneBindsItsTextureCoordinates)
{
    Pass* pass = MakePass();
    ShaderKit::SubProgram* variant = MakeVariant(VariantDesc{});
    variant->GetParams(0)->AddTextureParam(0, 0, "_MainTex", 2, nullptr);
    variant->GetParams(0)->AddTextureParam(1, 1, "_Cube", 4, nullptr);
    Sheet().GetOrCreateTextureProperty(Name("_Cube")).texEnv->SetTexGenMode(kTexGenCubeNormal);
    Program* fragment = VELMO_NEW(Program, kMemShader)(1, kShaderFragment);
    fragment->AddSubProgram(variant, ShaderKeywordSet());
    pass->SetProgram(kShaderFragment, fragment);
    fragment->Release();
    const UInt32 mask = pass->GetChannels(&Sheet());
    // "_MainTex" has no entry in the sheet and is treated as plainly mapped: unit 0 reads the
    // first coordinate set. "_Cube" generates its coordinates from normals, which is why normals
    // are bound.
    EXPECT_EQ(pass->channels.GetSourceForTarget(5), kShaderChannelTexCoord0);
    EXPECT_EQ(pass->channels.GetSourceForTarget(3), kShaderChannelNormal);
    EXPECT_EQ(mask, (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0));
}

// ---- hashes and lifetime

TEST_F(PassSupportTest, TheProgramsHashCoversTheWholeAddressTheKeywordsAndTheValues)
{
    Pass* pass = MakeProgramPassForHash();
    const float color[4] = {1, 2, 3, 4};
    const float tint[4] = {5, 6, 7, 8};
    Sheet().SetVector(Name("_Color"), color);
    Sheet().SetVector(Name("_Tint"), tint);
    ShaderKeywordSet keys;
    keys.words[0] = 0x12345678;
    keys.words[1] = 0x9ABCDEF0;
    UInt8 expected[8 + 8 + 32];
    const Pass* self = pass;
    std::memcpy(expected, &self, 8);
    std::memcpy(expected + 8, keys.words, 8);
    std::memcpy(expected + 16, color, 16);
    std::memcpy(expected + 32, tint, 16);
    EXPECT_EQ(pass->ComputeProgramsHash(keys, &Sheet()), MurmurHash2A(expected, sizeof(expected), 0x9747B28C));

    Pass* twin = MakeProgramPassForHash();
    // Keywords and values are equal here, so the address alone makes the hashes differ. A hash is
    // therefore valid just for one pass object.
    EXPECT_NE(twin->ComputeProgramsHash(keys, &Sheet()), pass->ComputeProgramsHash(keys, &Sheet()));
    const UInt32 before = pass->ComputeProgramsHash(keys, &Sheet());
    Sheet().SetVector(Name("_Tint"), color);
    EXPECT_NE(pass->ComputeProgramsHash(keys, &Sheet()), before);
    // Without programs: the address and the keywords.
    Pass* plain = MakePass();
    const Pass* plainSelf = plain;
    UInt8 bare[16];
    std::memcpy(bare, &plainSelf, 8);
    std::memcpy(bare + 8, keys.words, 8);
    EXPECT_EQ(plain->ComputeProgramsHash(keys, &Sheet()), MurmurHash2A(bare, sizeof(bare), 0x9747B28C));
}

TEST_F(PassSupportTest, LargeProgramsHashBuffersGoToTheHeapWithTheSameResult)
{
    std::vector<std::string> names;
    VariantDesc desc;
    for (int i = 0; i < 130; ++i) // 16 + 130 x 16 bytes: past the stack buffer
        names.push_back("_Big" + std::to_string(i));
    // The pointers are taken in a second loop, once the names vector has stopped growing. Growth
    // moves the strings, and pointers to short ones would then dangle.
    for (const std::string& name : names)
        desc.vectorParams.push_back(name.c_str());
    Pass* pass = MakePass();
    Program* vertex = MakeProgram(kShaderVertex, {desc});
    pass->SetProgram(kShaderVertex, vertex);
    vertex->Release();
    // The input is 16 + 130 * 16 = 2096 bytes. Bytes 8 to 15 stay zero, which stands for the empty
    // keyword set.
    std::vector<UInt8> expected(16 + names.size() * 16, 0);
    const Pass* self = pass;
    std::memcpy(expected.data(), &self, 8);
    for (size_t i = 0; i < names.size(); ++i)
    {
        const float value[4] = {float(i), 1, 2, 3};
        Sheet().SetVector(Name(names[i].c_str()), value);
        // Values follow in the order the parameters were declared; parameter 2, for example,
        // starts at 16 + 2 * 16 = 48.
        std::memcpy(expected.data() + 16 + i * 16, value, 16);
    }
    EXPECT_EQ(pass->ComputeProgramsHash(ShaderKeywordSet(), &Sheet()),
              MurmurHash2A(expected.data(), expected.size(), 0x9747B28C));
}

// Follows the counts through a pass's whole life: Create gives one reference and Retain a second,
// so the first Release must leave the pass and its program alone.
TEST_F(PassSupportTest, TheLastReleaseDestroysThePassWithItsProgramsAndCombiners)
{
    Pass* pass = Pass::Create();
    Program* vertex = MakeProgram(kShaderVertex, {VariantDesc{}});
    pass->SetProgram(kShaderVertex, vertex);
    // This call creates the combiners whose deletion is counted below.
    EXPECT_TRUE(pass->IsSupported(Sheet()));
    pass->Retain();
    EXPECT_EQ(pass->GetReferenceCount(), 2);
    pass->Release();
    EXPECT_EQ(vertex->GetRefCount(), 2);
    Device().ClearCalls();
    pass->Release();
    // The program outlives the pass, because the test still holds the reference it got on
    // creation. Its own release then destroys the single variant.
    EXPECT_EQ(vertex->GetRefCount(), 1);
    EXPECT_EQ(Device().CountCalls("DeleteTextureCombiners"), 1u);
    vertex->Release();
    EXPECT_EQ(Device().CountCalls("DestroySubProgram"), 1u);
}
} // namespace
