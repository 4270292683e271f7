#pragma once
// Test support of the mesh module on the process's real device (level 2 or 3
// on the headless display): the GL test shaders, the device fixture, and one
// that draws with a vertex-colour material and checks pixels read back within 1.
//
//     class MyGLTest : public meshtest::GLMeshTest {};
//     TEST_F(MyGLTest, Draws)
//     {
//         const ChannelAssigns* channels = m_Material->SetPass(0);
//         ...
//         ExpectAt(ReadDisplay(), 0.25f, ColorRGBA32(255, 0, 0, 255), "left half");
//     }
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace meshtest
{
// A GLSL pass for both levels: positions through the model-view-projection and
// the vertex colour out as `color`; each fragment gets fragmentColor (GLSL).
inline std::string GLTestShader(const char* name, const char* fragmentColor)
{
    const std::string fragment = fragmentColor;
    return std::string(R"(Shader ")") + name + R"(" {
  SubShader {
    Pass {
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
varying lowp vec4 color;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; }
#endif
#ifdef FRAGMENT
varying lowp vec4 color;
void main() { gl_FragColor = )" + fragment + R"(; }
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 color;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; }
#endif
#ifdef FRAGMENT
in lowp vec4 color;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = )" + fragment + R"(; }
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES" }
        SubProgram "gles3 " { "!!GLES3" }
      }
    }
  }
  Fallback Off
})";
}

// Every fragment the vertex colour.
inline const std::string kVertexColorTestShader = GLTestShader("Test/Mesh Vertex Color", "color");

// The device fixture with the mesh runtime: the caps restored and the objects
// made (Track, MakeMaterial) destroyed at the end.
class GLMeshDeviceTest : public GfxDeviceGLESTest, public MeshObjects
{
protected:
    void SetUp() override
    {
        EnsureMeshRuntime();
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped())
            return;
        m_Caps = gGraphicsCaps;
    }
    void TearDown() override
    {
        if (GetGfxTestLevel() == 0)
            return;
        DestroyAll();
        gGraphicsCaps = m_Caps;
        GfxDeviceGLESTest::TearDown();
    }

    // A shader of text, which the device must support, and a material over it (both destroyed at the end).
    void MakeMaterial(const std::string& text, Shader*& shader, Material*& material)
    {
        shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        Track(*shader);
        shader->SetScript(EngineString(text));
        ASSERT_TRUE(shader->IsSupported());
        material = Material::CreateForShader(shader, 0);
        Track(*material);
    }

    GraphicsCaps m_Caps;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
};

// The same with a vertex-colour material (m_Material) and the pixel check.
class GLMeshTest : public GLMeshDeviceTest
{
protected:
    void SetUp() override
    {
        GLMeshDeviceTest::SetUp();
        if (IsSkipped())
            return;
        MakeMaterial(kVertexColorTestShader, m_Shader, m_Material);
    }

    // The pixel at fraction fx of the width, half-way up.
    void ExpectAt(const std::vector<UInt8>& pixels, float fx, ColorRGBA32 want, const char* what)
    {
        const HeadlessDisplay& display = *GetGfxTestDisplay();
        const int w = display.GetWidth(), h = display.GetHeight();
        ASSERT_EQ(pixels.size(), size_t(w) * h * 4);
        const int x = int(fx * w), y = h / 2;
        const UInt8* at = &pixels[(size_t(y) * w + x) * 4];
        const UInt8 expected[4] = {want.r, want.g, want.b, want.a};
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(int(at[c]) - int(expected[c])), 1)
                << what << " at x " << x << " component " << c << ": " << int(at[c]) << ", want " << int(expected[c]);
    }
};
} // namespace meshtest
