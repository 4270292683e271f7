// The scene's render settings: fields and their file form, what applying them
// writes to the device and the global shader values, and the helpers lights
// and flares read.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestSupport.h"
#include "Runtime/Serialize/TypeNameRegistry.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace
{
// The player renders in linear space while alive: sRGB hooks and a manager
// standing in the player-settings slot (the query only asks that it is filled).
class RenderSettingsLinearSpace : public ActiveColorSpaceHooks
{
public:
    // A manager already in the slot stays there; the graphics-settings manager is borrowed for an
    // empty slot alone. The destructor puts back the saved pointer, null included, but sets the
    // hooks to null, so two of these objects must not be alive at once.
    RenderSettingsLinearSpace()
    {
        m_Previous = GetManagerPtrFromContext(kPlayerSettingsSlot);
        if (m_Previous == nullptr)
            SetManagerPtrInContext(kPlayerSettingsSlot, GetManagerPtrFromContext(kGraphicsSettingsSlot));
        SetActiveColorSpaceHooks(this);
    }
    ~RenderSettingsLinearSpace()
    {
        SetActiveColorSpaceHooks(nullptr);
        SetManagerPtrInContext(kPlayerSettingsSlot, m_Previous);
    }
    bool HasSRGBSupport() override { return true; }
    int GetPlayerColorSpace() override { return 1; }

private:
    GameManager* m_Previous = nullptr;
};

// Counts the built-in resource look-ups and answers one texture for "Soft.psd".
class RenderSettingsResources : public BuiltinResourceHooks
{
public:
    RenderSettingsResources() { SetBuiltinResourceHooks(this); }
    ~RenderSettingsResources() { SetBuiltinResourceHooks(nullptr); }
    // The count goes up before the name is tested, so misses count too. While soft is null even
    // "Soft.psd" is answered with null, which is how a test plays a resource that is not there
    // yet.
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        ++lookups;
        return classID == kTexture2DClassID && std::string(fileName) == "Soft.psd" ? soft : nullptr;
    }
    int lookups = 0;
    Texture2D* soft = nullptr;
};

// The old layout: the same bytes, the ambient under its former name.
struct OldRenderSettingsLayout
{
    // These defaults are the same values that the last test writes out by hand as bytes; a change
    // here has to be repeated there.
    bool fog = true;
    ColorRGBAf fogColor{0.1f, 0.2f, 0.3f, 0.4f};
    SInt32 fogMode = 1;
    float density = 0.25f, start = 5.0f, end = 50.0f;
    ColorRGBAf ambient{0.7f, 0.6f, 0.5f, 1.0f};
    PPtr<Material> skybox;
    float halo = 0.75f, flare = 0.5f, fade = 2.0f;
    PPtr<Texture2D> haloTexture, cookie;

    static const char* GetTypeString() { return "RenderSettings"; }
    // The order of the calls is the byte order of the file. Align pads the one-byte bool to four,
    // and the whole adds up to 88 bytes: 4 for the bool, 16 for the fog colour, 4 for the mode, 12
    // for density, start and end, 16 for the ambient, 8 for the skybox reference, 12 for three
    // floats and 16 for two texture references.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fog, "m_Fog", 0x800);
        transfer.Align();
        transfer.Transfer(fogColor, "m_FogColor", 0x800);
        transfer.Transfer(fogMode, "m_FogMode", 0x800);
        transfer.Transfer(density, "m_FogDensity", 0x800);
        transfer.Transfer(start, "m_LinearFogStart", 0x800);
        transfer.Transfer(end, "m_LinearFogEnd", 0x800);
        transfer.Transfer(ambient, "m_Ambient", 0x800);
        transfer.Transfer(skybox, "m_SkyboxMaterial", 0x800);
        transfer.Transfer(halo, "m_HaloStrength");
        transfer.Transfer(flare, "m_FlareStrength");
        transfer.Transfer(fade, "m_FlareFadeSpeed");
        transfer.Transfer(haloTexture, "m_HaloTexture");
        transfer.Transfer(cookie, "m_SpotCookie");
    }
};

// Records every reference the remapper shows, and moves each ID by 1000.
class RenderSettingsRemapRecorder : public GenerateIDFunctor
{
public:
    // The returned identifier takes effect when the remapper writes back; without write-back the
    // call is recorded and the reference keeps its old value.
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, UInt32 fieldFlags) override
    {
        seen.push_back({oldInstanceID, fieldFlags});
        return oldInstanceID + 1000;
    }
    struct Seen
    {
        SInt32 id;
        UInt32 flags;
    };
    std::vector<Seen> seen;
};

