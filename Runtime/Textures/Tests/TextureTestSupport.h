#pragma once
// Test support of the texture module.
//
// TextureTest: the engine's classes with the module's (once per process), a
// recording graphics device installed for each test, the graphics caps and
// the textures' process-wide state restored after it, and textures made from
// code destroyed in TearDown.
//
//     class MyTest : public texturetest::TextureTest {};
//     TEST_F(MyTest, Uploads)
//     {
//         SetNPOTLevel(1);
//         Texture2D& texture = MakeTexture2D(100, 60, kTexFormatRGB24, false);
//         texture.UploadTexture(false);
//         EXPECT_EQ(Device().CountCalls("UploadTexture2D"), 1u);
//     }
//
// TextureGLTest: the same on the process's real GLES device (level 2 or 3 on
// the headless display; skipped without one), with read-backs of a device
// texture's level, cube face or 3D slice through a framebuffer attachment.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace texturetest
{
// Once per process.
inline void EnsureTexturesRuntime() { scenetest::EnsureModuleRuntime<&DeclareTexturesClasses>(); }

// True when the log received an error containing text.
inline bool HasLoggedError(LogCapture& log, const std::string& text)
{
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == kLogTypeError && entry.message.find(text) != std::string::npos)
            return true;
    return false;
}
inline int CountLoggedErrors(LogCapture& log)
{
    int count = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        count += entry.type == kLogTypeError ? 1 : 0;
    return count;
}

// Keeps the textures made by a test and destroys them at its end.
class TextureObjects
{
public:
    ~TextureObjects() { DestroyAll(); }
    template<class T>
    T& Make()
    {
        T* object = CreateObjectFromCode<T>();
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }
    // A Texture2D set up by InitTexture with the given contents (each byte its offset's low byte).
    Texture2D& MakeTexture2D(int width, int height, TextureFormat format, bool mipmapped, int imageCount = 1)
    {
        Texture2D& texture = Make<Texture2D>();
        EXPECT_TRUE(texture.InitTexture(width, height, format, mipmapped ? kTextureCreateMipMap : 0, imageCount));
        if (UInt8* data = texture.GetRawImageData())
            for (SInt64 i = 0; i < texture.GetImageDataSize(); ++i)
                data[i] = UInt8(i * 7 + 3);
        return texture;
    }
    // A render texture of the size and formats (not yet created on the device).
    RenderTexture& MakeRenderTexture(int width, int height, int colorFormat, int depthFormat)
    {
        RenderTexture& texture = Make<RenderTexture>();
        texture.SetWidth(width);
        texture.SetHeight(height);
        texture.SetColorFormat(colorFormat);
        texture.SetDepthFormat(depthFormat);
        return texture;
    }
    void Track(Object& object) { m_Objects.push_back(object.GetInstanceID()); }
    void DestroyAll()
    {
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object);
        m_Objects.clear();
    }

private:
    std::vector<SInt32> m_Objects;
};

// Restores the caps and the textures' process-wide state.
class TextureStateGuard
{
public:
    TextureStateGuard() : m_Caps(gGraphicsCaps) { Texture::ResetProcessState(); }
    ~TextureStateGuard()
    {
        gGraphicsCaps = m_Caps;
        Texture::ResetProcessState();
    }

private:
    GraphicsCaps m_Caps;
};

class TextureTest : public ::testing::Test, public TextureObjects
{
protected:
    void SetUp() override
    {
        EnsureTexturesRuntime();
        m_State = std::make_unique<TextureStateGuard>();
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        // A device of the restricted kind unless a test says otherwise.
        gGraphicsCaps.npotTextureLevel = 1;
        for (bool& supported : gGraphicsCaps.supportsTextureFormat)
            supported = true;
    }
    void TearDown() override
    {
        DestroyAll();
        m_Device.reset();
        m_State.reset();
    }

