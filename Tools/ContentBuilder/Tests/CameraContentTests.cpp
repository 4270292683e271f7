// The camera module's classes through the builder: descriptions build to the
// bytes the classes write, dump back to descriptions that build to the same
// bytes, and former field names still read.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Tests/ContentTestClasses.h"

namespace
{
// Members of a fields object without the enclosing braces, which Description adds. m_Enabled comes
// first and the seventeen fields of the camera itself follow it.
const char* kCameraFields = R"("m_Enabled": 1, "m_ClearFlags": 2,
    "m_BackGroundColor": {"r": 0.25, "g": 0.5, "b": 0.75, "a": 1},
    "m_NormalizedViewPortRect": {"x": 0.25, "y": 0, "width": 0.5, "height": 1},
    "near clip plane": 0.5, "far clip plane": 200, "field of view": 45, "orthographic": true,
    "orthographic size": 3, "m_Depth": -1, "m_CullingMask": {"m_Bits": 5}, "m_RenderingPath": 2,
    "m_TargetTexture": null, "m_TargetDisplay": 0, "m_HDR": true, "m_OcclusionCulling": false,
    "m_StereoConvergence": 12, "m_StereoSeparation": 0.05)";

// The enum fields are plain numbers here; LightRoundTrips expects m_Type 0 to read as kLightSpot
// and m_Lightmapping 2 as kLightmappingBakedOnly.
const char* kLightFields = R"("m_Enabled": 1, "m_Type": 0, "m_Color": {"r": 1, "g": 0.5, "b": 0.25, "a": 1},
    "m_Intensity": 2, "m_Range": 7, "m_SpotAngle": 45, "m_CookieSize": 3,
    "m_Shadows": {"m_Type": 1, "m_Resolution": 2, "m_Strength": 0.75, "m_Bias": 0.5, "m_Softness": 2,
                  "m_SoftnessFade": 0.5},
    "m_Cookie": null, "m_DrawHalo": true, "m_ActuallyLightmapped": false, "m_Flare": null,
    "m_RenderMode": 1, "m_CullingMask": {"m_Bits": 255}, "m_Lightmapping": 2)";

std::string RenderSettingsFields(const char* ambientName)
{
    // The first literal ends with the opening quote of the ambient field's name and the next one
    // starts with its closing quote, so m_Ambient comes out as "m_Ambient": {"r": 0.7, ...}. All
    // other text stays equal between two names.
    return std::string(R"("m_Fog": true, "m_FogColor": {"r": 0.5, "g": 0.5, "b": 0.5, "a": 1}, "m_FogMode": 1,
    "m_FogDensity": 0.25, "m_LinearFogStart": 2, "m_LinearFogEnd": 80, ")") +
           ambientName + R"(": {"r": 0.7, "g": 0.6, "b": 0.5, "a": 1},
    "m_SkyboxMaterial": null, "m_HaloStrength": 0.5, "m_FlareStrength": 1, "m_FlareFadeSpeed": 2,
    "m_HaloTexture": null, "m_SpotCookie": null)";
}

// Wraps the members into a file of one object. Its id must stay 1, because RoundTrip looks up
// object 1; both arguments go in unescaped.
std::string Description(const char* className, const std::string& fields)
{
    return std::string(R"({"objects": [{"class": ")") + className + R"(", "id": 1, "fields": {)" + fields + "}}]}";
}

std::vector<UInt8> Build(const std::string& description)
{
    std::vector<UInt8> bytes;
    std::vector<EngineString> errors;
    // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
    // value. After a failed build the caller still gets whatever is in bytes.
    EXPECT_TRUE(BuildSerializedFileInMemory(EngineString(description.c_str()), bytes, &errors));
    for (const EngineString& error : errors)
        ADD_FAILURE() << error;
    return bytes;
}

// Keeps everything a read object may depend on alive for the whole test: m_Files owns the bytes,
// m_Blocks holds pointers into them, and the manager is given those pointers.
class CameraContentTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { StartContentTestEngine(); }
    void SetUp() override { m_Manager = std::make_unique<PathNamePersistentManager>(2); }
    void TearDown() override
    {
        // The objects go first, while the manager that read them still exists. gtest makes a new
        // fixture for each test, so the list needs no clearing.
        for (Object* object : m_Loaded)
            DeleteObject(object);
        m_Manager.reset();
    }

    // Builds, dumps and builds again (the same bytes), then reads object 1.
    template<class T> T* RoundTrip(const std::string& description)
    {
        m_Files.emplace_back(Build(description));
        // The reference holds for this call because nothing more is added to m_Files. A later call
        // may grow the outer vector, but that moves the inner vectors and leaves their buffers,
        // and so the block pointers, in place.
        std::vector<UInt8>& bytes = m_Files.back();
        EngineString text;
        std::vector<EngineString> errors;
        EXPECT_TRUE(DumpSerializedFileBytes(bytes.data(), bytes.size(), text, &errors));
        EXPECT_NE(text.find("\"fields\""), EngineString::npos) << text;
        // The dump text must be a complete description by itself: building it has to give the
        // first build's bytes.
        EXPECT_EQ(Build(std::string(text.c_str())), bytes) << text;

        m_Blocks.emplace_back();
        // One pointer for every 102400 bytes: a file of 250000 bytes gives pointers at 0, 102400
        // and 204800. The last block may be short, which is why the total size is passed to the
        // manager as well.
        for (size_t at = 0; at < bytes.size(); at += 102400)
            m_Blocks.back().push_back(bytes.data() + at);
        // The number of files so far makes the path unique within the test's manager, so a second
        // round trip opens camera-content-2.assets beside the first.
        const EngineString path = ("camera-content-" + std::to_string(m_Files.size()) + ".assets").c_str();
        if (!m_Manager->OpenFileFromMemory(path, m_Blocks.back().data(), 0, UInt32(bytes.size())))
            return nullptr;
        Object* object = m_Manager->ReadObject(m_Manager->GetInstanceIDFromPathAndFileID(path, 1));
        // Recorded before the cast, so an object of an unexpected class is still deleted in
        // TearDown.
        if (object != nullptr)
            m_Loaded.push_back(object);
        // Null when the file did not give an object or gave one of another class; the tests assert
        // on this before using the result.
        return dynamic_cast<T*>(object);
    }

    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<std::vector<UInt8>> m_Files;
    std::vector<std::vector<void*>> m_Blocks;
    std::vector<Object*> m_Loaded;
};