class RenderSettingsTest : public ::testing::Test
{
protected:
    // The order matters. The fog vectors are read before the recording device exists, so they are
    // the device-less ones. m_OwnSheet is worked out before CreateGlobalProperties(), because
    // afterwards the sheet pointer no longer tells whether the sheet was there before.
    void SetUp() override
    {
        cameratest::EnsureCameraRuntime();
        m_Caps = gGraphicsCaps;
        // The scene fog mode and the device-less fog values are process-wide:
        // later tests draw with them.
        m_SavedFogMode = GetGlobalFogMode();
        for (int i = 0; i < 4; ++i)
            m_SavedFog[i] = GetBuiltinShaderParamValues().GetVectorParam(kFogVectors[i]);
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        // The sheet's texel-size companions point into this device's values:
        // it goes with the device.
        m_OwnSheet = ShaderKit::g_GlobalProperties == nullptr;
        ShaderKit::CreateGlobalProperties();
    }
    // The fog mode is restored by applying a temporary settings object that carries the saved
    // mode; Make() puts it in m_Objects, so the loop deletes it with the rest. Applying writes the
    // fog vectors as well, which is why the saved ones are written back afterwards, once the
    // device is gone and the device-less values are reached again. The sheet is destroyed before
    // the device it points into.
    void TearDown() override
    {
        RenderSettings& restore = Make();
        restore.m_Fog = m_SavedFogMode != RenderSettings::kFogOff;
        if (restore.m_Fog)
            restore.m_FogMode = m_SavedFogMode;
        restore.ApplyFog();
        for (Object* object : m_Objects)
            DeleteObject(object);
        if (m_OwnSheet)
            ShaderKit::DestroyGlobalProperties();
        m_Device.reset();
        for (int i = 0; i < 4; ++i)
            GetBuiltinShaderParamValues().SetVectorParam(kFogVectors[i], m_SavedFog[i]);
        gGraphicsCaps = m_Caps;
    }

    // The object is registered for deletion in TearDown, so a test that destroys one itself has to
    // take it out of m_Objects first. The reference stays valid as the vector grows, since the
    // vector holds pointers.
    RenderSettings& Make()
    {
        RenderSettings* settings = CreateObjectFromCode<RenderSettings>();
        m_Objects.push_back(settings);
        return *settings;
    }
    Texture2D& MakeTexture()
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        m_Objects.push_back(texture);
        return *texture;
    }
    // The first dereference goes through the unique_ptr, the second through the scoped holder. Not
    // usable after m_Device is reset, as in the device-less test.
    RecordingGfxDevice& Device() { return **m_Device; }
    Vector4f Builtin(int index) { return Device().GetBuiltinParamValues().GetVectorParam(index); }
    // A name without a texture entry gives TextureID(0) and not a null dereference. The global
    // sheet itself has to exist.
    TextureID GlobalTexture(const char* name)
    {
        const ShaderKit::TexEnv* env = ShaderKit::g_GlobalProperties->GetTexEnv(FastPropertyName(name).index);
        return env != nullptr ? env->assignedTexture : TextureID(0);
    }

    // SetUp and TearDown pair this array with m_SavedFog by index, so the two have to keep the
    // same length.
    static constexpr int kFogVectors[4] = {kShaderVecFogStart, kShaderVecFogEnd, kShaderVecFogDensity,
                                           kShaderVecFogColor};
    GraphicsCaps m_Caps;
    bool m_OwnSheet = false;
    int m_SavedFogMode = 0;
    Vector4f m_SavedFog[4];
    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    std::vector<Object*> m_Objects;
};

// Turns each direct child into "name:type:flags" with the flags in hexadecimal, for example
// "m_FogMode:int:800". The descendant-aligns bit is masked out, so it does not appear in the
// expected strings. Nested nodes such as m_FileID are not listed. Eight hexadecimal digits and the
// terminator fit into the 16 characters.
std::vector<std::string> RenderSettingsTreeFields(const TypeTree& node)
{
    std::vector<std::string> out;
    for (const TypeTree& child : node.m_Children)
    {
        char flags[16];
        std::snprintf(flags, sizeof(flags), "%X", child.m_MetaFlag & ~UInt32(kFieldFlagDescendantAligns));
        out.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str() + ":" + flags);
    }
    return out;
}
} // namespace

