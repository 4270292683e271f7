/*
 * Builds the fixture that buffer tests draw through. SetUp creates the pool and the program and
 * binds the display's framebuffer; a test then uploads and draws with a VBO from MakeVBO, and
 * ReadAt resolves the display and picks out one pixel to compare. The VBOs and the cleanup share
 * m_State, which carries the GL level and a plain pointer to the pool that m_Pool owns. VBOs held
 * in a test body are destroyed before TearDown releases that pool.
 */
#pragma once
// Draw tests of the GLES buffers: a recording device answers the draw
// preparation (it issues no GL), a minimal GLSL program of the test (position
// at attribute 0, colour at 1) is bound through gGL, and the display's
// pixels are read back.
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <vector>
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/VBOGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxContextTest.h"

struct TestColor
{
    UInt8 r, g, b, a;
};

// Position (3 floats) and colour bytes, the streaming layout of mask 0b101.
struct TestVertex
{
    // Twelve bytes of position put the colour at offset 12 and the size at 16. The mesh uploads
    // write both numbers out, so a new member here means changing them too.
    float x, y, z;
    TestColor color;
};

enum : UInt32
{
    kTestChannelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor),
};

// None of these is black, so a pixel still at the clear colour fails against whichever one is
// expected.
inline constexpr TestColor kTestRed = {255, 0, 0, 255}, kTestGreen = {0, 255, 0, 255}, kTestBlue = {0, 0, 255, 255},
                           kTestWhite = {255, 255, 255, 255};

// Standard wiring of position and colour.
inline ChannelAssigns MakeTestChannels()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, ChannelAssigns::GetStandardComponent(kShaderChannelVertex));
    channels.Bind(kShaderChannelColor, ChannelAssigns::GetStandardComponent(kShaderChannelColor));
    return channels;
}

// A rectangle's four corners in quad order (a strip is 0, 1, 3, 2).
inline void MakeRect(float x0, float y0, float x1, float y1, TestColor color, TestVertex out[4])
{
    out[0] = {x0, y0, 0, color};
    out[1] = {x1, y0, 0, color};
    out[2] = {x1, y1, 0, color};
    out[3] = {x0, y1, 0, color};
}

// Left half one colour, right half another: two rectangles of four vertices.
inline std::vector<TestVertex> MakeTestHalves(TestColor left, TestColor right)
{
    std::vector<TestVertex> v(8);
    MakeRect(-1, -1, 0, 1, left, &v[0]);
    MakeRect(0, -1, 1, 1, right, &v[4]);
    return v;
}

// Caps changes of one test, put back at its end.
class ScopedCaps
{
public:
    ScopedCaps() : m_Saved(gGraphicsCaps) {}
    // Runs on an early return from a failed ASSERT as well, so changed caps do not leak into the
    // next test.
    ~ScopedCaps() { gGraphicsCaps = m_Saved; }

private:
    GraphicsCaps m_Saved;
};

class VBODrawTest : public GfxContextTest
{
protected:
    void SetUp() override
    {
        GfxContextTest::SetUp();
        // A skipped test still gets its TearDown. Leaving here keeps m_Program at 0, which is how
        // TearDown knows that there is nothing to undo.
        if (IsSkipped())
            return;
        m_State.level = GetGfxTestLevel();
        m_Pool = std::make_unique<DataBufferPoolGLES30>(); // the test's buffers go with it
        m_State.pool = m_Pool.get();
        m_Program = CompileTestProgram();
        ASSERT_NE(m_Program, 0u);
        gGL.UseProgram(m_Program);
        HeadlessDisplay& display = *GetGfxTestDisplay();
        gGL.BindFramebuffer(GL_FRAMEBUFFER, display.GetRenderFramebuffer());
        gGL.Viewport(0, 0, display.GetWidth(), display.GetHeight());
        // Without depth test and culling, neither z nor the winding of a triangle decides whether
        // it shows.
        gGL.Disable(GL_DEPTH_TEST);
        gGL.Disable(GL_CULL_FACE);
        ClearDisplay();
        m_Device->GetFrameStats().ResetCounters();
    }
    void TearDown() override
    {
        if (m_Program == 0)
            return;
        ResetGLESVertexAttribs(m_State);
        gGL.UseProgram(0);
        gGL.DeleteProgram(m_Program);
        m_Pool.reset();
    }

