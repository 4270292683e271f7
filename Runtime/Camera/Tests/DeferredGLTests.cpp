// The sky and the deferred path on the process's real device (level 2 or 3 on
// the headless display), pixels read back within 2.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Face i of the sky in colour i.
const UInt8 kSkyColors[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

std::string SixColourSkyShader()
{
    std::string text = "Shader \"Test/SixColourSky\" { SubShader { ";
    for (const auto& c : kSkyColors)
        text += "Pass { Cull Off Color (" + std::to_string(c[0] / 255) + "," + std::to_string(c[1] / 255) + "," +
                std::to_string(c[2] / 255) + ",1) } ";
    return text + "} }";
}

class DeferredGLTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        cameratest::EnsureCameraRuntime();
        GfxDeviceGLESTest::SetUp();
    }
    void TearDown() override
    {
        if (GetGfxTestLevel() == 0)
            return;
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object);
        m_Objects.clear();
        GfxDeviceGLESTest::TearDown();
    }

    Material* MakeMaterial(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        m_Objects.push_back(shader->GetInstanceID());
        shader->SetScript(EngineString(text.c_str()));
        EXPECT_TRUE(shader->IsSupported());
        Material* material = Material::CreateForShader(shader, 0);
        m_Objects.push_back(material->GetInstanceID());
        return material;
    }

    void ExpectCentre(const std::vector<UInt8>& pixels, const UInt8 want[3], const char* what)
    {
        const HeadlessDisplay& display = *GetGfxTestDisplay();
        const int w = display.GetWidth(), h = display.GetHeight();
        ASSERT_EQ(pixels.size(), size_t(w) * h * 4);
        const UInt8* at = &pixels[(size_t(h / 2) * w + w / 2) * 4];
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(int(at[c]) - int(want[c])), 2)
                << what << " component " << c << ": " << int(at[c]) << ", want " << int(want[c]);
    }

    std::vector<SInt32> m_Objects;
};

TEST_F(DeferredGLTest, SixColourSkyShowsItsZFacesAlongPlusAndMinusZ)
{
    if (IsSkipped())
        GTEST_SKIP();
    Material* sky = MakeMaterial(SixColourSkyShader());
    const HeadlessDisplay& display = *GetGfxTestDisplay();
    SkyboxCameraParams camera;
    camera.aspect = float(display.GetWidth()) / float(display.GetHeight());
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i == 0 ? "along +z" : "along -z");
        // The device looks along -z: flip z to look along +z.
        Matrix4x4f view;
        view.SetScale(Vector3f(1, 1, i == 0 ? -1.0f : 1.0f));
        Device().SetViewMatrix(view.GetPtr());
        const float clear[4] = {0, 0, 0, 1};
        Device().Clear(kClearAll, clear, 1, 0);
        RenderSkybox(sky, camera);
        ExpectCentre(ReadDisplay(), kSkyColors[i], "sky");
    }
}
} // namespace
