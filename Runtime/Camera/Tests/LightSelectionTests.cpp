// Per-object light selection and the forward light constants: selection
// order, pixel and vertex lights, SH, fades and what reaches the device.
#include <gtest/gtest.h>
#include <cstddef>
#include <vector>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/ForwardLightConstants.h"
#include "Runtime/Camera/LightSelection.h"
#include "Runtime/Camera/Tests/ShadowTestSupport.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/SubShader.h"

using namespace shadowtest;

namespace
{
// Base of the selection tests. Add writes light records by hand instead of running the culling, so
// a test controls each field the selection reads. Build then runs the selection over all the
// records, and Vector reads back what the setup functions gave the device. Tests that need a main
// light from the records must set hasMainLight and directionalCount themselves.
class LightSelectionTest : public ShadowTest
{
protected:
    // Records are handed out by reference: the array never moves.
    void SetUp() override
    {
        ShadowTest::SetUp();
        // Tests keep references from Add while adding more, and blocks hold pointers to the
        // records. A test with more than 32 lights needs a larger reserve, or these would dangle.
        lights.lights.reserve(32);
    }
    // A record of a new light: directional ones shine straight down.
    ActiveLight& Add(int type, const ColorRGBAf& color, int mode = kLightRenderAuto, const Vector3f& position = Vector3f(0, 0, 0),
                     bool cookie = false)
    {
        Light& light = MakeLight(type, position, Quaternionf(0.70710678f, 0.0f, 0.0f, 0.70710678f));
        ShadowSettings none;
        light.SetShadows(none);
        light.SetColor(color);
        light.SetIntensity(1.0f);
        light.SetRange(10.0f);
        // Fields not set here keep their defaults, such as offScreen, which a test can change
        // through the returned reference. The cookie is noted in the record alone; the light
        // itself gets none.
        ActiveLight record;
        record.light = &light;
        record.type = type;
        record.renderMode = mode;
        record.cullingMask = 0xFFFFFFFFu;
        record.hasCookie = cookie;
        lights.lights.push_back(record);
        return lights.lights.back();
    }
    static ColorRGBAf Grey(float v) { return ColorRGBAf(v, v, v, 1.0f); }
    std::vector<int> AllIndices() const
    {
        std::vector<int> indices;
        for (size_t i = 0; i < lights.lights.size(); ++i)
            indices.push_back(int(i));
        return indices;
    }
    // The block lives in the shared buffer and is found by offset, since the buffer may move when
    // it grows. Finish with one block before calling Build again.
    const ForwardLightsBlock& Build(const ForwardLightsSettings& settings)
    {
        const std::vector<int> indices = AllIndices();
        const size_t offset = BuildForwardLightsBlock(buffer, indices.data(), int(indices.size()), lights, object, settings);
        return GetForwardLightsBlock(buffer, offset);
    }
    // Index of each listed pointer in the records.
    std::vector<int> Listed(const ActiveLight* const* list, int count) const
    {
        // Pointer subtraction gives the index, which works because the lists point at the records
        // themselves and not at copies. It needs the records still in place, so call it before
        // clearing them.
        std::vector<int> out;
        for (int i = 0; i < count; ++i)
            out.push_back(int(list[i] - lights.lights.data()));
        return out;
    }
    Vector4f Vector(const char* name) { return device.GetBuiltinParamValues().GetVectorParam(FindBuiltinVectorParam(name)); }

    ActiveLights lights;
    dynamic_array<UInt8> buffer;
    // A unit box at the origin, so the position given to Add is also the light's offset from the
    // object.
    ForwardLightObject object{AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f))};
};
} // namespace

