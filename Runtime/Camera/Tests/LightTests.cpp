// The light component: its fields and their bytes, defaults, clamps, derived
// values, the light list and the halo and flare registrations.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestSupport.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Records the halo and flare calls; every reference is a flare.
class RecordingLightServices final : public LightServices
{
public:
    // Handles start at 7 and count up, so one handed out here can't be confused with 0, which a
    // light reports while it has no halo.
    int AddHalo() override { ++haloAdds; return nextHalo++; }
    void UpdateHalo(int handle, const Vector3f&, ColorRGBA32 color, float size, UInt32 layerMask) override
    {
        // Each call overwrites the one before, so a test reads the state left by the last setter
        // that made the light update its halo.
        lastHalo = handle;
        haloColor = color;
        haloSize = size;
        haloLayers = layerMask;
    }
    void DeleteHalo(int handle) override { deletedHalos.push_back(handle); }
    // An ID of 0 is the exception. It lets SetFlare(0) reach the path that deletes the
    // registration, while any other number works without a real flare object.
    bool IsFlare(SInt32 id) override { return id != 0; }
    int AddFlare() override { return nextFlare++; }
    void UpdateFlare(int handle, SInt32, const Vector3f&, bool infinite, float, const ColorRGBAf&, float, UInt32,
                     UInt32 ignore) override
    {
        lastFlare = handle;
        flareInfinite = infinite;
        flareIgnore = ignore;
    }
    void DeleteFlare(int handle) override { deletedFlares.push_back(handle); }
    // Differs from both the -1 of a new light and the 1 set explicitly in the shadow resolution
    // test, so the source of an answer can be told from its value.
    int GetQualityShadowResolution() override { return 2; }

    // The halo and flare counters start at different numbers, and lastFlare starts at -1 because
    // that is the handle of a light without a flare.
    int nextHalo = 7, nextFlare = 3, haloAdds = 0, lastHalo = 0, lastFlare = -1;
    ColorRGBA32 haloColor;
    float haloSize = 0;
    UInt32 haloLayers = 0, flareIgnore = 0;
    bool flareInfinite = false;
    std::vector<int> deletedHalos, deletedFlares;
};

// With these answers installed, Light::GetFinalColor converts its colour from gamma to linear. The
// object must be uninstalled before it goes out of scope, since the hook setter is given its
// address.
class LightLinearSpace final : public ActiveColorSpaceHooks
{
public:
    bool HasSRGBSupport() override { return true; }
    int GetPlayerColorSpace() override { return 1; }
};

class LightTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        // The runtime has to exist before the light manager is asked for. A failed ASSERT in SetUp
        // makes gtest skip the test body, so the tests can use the manager pointer without
        // checking it again.
        cameratest::EnsureCameraRuntime();
        ASSERT_NE(GetLightManagerPtr(), nullptr);
    }
    void TearDown() override
    {
        // Lights go first because one that still holds a halo or flare handle gives it back
        // through the installed services. Both pointers are then cleared, as m_Services ends with
        // the fixture and the next test must start without hooks.
        DestroyObjects();
        SetLightServices(nullptr);
        SetActiveColorSpaceHooks(nullptr);
    }
    void RunFrame() override {}

    // Installed until TearDown, which outlives the lights it destroys.
    RecordingLightServices& UseRecordingServices()
    {
        // The address of a fixture member is installed, so the recorder lives as long as any light
        // the test makes. Call this before making a light whose registrations should be recorded.
        SetLightServices(&m_Services);
        return m_Services;
    }
    RecordingLightServices m_Services;

    // Makes an enabled light on its own game object, so it also enters the global light list. The
    // position (1, 2, 3) and the identity rotation are what later tests expect in device records,
    // where the forward axis comes out as z = 1.
    Light& MakeLight(int type = kLightPoint, int layer = 0)
    {
        GameObject& go = MakeGameObject("Light", Vector3f(1.0f, 2.0f, 3.0f), Quaternionf::identity(), nullptr, layer);
        Light& light = AddComponent<Light>(go);
        // Set after the component is added, so that the keyword and texture kind are derived for
        // this type and not for the default point light.
        light.SetType(type);
        return light;
    }
    Texture2D& MakeTexture(int width, int height)
    {
        Texture2D& texture = MakeObject<Texture2D>();
        // EXPECT is used here because gtest's fatal ASSERT macros only compile in functions that
        // return void.
        EXPECT_TRUE(texture.InitTexture(width, height, kTexFormatRGBA32, 0));
        return texture;
    }
    Cubemap& MakeCubemap()
    {
        Cubemap& cube = MakeObject<Cubemap>();
        EXPECT_TRUE(cube.InitTexture(16, 16, kTexFormatRGBA32, 0));
        return cube;
    }
    // Follows the links from the manager's first light until a null next pointer, so the result
    // has the manager's own order.
    static std::vector<Light*> ListOrder()
    {
        std::vector<Light*> out;
        for (Light* light = GetLightManagerPtr()->GetFirstLight(); light != nullptr; light = light->GetNextInList())
            out.push_back(light);
        return out;
    }
};

using cameratest::TreeFields;
} // namespace

TEST_F(LightTest, IsDeclaredAsABehaviour)
{
    // Fatal, because the base class question below means nothing when no class is registered under
    // 108.
    ASSERT_NE(FindClassInfo(108), nullptr);
    EXPECT_TRUE(IsDerivedFromClassID(108, kBehaviourClassID));
}

