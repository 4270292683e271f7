// Shader assets and materials drawing on the process's real device (level 2
// or 3 on the headless display): a quad over the whole view through
// Material::SetPass and the dynamic VBO in the pass's channels, its pixels
// read back within 1. The error shader is the content's own text.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// A GLSL pass painting the property colour, both GLES levels.
const char* const kShaderGLColorShader = R"(Shader "Test/GL Color" {
  Properties { _Color ("Colour", Color) = (1, 1, 1, 1) }
  SubShader {
    Pass {
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
void main() { gl_FragColor = _Color; }
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = _Color; }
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

// A fixed-function pass: the texture times the primary colour, blended with
// factors the material chooses.
const char* const kShaderGLTextureBlendShader = R"(Shader "Test/GL TextureBlend" {
  Properties {
    _Color ("Tint", Color) = (1, 1, 1, 1)
    _MainTex ("Base", 2D) = "white" {}
    _SrcBlend ("Source factor", Float) = 1
    _DstBlend ("Destination factor", Float) = 0
  }
  SubShader {
    Pass {
      Color [_Color]
      Blend [_SrcBlend] [_DstBlend]
      ZWrite Off
      SetTexture [_MainTex] { Combine texture * primary }
    }
  }
  Fallback Off
})";

// No subshader can run (no device takes ARB programs): the error form draws.
const char* const kShaderGLUnsupportedShader = R"(Shader "Test/GL Unsupported" {
  Properties { _Color ("Colour", Color) = (0, 1, 0, 1) }
  SubShader { Pass { Program "vp" { SubProgram { "!!ARBvp1.0" } } } }
  Fallback Off
})";

// Floats let an expected value fall between two byte values, such as the 147.5 blue of
// ExpectedAlphaBlend, so ExpectView can compare without rounding first.
struct ShaderGLColor
{
    float r, g, b, a; // 0..255, fractions allowed (blend results)
};

// Opaque blue. It differs from the error shader's magenta only in red, 0 against 255, so red is
// what tells a view left undrawn from one drawn with the error shader.
const ShaderGLColor kShaderGLClear = {0, 0, 255, 255};
const ShaderGLColor kShaderGLMagenta = {255, 0, 255, 255};

// Serves the error shader to Shader::GetErrorShader.
class ShaderGLErrorShaderResources : public BuiltinResourceHooks
{
public:
    // Both the class and the exact file name must match. The string is built only once the class
    // has matched, and any other request gets null.
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        return classID == kShaderClassID && std::string(fileName) == "Internal-ErrorShader.shader" ? errorShader
                                                                                                  : nullptr;
    }
    // Not owned here: the fixture creates and deletes the shader. It stays null until SetUp has
    // parsed the text.
    Shader* errorShader = nullptr;
};

// One quad over the whole view (clip space; the matrices are identities) in
// the channels the pass reads: position, normal towards the viewer, white,
// texture coordinates 0..1, tangent along x.
void DrawShaderGLQuad(GfxDevice& device, const ChannelAssigns& channels)
{
    // The position bit is forced on, so the quad has corners even if the pass's source map leaves
    // it out. The same mask sizes the chunk and steers the fill loop below, and the two must agree
    // or the vertices are misread.
    const UInt32 mask = channels.GetSourceMap() | (1u << kShaderChannelVertex);
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // A failed assertion leaves only this function. DrawPass still reads the display back, and the
    // caller then sees the clear colour.
    ASSERT_TRUE(vbo.GetChunk(mask, 4, 0, kDrawQuads, &vertices, &indices));
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}; // clockwise: the front face
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    UInt8* out = static_cast<UInt8*>(vertices);
    for (int i = 0; i < 4; ++i)
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            // Vertices are interleaved, with the present channels in ascending channel order. A
            // channel outside the mask takes no space, so it must be skipped before the pointer
            // moves.
            if ((mask & (1u << channel)) == 0)
                continue;
            switch (channel)
            {
                case kShaderChannelVertex:
                {
                    const float p[3] = {corners[i][0], corners[i][1], 0.0f};
                    std::memcpy(out, p, sizeof(p));
                    break;
                }
                case kShaderChannelNormal:
                {
                    const float n[3] = {0.0f, 0.0f, -1.0f};
                    std::memcpy(out, n, sizeof(n));
                    break;
                }
                case kShaderChannelColor:
                    // Four 0xFF bytes are opaque white in any component order, so a pass that
                    // multiplies by vertex colour is left unchanged.
                    std::memset(out, 0xFF, 4);
                    break;
                case kShaderChannelTangent:
                {
                    const float t[4] = {1.0f, 0.0f, 0.0f, 1.0f};
                    std::memcpy(out, t, sizeof(t));
                    break;
                }
                // Each texture coordinate set the pass asks for receives the same corner value.
                default: // texture coordinates
                    std::memcpy(out, uv[i], sizeof(uv[i]));
                    break;
            }
            // The step comes from the device's own channel size, not from the bytes written above,
            // so the layout follows what GetChunk reserved. The memcpy sizes must not exceed it.
            out += GetStreamingChannelSize(ShaderChannel(channel));
        }
    // The chunk is released with the counts it was requested with, 4 vertices and 0 indices, and
    // only then drawn. The vertex pointer must not be written after this.
    vbo.ReleaseChunk(4, 0);
    vbo.DrawChunk(channels);
}