TEST(ForwardLightsBlockLayout, PointersFollowTheCoefficients)
{
    EXPECT_EQ(offsetof(ForwardLightsBlock, mainLight) % alignof(void*), 0u);
    // The coefficients take 9 * 3 floats, 108 bytes. With 8-byte pointers 108 is not a multiple of
    // 8, so padding must follow before mainLight.
    EXPECT_GE(offsetof(ForwardLightsBlock, mainLight), 108u);
    EXPECT_EQ(sizeof(ForwardLightsBlock) % alignof(void*), 0u) << "the light list stays aligned";
    // The light pointers are stored straight behind the block, so its size has to be a multiple of
    // the pointer alignment. The reserve leaves room for three of them.
    EXPECT_EQ(kForwardLightsBlockReserve, sizeof(ForwardLightsBlock) + 3 * sizeof(void*));
    EXPECT_EQ(sizeof(VertexLightList) % alignof(void*), 0u);
}

TEST_F(LightSelectionTest, SelectionByModeBudgetAndAdditivePass)
{
    ActiveLight& main = Add(kLightDirectional, Grey(0.2f));
    Add(kLightPoint, Grey(0.5f), kLightRenderImportant, Vector3f(1, 0, 0));   // 1
    Add(kLightPoint, Grey(0.4f), kLightRenderImportant, Vector3f(0, 1, 0));   // 2
    Add(kLightPoint, Grey(0.9f), kLightRenderAuto, Vector3f(0, 0, 1));        // 3
    Add(kLightPoint, Grey(1.0f), kLightRenderNotImportant, Vector3f(0, 0, 1)); // 4
    // The main light must be record 0, in front of the local lights, as the culling would have
    // left it.
    lights.hasMainLight = true;
    lights.directionalCount = 1;

    struct Case
    {
        int budget;
        bool noAdditive, lightmapped;
        std::vector<int> pixel, vertex;
        bool main;
    };
    // The main light is in neither list. With a budget of 3 the automatic light 3 moves up to the
    // pixel list, while light 4 stays a vertex light although it is the brightest. For a
    // lightmapped object, lights 3 and 4 are dropped rather than moved elsewhere.
    const Case cases[] = {
        {1, false, false, {1, 2}, {3, 4}, true}, // important ones ignore the budget
        {3, false, false, {1, 2, 3}, {4}, true},
        {3, true, false, {}, {1, 2, 3, 4}, true}, // no additive pass: all to the vertex list
        {1, false, true, {1, 2}, {}, true},     // lightmapped: no vertex lights
    };
    for (const Case& c : cases)
    {
        ForwardLightsSettings settings;
        settings.pixelLightBudget = c.budget;
        settings.noAdditivePass = c.noAdditive;
        settings.objectLightmapped = c.lightmapped;
        const ForwardLightsBlock& block = Build(settings);
        EXPECT_EQ(block.mainLight == &main, c.main);
        EXPECT_EQ(Listed(block.GetLights(), block.lightCount), c.pixel) << c.budget << c.noAdditive << c.lightmapped;
        EXPECT_EQ(Listed(block.GetVertexLights(), block.vertexLightCount), c.vertex)
            << c.budget << c.noAdditive << c.lightmapped;
        if (c.lightmapped)
        {
            // Starts at 1 because coefficient 0 may hold the ambient term; a light that had leaked
            // into SH would show in the higher ones.
            for (int k = 1; k < kSHCoefficientCount; ++k)
                EXPECT_EQ(block.sh[k][0], 0.0f) << "only ambient for a lightmapped object";
        }
    }
}

TEST_F(LightSelectionTest, NotImportantLightsAreNeverMainOrPixel)
{
    Add(kLightDirectional, Grey(1.0f), kLightRenderNotImportant);
    Add(kLightPoint, Grey(1.0f), kLightRenderNotImportant, Vector3f(1, 0, 0));
    ForwardLightsSettings settings;
    // The budget has room for both lights, so it is their mode alone that keeps them out of the
    // pixel list.
    settings.pixelLightBudget = 4;
    const ForwardLightsBlock& block = Build(settings);
    EXPECT_EQ(block.mainLight, nullptr);
    EXPECT_EQ(block.lightCount, 0);
    EXPECT_EQ(block.vertexLightCount, 1);
    EXPECT_NE(block.sh[2][0], 0.0f) << "the directional one went to SH";
}