TEST_F(RenderSettingsTest, RegisteredAsALevelManager)
{
    const ClassInfo* info = FindClassInfo(kRenderSettingsClassID);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(ClassIDToString(kRenderSettingsClassID), "RenderSettings");
    EXPECT_EQ(GetSuperClassID(kRenderSettingsClassID), kLevelGameManagerClassID);
    // The literal pins the number itself; a comparison with the constant would still pass after a
    // renumbering.
    EXPECT_EQ(Make().GetClassID(), 104);
}

TEST_F(RenderSettingsTest, FactoryAndResetValues)
{
    // The factory alone (no Reset): part of the values.
    void* memory = AllocateObjectMemory(sizeof(RenderSettings), alignof(RenderSettings), kMemBaseObject);
    // Constructed in place and not through Make(), so the values checked next are the
    // constructor's own. Ambient, fog colour and the halo and flare strengths are left out here
    // and checked after Reset. The object still needs an instance identifier and a place in
    // m_Objects so that TearDown can delete it.
    RenderSettings* bare = new (memory) RenderSettings(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(bare);
    m_Objects.push_back(bare);
    EXPECT_FALSE(bare->m_Fog);
    EXPECT_EQ(bare->m_FogMode, 3);
    EXPECT_EQ(bare->m_LinearFogStart, 0.0f);
    EXPECT_EQ(bare->m_LinearFogEnd, 300.0f);
    EXPECT_EQ(bare->m_FogDensity, 0.01f);
    EXPECT_EQ(bare->m_FlareFadeSpeed, 3.0f);
    EXPECT_EQ(bare->m_SkyboxMaterial.GetInstanceID(), 0);

    RenderSettings& settings = Make();
    // Two fields are moved off their defaults first: m_Fog has to return to false, while the
    // texture reference has to survive the Reset.
    settings.m_HaloTexture = &MakeTexture();
    settings.m_Fog = true;
    settings.Reset();
    EXPECT_EQ(settings.m_AmbientLight.r, 0.2f);
    EXPECT_EQ(settings.m_AmbientLight.a, 1.0f);
    EXPECT_EQ(settings.m_HaloStrength, 0.5f);
    EXPECT_EQ(settings.m_FlareStrength, 1.0f);
    EXPECT_EQ(settings.m_FlareFadeSpeed, 3.0f);
    EXPECT_FALSE(settings.m_Fog);
    EXPECT_EQ(settings.m_FogMode, 3);
    EXPECT_EQ(settings.m_FogColor.g, 0.5f);
    EXPECT_EQ(settings.m_FogColor.a, 1.0f);
    EXPECT_EQ(settings.m_LinearFogEnd, 300.0f);
    EXPECT_EQ(settings.m_FogDensity, 0.01f);
    EXPECT_NE(settings.m_HaloTexture.GetInstanceID(), 0); // references kept
}

TEST_F(RenderSettingsTest, TypeTreeNamesTheFieldsInFileOrder)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    Make().TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "RenderSettings");
    // The order is the file order. It agrees with OldRenderSettingsLayout except for the seventh
    // name, m_AmbientLight in place of m_Ambient, so old and new bytes have the same offsets.
    const std::vector<std::string> expected = {
        "m_Fog:bool:4800",
        "m_FogColor:ColorRGBA:800",
        "m_FogMode:int:800",
        "m_FogDensity:float:800",
        "m_LinearFogStart:float:800",
        "m_LinearFogEnd:float:800",
        "m_AmbientLight:ColorRGBA:800",
        "m_SkyboxMaterial:PPtr<Material>:800",
        "m_HaloStrength:float:0",
        "m_FlareStrength:float:0",
        "m_FlareFadeSpeed:float:0",
        "m_HaloTexture:PPtr<Texture2D>:0",
        "m_SpotCookie:PPtr<Texture2D>:0",
    };
    EXPECT_EQ(RenderSettingsTreeFields(tree), expected);
    const TypeTree* halo = TypeTree::FindByPath(tree, "m_HaloTexture");
    ASSERT_NE(halo, nullptr);
    ASSERT_EQ(halo->m_Children.size(), 2u);
    EXPECT_EQ(halo->m_Children.front().m_Name, "m_FileID");
    EXPECT_EQ(halo->m_Children.back().m_Name, "m_PathID");
}

