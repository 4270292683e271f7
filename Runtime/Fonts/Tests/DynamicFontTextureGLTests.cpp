#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Runtime/Fonts/DynamicFontTexture.h"
#include "Runtime/Fonts/Tests/DynamicFontTextureTestSupport.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/GfxDevice/Tests/QuadDrawTestSupport.h"

namespace
{
GLuint CompileShader(GLenum type, const char* text)
{
    const GLuint shader = gGL.CreateShader(type);
    gGL.ShaderSource(shader, 1, &text, nullptr);
    gGL.CompileShader(shader);
    return shader;
}

// The alpha of every texel of a 2D texture, rows from the first, drawn
// texel for texel into an RGBA8 target (an alpha texture cannot be attached
// for reading). Both levels take these shaders.
std::vector<UInt8> ReadTextureAlpha(GLuint texture, int width, int height)
{
    const char* vertexText = "attribute vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char* fragmentText = "precision highp float;\nuniform sampler2D t;\nuniform vec2 s;\n"
                               "void main() { gl_FragColor = texture2D(t, gl_FragCoord.xy / s); }\n";
    const GLuint program = gGL.CreateProgram();
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexText);
    const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentText);
    gGL.AttachShader(program, vs);
    gGL.AttachShader(program, fs);
    gGL.BindAttribLocation(program, 0, "p");
    gGL.LinkProgram(program);
    gGL.UseProgram(program);
    gGL.Uniform1i(gGL.GetUniformLocation(program, "t"), 0);
    gGL.Uniform2f(gGL.GetUniformLocation(program, "s"), float(width), float(height));
    gGL.ActiveTexture(GL_TEXTURE0);
    gGL.BindTexture(GL_TEXTURE_2D, texture);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    const std::vector<UInt8> rgba = DrawQuadIntoRGBA8Target(width, height, GetGfxTestDisplay()->GetFramebuffer());

    gGL.BindTexture(GL_TEXTURE_2D, 0);
    gGL.UseProgram(0);
    gGL.DeleteProgram(program);
    gGL.DeleteShader(vs);
    gGL.DeleteShader(fs);
    std::vector<UInt8> alpha(size_t(width) * height);
    for (size_t i = 0; i < alpha.size() && i * 4 + 3 < rgba.size(); ++i)
        alpha[i] = rgba[i * 4 + 3];
    return alpha;
}
} // namespace

class DynamicFontTextureGLTest : public GfxDeviceGLESTest, public fonttexturetest::FontTextureObjects
{
protected:
    void SetUp() override
    {
        fonttexturetest::EnsureFontTextureRuntime();
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped())
            return;
        m_State = std::make_unique<texturetest::TextureStateGuard>();
    }
    void TearDown() override
    {
        DestroyAll();
        m_State.reset();
        GfxDeviceGLESTest::TearDown();
    }

    std::unique_ptr<texturetest::TextureStateGuard> m_State;
};

TEST_F(DynamicFontTextureGLTest, GlyphsReadBackFromTheAlpha8Texture)
{
    // Padding 1 and spacing 2: every glyph sits in cleared texels; 'W' and 'm' are wider than tall.
    const int pad = 1;
    Font& font = MakeFontWithData(fonttest::kLiberationSans, 16, 2, pad);
    ASSERT_TRUE(m_Texture->IsUploaded());
    const std::vector<UInt16> text = {'W', 'm', 'g', 'A', '1', ' ', '|'};
    ASSERT_TRUE(font.CacheFontForText(text.data(), int(text.size()), 0, 0));
    ASSERT_EQ(font.GetCharacterInfo().size(), text.size());

    const int width = int(font.GetTexWidth()), height = int(font.GetTexHeight());
    std::vector<UInt8> expected(size_t(width) * height, 0);
    int flipped = 0;
    for (const CharacterInfo& info : font.GetCharacterInfo())
    {
        // FreeType's own bitmap of the glyph, placed where the entry says.
        unsigned w = 0, h = 0;
        int pitch = 0;
        Rectf vert;
        float advance = 0;
        const UInt8* bitmap = font.RenderGlyph(info.index, 0, 0, w, h, pitch, vert, advance);
        EXPECT_FLOAT_EQ(info.width, advance);
        if (bitmap == nullptr)
            continue;
        const int storedW = info.flipped ? int(h) : int(w), storedH = info.flipped ? int(w) : int(h);
        const int tx = int(info.uv.x * width + 0.5f);
        const int ty = int(info.uv.y * height + 0.5f) - storedH - 2 * pad;
        std::vector<UInt8> stored(size_t(storedW) * storedH);
        if (info.flipped)
        {
            TurnFontGlyph(bitmap, int(w), int(h), pitch, stored.data());
            ++flipped;
        }
        else
            for (int j = 0; j < storedH; ++j)
                for (int i = 0; i < storedW; ++i)
                    stored[size_t(j) * storedW + i] = bitmap[size_t(j) * pitch + i];
        for (int j = 0; j < storedH; ++j)
            for (int i = 0; i < storedW; ++i)
                expected[size_t(ty + pad + j) * width + size_t(tx + pad + i)] = stored[size_t(j) * storedW + i];
    }
    EXPECT_EQ(flipped, 2);

    const GLuint name = GetGfxDevice().GetNativeTextureID(m_Texture->GetTextureID());
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(texturetest::PixelsNear(ReadTextureAlpha(name, width, height), expected));
}

TEST_F(DynamicFontTextureGLTest, AGrownTextureReadsBackCleared)
{
    // Spacing 40: four boxes to a cell, so 17 letters grow the texture to 256 x 512; the texels
    // of the glyphs dropped on the way are cleared.
    Font& font = MakeFontWithData(fonttest::kLiberationSans, 16, 40);
    std::vector<UInt16> text;
    for (UInt16 code = 'A'; code < 'A' + 17; ++code)
        text.push_back(code);
    ASSERT_TRUE(font.CacheFontForText(text.data(), int(text.size()), 0, 0));
    ASSERT_EQ(font.GetTexHeight(), 512u);
    ASSERT_EQ(m_Texture->GetDataHeight(), 512);
    const GLuint name = GetGfxDevice().GetNativeTextureID(m_Texture->GetTextureID());
    const std::vector<UInt8> alpha = ReadTextureAlpha(name, 256, 512);
    ASSERT_EQ(alpha.size(), 256u * 512u);
    // Covered texels only inside the glyph boxes the entries name.
    std::vector<bool> inside(alpha.size(), false);
    for (const CharacterInfo& info : font.GetCharacterInfo())
    {
        const int x0 = int(info.uv.x * 256 + 0.5f), y1 = int(info.uv.y * 512 + 0.5f);
        const int x1 = x0 + int(info.uv.width * 256 + 0.5f), y0 = y1 + int(info.uv.height * 512 - 0.5f);
        for (int y = std::max(y0, 0); y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                inside[size_t(y) * 256 + x] = true;
    }
    size_t covered = 0, outside = 0;
    for (size_t i = 0; i < alpha.size(); ++i)
    {
        covered += alpha[i] != 0 ? 1 : 0;
        outside += alpha[i] != 0 && !inside[i] ? 1 : 0;
    }
    EXPECT_GT(covered, 17u * 20u);
    EXPECT_EQ(outside, 0u);
}