TEST_F(LightSelectionTest, FifthVertexCandidateAndDirectionalsGoToSH)
{
    // Brightness falls from 1.0 to 0.5 while the distance grows, so importance follows the index.
    // The first four fill the vertex list; the last two and the directional light are left for SH.
    for (int i = 0; i < 6; ++i)
        Add(kLightPoint, Grey(1.0f - 0.1f * float(i)), kLightRenderNotImportant, Vector3f(float(i), 1, 0));
    Add(kLightDirectional, Grey(0.1f), kLightRenderNotImportant);
    ForwardLightsSettings settings;
    const ForwardLightsBlock& block = Build(settings);
    EXPECT_EQ(block.vertexLightCount, 4);
    EXPECT_EQ(Listed(block.GetVertexLights(), 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(block.mainLight, nullptr);
    EXPECT_NE(block.sh[1][0], 0.0f);
}

TEST_F(LightSelectionTest, PixelFadeOfTheLastAutomaticPixelLight)
{
    // Cookies keep them from being the main light; importances 10, 6, 2.
    Add(kLightDirectional, Grey(10.0f), kLightRenderAuto, Vector3f(0, 0, 0), true);
    Add(kLightDirectional, Grey(6.0f), kLightRenderAuto, Vector3f(0, 0, 0), true);
    Add(kLightDirectional, Grey(2.0f), kLightRenderAuto, Vector3f(0, 0, 0), true);
    ForwardLightsSettings settings;
    settings.pixelLightBudget = 2;
    const ForwardLightsBlock& block = Build(settings);
    EXPECT_EQ(block.lightCount, 2);
    // 4 is 6 - 2, the last pixel light against the first one left out, and 8.001 is 10 - 2 plus
    // 0.001. The closer the light left out comes to the last pixel light, the smaller the blend,
    // so two lights that swap places do not pop.
    EXPECT_NEAR(block.lastAddLightBlend, 4.0f / 8.001f, 1e-6f);
    EXPECT_NEAR(block.lastAddLightBlend, 0.49994f, 1e-5f);
    EXPECT_EQ(block.lastVertexLightBlend, 1.0f);
    EXPECT_EQ(block.vertexLightCount, 0) << "directionals fade through SH";
}

// Light 1 is the last one inside the budget of 2 and is partly faded. It appears in both lists so
// that the vertex list can supply the share its pixel pass gives up, and it comes first there,
// ahead of light 2.
TEST_F(LightSelectionTest, FadeOfAPointLightMakesItAlsoTheFirstVertexLight)
{
    Add(kLightPoint, Grey(1.0f), kLightRenderAuto, Vector3f(0, 1, 0));
    Add(kLightPoint, Grey(0.8f), kLightRenderAuto, Vector3f(0, 1, 0));
    Add(kLightPoint, Grey(0.6f), kLightRenderAuto, Vector3f(0, 1, 0));
    ForwardLightsSettings settings;
    settings.pixelLightBudget = 2;
    const ForwardLightsBlock& block = Build(settings);
    EXPECT_EQ(Listed(block.GetLights(), block.lightCount), (std::vector<int>{0, 1}));
    EXPECT_EQ(Listed(block.GetVertexLights(), block.vertexLightCount), (std::vector<int>{1, 2}));
    EXPECT_GT(block.lastAddLightBlend, 0.0f);
    EXPECT_LT(block.lastAddLightBlend, 1.0f);
}

TEST_F(LightSelectionTest, OffScreenLightsOnlyInVertexLitPasses)
{
    for (int i = 0; i < 6; ++i)
    {
        ActiveLight& record = Add(kLightPoint, Grey(0.2f + 0.1f * float(i)), kLightRenderAuto, Vector3f(0, 1, 0));
        // The two brightest lights, 4 and 5, are off-screen. The forward selection therefore
        // starts at 3, whereas the vertex-lit pass puts them at the front.
        record.offScreen = i >= 4;
    }
    ForwardLightsSettings settings;
    settings.pixelLightBudget = 0;
    const ForwardLightsBlock& forward = Build(settings);
    EXPECT_EQ(Listed(forward.GetVertexLights(), forward.vertexLightCount), (std::vector<int>{3, 2, 1, 0}));

    gGraphicsCaps.maxLights = 4;
    settings.vertexLitPass = true;
    settings.deviceMaxLights = 4;
    const ForwardLightsBlock& vertexLit = Build(settings);
    EXPECT_EQ(Listed(vertexLit.GetVertexLights(), vertexLit.vertexLightCount), (std::vector<int>{5, 4, 3, 2}))
        << "the four most important";
    // Lights 0 and 1 did not fit in the limit of 4. In a vertex-lit pass they are dropped, not
    // added to SH.
    EXPECT_EQ(vertexLit.sh[0][0], 0.0f);

    const std::vector<int> indices = AllIndices();
    // The separate vertex list must agree with the block built above. The data pointer is taken
    // after the build because the buffer may have grown.
    const size_t offset = BuildVertexLightList(buffer, indices.data(), 6, lights, object, 4);
    const VertexLightList& list = *reinterpret_cast<const VertexLightList*>(buffer.data() + offset);
    EXPECT_EQ(Listed(list.GetLights(), list.count), (std::vector<int>{5, 4, 3, 2}));
}

TEST_F(LightSelectionTest, ALightAtTheCentreAddsToCoefficientsZeroAndSix)
{
    ActiveLight& record = Add(kLightPoint, Grey(1.0f), kLightRenderAuto, Vector3f(0, 0, 0));
    // Must start at zero, since the call adds to what is there.
    float sh[kSHCoefficientCount][3] = {};
    AddLightToSH(object, *record.light, sh, 1.0f, false);
    for (int k = 0; k < kSHCoefficientCount; ++k)
        if (k != 0 && k != 6)
        {
            EXPECT_EQ(sh[k][0], 0.0f) << k;
        }
    ASSERT_NE(sh[0][0], 0.0f);
    // At the centre the direction is the zero vector. The linear terms and products vanish, which
    // leaves the constant 0.282095 and the -1 of (3z² - 1) * 0.315392 in coefficient 6. Taking the
    // ratio cancels the light's colour and strength.
    EXPECT_NEAR(sh[6][0] / sh[0][0], -0.315392f / 0.282095f, 1e-4f);
    float basis[kSHCoefficientCount];
    EvaluateSHBasis(Vector3f(0, 0, 0), basis);
    EXPECT_NEAR(basis[6], -0.315392f, 1e-6f);
}

TEST_F(LightSelectionTest, BaseConstantsOfVertexLightsAndSH)
{
    ActiveLight& a = Add(kLightPoint, Grey(0.5f), kLightRenderAuto, Vector3f(1, 2, 3));
    Add(kLightPoint, Grey(0.25f), kLightRenderAuto, Vector3f(4, 5, 6));
    ForwardLightsSettings settings;
    settings.ambient = ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f);
    const ForwardLightsBlock& block = Build(settings);
    ASSERT_EQ(block.vertexLightCount, 2);
    SetupForwardBaseLights(block);
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(ShaderKeywordRegistry::GetKeywordIndex("VERTEXLIGHT_ON")));
    // The vector holds the x of up to four lights, one per component, here 1 and 4. Unused slots
    // have position and colour 0 but attenuation 1.
    EXPECT_EQ(Vector("velmo_4LightPosX0"), Vector4f(1, 4, 0, 0));
    EXPECT_EQ(Vector("velmo_4LightAtten0"), Vector4f(0.25f, 0.25f, 1, 1));
    // Vertex light colours are doubled: grey 0.5 becomes 1, and the alpha of 1 becomes 2.
    EXPECT_EQ(Vector("velmo_LightColor0"), Vector4f(1.0f, 1.0f, 1.0f, 2.0f) * (a.light->GetIntensity()));
    EXPECT_EQ(Vector("velmo_LightColor2"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(Vector("velmo_LightColor3"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(Vector("_LightColor0"), Vector4f(0, 0, 0, 0)) << "no main light";

    // No vertex lights: the keyword goes, the vectors stay.
    lights.lights.clear();
    const ForwardLightsBlock& empty = Build(settings);
    SetupForwardBaseLights(empty);
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(ShaderKeywordRegistry::GetKeywordIndex("VERTEXLIGHT_ON")));
    // The old positions remain on the device, so a shader may read them only while the keyword is
    // enabled.
    EXPECT_EQ(Vector("velmo_4LightPosX0"), Vector4f(1, 4, 0, 0));
}

TEST_F(LightSelectionTest, SHConstantsOfTheAmbientTerm)
{
    float sh[kSHCoefficientCount][3] = {};
    // With coefficient 0 alone the light is the same from all sides: the direction parts are zero
    // and w carries 1 * 0.2820948, the constant basis function.
    sh[0][0] = sh[0][1] = sh[0][2] = 1.0f;
    SetSHConstants(sh, device.GetBuiltinParamValues());
    for (const char* name : {"velmo_SHAr", "velmo_SHAg", "velmo_SHAb"})
    {
        const Vector4f v = Vector(name);
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_NEAR(v.w, 0.2820948f, 1e-6f) << name;
    }
    for (const char* name : {"velmo_SHBr", "velmo_SHBg", "velmo_SHBb"})
        EXPECT_EQ(Vector(name), Vector4f(0, 0, 0, 0)) << name;
    EXPECT_EQ(Vector("velmo_SHC"), Vector4f(0, 0, 0, 1));
}

TEST_F(LightSelectionTest, PixelFadeSplitsALightBetweenItsPasses)
{
    ActiveLight& record = Add(kLightPoint, Grey(0.5f), kLightRenderAuto, Vector3f(1, 0, 0));
    // The block as the selection leaves it after a fade of 0.25.
    struct
    {
        // Copies the memory layout of a built block: the pixel list follows the block directly and
        // the vertex list follows that. With lightCount at 1, list[0] is the pixel light and
        // list[1] the vertex light, here the same record.
        ForwardLightsBlock block;
        const ActiveLight* list[2];
    } faded = {};
    faded.block.lightCount = 1;
    faded.block.vertexLightCount = 1;
    faded.block.lastAddLightBlend = 0.25f;
    faded.block.lastVertexLightBlend = 1.0f;
    faded.list[0] = faded.list[1] = &record;
    SetupForwardBaseLights(faded.block);
    // The base pass takes the remaining 1 - 0.25 of the light: 0.75 * 2 * 0.5 = 0.75. The additive
    // pass below takes the other 0.25, so the two shares make up one whole light.
    EXPECT_NEAR(Vector("velmo_LightColor0").x, 0.75f * 2.0f * 0.5f, 1e-6f);
    SetupForwardAddLight(*record.light, 0.25f);
    EXPECT_NEAR(Vector("_LightColor0").x, 0.25f * record.light->GetFinalColor().r, 1e-6f);
    EXPECT_EQ(Vector("_WorldSpaceLightPos0"), Vector4f(1, 0, 0, 1));
}

TEST_F(LightSelectionTest, FixedFunctionLightsUpToTheDeviceCount)
{
    for (int i = 0; i < 6; ++i)
        Add(kLightPoint, Grey(1.0f), kLightRenderAuto, Vector3f(float(i), 0, 0));
    const ActiveLight* list[6];
    for (int i = 0; i < 6; ++i)
        list[i] = &lights.lights[size_t(i)];
    gGraphicsCaps.maxLights = 4;
    // Drops the calls recorded so far, so the counts below cover the light setup alone.
    device.ClearCalls();
    SetupFixedFunctionLights(6, list);
    EXPECT_EQ(device.CountCalls("SetLight"), 4u);
    ASSERT_EQ(device.CountCalls("DisableLights"), 1u);
    for (const RecordedCall& call : device.GetCalls())
        if (call.name == "DisableLights")
        {
            // The argument is the first light index to switch off. With all four device lights in
            // use it equals the limit.
            EXPECT_EQ(call.arguments, "4") << "none of the four is disabled";
        }

    device.ClearCalls();
    const int previous[4] = {1, 2, 3, 4};
    // True puts the earlier rectangle back and false turns the scissor off; the counts show that
    // neither call does both.
    RestoreScissor(true, previous, device);
    RestoreScissor(false, previous, device);
    EXPECT_EQ(device.CountCalls("SetScissorRect"), 1u);
    EXPECT_EQ(device.CountCalls("DisableScissor"), 1u);
}

TEST_F(LightSelectionTest, WorldMatrixAndSoftVegetation)
{
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    ApplyWorldMatrixToDevice(world, kNonUniformScaleTransform);
    // Elements 12 to 14 hold the translation, as the matrix is stored by columns.
    EXPECT_EQ(device.GetWorldMatrix()[12], 1.0f);
    EXPECT_EQ(device.GetWorldMatrix()[14], 3.0f);

    Shader& shader = MakeShader(kCasterShader);
    Material& material = MakeMaterial(shader);
    ShaderKit::SubShader& sub = shader.GetShaderKitShader()->GetActiveSubShader();
    ASSERT_EQ(sub.passes.size(), 2u);
    sub.passes[1]->lightModeAndOptions |= 1; // the pass asks for soft vegetation
    // The setting is still off here, so the marked pass 1 is refused while the unmarked pass 0 is
    // not affected.
    EXPECT_TRUE(IsPassAllowedBySoftVegetation(0, material));
    EXPECT_FALSE(IsPassAllowedBySoftVegetation(1, material));
    // The fields not named here fall back to their defaults, so the fixture's own settings have to
    // be put back at the end of the test.
    SetCameraSettings({.softVegetation = true});
    EXPECT_TRUE(GetSoftVegetation());
    EXPECT_TRUE(IsPassAllowedBySoftVegetation(1, material));
    EXPECT_TRUE(IsPassAllowedBySoftVegetation(5, material)) << "no such pass: nothing forbids it";
    SetCameraSettings(queries);
}

TEST_F(LightSelectionTest, ADirectionalPixelFadeLeavesTheVertexLightsAlone)
{
    Add(kLightDirectional, Grey(10.0f), kLightRenderAuto, Vector3f(0, 0, 0), true);
    Add(kLightDirectional, Grey(6.0f), kLightRenderAuto, Vector3f(0, 0, 0), true);
    Add(kLightPoint, Grey(2.0f), kLightRenderAuto, Vector3f(0, 0, 0)); // budget full: a vertex light
    ForwardLightsSettings settings;
    settings.pixelLightBudget = 2;
    const ForwardLightsBlock& block = Build(settings);
    ASSERT_EQ(block.vertexLightCount, 1);
    ASSERT_LT(block.lastAddLightBlend, 1.0f);
    // The faded light is directional and so is not in the vertex list. The base setup must not
    // scale the first vertex light by the remaining share as it does for a faded point light: the
    // result is the full 2 * 2 = 4.
    SetupForwardBaseLights(block);
    EXPECT_FLOAT_EQ(Vector("velmo_LightColor0").x, 2.0f * 2.0f) << "the point light at full strength";
}