TEST_F(RenderSettingsTest, FieldsRoundTripByteExact)
{
    // The values set here differ from the Reset defaults, so a field that is not transferred shows
    // up in the copy. Two separate textures do the same for swapped references.
    RenderSettings& source = Make();
    source.m_Fog = true;
    source.m_FogColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    source.m_FogMode = 1;
    source.m_FogDensity = 0.25f;
    source.m_LinearFogStart = 5.0f;
    source.m_LinearFogEnd = 50.0f;
    source.m_AmbientLight = ColorRGBAf(0.7f, 0.6f, 0.5f, 1.0f);
    source.m_HaloStrength = 0.75f;
    source.m_FlareStrength = 0.5f;
    source.m_FlareFadeSpeed = 2.0f;
    Texture2D& halo = MakeTexture();
    Texture2D& cookie = MakeTexture();
    source.m_HaloTexture = &halo;
    source.m_SpotCookie = &cookie;
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(source);
    // bool and its padding, then the fog colour's red.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[0], 1);
    // The OR is zero just when the three padding bytes are each zero. Padding with leftover memory
    // would make the byte-for-byte comparisons in these tests unreliable.
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
    float red;
    std::memcpy(&red, &bytes[4], 4);
    EXPECT_EQ(red, 0.1f);

    RenderSettings& copy = Make();
    ReadObjectFromBytes(copy, bytes);
    EXPECT_TRUE(copy.m_Fog);
    EXPECT_EQ(copy.m_FogColor.b, 0.3f);
    EXPECT_EQ(copy.m_FogMode, 1);
    EXPECT_EQ(copy.m_FogDensity, 0.25f);
    EXPECT_EQ(copy.m_LinearFogStart, 5.0f);
    EXPECT_EQ(copy.m_LinearFogEnd, 50.0f);
    EXPECT_EQ(copy.m_AmbientLight.g, 0.6f);
    EXPECT_EQ(copy.m_HaloStrength, 0.75f);
    EXPECT_EQ(copy.m_FlareStrength, 0.5f);
    EXPECT_EQ(copy.m_FlareFadeSpeed, 2.0f);
    EXPECT_EQ(copy.m_HaloTexture.GetInstanceID(), halo.GetInstanceID());
    EXPECT_EQ(copy.m_SpotCookie.GetInstanceID(), cookie.GetInstanceID());
    // Writing the copy again also covers what is not checked one by one, such as the remaining
    // colour components.
    const dynamic_array<UInt8> again = WriteObjectToBytes(copy);
    EXPECT_EQ(std::vector<UInt8>(again.begin(), again.end()), std::vector<UInt8>(bytes.begin(), bytes.end()));
}

TEST_F(RenderSettingsTest, AnOldFileWithTheAmbientUnderItsFormerNameLoads)
{
    // The rename is registered at class start-up.
    const std::vector<const char*> stored = GetRenamedFieldNames("RenderSettings", "m_AmbientLight");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_STREQ(stored[0], "m_Ambient");

    OldRenderSettingsLayout old;
    TypeTree oldTree;
    TypeTreeBuilder builder(oldTree, 0);
    builder.Transfer(old, "Base");
    EXPECT_NE(TypeTree::FindByPath(oldTree, "m_Ambient"), nullptr);

    RenderSettings& settings = Make();
    // The ambient starts at offset 4 + 16 + 4 + 12 = 36 in both layouts, so the old bytes land in
    // m_AmbientLight.
    ReadObjectFromBytes(settings, WriteToBytes(old));
    EXPECT_EQ(settings.m_AmbientLight.r, 0.7f);
    EXPECT_EQ(settings.m_AmbientLight.b, 0.5f);
    EXPECT_EQ(settings.m_FogMode, 1);
    EXPECT_EQ(settings.m_FlareFadeSpeed, 2.0f);
    // Written again, the bytes are the old file's.
    const dynamic_array<UInt8> oldBytes = WriteToBytes(old);
    const dynamic_array<UInt8> newBytes = WriteObjectToBytes(settings);
    EXPECT_EQ(std::vector<UInt8>(newBytes.begin(), newBytes.end()), std::vector<UInt8>(oldBytes.begin(), oldBytes.end()));
}