// Fixture that puts an error shader, built-in textures and a texture reload callback on top of the
// GLES device fixture, and undoes them in TearDown. Tests create objects with the Make functions,
// which record them for deletion, then pass DrawPass's pixels to ExpectView.
class ShaderGLTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        materialtest::EnsureMaterialRuntime();
        GfxDeviceGLESTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be checked
        // here before any device state is touched.
        if (IsSkipped())
            return;
        // Copied once the base has set up the device, and put back before the base tears it down,
        // so changes a test makes to the caps do not outlive it.
        m_Caps = gGraphicsCaps;
        InitializeBuiltinTextures();
        m_SavedResources = &GetBuiltinResourceHooks();
        SetBuiltinResourceHooks(&m_Resources);
        EngineString text;
        // A fatal failure from here on ends SetUp, yet GoogleTest still calls TearDown. That is
        // why TearDown tests m_ErrorShader for null.
        ASSERT_TRUE(ReadStringFromFile(&text, EngineString(VELMO_CONTENT_SHADERS "/Internal-ErrorShader.shader")));
        m_ErrorShader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        m_ErrorShader->SetScript(text);
        ASSERT_TRUE(m_ErrorShader->IsSupported()) << "the error shader runs on every level";
        // Must be set before LoadErrorShader, since the hook would otherwise answer the request
        // for the error shader with null.
        m_Resources.errorShader = m_ErrorShader;
        Shader::LoadErrorShader();
        ASSERT_NE(Shader::GetErrorShaderRuntime(), nullptr);
        AddGfxReloadCallback(kReloadTextures, &ReloadShaderGLTextures, nullptr);
    }
    static void ReloadShaderGLTextures(void*) { Texture::ReloadAll(true, true, false); }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a skipped SetUp too. At level 0 nothing below is undone,
        // and the base TearDown is not called either.
        if (GetGfxTestLevel() == 0)
            return;
        // Takes the same three arguments as the registration in SetUp.
        RemoveGfxReloadCallback(kReloadTextures, &ReloadShaderGLTextures, nullptr);
        // Walks backwards so that later objects go first: materials before the shaders they use,
        // and textures, which are inserted at the front, last. The list holds instance IDs rather
        // than pointers, so an object that is already gone resolves to null and is skipped.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        m_Objects.clear();
        if (m_ErrorShader != nullptr)
            DeleteObject(m_ErrorShader);
        Shader::CleanupErrorShader();
        Shader::CleanupErrorShaderQueue();
        // m_Resources is a member of this fixture, so the global hook must stop pointing at it
        // before the fixture is destroyed.
        SetBuiltinResourceHooks(m_SavedResources);
        CleanupBuiltinTextures();
        gGraphicsCaps = m_Caps;
        GfxDeviceGLESTest::TearDown();
    }

    // The ID is recorded before the text is parsed, so the shader is deleted even if a later
    // assertion ends the test. The reference stays good until TearDown.
    Shader& MakeShader(const char* text)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        m_Objects.push_back(shader->GetInstanceID());
        shader->SetScript(EngineString(text));
        return *shader;
    }
    Material& MakeMaterial(Shader& shader)
    {
        Material* material = Material::CreateForShader(&shader, 0);
        m_Objects.push_back(material->GetInstanceID());
        return *material;
    }
    // A 4x4 texture of one colour, uploaded.
    Texture2D& MakeSolidTexture(const UInt8 rgba[4])
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        // With a shader S, a texture T and a material M made in that order, the list reads T, S, M
        // and TearDown deletes M, S, T.
        m_Objects.insert(m_Objects.begin(), texture->GetInstanceID()); // destroyed after the materials
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
        UInt8* data = texture->GetRawImageData();
        // Fills 16 texels of 4 bytes. With all of them equal, neither filtering nor the exact
        // texture coordinates can change the sampled colour.
        for (int i = 0; i < 16; ++i)
            std::memcpy(data + i * 4, rgba, 4);
        texture->UploadTexture(false);
        return *texture;
    }

    // Clears the view, applies the material's pass and draws the quad; the
    // display's pixels.
    std::vector<UInt8> DrawPass(Material& material, int pass = 0)
    {
        const HeadlessDisplay& display = *GetGfxTestDisplay();
        Device().SetViewport(0, 0, display.GetWidth(), display.GetHeight());
        const Matrix4x4f identity;
        Device().SetProjectionMatrix(identity.GetPtr());
        Device().SetViewMatrix(identity.GetPtr());
        Device().SetWorldMatrix(identity.GetPtr());
        const float clear[4] = {kShaderGLClear.r / 255, kShaderGLClear.g / 255, kShaderGLClear.b / 255,
                                kShaderGLClear.a / 255};
        // Every draw starts from the same blue, depth 1 and stencil 0, so nothing carries over
        // from the previous DrawPass. The quad, at z 0, lies in front of the cleared depth.
        Device().Clear(kClearAll, clear, 1, 0);
        // SetPass both applies the state and returns the channels the quad must supply. On null
        // the test is marked failed and the bare clear colour is returned, so the caller's
        // ExpectView still runs.
        const ChannelAssigns* channels = material.SetPass(pass);
        EXPECT_NE(channels, nullptr) << "the pass applied nothing";
        if (channels != nullptr)
            DrawShaderGLQuad(Device(), *channels);
        return ReadDisplay();
    }
    // Every probe of the view (centre and near each corner) within 1 of expected.
    void ExpectView(const std::vector<UInt8>& pixels, ShaderGLColor expected, const char* what)
    {
        const HeadlessDisplay& display = *GetGfxTestDisplay();
        const int w = display.GetWidth(), h = display.GetHeight();
        // Four bytes per pixel with no row padding. A mismatch stops here, before the probes below
        // could index past the end.
        ASSERT_EQ(pixels.size(), size_t(w) * h * 4);
        // The corner probes sit two pixels in from the edges, w - 3 being the third column from
        // the right, so a quad that covers only part of the view is caught as well as a wrong
        // colour.
        const int probes[5][2] = {{w / 2, h / 2}, {2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}};
        for (const auto& p : probes)
        {
            const UInt8* at = &pixels[(size_t(p[1]) * w + p[0]) * 4];
            const float want[4] = {expected.r, expected.g, expected.b, expected.a};
            bool near = true;
            // The extra 1e-3 absorbs float rounding at the limit. An expected 147.5 accepts 147
            // and 148 but not 146 or 149.
            for (int c = 0; c < 4; ++c)
                near = near && std::fabs(float(at[c]) - want[c]) <= 1.0f + 1e-3f;
            EXPECT_TRUE(near) << what << " at (" << p[0] << ", " << p[1] << "): (" << int(at[0]) << ", " << int(at[1])
                              << ", " << int(at[2]) << ", " << int(at[3]) << "), want (" << want[0] << ", "
                              << want[1] << ", " << want[2] << ", " << want[3] << ") +-1";
        }
    }
    // The context is lost and made anew; the device reloads its resources
    // (textures, shaders and materials through their reload callbacks; the
    // test process declares the texture classes without the module's hooks,
    // so the textures' reload is the fixture's).
    void LoseContextAndReload()
    {
        // The order matters: the new context must exist before the device rebuilds its resources
        // in it, and the display surfaces are then deleted and registered again, replacing the
        // m_Display that stood for the old ones.
        ASSERT_TRUE(RemakeGfxTestContext());
        Device().ReloadResources();
        DeleteGfxTestDisplaySurfaces(m_Display);
        m_Display = RegisterGfxTestDisplay(Device());
        Device().PrepareForPluginEvent();
    }

    GraphicsCaps m_Caps;
    ShaderGLErrorShaderResources m_Resources;
    BuiltinResourceHooks* m_SavedResources = nullptr;
    Shader* m_ErrorShader = nullptr;
    // Instance IDs in reverse order of deletion; see TearDown.
    std::vector<SInt32> m_Objects;
};