    RecordingGfxDevice& Device() { return **m_Device; }
    static void SetNPOTLevel(int level) { gGraphicsCaps.npotTextureLevel = level; }
    // The recorded calls of one name, their argument texts in order.
    std::vector<std::string> CallsNamed(const char* name)
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : Device().GetCalls())
            if (call.name == name)
                out.push_back(call.arguments);
        return out;
    }
    // The device's calls for the test: without it, a texture takes no device path.
    void RemoveDevice() { m_Device.reset(); }

    std::unique_ptr<TextureStateGuard> m_State;
    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
};

// On the process's real device (one display per process, its level from --level).
class TextureGLTest : public GfxDeviceGLESTest, public TextureObjects
{
protected:
    void SetUp() override
    {
        EnsureTexturesRuntime();
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped())
            return;
        m_State = std::make_unique<TextureStateGuard>();
    }
    void TearDown() override
    {
        DestroyAll();
        m_State.reset();
        GfxDeviceGLESTest::TearDown();
    }

    // Where a device texture is attached for reading: a 2D texture's level, a
    // cube face's level (target GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) or a 3D
    // texture's slice (target GL_TEXTURE_3D, layer).
    struct Attachment
    {
        GLenum target = GL_TEXTURE_2D;
        int mipLevel = 0;
        int layer = 0;
    };

    // width x height RGBA pixels of the given type (T its component: UInt8
    // for GL_UNSIGNED_BYTE, float for GL_FLOAT) of the device texture behind
    // an ID, row 0 at the bottom, read through a framebuffer attachment; empty
    // when the texture has no GL name or GL cannot attach it.
    template<class T>
    static std::vector<T> ReadAttachedPixels(TextureID texture, int width, int height, Attachment at, GLenum type)
    {
        std::vector<T> pixels;
        const GLuint name = GetGfxDevice().GetNativeTextureID(texture);
        if (name == 0)
            return pixels;
        GLint previous = 0;
        gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        gGL.GenFramebuffers(1, &framebuffer);
        gGL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        if (at.target == GL_TEXTURE_3D)
            gGL.FramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, at.mipLevel, at.layer);
        else
            gGL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, at.target, name, at.mipLevel);
        if (gGL.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        {
            pixels.resize(size_t(width) * height * 4);
            gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
            gGL.ReadPixels(0, 0, width, height, GL_RGBA, type, pixels.data());
        }
        gGL.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        gGL.DeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    // Level mipLevel of a 2D device texture as RGBA8 rows (row 0 at the bottom).
    static std::vector<UInt8> ReadTextureLevel(TextureID texture, int width, int height, int mipLevel = 0)
    {
        return ReadAttachedPixels<UInt8>(texture, width, height, {GL_TEXTURE_2D, mipLevel, 0}, GL_UNSIGNED_BYTE);
    }
    // Level mipLevel of one face (0..5, +X first) of a cube device texture as RGBA8 rows.
    static std::vector<UInt8> ReadCubeFace(TextureID texture, int face, int size, int mipLevel = 0)
    {
        const Attachment at{GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), mipLevel, 0};
        return ReadAttachedPixels<UInt8>(texture, size, size, at, GL_UNSIGNED_BYTE);
    }
    // Slice z of a 3D device texture's level 0 as RGBA8 rows.
    static std::vector<UInt8> ReadTextureSlice(TextureID texture, int z, int width, int height)
    {
        return ReadAttachedPixels<UInt8>(texture, width, height, {GL_TEXTURE_3D, 0, z}, GL_UNSIGNED_BYTE);
    }

    std::unique_ptr<TextureStateGuard> m_State;
};

// Every component of a and b within tolerance (sizes equal).
inline ::testing::AssertionResult PixelsNear(const std::vector<UInt8>& a, const std::vector<UInt8>& b,
                                             int tolerance = 1)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return ::testing::AssertionFailure() << "byte " << i << ": " << int(a[i]) << " vs " << int(b[i]);
    return ::testing::AssertionSuccess();
}
} // namespace texturetest