TEST_F(RenderSettingsTest, RemappingVisitsTheSkyboxThenBothTextures)
{
    RenderSettings& settings = Make();
    settings.m_SkyboxMaterial.SetInstanceID(11);
    settings.m_HaloTexture.SetInstanceID(12);
    settings.m_SpotCookie.SetInstanceID(13);
    // The pass without write-back has to come first: it records 11, 12 and 13 and leaves them
    // alone, so the second pass sees the same numbers before it stores 1011, 1012 and 1013. In the
    // reverse order the second pass would meet 1011 and fail.
    for (bool writeBack : {false, true})
    {
        RenderSettingsRemapRecorder recorder;
        ReferenceRemapper remapper(0, writeBack);
        remapper.SetFunctor(&recorder);
        settings.TransferRemap(remapper);
        ASSERT_EQ(recorder.seen.size(), 3u);
        EXPECT_EQ(recorder.seen[0].id, 11); // unchanged by the first, seeing pass
        // The flags match the type tree: the skybox field carries 0x800, the halo texture does
        // not.
        EXPECT_EQ(recorder.seen[0].flags & 0x800u, 0x800u);
        EXPECT_EQ(recorder.seen[1].id, 12);
        EXPECT_EQ(recorder.seen[1].flags & 0x800u, 0u);
        EXPECT_EQ(recorder.seen[2].id, 13);
    }
    EXPECT_EQ(settings.m_SkyboxMaterial.GetInstanceID(), 1011);
    EXPECT_EQ(settings.m_SpotCookie.GetInstanceID(), 1013);
}

TEST_F(RenderSettingsTest, CheckConsistencyClampsDensityAndHalo)
{
    struct Row { float stored; float clamped; };
    // Comparisons of NaN with 0 and 1 are false, so a clamp that just tests for below 0 and above
    // 1 would let it through. The last row requires 0 for it.
    const Row rows[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.5f, 0.5f}, {NAN, 0.0f}};
    RenderSettings& settings = Make();
    for (const Row& row : rows)
    {
        settings.m_FogDensity = row.stored;
        settings.m_HaloStrength = row.stored;
        settings.m_FlareStrength = 7.0f; // not clamped
        settings.CheckConsistency();
        EXPECT_EQ(settings.m_FogDensity, row.clamped) << row.stored;
        EXPECT_EQ(settings.m_HaloStrength, row.clamped) << row.stored;
        EXPECT_EQ(settings.m_FlareStrength, 7.0f);
    }
}

TEST_F(RenderSettingsTest, ApplyFogWritesTheBuiltinVectorsAndTheSceneFogMode)
{
    struct Row
    {
        bool fog;
        int mode;
        // What GetGlobalFogMode() has to return: the stored mode while fog is on, and 0 while it
        // is off, whichever mode is stored.
        int effective;
        float start, end, density;
    };
    // Stored: start 5, end 50, density 0.25; fog off gives 10000/20000/0.
    const Row rows[] = {
        {false, 1, 0, 10000.0f, 20000.0f, 0.0f},
        {false, 3, 0, 10000.0f, 20000.0f, 0.0f},
        {true, 1, 1, 5.0f, 50.0f, 0.25f},
        {true, 2, 2, 5.0f, 50.0f, 0.25f},
        {true, 3, 3, 5.0f, 50.0f, 0.25f},
    };
    RenderSettings& settings = Make();
    settings.m_LinearFogStart = 5.0f;
    settings.m_LinearFogEnd = 50.0f;
    settings.m_FogDensity = 0.25f;
    settings.m_FogColor = ColorRGBAf(0.04f, 0.5f, 1.0f, 0.5f);
    for (const Row& row : rows)
    {
        settings.m_Fog = row.fog;
        settings.m_FogMode = row.mode;
        settings.ApplyFog();
        EXPECT_EQ(GetGlobalFogMode(), row.effective) << row.fog << row.mode;
        // Each number is spread over all four components, so other tests can read it from x or
        // from w.
        EXPECT_EQ(Builtin(kShaderVecFogStart), Vector4f(row.start, row.start, row.start, row.start));
        EXPECT_EQ(Builtin(kShaderVecFogEnd), Vector4f(row.end, row.end, row.end, row.end));
        EXPECT_EQ(Builtin(kShaderVecFogDensity), Vector4f(row.density, row.density, row.density, row.density));
        // The colour whatever the mode, as stored in gamma space.
        EXPECT_EQ(Builtin(kShaderVecFogColor), Vector4f(0.04f, 0.5f, 1.0f, 0.5f));
    }
    // The fog vectors are the built-in table's velmo_Fog* entries.
    EXPECT_EQ(FindBuiltinVectorParam("velmo_FogStart"), kShaderVecFogStart);
    EXPECT_EQ(FindBuiltinVectorParam("velmo_FogColor"), kShaderVecFogColor);
    // The loop never clears the recorded calls, so the count covers all five rows: fog is handed
    // over in the vectors and not through the device's fog calls.
    EXPECT_EQ(Device().CountCalls("EnableFog") + Device().CountCalls("DisableFog"), 0u);
}