// The object's bytes are the ones it writes itself.
template<class T> void ExpectBytesOfItsOwn(T& object, size_t expectedSize)
{
    // The expected size is written out by hand in the test, so a field added, dropped or aligned
    // differently in the class shows up here.
    const dynamic_array<UInt8> own = WriteObjectToBytes(object);
    EXPECT_EQ(own.size(), expectedSize);
}
} // namespace

TEST_F(CameraContentTest, CameraWithItsSeventeenFieldsRoundTrips)
{
    Camera* camera = RoundTrip<Camera>(Description("Camera", kCameraFields));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetClearFlags(), 2u);
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.25f, 0, 0.5f, 1));
    EXPECT_EQ(camera->GetNear(), 0.5f);
    EXPECT_EQ(camera->GetFar(), 200.0f);
    EXPECT_EQ(camera->GetFieldOfView(), 45.0f);
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_EQ(camera->GetOrthographicSize(), 3.0f);
    EXPECT_EQ(camera->GetDepth(), -1.0f);
    EXPECT_EQ(camera->GetCullingMask(), 5u);
    EXPECT_EQ(camera->GetRenderingPathSetting(), 2);
    EXPECT_TRUE(camera->GetHDR());
    EXPECT_FALSE(camera->GetOcclusionCulling());
    EXPECT_EQ(camera->GetStereoConvergence(), 12.0f);
    EXPECT_EQ(camera->GetStereoSeparation(), 0.05f);
    // Component reference 8, enabled and align 4, the camera's own 92.
    ExpectBytesOfItsOwn(*camera, 8 + 4 + 92);
}

TEST_F(CameraContentTest, ADescriptionWithTheFormerOrthographicNameBuildsTheSameBytes)
{
    std::string former = kCameraFields;
    // The closing quote and colon in the search text keep it from matching "orthographic size".
    // Both literals must stay the same, as the length of one decides how much is replaced at the
    // position of the other.
    former.replace(former.find("\"orthographic\":"), std::strlen("\"orthographic\":"), "\"is ortho graphic\":");
    EXPECT_EQ(Build(Description("Camera", former)), Build(Description("Camera", kCameraFields)));
}

TEST_F(CameraContentTest, LightRoundTrips)
{
    Light* light = RoundTrip<Light>(Description("Light", kLightFields));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetType(), kLightSpot);
    EXPECT_EQ(light->GetIntensity(), 2.0f);
    EXPECT_EQ(light->GetSpotAngle(), 45.0f);
    EXPECT_EQ(light->GetShadows().m_Type, 1);
    EXPECT_EQ(light->GetShadows().m_SoftnessFade, 0.5f);
    EXPECT_TRUE(light->GetDrawHalo());
    EXPECT_EQ(light->GetCullingMask(), 255u);
    EXPECT_EQ(light->GetLightmappingMode(), kLightmappingBakedOnly);
}

TEST_F(CameraContentTest, RenderSettingsRoundTripAndReadTheFormerAmbientName)
{
    RenderSettings* settings = RoundTrip<RenderSettings>(Description("RenderSettings", RenderSettingsFields("m_AmbientLight")));
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->m_Fog);
    EXPECT_EQ(settings->m_FogMode, 1);
    EXPECT_EQ(settings->m_LinearFogEnd, 80.0f);
    EXPECT_EQ(settings->m_AmbientLight.g, 0.6f);
    EXPECT_EQ(settings->m_FlareFadeSpeed, 2.0f);

    // The same values under the former name; the first settings object stays loaded beside this
    // one until TearDown.
    RenderSettings* former = RoundTrip<RenderSettings>(Description("RenderSettings", RenderSettingsFields("m_Ambient")));
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(former->m_AmbientLight.r, 0.7f);
    EXPECT_EQ(former->m_AmbientLight.b, 0.5f);
    // The files lie in the order of the RoundTrip calls. Equal bytes mean that the former name is
    // accepted on input only and leaves no trace in the built file.
    EXPECT_EQ(m_Files[0], m_Files[1]);
}