const UInt8 kShaderGLTexel[4] = {200, 100, 40, 255};
// Halves red and alpha and leaves green and blue alone, so texel times tint is 100, 100, 40,
// 127.5.
const ColorRGBAf kShaderGLTint(0.5f, 1.0f, 1.0f, 0.5f);

// Texture x tint, then blended over the clear colour with the source's alpha.
ShaderGLColor ExpectedAlphaBlend()
{
    // In 0..1 units. The source alpha is 1.0 * 0.5 = 0.5, so source and target weigh the same.
    const float src[4] = {kShaderGLTexel[0] / 255.0f * kShaderGLTint.r, kShaderGLTexel[1] / 255.0f * kShaderGLTint.g,
                          kShaderGLTexel[2] / 255.0f * kShaderGLTint.b, kShaderGLTexel[3] / 255.0f * kShaderGLTint.a};
    const float dst[4] = {kShaderGLClear.r / 255, kShaderGLClear.g / 255, kShaderGLClear.b / 255,
                          kShaderGLClear.a / 255};
    float out[4];
    // Alpha is blended with the same factors as colour. The result is red 50, green 50, blue 40 *
    // 0.5 + 255 * 0.5 = 147.5, and alpha 127.5 * 0.5 + 255 * 0.5 = 191.25.
    for (int c = 0; c < 4; ++c)
        out[c] = (src[c] * src[3] + dst[c] * (1.0f - src[3])) * 255.0f;
    return {out[0], out[1], out[2], out[3]};
}
ShaderGLColor ExpectedOpaque()
{
    // With factors one and zero the product replaces the target, alpha included: 100, 100, 40,
    // 127.5. Either 127 or 128 passes for alpha.
    return {kShaderGLTexel[0] * kShaderGLTint.r, kShaderGLTexel[1] * kShaderGLTint.g,
            kShaderGLTexel[2] * kShaderGLTint.b, kShaderGLTexel[3] * kShaderGLTint.a};
}
} // namespace

