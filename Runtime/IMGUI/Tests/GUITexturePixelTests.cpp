// GUI textures through the built-in GUI shaders on the process's real device, pixels read back (within 1).
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/IMGUI/Tests/GUIPixelTestSupport.h"
#include "Runtime/Scene/InputEvent.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

namespace guitexturepixeltest
{
constexpr int kRepaint = 7;
// Neutral vertex colour: multiplied by it, a texel keeps its own value.
const ColorRGBA32 kWhite(255, 255, 255, 255);

// Plain ints, so that the difference to a byte read back can go negative instead of wrapping.
struct Rgba
{
    int r, g, b, a;
};

using guipixeltest::ContentShader;

class GUITexturePixelTest : public guipixeltest::GUIPixelTest
{
protected:
    void SetUp() override
    {
        GUIPixelTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to stop by
        // itself before it touches the device.
        if (IsSkipped())
            return;
        InitializeGUIClipTexture();
        // Opaque blue marks untouched pixels as (0, 0, 255) and shows through wherever a draw
        // blends.
        const float blue[4] = {0, 0, 1, 1};
        Device().Clear(kClearAll, blue, 1.0f, 0);
        m_Event.type = kRepaint;
        m_Clip.BeginOnGUI(m_Event);
    }
    Material* MakeMaterial(const char* shaderFile)
    {
        Shader* shader = MakeShader(ContentShader(shaderFile));
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // An unsupported shader is reported by name and the test goes on.
        EXPECT_TRUE(shader->IsSupported()) << shaderFile;
        return Track(Material::CreateForShader(shader, 13));
    }
    // A 4 x 4 texture of one colour, point-sampled.
    Texture2D* MakeTexture(TextureFormat format, const UInt8* texel, int bytes)
    {
        Texture2D* texture = Track(CreateObjectFromCode<Texture2D>());
        texture->InitTexture(4, 4, format, 0, 1, 0);
        // The texels are packed without gaps, so bytes has to be the format's texel size: 4 for
        // RGBA32, 1 for Alpha8. The update below must follow these writes.
        for (int i = 0; i < 16; ++i)
            std::memcpy(texture->GetRawImageData() + i * bytes, texel, bytes);
        texture->SetFilterMode(kTexFilterNearest);
        texture->UpdateImageDataKeepMipmaps();
        return texture;
    }
    Texture2D* MakeRGBA(UInt8 r, UInt8 g, UInt8 b, UInt8 a)
    {
        const UInt8 texel[4] = {r, g, b, a};
        return MakeTexture(kTexFormatRGBA32, texel, 4);
    }
    // (x, y) in the GUI's y-down screen pixels.
    void ExpectAt(const std::vector<UInt8>& pixels, int x, int y, Rgba want, const char* what)
    {
        // Guards the index below, which takes four bytes a pixel and rows from the top.
        ASSERT_EQ(pixels.size(), size_t(m_Width) * m_Height * 4);
        const UInt8* at = &pixels[(size_t(y) * m_Width + x) * 4];
        const int expected[3] = {want.r, want.g, want.b};
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(int(at[c]) - expected[c]), 1)
                << what << " at " << x << ", " << y << " component " << c << ": " << int(at[c]) << ", want "
                << expected[c];
    }

    InputEvent m_Event;
    GUIClipState m_Clip;
};

// A clip at (10, 10, 40, 30): a texture drawn over more than it shows only inside, at the clip's local origin.
TEST_F(GUITexturePixelTest, TheClipShaderShowsTheTextureOnlyInsideTheClip)
{
    Material* clip = MakeMaterial("Internal-GUITextureClip.shader");
    m_Clip.Push(m_Event, Rectf(10, 10, 40, 30), Vector2f(0, 0), Vector2f(0, 0), false);
    // The rectangle is local to the clip, so it covers (0, 0) to (100, 100) on screen. The clip
    // spans x 10 to 50 and y 10 to 40; the blue samples outside it are therefore covered by the
    // quad and cut by the shader.
    DrawGUITexture(Rectf(-10, -10, 100, 100), MakeRGBA(255, 0, 0, 255), kWhite, clip);
    const std::vector<UInt8> pixels = ReadDisplay();
    ExpectAt(pixels, 11, 11, {255, 0, 0, 255}, "inside, top left");
    ExpectAt(pixels, 48, 38, {255, 0, 0, 255}, "inside, bottom right");
    ExpectAt(pixels, 8, 20, {0, 0, 255, 255}, "left of the clip");
    ExpectAt(pixels, 52, 20, {0, 0, 255, 255}, "right of it");
    ExpectAt(pixels, 20, 42, {0, 0, 255, 255}, "below it");
}

TEST_F(GUITexturePixelTest, ADrawInAZeroWidthClipFindsNothing)
{
    Material* clip = MakeMaterial("Internal-GUITextureClip.shader");
    m_Clip.Push(m_Event, Rectf(10, 10, 40, 30), Vector2f(0, 0), Vector2f(0, 0), false);
    // Nested in the first clip, so its origin is (30, 10) on screen. The quad then spans x -20 to
    // 180 and y -40 to 160, more than the whole sampled area.
    m_Clip.Push(m_Event, Rectf(20, 0, 0, 30), Vector2f(0, 0), Vector2f(0, 0), false);
    DrawGUITexture(Rectf(-50, -50, 200, 200), MakeRGBA(255, 0, 0, 255), kWhite, clip);
    const std::vector<UInt8> pixels = ReadDisplay();
    for (int y = 0; y < 60; y += 3)
        for (int x = 0; x < 80; x += 3)
            ExpectAt(pixels, x, y, {0, 0, 255, 255}, "anywhere");
}

// Texture times vertex colour, blended by the texel's alpha (the text shader takes only the texel's alpha);
// the blit shader writes its colour without blending.
TEST_F(GUITexturePixelTest, EachGUIShaderCombinesTexelAndVertexColour)
{
    const UInt8 halfAlpha = 128;
    // Half alpha over blue leaves 255 * 128/255 = 128 of the source and 127 of the blue. The clip
    // case multiplies 255 by 128/255 in green. The blit case has the same texel as the second one
    // but stays full red.
    const struct
    {
        const char* shader;
        Texture2D* texture;
        ColorRGBA32 color;
        Rgba expected;
    } cases[] = {
        {"Internal-GUITextureClip.shader", MakeRGBA(255, 255, 0, 255), ColorRGBA32(255, 128, 255, 255),
         {255, 128, 0, 255}},
        {"Internal-GUITexture.shader", MakeRGBA(255, 0, 0, 128), kWhite, {128, 0, 127, 255}},
        {"Internal-GUITextureClipText.shader", MakeTexture(kTexFormatAlpha8, &halfAlpha, 1),
         ColorRGBA32(0, 255, 0, 255), {0, 128, 127, 255}},
        {"Internal-GUITextureBlit.shader", MakeRGBA(255, 0, 0, 128), kWhite, {255, 0, 0, 255}},
    };
    int x = 0;
    // Each case gets its own 8 x 8 square, 10 pixels apart, so one read-back serves them all. The
    // loop after it must step x the same way.
    for (const auto& c : cases)
    {
        DrawGUITexture(Rectf(float(x), 0, 8, 8), c.texture, c.color, MakeMaterial(c.shader));
        x += 10;
    }
    const std::vector<UInt8> pixels = ReadDisplay();
    x = 0;
    for (const auto& c : cases)
    {
        // Samples the middle of the square, clear of its edges.
        ExpectAt(pixels, x + 4, 4, c.expected, c.shader);
        x += 10;
    }
}
} // namespace guitexturepixeltest
