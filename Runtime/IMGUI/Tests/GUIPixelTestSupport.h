#pragma once
// The base of the GUI's tests on the process's real device: the font module's runtime (textures, shaders, meshes,
// fonts), the device on the test display, the global shader sheet and a screen of the display's size; the
// objects made from code go at the end. Content shaders are read from VELMO_CONTENT_SHADERS.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Scene/FixedSizeScreen.h"
#include "Runtime/IMGUI/Tests/GUITextureTestSupport.h"

namespace guipixeltest
{
inline std::string ContentShader(const char* name)
{
    std::ifstream file(std::string(VELMO_CONTENT_SHADERS) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class GUIPixelTest : public GfxDeviceGLESTest, public guitexturetest::TrackedObjects
{
protected:
    void SetUp() override
    {
        fonttest::EnsureFontsRuntime();
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped())
            return;
        m_OwnSheet = ShaderKit::g_GlobalProperties == nullptr;
        ShaderKit::CreateGlobalProperties();
        m_Width = GetGfxTestDisplay()->GetWidth();
        m_Height = GetGfxTestDisplay()->GetHeight();
        m_Screen = std::make_unique<FixedSizeScreen>(m_Width, m_Height);
    }
    void TearDown() override
    {
        if (GetGfxTestLevel() == 0)
            return;
        DestroyTracked();
        DestroyGUIClipTexture();  // it was uploaded to this test's device
        m_Screen.reset();
        if (m_OwnSheet)
            ShaderKit::DestroyGlobalProperties();
        GfxDeviceGLESTest::TearDown();
    }

    std::unique_ptr<FixedSizeScreen> m_Screen;
    bool m_OwnSheet = false;
    int m_Width = 0, m_Height = 0;
};
} // namespace guipixeltest