// _Color through the GLSL program of the level's text ("!!GLES" or "!!GLES3").
TEST_F(ShaderGLTest, GlslPassPaintsTheMaterialColour)
{
    Shader& shader = MakeShader(kShaderGLColorShader);
    ASSERT_TRUE(shader.IsSupported());
    Material& material = MakeMaterial(shader);
    // These components times 255 are whole numbers, 51, 102 and 153, so the expected bytes need no
    // rounding.
    material.SetColor(FastPropertyName("_Color").index, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    ExpectView(DrawPass(material), {51, 102, 153, 255}, "set colour");
    // The shader's default when the material sets nothing.
    Material& plain = MakeMaterial(shader);
    // Drawn after the coloured material on the same shader, so it also shows that the first
    // material's colour does not carry over to the second.
    ExpectView(DrawPass(plain), {255, 255, 255, 255}, "default colour");
}

TEST_F(ShaderGLTest, FixedFunctionTextureTimesPrimaryBlendsWithTheMaterialsFactors)
{
    Shader& shader = MakeShader(kShaderGLTextureBlendShader);
    ASSERT_TRUE(shader.IsSupported());
    Texture2D& texture = MakeSolidTexture(kShaderGLTexel);
    const int mainTex = FastPropertyName("_MainTex").index, color = FastPropertyName("_Color").index;
    const int srcBlend = FastPropertyName("_SrcBlend").index, dstBlend = FastPropertyName("_DstBlend").index;
    // One row for each pair of factors. The last row expects the clear colour, which an undrawn
    // view would also give; DrawPass's check that the pass was applied and the two rows before it
    // tell these apart.
    const struct
    {
        float src, dst;
        ShaderGLColor expected;
        const char* what;
    } cases[] = {
        {5, 10, ExpectedAlphaBlend(), "source alpha, one minus source alpha"},
        {1, 0, ExpectedOpaque(), "one, zero"},
        {0, 1, kShaderGLClear, "zero, one: the target stays"},
    };
    for (const auto& c : cases)
    {
        // A new material for each row over one shared shader and texture, so only the material's
        // own floats can change the blending.
        Material& material = MakeMaterial(shader);
        material.SetTexture(mainTex, &texture);
        material.SetColor(color, kShaderGLTint);
        material.SetFloat(srcBlend, c.src);
        material.SetFloat(dstBlend, c.dst);
        ExpectView(DrawPass(material), c.expected, c.what);
    }
}

TEST_F(ShaderGLTest, ShaderWithoutARunnableSubShaderDrawsMagenta)
{
    Shader& shader = MakeShader(kShaderGLUnsupportedShader);
    EXPECT_FALSE(shader.IsSupported());
    // Compares pointers: the unsupported shader uses the shared error form itself, not a copy.
    EXPECT_EQ(shader.GetShaderKitShader(), Shader::GetErrorShaderRuntime());
    // The shader's own _Color defaults to green, so magenta cannot have come from its properties.
    ExpectView(DrawPass(MakeMaterial(shader)), kShaderGLMagenta, "unsupported shader");
    // A material without a shader draws with the error shader too.
    Material* none = Material::CreateForShader(nullptr, 0);
    // MakeMaterial takes a shader by reference and cannot express "none", so this material is
    // recorded for deletion by hand.
    m_Objects.push_back(none->GetInstanceID());
    ExpectView(DrawPass(*none), kShaderGLMagenta, "no shader");
}

TEST_F(ShaderGLTest, TheSameDrawsAfterTheDeviceReloadsItsResources)
{
    Shader& colorShader = MakeShader(kShaderGLColorShader);
    Shader& blendShader = MakeShader(kShaderGLTextureBlendShader);
    Shader& unsupportedShader = MakeShader(kShaderGLUnsupportedShader);
    Texture2D& texture = MakeSolidTexture(kShaderGLTexel);
    Material& color = MakeMaterial(colorShader);
    color.SetColor(FastPropertyName("_Color").index, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    Material& blended = MakeMaterial(blendShader);
    blended.SetTexture(FastPropertyName("_MainTex").index, &texture);
    blended.SetColor(FastPropertyName("_Color").index, kShaderGLTint);
    blended.SetFloat(FastPropertyName("_SrcBlend").index, 5);
    blended.SetFloat(FastPropertyName("_DstBlend").index, 10);
    Material& unsupported = MakeMaterial(unsupportedShader);
    // Kept from before the reload, to be compared by address at the end.
    const ShaderKit::ParsedShader* errorForm = Shader::GetErrorShaderRuntime();

    // Both rounds draw the same materials and no property is set again in between, so the second
    // round passes only if colours, factors and texture contents survive the loss of the context.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "before the reload" : "after the reload");
        ExpectView(DrawPass(color), {51, 102, 153, 255}, "GLSL colour");
        ExpectView(DrawPass(blended), ExpectedAlphaBlend(), "texture x primary, alpha blended");
        ExpectView(DrawPass(unsupported), kShaderGLMagenta, "error shader");
        if (round == 0)
            LoseContextAndReload();
    }
    // Support must come out the same after the reload: the two runnable shaders stay runnable, and
    // the third does not become so.
    EXPECT_TRUE(colorShader.IsSupported());
    EXPECT_TRUE(blendShader.IsSupported());
    EXPECT_FALSE(unsupportedShader.IsSupported());
    // Rebuilt in place: the error shader and the unsupported shader keep the one form.
    EXPECT_EQ(Shader::GetErrorShaderRuntime(), errorForm);
    // The error shader object's own form is the shared runtime form, so all three checks compare
    // against one address.
    EXPECT_EQ(m_ErrorShader->GetShaderKitShader(), errorForm);
    EXPECT_EQ(unsupportedShader.GetShaderKitShader(), errorForm);
}