    static GLuint CompileShader(GLenum type, const char* text)
    {
        const GLuint shader = gGL.CreateShader(type);
        gGL.ShaderSource(shader, 1, &text, nullptr);
        gGL.CompileShader(shader);
        GLint ok = 0;
        gGL.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        // A failed compile is reported but does not stop here: the link then fails,
        // CompileTestProgram returns 0 and SetUp asserts.
        EXPECT_TRUE(ok) << text;
        return shader;
    }
    static GLuint CompileTestProgram()
    {
        const GLuint vs = CompileShader(GL_VERTEX_SHADER, "attribute vec3 pos; attribute vec4 col; varying vec4 c;\n"
                                                          "void main() { c = col; gl_Position = vec4(pos, 1.0); }\n");
        const GLuint fs = CompileShader(GL_FRAGMENT_SHADER,
                                        "precision mediump float; varying vec4 c; void main() { gl_FragColor = c; }\n");
        const GLuint program = gGL.CreateProgram();
        gGL.AttachShader(program, vs);
        gGL.AttachShader(program, fs);
        // Locations take effect at the next link, so they have to be set before LinkProgram.
        gGL.BindAttribLocation(program, 0, "pos");
        gGL.BindAttribLocation(program, 1, "col");
        gGL.LinkProgram(program);
        // The shaders are still attached, so GL merely marks them and frees them along with the
        // program.
        gGL.DeleteShader(vs);
        gGL.DeleteShader(fs);
        GLint ok = 0;
        gGL.GetProgramiv(program, GL_LINK_STATUS, &ok);
        return ok ? program : 0;
    }

    void ClearDisplay()
    {
        gGL.ClearColor(0, 0, 0, 0);
        gGL.Clear(GL_COLOR_BUFFER_BIT);
    }

    // The colour at a point of clip space (-1..1, y up).
    TestColor ReadAt(float x, float y)
    {
        HeadlessDisplay& display = *GetGfxTestDisplay();
        display.Resolve();
        const std::vector<UInt8> pixels = display.ReadPixels(); // top row first
        const int w = display.GetWidth(), h = display.GetHeight();
        // On a display 64 wide and high, x = -0.5 gives column 16, and y = 0.1 gives 0.45 * 64 =
        // 28.8, row 28 from the top. The clamp keeps x = 1 inside, at column 63.
        const int px = std::min(w - 1, int((x + 1) * 0.5f * w));
        const int row = std::min(h - 1, int((1 - (y + 1) * 0.5f) * h));
        const UInt8* p = &pixels[size_t(row * w + px) * 4];
        // Later draws and clears go to the bound framebuffer, so the render target is bound again
        // after the readback.
        gGL.BindFramebuffer(GL_FRAMEBUFFER, display.GetRenderFramebuffer());
        return {p[0], p[1], p[2], p[3]};
    }

    static void ExpectColor(TestColor got, TestColor want, const char* where)
    {
        // One step of difference per component allows for rounding; alpha is not compared.
        EXPECT_LE(std::abs(got.r - want.r), 1) << where;
        EXPECT_LE(std::abs(got.g - want.g), 1) << where;
        EXPECT_LE(std::abs(got.b - want.b), 1) << where;
    }

    void ExpectHalves(TestColor left, TestColor right, const char* where)
    {
        // Both points lie mid-half and just above the rectangle's diagonal, which crosses y = 0
        // there, so they fall in the second triangle of each quad.
        ExpectColor(ReadAt(-0.5f, 0.1f), left, where);
        ExpectColor(ReadAt(0.5f, 0.1f), right, where);
    }

    std::unique_ptr<VBO> MakeVBO()
    {
        if (m_State.level >= 3)
            return std::make_unique<GLES3VBO>(m_State);
        return std::make_unique<GLES2VBO>(m_State);
    }

    UInt32 Counter(GfxDeviceStats::Counter counter) { return m_Device->GetFrameStats().counters[counter]; }

    ScopedRecordingGfxDevice m_Device;
    GLESVertexInputState m_State;
    std::unique_ptr<DataBufferPoolGLES30> m_Pool;
    GLuint m_Program = 0;
};