TEST_F(LightTest, DefaultsOfANewLight)
{
    // Made without a game object, so what follows are the values of construction alone, not of
    // activation on a scene object.
    Light& light = MakeObject<Light>();
    EXPECT_EQ(light.GetType(), kLightPoint);
    EXPECT_EQ(light.GetColor(), ColorRGBAf(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(light.GetIntensity(), 1.0f);
    EXPECT_FLOAT_EQ(light.GetRange(), 10.0f);
    EXPECT_FLOAT_EQ(light.GetSpotAngle(), 30.0f);
    EXPECT_FLOAT_EQ(light.GetCookieSize(), 10.0f);
    // The cotangent and secant are those of half the spot angle: 30 degrees gives 15, with cot 15
    // = 3.7320509 and 1 / cos 15 = 1.0352762.
    EXPECT_FLOAT_EQ(light.GetSpotCotangent(), 3.7320509f);
    EXPECT_FLOAT_EQ(light.GetSpotSecant(), 1.0352762f);
    EXPECT_EQ(light.GetRenderMode(), kLightRenderAuto);
    EXPECT_EQ(light.GetLightmappingMode(), kLightmappingAuto);
    EXPECT_EQ(light.GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_FALSE(light.GetDrawHalo());
    EXPECT_FALSE(light.GetActuallyLightmapped());
    // Made from code, the derived values are already those of a point light.
    EXPECT_EQ(light.GetLightKeyword(), kLightKeywordPoint);
    EXPECT_EQ(light.GetLightTextureKind(), kLightTexturePointRange);
    // The two "not registered" values differ: 0 for a halo and -1 for a flare.
    EXPECT_EQ(light.GetHaloHandle(), 0);
    EXPECT_EQ(light.GetFlareHandle(), -1);
    EXPECT_FALSE(light.IsDeviceLightValid());
    const ShadowSettings& s = light.GetShadows();
    EXPECT_EQ(s.m_Type, 0);
    // -1 means no resolution of its own; GetShadowResolution then takes the one of the quality
    // level.
    EXPECT_EQ(s.m_Resolution, -1);
    EXPECT_FLOAT_EQ(s.m_Strength, 1.0f);
    EXPECT_FLOAT_EQ(s.m_Bias, 0.05f);
    EXPECT_FLOAT_EQ(s.m_Softness, 4.0f);
    EXPECT_FLOAT_EQ(s.m_SoftnessFade, 1.0f);
}

TEST_F(LightTest, ResetRestoresDefaultsAndKeepsCookieAndBakeFlag)
{
    Light& light = MakeLight(kLightSpot);
    Texture2D& cookie = MakeTexture(8, 8);
    light.SetCookie(&cookie);
    light.SetActuallyLightmapped(true);
    light.SetColor(ColorRGBAf(0.5f, 0.1f, 0.2f, 1));
    light.SetIntensity(3);
    // At 90 degrees the half angle is 45 and its cotangent is 1, so the cotangent check after
    // Reset shows that derived values are worked out again along with the angle.
    light.SetSpotAngle(90);
    light.SetCullingMask(1);
    light.Reset();
    EXPECT_EQ(light.GetType(), kLightPoint);
    EXPECT_EQ(light.GetColor(), ColorRGBAf(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(light.GetIntensity(), 1.0f);
    EXPECT_FLOAT_EQ(light.GetSpotAngle(), 30.0f);
    EXPECT_FLOAT_EQ(light.GetSpotCotangent(), 3.7320509f);
    EXPECT_EQ(light.GetCullingMask(), 0xFFFFFFFFu);
    // The light is a point light by now and the cookie is a 2D texture, a pair that
    // CheckConsistency would break up. Reset therefore has to leave the cookie alone without
    // running that check's cookie rule.
    EXPECT_EQ(light.GetCookie(), &cookie);
    EXPECT_TRUE(light.GetActuallyLightmapped());
}

TEST_F(LightTest, FieldsReadBackAsWritten)
{
    Light& source = MakeLight(kLightSpot);
    Texture2D& cookie = MakeTexture(4, 4);
    // Each value set in this test differs from the default of a new light, so a field that is
    // skipped on writing or reading shows up as its default in the target.
    source.SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 0.5f));
    source.SetIntensity(2.5f);
    source.SetRange(7.0f);
    source.SetSpotAngle(45.0f);
    source.SetCookieSize(3.0f);
    source.SetCookie(&cookie);
    source.SetDrawHalo(true);
    source.SetActuallyLightmapped(true);
    // No flare object exists for this number. The reference is carried as a bare ID and must
    // survive the trip without being resolved.
    source.SetFlare(4321);
    source.SetRenderMode(kLightRenderNotImportant);
    source.SetCullingMask(0x00F0F0F0u);
    source.SetLightmappingMode(kLightmappingBakedOnly);
    ShadowSettings shadows;
    shadows.m_Type = 2;
    shadows.m_Resolution = 3;
    shadows.m_Strength = 0.75f;
    shadows.m_Bias = 0.5f;
    shadows.m_Softness = 2.0f;
    shadows.m_SoftnessFade = 0.5f;
    source.SetShadows(shadows);

    // The cookie travels as a reference too, which is why the target has to end up with the very
    // same texture object and not a copy.
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(source);
    Light& target = MakeObject<Light>();
    ReadObjectFromBytes(target, bytes);
    EXPECT_EQ(target.GetType(), kLightSpot);
    EXPECT_EQ(target.GetColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 0.5f));
    EXPECT_EQ(target.GetIntensity(), 2.5f);
    EXPECT_EQ(target.GetRange(), 7.0f);
    EXPECT_EQ(target.GetSpotAngle(), 45.0f);
    EXPECT_EQ(target.GetCookieSize(), 3.0f);
    EXPECT_EQ(target.GetCookie(), &cookie);
    EXPECT_TRUE(target.GetDrawHalo());
    EXPECT_TRUE(target.GetActuallyLightmapped());
    EXPECT_EQ(target.GetFlareID(), 4321);
    EXPECT_EQ(target.GetRenderMode(), kLightRenderNotImportant);
    EXPECT_EQ(target.GetCullingMask(), 0x00F0F0F0u);
    EXPECT_EQ(target.GetLightmappingMode(), kLightmappingBakedOnly);
    EXPECT_EQ(target.GetShadows().m_Type, 2);
    EXPECT_EQ(target.GetShadows().m_Resolution, 3);
    EXPECT_EQ(target.GetShadows().m_Strength, 0.75f);
    EXPECT_EQ(target.GetShadows().m_Bias, 0.5f);
    EXPECT_EQ(target.GetShadows().m_Softness, 2.0f);
    EXPECT_EQ(target.GetShadows().m_SoftnessFade, 0.5f);
    // Written again, the bytes are the same.
    const dynamic_array<UInt8> again = WriteObjectToBytes(target);
    // Comparing all bytes also covers what has no getter check above, such as the enabled flag.
    EXPECT_EQ(std::vector<UInt8>(again.begin(), again.end()), std::vector<UInt8>(bytes.begin(), bytes.end()));
}

TEST_F(LightTest, TypeTreeNamesTheFieldsInOrderWithTheirFlags)
{
    Light& light = MakeObject<Light>();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    light.TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Type, "Light");
    std::vector<std::string> fields = TreeFields(tree);
    // The size check keeps the iterator end() - 15 within the vector. Cutting to the last 15
    // entries leaves the test independent of what the component base writes before m_Enabled.
    ASSERT_GE(fields.size(), 15u);
    fields.erase(fields.begin(), fields.end() - 15);
    // Each entry is name, type and the meta flags in hexadecimal. The order is the order in the
    // byte stream, so moving a line here means that stored lights are laid out differently.
    const std::vector<std::string> expected = {
        "m_Enabled:UInt8:101",
        "m_Type:int:800",
        "m_Color:ColorRGBA:800",
        "m_Intensity:float:0",
        "m_Range:float:800",
        "m_SpotAngle:float:800",
        "m_CookieSize:float:0",
        "m_Shadows:ShadowSettings:0",
        "m_Cookie:PPtr<Texture>:0",
        "m_DrawHalo:bool:800",
        "m_ActuallyLightmapped:bool:800000",
        "m_Flare:PPtr<Flare>:0",
        "m_RenderMode:int:0",
        "m_CullingMask:BitField:0",
        "m_Lightmapping:int:0",
    };
    EXPECT_EQ(fields, expected);
    const TypeTree* shadowType = TypeTree::FindByPath(tree, "m_Shadows.m_Type");
    ASSERT_NE(shadowType, nullptr);
    EXPECT_EQ(shadowType->m_MetaFlag & 0x800u, 0x800u);
    // The lookup can be dereferenced directly, since finding m_Shadows.m_Type above has already
    // shown that its parent exists.
    const std::vector<std::string> shadowFields = TreeFields(*TypeTree::FindByPath(tree, "m_Shadows"));
    const std::vector<std::string> expectedShadows = {
        "m_Type:int:800",   "m_Resolution:int:0", "m_Strength:float:0",
        "m_Bias:float:0",   "m_Softness:float:0", "m_SoftnessFade:float:0",
    };
    EXPECT_EQ(shadowFields, expectedShadows);
}

TEST_F(LightTest, SettersClampTheirValues)
{
    // Member function pointers let one loop drive setters and getters of different properties, as
    // they share the same signatures.
    struct Case
    {
        const char* what;
        void (Light::*set)(float);
        float (Light::*get)() const;
        float in, out;
    };
    // The limits are 0 to 8 for intensity, 1 to 179 for the spot angle and at least 0 for range
    // and cookie size. NaN compares false with every number, so a clamp written the wrong way
    // round would let it through; here it has to end as 0.
    const Case cases[] = {
        {"intensity below 0", &Light::SetIntensity, &Light::GetIntensity, -3.0f, 0.0f},
        {"intensity above 8", &Light::SetIntensity, &Light::GetIntensity, 20.0f, 8.0f},
        {"intensity inside", &Light::SetIntensity, &Light::GetIntensity, 4.5f, 4.5f},
        {"intensity NaN", &Light::SetIntensity, &Light::GetIntensity, std::nanf(""), 0.0f},
        {"spot angle above 179", &Light::SetSpotAngle, &Light::GetSpotAngle, 200.0f, 179.0f},
        {"spot angle below 1", &Light::SetSpotAngle, &Light::GetSpotAngle, 0.5f, 1.0f},
        {"range below 0", &Light::SetRange, &Light::GetRange, -1.0f, 0.0f},
        {"cookie size below 0", &Light::SetCookieSize, &Light::GetCookieSize, -2.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // A new light for each case, so the value read back can't be left over from the row
        // before.
        Light& light = MakeObject<Light>();
        (light.*c.set)(c.in);
        EXPECT_EQ((light.*c.get)(), c.out) << c.what;
    }
}

TEST_F(LightTest, ConsistencyCheckClampsShadowsAndRanges)
{
    // The members ending in 2 are the values expected after the check.
    struct Case
    {
        float bias, softness, fade, bias2, softness2, fade2;
    };
    // The first row lies below each lower limit and the second above each upper one: bias 0 to 10,
    // softness 1 to 8, fade 0.1 to 5. The third lies inside and must come back unchanged.
    const Case cases[] = {
        {-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.1f},
        {20.0f, 9.0f, 6.0f, 10.0f, 8.0f, 5.0f},
        {0.3f, 2.0f, 1.5f, 0.3f, 2.0f, 1.5f},
    };
    for (const Case& c : cases)
    {
        Light& light = MakeObject<Light>();
        ShadowSettings s;
        s.m_Bias = c.bias;
        s.m_Softness = c.softness;
        s.m_SoftnessFade = c.fade;
        light.SetShadows(s);
        light.CheckConsistency();
        EXPECT_EQ(light.GetShadows().m_Bias, c.bias2);
        EXPECT_EQ(light.GetShadows().m_Softness, c.softness2);
        EXPECT_EQ(light.GetShadows().m_SoftnessFade, c.fade2);
    }
}

TEST_F(LightTest, ConsistencyCheckDropsCookiesThatDoNotFit)
{
    Texture2D& flat = MakeTexture(8, 8);
    Texture2D& wide = MakeTexture(256, 128);
    Cubemap& cube = MakeCubemap();
    struct Case
    {
        const char* what;
        int type;
        Texture* cookie;
        bool kept;
        bool error;
    };
    // A point light only keeps a cubemap, while spot and directional lights drop one. Equal sides
    // are demanded of a spot cookie alone: 256 by 128 is dropped there with an error but kept by a
    // directional light. The drops for a wrong texture class are silent.
    const Case cases[] = {
        {"point with a 2D cookie", kLightPoint, &flat, false, false},
        {"point with a cubemap", kLightPoint, &cube, true, false},
        {"spot with a cubemap", kLightSpot, &cube, false, false},
        {"directional with a cubemap", kLightDirectional, &cube, false, false},
        {"spot with a non-square cookie", kLightSpot, &wide, false, true},
        {"spot with a square cookie", kLightSpot, &flat, true, false},
        {"directional with a non-square cookie", kLightDirectional, &wide, true, false},
    };
    for (const Case& c : cases)
    {
        Light& light = MakeLight(c.type);
        light.SetCookie(c.cookie);
        // Capturing starts after the cookie is set, so only messages from CheckConsistency count.
        LogCapture log;
        light.CheckConsistency();
        EXPECT_EQ(light.GetCookie() == c.cookie, c.kept) << c.what;
        EXPECT_EQ(log.Contains("Spotlight cookies must be square (width and height must be equal)"), c.error)
            << c.what;
    }
}

TEST_F(LightTest, LightTextureKindAndKeywordFollowTheType)
{
    Texture2D& flat = MakeTexture(8, 8);
    Cubemap& cube = MakeCubemap();
    struct Case
    {
        const char* what;
        int type;
        Texture* cookie;
        int kind, keyword;
        bool textureIsCookie;
    };
    // What a cookie changes depends on the type. A point light keeps its texture kind and changes
    // its keyword, a directional light changes both, and a spot light changes neither, only the
    // texture itself.
    const Case cases[] = {
        {"point", kLightPoint, nullptr, kLightTexturePointRange, kLightKeywordPoint, false},
        {"point with cookie", kLightPoint, &cube, kLightTexturePointRange, kLightKeywordPointCookie, true},
        {"directional", kLightDirectional, nullptr, kLightTextureNone, kLightKeywordDirectional, false},
        {"directional with cookie", kLightDirectional, &flat, kLightTextureDirectionalCookie,
         kLightKeywordDirectionalCookie, true},
        {"spot", kLightSpot, nullptr, kLightTextureSpotProjection, kLightKeywordSpot, false},
        {"spot with cookie", kLightSpot, &flat, kLightTextureSpotProjection, kLightKeywordSpot, true},
    };
    for (const Case& c : cases)
    {
        Light& light = MakeLight(c.type);
        light.SetCookie(c.cookie);
        EXPECT_EQ(light.GetLightTextureKind(), c.kind) << c.what;
        EXPECT_EQ(light.GetLightKeyword(), c.keyword) << c.what;
        // Rows without a cookie leave the texture unchecked, because a point or spot light may
        // then use a texture of its own.
        if (c.textureIsCookie)
        {
            EXPECT_EQ(light.GetLightTexture(), c.cookie) << c.what;
        }
    }
    // A baked-only light keeps what it had.
    Light& baked = MakeLight(kLightDirectional);
    // Starting from a directional light matters here: its values differ from the point values
    // every new light has, so kept values can be told from reset ones.
    baked.SetType(kLightBakedOnly);
    EXPECT_EQ(baked.GetLightKeyword(), kLightKeywordDirectional);
    EXPECT_EQ(baked.GetLightTextureKind(), kLightTextureNone);
}

TEST_F(LightTest, KeywordReplacesTheOtherLightKeywords)
{
    // The keyword set is global, so it is emptied before the test and again at the end to keep its
    // keywords out of other tests.
    g_ShaderKeywords = ShaderKeywordSet();
    g_ShaderKeywords.Enable(kLightKeywordPoint);
    // Keyword 7 plays the part of one outside the light group. It has to survive, which shows that
    // only the light keywords are cleared before the new one is enabled.
    g_ShaderKeywords.Enable(7);
    Light& light = MakeLight(kLightSpot);
    light.SetLightKeyword();
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(kLightKeywordSpot));
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(kLightKeywordPoint));
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(7));
    g_ShaderKeywords = ShaderKeywordSet();
}

