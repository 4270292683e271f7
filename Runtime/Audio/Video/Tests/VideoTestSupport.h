#pragma once
// Test support of the video textures: the engine's classes with the texture
// module's and WebCamTexture (once per process), the scripted camera rig
// reset around each test, the graphics caps and the textures' state restored,
// and the textures made by a test destroyed at its end.
//
// WebCamTest runs without a graphics device; WebCamGLTest on the process's
// real GLES device (skipped without one), with read-backs of the device
// texture.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Apple/Capture.h"
#include "Runtime/Audio/Video/VideoTextureRegistration.h"
#include "Runtime/Audio/Video/WebCamTexture.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace videotest
{
inline void DeclareVideoTestClasses()
{
    DeclareTexturesClasses();
    DeclareVideoTextureClasses();
}
inline void EnsureVideoRuntime() { scenetest::EnsureModuleRuntime<&DeclareVideoTestClasses>(); }

// The log's entries of one type, their texts in order.
inline std::vector<std::string> LoggedTexts(LogCapture& log, LogType type)
{
    std::vector<std::string> texts;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == type)
            texts.push_back(entry.message);
    return texts;
}

// Two named devices, the first at the back.
inline std::vector<apple::CaptureScript::Device> BackAndFrontCameras()
{
    apple::CaptureScript::Device back;
    back.name = "Back Camera";
    apple::CaptureScript::Device front;
    front.name = "Front Camera";
    front.position = apple::kCapturePositionFront;
    return {back, front};
}

class WebCamObjects : public texturetest::TextureObjects
{
public:
    WebCamTexture& MakeWebCam(const std::string& deviceName = "")
    {
        WebCamTexture& texture = Make<WebCamTexture>();
        texture.SetDeviceName(deviceName);
        return texture;
    }
};

class WebCamTest : public ::testing::Test, public WebCamObjects
{
protected:
    void SetUp() override
    {
        EnsureVideoRuntime();
        apple::CaptureScript::Reset();
        m_State = std::make_unique<texturetest::TextureStateGuard>();
        gGraphicsCaps.npotTextureLevel = 0;
    }
    void TearDown() override
    {
        DestroyAll();
        m_State.reset();
        apple::CaptureScript::Reset();
    }
    std::unique_ptr<texturetest::TextureStateGuard> m_State;
};

class WebCamGLTest : public GfxDeviceGLESTest, public WebCamObjects
{
protected:
    void SetUp() override
    {
        EnsureVideoRuntime();
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped())
            return;
        apple::CaptureScript::Reset();
        m_State = std::make_unique<texturetest::TextureStateGuard>();
    }
    void TearDown() override
    {
        DestroyAll();
        m_State.reset();
        apple::CaptureScript::Reset();
        GfxDeviceGLESTest::TearDown();
    }

    // width x height RGBA8 texels of a 2D device texture's level 0, row 0 at
    // the bottom; empty when it cannot be attached.
    static std::vector<UInt8> ReadTexture(TextureID texture, int width, int height)
    {
        std::vector<UInt8> pixels;
        const GLuint name = GetGfxDevice().GetNativeTextureID(texture);
        if (name == 0)
            return pixels;
        GLint previous = 0;
        gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        gGL.GenFramebuffers(1, &framebuffer);
        gGL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        if (gGL.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        {
            pixels.resize(size_t(width) * height * 4);
            gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
            gGL.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        gGL.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        gGL.DeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    std::unique_ptr<texturetest::TextureStateGuard> m_State;
};
} // namespace videotest