TEST_F(RenderSettingsTest, AmbientReachesTheDeviceHalvedInTheActiveSpace)
{
    struct Row
    {
        bool linear;
        ColorRGBAf ambient;
        ColorRGBAf expected;
    };
    // 0.04 lies below the sRGB curve's threshold of 0.04045 and is divided by 12.92, about 0.0031,
    // halved 0.00155. 0.5 takes the power branch, about 0.214, halved 0.107. 2.0 lies above 1 and
    // is expected as a plain 2^2.4, about 5.278, halved 2.639, without the 0.055 offset.
    const float linear04 = 0.04f / 12.92f * 0.5f;
    const float linearHalf = std::pow((0.5f + 0.055f) / 1.055f, 2.4f) * 0.5f;
    const float linear2 = std::pow(2.0f, 2.4f) * 0.5f;
    const Row rows[] = {
        {false, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {false, {0.2f, 0.2f, 0.2f, 1}, {0.1f, 0.1f, 0.1f, 0.5f}},
        {true, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {true, {0.04f, 0.5f, 2.0f, 0.04f}, {linear04, linearHalf, linear2, 0.02f}}, // alpha never converted
    };
    RenderSettings& settings = Make();
    for (const Row& row : rows)
    {
        // Lives for one iteration, so a linear row cannot leak into the next; the ASSERT below
        // confirms the colour space before anything is measured.
        std::unique_ptr<RenderSettingsLinearSpace> space;
        if (row.linear)
            space = std::make_unique<RenderSettingsLinearSpace>();
        ASSERT_EQ(GetActiveColorSpace() == 1, row.linear);
        settings.m_AmbientLight = row.ambient;
        // Cleared for each row, so the single expected name and GetCalls()[0] belong to this row's
        // SetupAmbient().
        Device().ClearCalls();
        settings.SetupAmbient();
        ASSERT_EQ(Device().GetCallNames(), "SetAmbient");
        float got[4];
        // The recorder keeps the arguments as text. Four conversions prove that the whole colour
        // was read before got is used.
        ASSERT_EQ(std::sscanf(Device().GetCalls()[0].arguments.c_str(), "[%g,%g,%g,%g]", &got[0], &got[1], &got[2],
                              &got[3]),
                  4);
        const float want[4] = {row.expected.r, row.expected.g, row.expected.b, row.expected.a};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5f) << row.linear << " component " << i;
    }
}

TEST_F(RenderSettingsTest, FogColourIsConvertedInLinearSpace)
{
    RenderSettingsLinearSpace space;
    RenderSettings& settings = Make();
    // The same conversion as for the ambient but without the halving: 0.04 becomes about 0.0031, 1
    // stays 1, 2 becomes about 5.278, and the alpha of 0.5 is passed on as it is.
    settings.m_FogColor = ColorRGBAf(0.04f, 1.0f, 2.0f, 0.5f);
    settings.ApplyFog();
    const Vector4f color = Builtin(kShaderVecFogColor);
    EXPECT_NEAR(color.x, 0.04f / 12.92f, 1e-6f);
    EXPECT_EQ(color.y, 1.0f);
    EXPECT_NEAR(color.z, std::pow(2.0f, 2.4f), 1e-5f);
    EXPECT_EQ(color.w, 0.5f);
}

TEST_F(RenderSettingsTest, FogFactor)
{
    struct Row { bool fog; float density; float distance; float factor; };
    // In the last two rows density times distance is 1, as 0.01 * 100 and as 0.5 * 2, and both
    // expect 1 - 1/e, about 0.632. Distance 0 gives 0, and fog that is off gives 0 even where that
    // product is 1.
    const Row rows[] = {
        {false, 0.01f, 100.0f, 0.0f},
        {false, 1.0f, 0.0f, 0.0f},
        {true, 0.01f, 0.0f, 0.0f},
        {true, 0.01f, 100.0f, 1.0f - std::exp(-1.0f)},
        {true, 0.5f, 2.0f, 1.0f - std::exp(-1.0f)},
    };
    RenderSettings& settings = Make();
    for (int mode : {1, 2, 3}) // whatever the mode
        for (const Row& row : rows)
        {
            settings.m_Fog = row.fog;
            settings.m_FogMode = mode;
            settings.m_FogDensity = row.density;
            EXPECT_NEAR(settings.CalcFogFactor(row.distance), row.factor, 1e-6f) << mode << " " << row.distance;
        }
}

TEST_F(RenderSettingsTest, PostLoadPushesTexturesFogAndTurnsLightsOff)
{
    InitializeBuiltinTextures();
    RenderSettings& settings = Make();
    settings.m_Fog = true;
    settings.m_FogMode = 2;
    settings.m_LinearFogEnd = 80.0f;

    // Static, so the lambda can reach it without a capture. A static keeps its contents if the
    // test runs again in the same process, hence the clear.
    static std::vector<SInt32> s_Refreshed;
    s_Refreshed.clear();
    RenderSettings::SetRefreshLightFunction([](Object& light) { s_Refreshed.push_back(light.GetInstanceID()); });
    LogCapture log;
    // Drops what was recorded while the settings were created, so the one call checked below comes
    // from PostLoad(0).
    Device().ClearCalls();
    settings.PostLoad(0);
    EXPECT_EQ(Device().GetCallNames(), "DisableLights");
    EXPECT_EQ(Device().GetCalls()[0].arguments, "0");
    EXPECT_EQ(GetGlobalFogMode(), 2);
    EXPECT_EQ(Builtin(kShaderVecFogEnd).x, 80.0f);
    ASSERT_NE(GetBuiltinAttenuationTexture(), nullptr);
    EXPECT_EQ(GlobalTexture("_LightTextureB0"), GetBuiltinAttenuationTexture()->GetTextureID());
    // No halo texture of its own: the built-in falloff.
    EXPECT_EQ(GlobalTexture("_HaloFalloff"), GetBuiltinFalloffTexture()->GetTextureID());
    // There are no lights here; bit 0 skips the refresh altogether.
    EXPECT_TRUE(s_Refreshed.empty());
    settings.PostLoad(1);
    EXPECT_TRUE(s_Refreshed.empty());
    // The function is set on the class and not on this object, so it has to be taken out again for
    // later tests.
    RenderSettings::SetRefreshLightFunction(nullptr);

    // Its own halo texture wins; a destroyed one falls back.
    Texture2D& halo = MakeTexture();
    settings.m_HaloTexture = &halo;
    settings.ApplyHaloTexture();
    EXPECT_EQ(GlobalTexture("_HaloFalloff"), halo.GetTextureID());
    // Stands in for a destroyed texture: the reference is not zero, yet no such object is expected
    // to exist. The fallback therefore has to depend on the object found and not on the stored
    // number.
    settings.m_HaloTexture.SetInstanceID(0x7ffffff0);
    settings.ApplyHaloTexture();
    EXPECT_EQ(GlobalTexture("_HaloFalloff"), GetBuiltinFalloffTexture()->GetTextureID());
    // Applying says nothing.
    EXPECT_EQ(log.Count(), 0u);
    CleanupBuiltinTextures();
}

TEST_F(RenderSettingsTest, SpotCookieFallsBackToTheBuiltinSoftTextureLookedUpOnce)
{
    RenderSettings& settings = Make();
    Texture2D& own = MakeTexture();
    settings.m_SpotCookie = &own;
    RenderSettingsResources resources;
    EXPECT_EQ(settings.GetDefaultSpotCookie(), &own);
    EXPECT_EQ(resources.lookups, 0);

    settings.m_SpotCookie = static_cast<Texture2D*>(nullptr);
    // Not there yet: null, and asked again next time.
    EXPECT_EQ(settings.GetDefaultSpotCookie(), nullptr);
    EXPECT_EQ(resources.lookups, 1);
    resources.soft = &MakeTexture();
    // The earlier call asked once and got null, which was not kept, so this one asks again and
    // brings the count to 2. From then on the texture is remembered: the repeated call and the
    // call on a newly made settings object add no look-up, so the memory is shared between the
    // objects.
    EXPECT_EQ(settings.GetDefaultSpotCookie(), resources.soft);
    EXPECT_EQ(settings.GetDefaultSpotCookie(), resources.soft);
    EXPECT_EQ(Make().GetDefaultSpotCookie(), resources.soft);
    EXPECT_EQ(resources.lookups, 2);
}

TEST_F(RenderSettingsTest, TheSceneSettingsAreReachedThroughSlot18)
{
    RenderSettings& settings = Make();
    GameManager* previous = GetManagerPtrFromContext(kRenderSettingsSlot);
    SetManagerPtrInContext(kRenderSettingsSlot, &settings);
    EXPECT_EQ(&GetRenderSettings(), &settings);
    // Removes the settings, still the last entry because nothing was made since. Left in the list,
    // they would be deleted a second time in TearDown.
    m_Objects.pop_back();
    DeleteObject(&settings); // destruction clears the slot
    EXPECT_EQ(GetRenderSettingsPtr(), nullptr);
    SetManagerPtrInContext(kRenderSettingsSlot, previous);
}

TEST_F(RenderSettingsTest, LoadingWithoutADeviceStoresTheFogOnly)
{
    // As the content builder loads a scene: no device, no global sheet.
    if (m_OwnSheet)
        ShaderKit::DestroyGlobalProperties();
    // Keeps TearDown from destroying the sheet again. The sheet goes before the device here for
    // the same reason as there.
    m_OwnSheet = false;
    m_Device.reset();
    ASSERT_FALSE(IsGfxDevicePresent());
    RenderSettings& settings = Make(); // PostLoad(4) runs
    settings.m_Fog = true;
    settings.m_FogMode = 1;
    settings.m_FogDensity = 0.5f;
    settings.PostLoad(0);
    // There is no device to receive the ambient; the call has to return without one.
    settings.SetupAmbient();
    EXPECT_EQ(GetGlobalFogMode(), 1);
    EXPECT_EQ(GetBuiltinShaderParamValues().GetVectorParam(kShaderVecFogDensity).w, 0.5f);
    // The stored mode outlives the settings: fog off again for the tests that draw after this one.
    settings.m_Fog = false;
    settings.PostLoad(0);
    EXPECT_EQ(GetGlobalFogMode(), 0);
}

// A level file's render settings in the old layout (the ambient stored as
// "m_Ambient"), built field by field as object 1 of a file: the persistent
// manager reads it into m_AmbientLight, and written again it is the same bytes.
TEST_F(RenderSettingsTest, AnOldLevelFileBuiltFieldByFieldReadsAndWritesBackByteExact)
{
    std::vector<UInt8> built;
    // Both helpers append four bytes to built. Float hands over the bit pattern through memcpy, so
    // 0.1f is stored bit for bit and not converted to an integer.
    auto Int = [&](SInt32 v) { pmtest::PutU32(built, UInt32(v), false); };
    auto Float = [&](float v) {
        UInt32 u;
        std::memcpy(&u, &v, 4);
        Int(SInt32(u));
    };
    built = {1, 0, 0, 0}; // m_Fog, aligned
    for (float v : {0.1f, 0.2f, 0.3f, 0.4f})
        Float(v); // m_FogColor
    Int(1);        // m_FogMode
    for (float v : {0.25f, 5.0f, 50.0f, 0.7f, 0.6f, 0.5f, 1.0f})
        Float(v); // density, start, end, m_Ambient
    // A reference takes two integers, the m_FileID and m_PathID of the type tree; zero in both is
    // the unset reference.
    Int(0);
    Int(0); // m_SkyboxMaterial
    for (float v : {0.75f, 0.5f, 2.0f})
        Float(v); // halo, flare, fade speed
    for (int i = 0; i < 4; ++i)
        Int(0); // m_HaloTexture, m_SpotCookie
    ASSERT_EQ(built.size(), 88u);
    OldRenderSettingsLayout old;
    const dynamic_array<UInt8> oldBytes = WriteToBytes(old);
    // The bytes written by hand have to equal those of the layout struct before the reader sees
    // them, so a slip in the list above ends the test here and is not mistaken for a loading
    // error.
    ASSERT_EQ(std::vector<UInt8>(oldBytes.begin(), oldBytes.end()), built);

    // Kept for the rest of the run: destroying it clears the registered field renamings.
    if (GetPersistentManagerPtr() == nullptr)
        InitPersistentManager();
    pmtest::TemporaryObjectFile file;
    ASSERT_TRUE(file.MakeFolder("rendersettings"));
    RenderSettings* settings =
        dynamic_cast<RenderSettings*>(file.WriteAndRead(built.data(), built.size(), kRenderSettingsClassID, "level0"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->m_AmbientLight, ColorRGBAf(0.7f, 0.6f, 0.5f, 1.0f));
    EXPECT_EQ(settings->m_FogColor, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(settings->m_LinearFogEnd, 50.0f);
    EXPECT_EQ(settings->m_FlareFadeSpeed, 2.0f);
    const dynamic_array<UInt8> written = WriteObjectToBytes(*settings, kTransferSerializedFile);
    EXPECT_EQ(std::vector<UInt8>(written.begin(), written.end()), built);
    // The object came from the file and not from Make(), so TearDown does not know it and the test
    // destroys it here.
    DestroyObjectChecked(settings);
    file.Remove();
}