TEST_F(LightTest, FinalColourScalesByIntensityAndConvertsInLinearSpace)
{
    Light& light = MakeObject<Light>();
    light.SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f));
    light.SetIntensity(2.0f);
    // All four channels are multiplied, alpha included (0.5 * 2 = 1), and nothing is cut off at 1,
    // as blue reaches 2.
    EXPECT_EQ(light.GetFinalColor(), ColorRGBAf(1.0f, 0.5f, 2.0f, 1.0f));

    // The colour-space query wants some manager in the player-settings slot.
    GameManager* previous = static_cast<GameManager*>(GetManagerPtrFromContext(kPlayerSettingsSlot));
    if (previous == nullptr)
        SetManagerPtrInContext(kPlayerSettingsSlot, &MakeObject<GraphicsSettings>());
    LightLinearSpace linear;
    // Installed before the setters below, so the colour is converted whether the light works it
    // out in the setter or on reading.
    SetActiveColorSpaceHooks(&linear);
    light.SetIntensity(1.0f);
    light.SetColor(ColorRGBAf(2.0f, 0.02f, 0.5f, 0.5f));
    // Red lies above 1 and follows the bare power 2.4. Green, 0.02, falls in the linear part and
    // is divided by 12.92, giving about 0.00155. Blue, 0.5, takes the offset curve and gives about
    // 0.214. Alpha stays 0.5, since it is not a colour value.
    EXPECT_NEAR(light.GetFinalColor().r, std::pow(2.0f, 2.4f), 1e-4f); // about 5.278
    EXPECT_NEAR(light.GetFinalColor().g, 0.02f / 12.92f, 1e-7f);
    EXPECT_NEAR(light.GetFinalColor().b, std::pow((0.5f + 0.055f) / 1.055f, 2.4f), 1e-6f);
    EXPECT_EQ(light.GetFinalColor().a, 0.5f);
    // The hook object is on the stack, so it is taken out before the function ends.
    SetActiveColorSpaceHooks(nullptr);
    // Puts back what was there, null included, so the slot does not keep pointing at a settings
    // object that TearDown destroys. The checks above are all EXPECT, so a failed one still gets
    // here.
    SetManagerPtrInContext(kPlayerSettingsSlot, previous);
}

