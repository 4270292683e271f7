#pragma once
// Support of the device's target, read-back, immediate-mode and buffer tests
// on Mesa: fixed-function draws through the device's immediate mode, render
// surfaces and pixels read back through the device.
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/GfxDevice/Tests/DrawPreparationTestSupport.h"

namespace target_tests
{
struct Rgba
{
    int r, g, b, a;
};

// The fixed-function draw fixture with render surfaces, immediate-mode
// rectangles and the device's own read-back.
class DeviceDrawTest : public draw_tests::FixedFunctionDrawTest
{
protected:
    void SetUp() override
    {
        FixedFunctionDrawTest::SetUp();
        if (IsSkipped())
            return;
        ClearTo({0, 0, 0, 0});
    }
    void TearDown() override
    {
        if (m_Device && !m_Surfaces.empty())
        {
            SetBackBuffer(); // no surface is destroyed while it is the target
            for (RenderSurfaceHandle& surface : m_Surfaces)
                Device().DestroyRenderSurface(surface);
        }
        FixedFunctionDrawTest::TearDown();
    }

    int Width() const { return GetGfxTestDisplay()->GetWidth(); }
    int Height() const { return GetGfxTestDisplay()->GetHeight(); }

    void ClearTo(Rgba c)
    {
        const float color[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        Device().Clear(kClearAll, color, 1, 0);
    }

    // The test's texture (one at a time) of one colour.
    TextureID MakeTexture(Rgba c)
    {
        const UInt8 texel[4] = {UInt8(c.r), UInt8(c.g), UInt8(c.b), UInt8(c.a)};
        return FixedFunctionDrawTest::MakeTexture(texel);
    }
    // One stage: texture x vertex colour (on a white texture: the colour alone).
    void UseTextureStage(TextureID texture)
    {
        const TextureID own = m_Texture;
        m_Texture = texture;
        SelectStages(1, draw_tests::kModulateTexture, draw_tests::kModulateTexture);
        m_Texture = own;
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

    std::vector<RenderSurfaceHandle> m_Surfaces;
};
} // namespace target_tests
