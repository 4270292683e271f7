/*
 * Lets render-surface code be tested against real GL while the device calls it makes are still
 * recorded. The device hands each overridden call to the recorder first and then issues the GL
 * equivalent. The fixture installs that device as the global one in SetUpForLevel, and TearDown
 * puts the previous one back. Tests fill a target with ClearTo and read it back through Bound and
 * Pixel, which look at whichever framebuffer is bound at that moment.
 */
#pragma once
// Render-surface tests run on the process's headless display with a stand-in
// for the device: the recording device whose texture binding, deletion and
// clear reach GL, as the surface code expects of the device.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/GLES/RenderSurface.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxContextTest.h"

class SurfaceTestDevice : public RecordingGfxDevice
{
public:
    void SetTexture(ShaderType type, int unit, int samplerUnit, TextureID texture, int dimension,
                    float mipBias) override
    {
        RecordingGfxDevice::SetTexture(type, unit, samplerUnit, texture, dimension, mipBias);
        // BindTexture acts on the active unit, so the unit has to be selected first. It stays
        // selected afterwards.
        gGL.ActiveTexture(GL_TEXTURE0 + unit);
        gGL.BindTexture(dimension == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, TextureIDMap::Get().Find(texture));
    }
    void DeleteTexture(TextureID texture) override
    {
        RecordingGfxDevice::DeleteTexture(texture);
        // The GL name is looked up before the mapping goes; zero means there is no GL texture to
        // delete.
        GLuint name = TextureIDMap::Get().Find(texture);
        if (name == 0)
            return;
        gGL.DeleteTextures(1, &name);
        TextureIDMap::Get().Remove(texture);
    }
    void Clear(UInt32 flags, const float color[4], float depth, int stencil) override
    {
        RecordingGfxDevice::Clear(flags, color, depth, stencil);
        // Runs before any GL clear state is set, so the hook can bind the framebuffer that the
        // clear has to hit.
        if (beforeClear != nullptr)
            beforeClear();
        gGL.ClearColor(color[0], color[1], color[2], color[3]);
        gGL.ClearDepthf(depth);
        gGL.ClearStencil(stencil);
        // Each flag adds its own GL bit, so buffers without a flag keep their content.
        gGL.Clear(((flags & kClearColor) ? GL_COLOR_BUFFER_BIT : 0) | ((flags & kClearDepth) ? GL_DEPTH_BUFFER_BIT : 0) |
                  ((flags & kClearStencil) ? GL_STENCIL_BUFFER_BIT : 0));
    }
    void (*beforeClear)() = nullptr; // the level-2 device applies its targets first
};

class RenderSurfaceTest : public GfxContextTest
{
protected:
    // Skips unless the process runs the level.
    void SetUpForLevel(int level)
    {
        GfxContextTest::SetUp();
        // A skip inside the base SetUp only returns from that function, so it has to be checked
        // again here.
        if (IsSkipped())
            return;
        if (GetGfxTestLevel() != level)
            GTEST_SKIP() << "level " << level << " only";
        m_Previous = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&device);
        GetGfxTestDisplay()->MakeCurrent();
    }
    void TearDown() override
    {
        if (GetGfxTestDisplay() != nullptr)
            GetGfxTestDisplay()->MakeCurrent();
        SetGfxDevice(m_Previous);
    }

    static GLint Bound()
    {
        GLint bound = 0;
        gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        return bound;
    }
    // The bound framebuffer's pixel (x, y from the bottom), RGBA.
    static std::vector<int> Pixel(int x, int y)
    {
        UInt8 rgba[4] = {};
        gGL.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    static void ExpectNear(const std::vector<int>& actual, const std::vector<int>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        // A tolerance of 1 absorbs rounding to 8 bits: 0.5 * 255 is 127.5 and may read back as 127
        // or 128.
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1) << "channel " << i;
    }
    void ClearTo(float r, float g, float b, float a)
    {
        const float color[4] = {r, g, b, a};
        device.Clear(kClearColor, color, 1, 0);
    }

    SurfaceTestDevice device;

private:
    GfxDevice* m_Previous = nullptr;
};