TEST(LightColour, GammaToLinearByRange)
{
    struct Case
    {
        float in, out;
    };
    // One row for each branch and its borders: 0.04045 still belongs to the linear part, 1 maps to
    // itself, and 2 uses the plain power without the 0.055 offset.
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.04045f, 0.04045f / 12.92f},
        {0.5f, std::pow(0.555f / 1.055f, 2.4f)},
        {1.0f, 1.0f},
        {2.0f, std::pow(2.0f, 2.4f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LightGammaToLinear(c.in), c.out, 1e-6f) << c.in;
    // The same input as the last row, checked against a literal so that the test does not rest on
    // std::pow alone.
    EXPECT_NEAR(LightGammaToLinear(2.0f), 5.278f, 1e-3f);
}

TEST(LightAttenuation, CurveAndHelpers)
{
    // The argument is already a squared distance over the squared range. The base curve is 1 / (1
    // + 25x), so x = 0.5 gives 1 / 13.5.
    EXPECT_NEAR(LightAttenuationCurve(0.5f), 1.0f / 13.5f, 1e-7f);
    // Near the end of the range a fade is multiplied in: at 0.82 the base curve is 1 / 21.5 and
    // half of it is left. The fade brings the curve to 0 at 1, and it stays 0 beyond.
    EXPECT_NEAR(LightAttenuationCurve(0.82f), 0.5f / 21.5f, 1e-6f);
    EXPECT_EQ(LightAttenuationCurve(1.2f), 0.0f);
    EXPECT_EQ(LightAttenuationCurve(0.0f), 1.0f);
    EXPECT_NEAR(LightAttenuationCurve(1.0f), 0.0f, 1e-6f);
}

