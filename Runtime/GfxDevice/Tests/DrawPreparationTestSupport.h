#pragma once
// Support of the draw-preparation tests: a quad in a raw GL buffer drawn
// with the generated programs' attribute locations, standing in for the
// device's vertex buffers, and pixel checks on the display.
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"

namespace draw_tests
{
struct QuadVertex
{
    float position[3];
    UInt8 color[4];
    float uv[2];
};

// A full-display quad (z 0) with one colour; attributes 0 (position),
// 1 (colour, when withColor) and 3 (first texture coordinates).
inline void DrawTestQuad(const UInt8 (&color)[4], bool withColor)
{
    QuadVertex vertices[4] = {};
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        vertices[i].position[0] = corners[i][0];
        vertices[i].position[1] = corners[i][1];
        for (int c = 0; c < 4; ++c)
            vertices[i].color[c] = color[c];
        vertices[i].uv[0] = (corners[i][0] + 1) / 2;
        vertices[i].uv[1] = (corners[i][1] + 1) / 2;
    }
    GLuint buffer = 0;
    gGL.GenBuffers(1, &buffer);
    gGL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    gGL.BufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    const GLsizei stride = sizeof(QuadVertex);
    gGL.EnableVertexAttribArray(0);
    gGL.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    if (withColor)
    {
        gGL.EnableVertexAttribArray(1);
        gGL.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                reinterpret_cast<const void*>(offsetof(QuadVertex, color)));
    }
    gGL.EnableVertexAttribArray(3);
    gGL.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(QuadVertex, uv)));
    gGL.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    for (GLuint attribute : {0u, 1u, 3u})
        gGL.DisableVertexAttribArray(attribute);
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.DeleteBuffers(1, &buffer);
}

// Pixel (x, y) of pixels read top row first, y counted from the bottom.
inline void ExpectPixel(const std::vector<UInt8>& pixels, int x, int y, const UInt8 (&expected)[4])
{
    const HeadlessDisplay& display = *GetGfxTestDisplay();
    const size_t at = (size_t(display.GetHeight() - 1 - y) * display.GetWidth() + x) * 4;
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(int(expected[channel]), int(pixels[at + channel]), 1)
            << "channel " << channel << " at " << x << ", " << y;
}
// Combiner words: texture × previous (the vertex colour on unit 0); texture alone.
const UInt32 kModulateTexture = 0x01010100u;
const UInt32 kReplaceTexture = 0x00010000u;

// A device with identity transforms on a cleared display, a 2x2 texture of
// one colour and fixed-function stages over it.
class FixedFunctionDrawTest : public GfxDeviceGLESTest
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
        const float black[4] = {0, 0, 0, 0};
        Device().Clear(kClearColor, black, 1, 0);
    }
    void TearDown() override
    {
        if (m_Device)
        {
            if (m_Texture != 0)
                Device().DeleteTexture(m_Texture);
            Device().DeleteTextureCombiners(m_Combiners);
        }
        GfxDeviceGLESTest::TearDown();
    }

    // The test's texture (one at a time), point-sampled, uploaded through the device.
    TextureID MakeTexture(const UInt8 (&texel)[4])
    {
        if (m_Texture != 0)
            Device().DeleteTexture(m_Texture);
        m_Texture = Device().CreateTextureID();
        UInt8 texels[16];
        for (int i = 0; i < 16; ++i)
            texels[i] = texel[i % 4];
        Device().UploadTexture2D(m_Texture, 2, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
        Device().SetTextureParams(m_Texture, 2, 0, 1, 1, false);
        return m_Texture;
    }
    // count (1-2) stages on the test's texture: fixed function becomes current.
    void SelectStages(int count, UInt32 color, UInt32 alpha)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Bindings[i] = ShaderKit::TextureBinding{};
            m_Bindings[i].colorCombiner = color;
            m_Bindings[i].alphaCombiner = alpha;
            m_Records[i] = ShaderKit::TexEnvData{};
            m_Records[i].textureID = m_Texture;
            m_Records[i].flags = 2 | 0x100;
        }
        Device().DeleteTextureCombiners(m_Combiners);
        m_Combiners = Device().CreateTextureCombiners(count, m_Bindings);
        ASSERT_NE(nullptr, m_Combiners);
        Device().SetTextureCombinersThreadable(m_Combiners, m_Records, m_Colors);
    }

    TextureID m_Texture = 0;
    ShaderKit::TextureBinding m_Bindings[2] = {};
    ShaderKit::TexEnvData m_Records[2] = {};
    Vector4f m_Colors[2];
    TextureCombiners* m_Combiners = nullptr;
};
} // namespace draw_tests
