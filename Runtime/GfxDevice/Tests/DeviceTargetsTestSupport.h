#pragma once
// Support of the device's target, read-back, immediate-mode and buffer tests
// on Mesa: identity transforms, fixed-function draws through the device's
// immediate mode, a modulating texture stage, render surfaces and pixels
// read back through the device.
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"

namespace target_tests
{
struct Rgba
{
    int r, g, b, a;
};

class DeviceDrawTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped())
            return;
        const Matrix4x4f identity;
        Device().SetProjectionMatrix(identity.GetPtr());
        Device().SetViewMatrix(identity.GetPtr());
        Device().SetWorldMatrix(identity.GetPtr());
        ClearTo({0, 0, 0, 0});
    }
    void TearDown() override
    {
        if (m_Device)
        {
            for (TextureID texture : m_Textures)
                Device().DeleteTexture(texture);
            Device().DeleteTextureCombiners(m_Combiners);
            for (RenderSurfaceHandle& surface : m_Surfaces)
                Device().DestroyRenderSurface(surface);
        }
        GfxDeviceGLESTest::TearDown();
    }

    int Width() const { return GetGfxTestDisplay()->GetWidth(); }
    int Height() const { return GetGfxTestDisplay()->GetHeight(); }

    void ClearTo(Rgba c)
    {
        const float color[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        Device().Clear(kClearAll, color, 1, 0);
    }

    // A 2x2 texture of one colour through the device, point-sampled.
    TextureID MakeTexture(Rgba c)
    {
        const TextureID texture = Device().CreateTextureID();
        UInt8 texels[16];
        for (int i = 0; i < 4; ++i)
        {
            texels[4 * i + 0] = UInt8(c.r);
            texels[4 * i + 1] = UInt8(c.g);
            texels[4 * i + 2] = UInt8(c.b);
            texels[4 * i + 3] = UInt8(c.a);
        }
        Device().UploadTexture2D(texture, 2, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
        Device().SetTextureParams(texture, 2, 0, 1, 1, false);
        m_Textures.push_back(texture);
        return texture;
    }
    // Fixed function with one stage: texture x vertex colour (a white texture: the colour alone).
    void UseTextureStage(TextureID texture)
    {
        Device().DeleteTextureCombiners(m_Combiners);
        TextureBinding binding{};
        binding.colorCombiner = binding.alphaCombiner = 0x01010100u; // texture x previous
        m_Combiners = Device().CreateTextureCombiners(1, &binding);
        ASSERT_NE(nullptr, m_Combiners);
        ShaderKit::TexEnvData record = {};
        record.textureID = texture;
        record.flags = 2 | 0x100;
        const Vector4f zero(0, 0, 0, 0);
        Device().SetTextureCombinersThreadable(m_Combiners, &record, &zero);
    }

    // A rectangle of clip space (-1..1) in one colour, texture coordinates 0..1, through immediate mode.
    void DrawImmediateRect(float x0, float y0, float x1, float y1, Rgba c)
    {
        Device().ImmediateBegin(kPrimitiveQuads);
        Device().ImmediateColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
        {
            Device().ImmediateTexCoordAll(uv[i][0], uv[i][1], 0);
            Device().ImmediateVertex(corners[i][0], corners[i][1], 0);
        }
        Device().ImmediateEnd();
    }

    RenderSurfaceHandle MakeColorSurface(int size, int format = kRTFormatARGB32, int samples = 1)
    {
        const TextureID texture = Device().CreateTextureID();
        RenderSurfaceHandle surface =
            Device().CreateRenderColorSurface(texture, size, size, samples, 0, 2, format, 0);
        m_Surfaces.push_back(surface);
        return surface;
    }
    RenderSurfaceHandle MakeDepthSurface(int size)
    {
        RenderSurfaceHandle surface = Device().CreateRenderDepthSurface(0, size, size, 1, 2, 2, 0);
        m_Surfaces.push_back(surface);
        return surface;
    }
    void SetTarget(RenderSurfaceHandle color, RenderSurfaceHandle depth)
    {
        Device().SetRenderTargets(1, &color, depth, 0, kCubeFaceUnknown);
    }
    void SetBackBuffer()
    {
        SetTarget(Device().GetBackBufferColorSurface(), Device().GetBackBufferDepthSurface());
    }

    // The active target's pixels through the device (rows bottom-up).
    std::vector<UInt8> Capture(int width, int height)
    {
        std::vector<UInt8> pixels(size_t(width) * height * 4, 0);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, width, height, pixels.data()));
        return pixels;
    }
    static Rgba At(const std::vector<UInt8>& pixels, int width, int x, int y)
    {
        const UInt8* p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    static void ExpectNear(Rgba got, Rgba want, const char* where)
    {
        EXPECT_LE(std::abs(got.r - want.r), 1) << where << " red " << got.r;
        EXPECT_LE(std::abs(got.g - want.g), 1) << where << " green " << got.g;
        EXPECT_LE(std::abs(got.b - want.b), 1) << where << " blue " << got.b;
        EXPECT_LE(std::abs(got.a - want.a), 1) << where << " alpha " << got.a;
    }

    std::vector<TextureID> m_Textures;
    std::vector<RenderSurfaceHandle> m_Surfaces;
    TextureCombiners* m_Combiners = nullptr;
};
} // namespace target_tests