TEST_F(LightTest, AttenuationAndValidity)
{
    Light& light = MakeObject<Light>();
    light.SetRange(5.0f);
    // The factor is 25 divided by the squared range, so a range of 5 gives exactly 1.
    EXPECT_FLOAT_EQ(light.GetAttenuationFactor(), 1.0f);
    // Distance 5 is the edge of the range, yet the result is 1 / (1 + 25 * 1) and not 0: this
    // function applies no fade, unlike LightAttenuationCurve.
    EXPECT_FLOAT_EQ(light.AttenuateDistanceSquared(25.0f), 1.0f / 26.0f);
    struct Case
    {
        int type;
        float range, angle;
        bool valid;
    };
    // A spot light with a tiny range of 0.0005 is refused, while a point light is accepted at 1e-6
    // and refused only at 0. Directional and baked-only lights pass with no range at all.
    const Case cases[] = {
        {kLightSpot, 0.0005f, 30.0f, false}, {kLightSpot, 1.0f, 30.0f, true},
        {kLightPoint, 0.0f, 30.0f, false},   {kLightPoint, 1e-6f, 30.0f, true},
        {kLightDirectional, 0.0f, 30.0f, true}, {kLightBakedOnly, 0.0f, 30.0f, true},
    };
    for (const Case& c : cases)
    {
        Light& l = MakeObject<Light>();
        l.SetType(c.type);
        l.SetRange(c.range);
        l.SetSpotAngle(c.angle);
        EXPECT_EQ(l.IsValidToRender(), c.valid) << c.type << " " << c.range;
    }
}

TEST_F(LightTest, ShadowResolutionFallsBackToTheQualityLevel)
{
    // The quality level's resolution comes from the services, so they have to be installed before
    // the first query.
    UseRecordingServices();
    Light& light = MakeObject<Light>();
    EXPECT_EQ(light.GetShadowResolution(), 2);
    ShadowSettings s;
    s.m_Resolution = 1;
    light.SetShadows(s);
    EXPECT_EQ(light.GetShadowResolution(), 1);
}

TEST_F(LightTest, ManagerListsEnabledLightsInOrder)
{
    LightManager& manager = *GetLightManagerPtr();
    // The global manager may already hold lights, so counts are compared with this starting value
    // and the order only at the end of the list.
    const size_t before = manager.GetLightCount();
    Light& a = MakeLight(kLightPoint, 0);
    Light& b = MakeLight(kLightDirectional, 3);
    Light& c = MakeLight(kLightPoint, 5);
    EXPECT_EQ(manager.GetLightCount(), before + 3);
    std::vector<Light*> order = ListOrder();
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<Light*>(order.end() - 3, order.end()), (std::vector<Light*>{&a, &b, &c}));

    // Clears bit 5 alone. The query for point lights on layer 5 then skips a because of its mask
    // and b because of its type, which leaves c.
    a.SetCullingMask(~(1u << 5));
    dynamic_array<Light*> points;
    manager.GetLightsOfType(kLightPoint, 5, points);
    EXPECT_EQ(std::vector<Light*>(points.begin(), points.end()), std::vector<Light*>{&c});

    a.SetEnabled(false);
    EXPECT_FALSE(a.IsInList());
    a.SetEnabled(true); // back at the end
    order = ListOrder();
    EXPECT_EQ(order.back(), &a);
    // Deactivating the game object takes the light out of the list without touching the
    // component's own enabled flag.
    b.GetGameObject()->Deactivate(0);
    EXPECT_FALSE(b.IsInList());
    // Three lights were added, a left and came back, and b is out: two more than at the start.
    EXPECT_EQ(manager.GetLightCount(), before + 2);
}

TEST_F(LightTest, DisablingRemovesHaloAndFlare)
{
    RecordingLightServices& services = UseRecordingServices();
    Light& light = MakeLight(kLightPoint, 4);
    light.SetIntensity(1.0f);
    light.SetDrawHalo(true);
    light.SetFlare(99);
    EXPECT_EQ(light.GetHaloHandle(), 7);
    EXPECT_EQ(light.GetFlareHandle(), 3);
    // The halo is drawn on the layer of the game object, as a mask with a single bit: layer 4
    // becomes 1 << 4 = 16.
    EXPECT_EQ(services.haloLayers, 1u << 4);
    // The size is the halo strength of 0.5 times the default range of 10.
    EXPECT_FLOAT_EQ(services.haloSize, 0.5f * 10.0f);
    EXPECT_EQ(services.flareIgnore, 6u);
    EXPECT_FALSE(services.flareInfinite);
    light.SetEnabled(false);
    EXPECT_EQ(light.GetHaloHandle(), 0);
    EXPECT_EQ(light.GetFlareHandle(), -1);
    EXPECT_EQ(services.deletedHalos, std::vector<int>{7});
    EXPECT_EQ(services.deletedFlares, std::vector<int>{3});
    // Changing a disabled light registers nothing.
    light.SetColor(ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(light.GetHaloHandle(), 0);
    // The handle alone would not reveal a halo that was added and then dropped. The count of calls
    // does.
    EXPECT_EQ(services.haloAdds, 1);
}

TEST_F(LightTest, DeviceRecordByType)
{
    Light& point = MakeLight(kLightPoint);
    point.SetRange(5.0f);
    // The argument scales the colour of this record: white at intensity 1 becomes 0.5. The call
    // also marks the light's cached record as valid.
    GfxVertexLight record = point.GetDeviceLight(0.5f);
    EXPECT_TRUE(point.IsDeviceLightValid());
    EXPECT_EQ(record.type, kLightPoint);
    EXPECT_EQ(record.position[0], 1.0f);
    EXPECT_EQ(record.position[2], 3.0f);
    EXPECT_EQ(record.position[3], 1.0f);
    // -1 marks a light without a cone; a spot light stores its full angle in degrees here, as
    // checked further down.
    EXPECT_EQ(record.spotAngle, -1.0f);
    EXPECT_FLOAT_EQ(record.quadAtten, 1.0f);
    EXPECT_EQ(record.range, 5.0f);
    EXPECT_EQ(record.color[0], 0.5f);
    EXPECT_EQ(record.color[3], 1.0f); // alpha is not scaled

    Light& sun = MakeLight(kLightDirectional);
    record = sun.GetDeviceLight(1.0f);
    // A directional light stores a direction in the position field, with w = 0 in place of the 1
    // of a placed light. The identity rotation makes that direction +z, and the light's position
    // at z = 3 does not appear.
    EXPECT_EQ(record.position[2], 1.0f);
    EXPECT_EQ(record.position[3], 0.0f);
    // Zero turns the distance falloff off, as a directional light has no range to fade over.
    EXPECT_EQ(record.quadAtten, 0.0f);

    Light& spot = MakeLight(kLightSpot);
    record = spot.GetDeviceLight(1.0f);
    EXPECT_EQ(record.spotAngle, 30.0f);
    EXPECT_EQ(record.spotDirection[2], 1.0f);

    Light& odd = MakeLight(kLightPoint);
    odd.SetType(9);
    LogCapture log;
    odd.GetDeviceLight(1.0f);
    EXPECT_TRUE(log.Contains("Unsupported light type"));
}

TEST_F(LightTest, LightTextureMatrixByKind)
{
    Matrix4x4f identity;
    Matrix4x4f out;
    Light& point = MakeLight(kLightPoint);
    point.SetRange(4.0f);
    point.SetupLightTextureMatrix(identity, out);
    // The matrix scales by 1 / range, so a point at distance 4 ends at length 1.
    EXPECT_FLOAT_EQ(out.Get(0, 0), 0.25f);
    EXPECT_FLOAT_EQ(out.Get(3, 3), 1.0f);

    Light& spot = MakeLight(kLightSpot);
    spot.SetRange(2.0f);
    spot.SetupLightTextureMatrix(identity, out);
    EXPECT_FLOAT_EQ(out.Get(0, 0), 0.5f);
    // w grows with z, which gives the projection: 2 / cot 15 * 0.5 is about 0.268. A point on the
    // edge of the cone has x = 0.268z, which is scaled to 0.134z and divided by w = 0.268z, so it
    // lands on 0.5 at any depth.
    EXPECT_FLOAT_EQ(out.Get(3, 2), 2.0f / 3.7320509f * 0.5f);
    EXPECT_FLOAT_EQ(out.Get(3, 3), 0.0f);

    Light& sun = MakeLight(kLightDirectional);
    sun.SetCookie(&MakeTexture(4, 4));
    sun.SetCookieSize(2.0f);
    sun.SetupLightTextureMatrix(identity, out);
    // The scale is 1 / cookie size and the offset 0.5 centres the cookie, so x from -1 to 1 covers
    // 0 to 1. The z row is flattened, since depth along the light does not matter.
    EXPECT_FLOAT_EQ(out.Get(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(out.Get(0, 3), 0.5f);
    EXPECT_FLOAT_EQ(out.Get(2, 2), 0.0f);

    Light& plain = MakeLight(kLightDirectional);
    Matrix4x4f untouched;
    // A directional light without a cookie has no light texture, so the call must leave the output
    // alone. The 42 would be lost if anything were written.
    untouched.Get(0, 0) = 42.0f;
    plain.SetupLightTextureMatrix(identity, untouched);
    EXPECT_EQ(untouched.Get(0, 0), 42.0f);
}

TEST_F(LightTest, TransformChangeInvalidatesTheRecordAndMovesTheLight)
{
    Light& light = MakeLight(kLightPoint);
    light.GetDeviceLight(1.0f);
    // Without a valid record at this point, finding it invalid after the move would prove nothing.
    ASSERT_TRUE(light.IsDeviceLightValid());
    TransformOf(*light.GetGameObject()).SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_FALSE(light.IsDeviceLightValid());
    EXPECT_EQ(light.GetWorldPosition().x, 5.0f);
}

TEST_F(LightTest, PassPropertiesCarryColourAndTexture)
{
    ScopedRecordingGfxDevice device;
    // The global property sheet may exist already. The test creates one only when there is none
    // and destroys only the one it created.
    const bool madeSheet = ShaderKit::g_GlobalProperties == nullptr;
    if (madeSheet)
        ShaderKit::CreateGlobalProperties();
    Light& light = MakeLight(kLightSpot);
    Texture2D& cookie = MakeTexture(4, 4);
    light.SetCookie(&cookie);
    light.SetColor(ColorRGBAf(0.5f, 1.0f, 0.25f, 1.0f));
    light.SetIntensity(2.0f);
    // The factor 0.5 and the intensity 2 cancel out, so the device must receive the colour exactly
    // as it was set.
    light.SetPropertiesForPass(0.5f);
    const Vector4f color = (*device).GetBuiltinParamValues().GetVectorParam(34);
    EXPECT_EQ(color, Vector4f(0.5f, 1.0f, 0.25f, 1.0f));
    // The cookie goes through the global property sheet and is looked up by the index of its name,
    // while the colour is read from the device's built-in values.
    ShaderKit::TextureProperty* texture =
        ShaderKit::g_GlobalProperties->GetTextureProperty(FastPropertyName("_LightTexture0").index);
    ASSERT_NE(texture, nullptr);
    if (madeSheet)
        ShaderKit::DestroyGlobalProperties();
}

TEST_F(LightTest, ListLetsGoOfDestroyedLightsAndItsOwnMembers)
{
    LightManager& global = *GetLightManagerPtr();
    const size_t before = global.GetLightCount();
    Light& doomed = MakeLight(kLightPoint);
    ASSERT_EQ(global.GetLightCount(), before + 1);
    // Only the game object is destroyed. Its light goes with it and has to unlink itself, or the
    // list would keep a dangling pointer.
    DestroyObjectChecked(doomed.GetGameObject());
    EXPECT_EQ(global.GetLightCount(), before);

    // These lights have no game object and so are in no list yet, which leaves them free to join a
    // local manager.
    Light& a = MakeObject<Light>();
    Light& b = MakeObject<Light>();
    {
        // The inner scope ends the manager while its lights live on. It has to unlink them on
        // destruction, or they would go on pointing into a list that is gone.
        LightManager local;
        local.AddLight(a);
        local.AddLight(b);
        local.AddLight(a); // moves to the end
        EXPECT_EQ(local.GetFirstLight(), &b);
        EXPECT_EQ(local.GetLightCount(), 2u);
    }
    EXPECT_FALSE(a.IsInList());
    EXPECT_FALSE(b.IsInList());
}

TEST_F(LightTest, NoRangeAttenuatesToNothing)
{
    Light& light = MakeObject<Light>();
    // A range of 0 would mean dividing by zero in the attenuation factor. The result is defined as
    // no light at all, even at distance 0 where other lights give 1.
    light.SetRange(0.0f);
    EXPECT_EQ(light.AttenuateDistanceSquared(0.0f), 0.0f);
    EXPECT_EQ(light.AttenuateDistanceSquared(4.0f), 0.0f);
}

TEST_F(LightTest, HaloColourAndDirectionalFlare)
{
    RecordingLightServices& services = UseRecordingServices();
    Light& light = MakeLight(kLightDirectional, 2);
    light.SetColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    light.SetIntensity(2.0f);
    light.SetRange(4.0f);
    light.SetDrawHalo(true);
    // The unconverted colour times strength 0.5, intensity 2 and alpha 1.
    EXPECT_EQ(services.haloColor.r, 255);
    // Green is 0.5 * 0.5 * 2 = 0.5, or 127.5 of 255, so the tolerance allows rounding either way.
    // Red reaches exactly 1.
    EXPECT_NEAR(services.haloColor.g, 128, 1);
    EXPECT_EQ(services.haloColor.b, 0);
    EXPECT_FLOAT_EQ(services.haloSize, 2.0f);
    EXPECT_EQ(services.haloLayers, 1u << 2);
    light.SetFlare(5);
    // A directional light has no place in the scene, so its flare is treated as infinitely far
    // away; the point light in the earlier test passes false.
    EXPECT_TRUE(services.flareInfinite);
    light.SetFlare(0); // no flare: the registration goes
    EXPECT_EQ(light.GetFlareHandle(), -1);
    EXPECT_EQ(services.deletedFlares, std::vector<int>{3});
}

TEST_F(LightTest, UnsupportedTypeKeepsThePreviousPosition)
{
    Light& light = MakeLight(kLightPoint);
    // This first call fills the cached record with the point light's position, which is what the
    // unsupported type is expected to keep.
    GfxVertexLight record = light.GetDeviceLight(1.0f);
    ASSERT_EQ(record.position[0], 1.0f);
    light.SetType(5);
    LogCapture log;
    record = light.GetDeviceLight(1.0f);
    EXPECT_TRUE(log.Contains("Unsupported light type"));
    // The type field follows the light even when it is unknown; only the position part stays as it
    // was.
    EXPECT_EQ(record.type, 5);
    EXPECT_EQ(record.position[0], 1.0f);
    EXPECT_EQ(record.position[3], 1.0f);
}

namespace
{
// Records the references a remap visits and leaves them as they were.
class LightRemapRecorder final : public GenerateIDFunctor
{
public:
    // Returning the old ID makes the remap a pure visit, so the light's references stay what they
    // were.
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, UInt32) override
    {
        seen.push_back(oldInstanceID);
        return oldInstanceID;
    }
    std::vector<SInt32> seen;
};
} // namespace

TEST_F(LightTest, RemapVisitsCookieAndFlare)
{
    Light& light = MakeLight(kLightSpot);
    Texture2D& cookie = MakeTexture(4, 4);
    light.SetCookie(&cookie);
    light.SetFlare(777);
    LightRemapRecorder recorder;
    ReferenceRemapper remapper(0, false);
    remapper.SetFunctor(&recorder);
    light.Transfer(remapper);
    // The component's own game object reference comes first.
    ASSERT_GE(recorder.seen.size(), 2u);
    // Only the last two are compared, as references of the base classes are visited before them.
    // The cookie comes before the flare, as in the serialized field order.
    EXPECT_EQ(std::vector<SInt32>(recorder.seen.end() - 2, recorder.seen.end()),
              (std::vector<SInt32>{cookie.GetInstanceID(), 777}));
}

TEST_F(LightTest, PostLoadInvalidatesTheRecordAndRecomputes)
{
    Light& light = MakeLight(kLightPoint);
    light.GetDeviceLight(1.0f);
    light.SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    // Called by hand in place of a real load. It must drop the cached device record and bring the
    // final colour and world position in line with the fields.
    light.PostLoad(0);
    EXPECT_FALSE(light.IsDeviceLightValid());
    EXPECT_EQ(light.GetFinalColor(), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(light.GetWorldPosition(), Vector3f(1.0f, 2.0f, 3.0f));
}

namespace
{
// A little-endian field stream, as a serialized file stores an object.
struct LightFieldBytes
{
    std::vector<UInt8> bytes;
    // Each writer returns the object itself, so a line of the test can follow the field order of
    // the stream as one chain.
    LightFieldBytes& Int(SInt32 v)
    {
        pmtest::PutU32(bytes, UInt32(v), false);
        return *this;
    }
    LightFieldBytes& Float(float v)
    {
        UInt32 u;
        // Copies the bits of the float into an integer of the same size, which avoids reading it
        // through a pointer of the wrong type.
        std::memcpy(&u, &v, 4);
        return Int(SInt32(u));
    }
    LightFieldBytes& Byte(UInt8 v)
    {
        bytes.push_back(v);
        return *this;
    }
    // Pads with zeros to a multiple of 4, counted from the start of the vector. That matches the
    // object's own alignment because the vector holds one object from its first byte.
    LightFieldBytes& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};
} // namespace

// A light built field by field as object 1 of a file, read by the persistent
// manager and written again: the same bytes.
TEST_F(LightTest, AFileBuiltFieldByFieldReadsAndWritesBackByteExact)
{
    LightFieldBytes built;
    built.Int(0).Int(0).Byte(1).Align();                            // Behaviour: no game object, enabled
    built.Int(kLightSpot).Float(0.25f).Float(0.5f).Float(0.75f).Float(0.5f); // m_Type, m_Color
    built.Float(2.5f).Float(7.0f).Float(45.0f).Float(3.0f);          // intensity, range, spot angle, cookie size
    built.Int(2).Int(3).Float(0.75f).Float(0.5f).Float(2.0f).Float(0.5f); // m_Shadows
    // A reference takes two integers, and both being 0 makes it null, so the file needs no other
    // object to load this one.
    built.Int(0).Int(0);                                             // m_Cookie
    built.Byte(1).Byte(1).Align();                                   // m_DrawHalo, m_ActuallyLightmapped
    built.Int(0).Int(0);                                             // m_Flare
    built.Int(kLightRenderNotImportant).Int(0x00F0F0F0).Int(kLightmappingBakedOnly);
    // The groups above add up as 12 + 20 + 16 + 24 + 8 + 4 + 8 + 12 = 104, with each run of single
    // bytes padded to 4. A wrong total here points to the hand-built stream and not to the reader.
    ASSERT_EQ(built.bytes.size(), 104u);

    // Kept for the rest of the run: destroying it clears the registered field renamings.
    if (GetPersistentManagerPtr() == nullptr)
        InitPersistentManager();
    pmtest::TemporaryObjectFile file;
    ASSERT_TRUE(file.MakeFolder("lights"));
    // dynamic_cast gives null both for an object of another class and for a failed read, so the
    // one check below covers both.
    Light* light = dynamic_cast<Light*>(file.WriteAndRead(built.bytes.data(), built.bytes.size(), kLightClassID, "lights.assets"));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetType(), kLightSpot);
    EXPECT_EQ(light->GetColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 0.5f));
    EXPECT_EQ(light->GetIntensity(), 2.5f);
    EXPECT_EQ(light->GetSpotAngle(), 45.0f);
    EXPECT_EQ(light->GetShadows().m_Resolution, 3);
    EXPECT_EQ(light->GetShadows().m_SoftnessFade, 0.5f);
    EXPECT_TRUE(light->GetActuallyLightmapped());
    EXPECT_EQ(light->GetCullingMask(), 0x00F0F0F0u);
    EXPECT_EQ(light->GetLightmappingMode(), kLightmappingBakedOnly);
    // Written with the flag for serialized files, so that references and layout take the same form
    // as the bytes built by hand.
    const dynamic_array<UInt8> written = WriteObjectToBytes(*light, kTransferSerializedFile);
    EXPECT_EQ(std::vector<UInt8>(written.begin(), written.end()), built.bytes);
    // This light came out of the file and not from MakeObject, so the test destroys it itself
    // before removing the file.
    DestroyObjectChecked(light);
    file.Remove();
}

// Each message of the light, by its exact text, logged once as an error.
TEST_F(LightTest, MessagesByTheirExactText)
{
    Texture2D& wide = MakeTexture(256, 128);
    struct Case
    {
        const char* message;
        // std::function is needed because the first trigger captures the wide texture, which a
        // plain function pointer can't do.
        std::function<void(Light&)> trigger;
    };
    const Case cases[] = {
        {"Spotlight cookies must be square (width and height must be equal)",
         [&](Light& light) {
             light.SetType(kLightSpot);
             light.SetCookie(&wide);
             light.CheckConsistency();
         }},
        {"Unsupported light type",
         [](Light& light) {
             light.SetType(7);
             light.GetDeviceLight(1.0f);
         }},
    };
    for (const Case& c : cases)
    {
        Light& light = MakeLight(kLightPoint);
        LogCapture log;
        c.trigger(light);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        // Fatal, since the checks below index the first entry. Exactly one entry also rules out a
        // message that is logged twice or joined by another.
        ASSERT_EQ(entries.size(), 1u) << c.message;
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].type, kLogTypeError) << c.message;
    }
}
