// The texture classes' managed code: the constructors' fixed arguments, the
// overloads' defaults, the level size of SetPixels, and width and height as
// virtual members a render texture overrides.
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Rendering/TextureCalls.h"
#include "ScriptApi/ScriptApiImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelmoEngine;
using managed::Ref;
namespace ec = VelmoEngine::EngineCall;

namespace texture_tests {

// The fake calls write down their arguments as text. Tests compare the whole list, so a missing
// call, a surplus one or a wrong order fails as much as a wrong argument.
std::vector<std::string> s_Calls;
// Size the fake reports for a plain texture. SetUp leaves it alone, so a test that depends on it
// sets it first.
int32_t s_Width = 0, s_Height = 0;

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEngineApiImage();
        s_Calls.clear();
        ec::RegisterEngineCall(ec::Texture_Internal_GetWidth, [](managed::Object*) { return s_Width; });
        ec::RegisterEngineCall(ec::Texture_Internal_GetHeight, [](managed::Object*) { return s_Height; });
        // Fixed, and different from the sizes the tests set for plain textures, so a render
        // texture that used the base class's calls would be noticed.
        ec::RegisterEngineCall(ec::RenderTexture_Internal_GetWidth, [](managed::Object*) { return 640; });
        ec::RegisterEngineCall(ec::RenderTexture_Internal_GetHeight, [](managed::Object*) { return 480; });
        // Logged as size, format, the mipmap and linear flags as two digits, then the native
        // pointer: "create 4x2 5 10 0" has mipmaps on, linear off and no native texture.
        ec::RegisterEngineCall(ec::Texture2D_Internal_Create, [](managed::Object*, int32_t w, int32_t h, int32_t format,
                                                                 bool mipmap, bool linear, intptr_t native) {
            s_Calls.push_back("create " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(format) +
                              " " + std::to_string(mipmap) + std::to_string(linear) + " " + std::to_string(native));
        });
        ec::RegisterEngineCall(ec::Texture2D_SetPixels, [](managed::Object*, int32_t x, int32_t y, int32_t bw,
                                                           int32_t bh, managed::Object* colors, int32_t level) {
            s_Calls.push_back("pixels " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(bw) + "x" +
                              std::to_string(bh) + " level " + std::to_string(level) + (colors ? "" : " null"));
        });
        ec::RegisterEngineCall(ec::Texture2D_Apply, [](managed::Object*, bool update, bool drop) {
            s_Calls.push_back("apply " + std::to_string(update) + std::to_string(drop));
        });
        // Of the rectangle only the width is logged; the tests use different widths to tell their
        // calls apart.
        ec::RegisterEngineCall(ec::Texture2D_INTERNAL_CALL_ReadPixels,
                               [](managed::Object*, const Rect* r, int32_t x, int32_t y, bool mips) {
                                   s_Calls.push_back("read " + std::to_string(int(r->width)) + " at " +
                                                     std::to_string(x) + "," + std::to_string(y) + " " +
                                                     std::to_string(mips));
                               });
        ec::RegisterEngineCall(ec::Texture2D_GetPixel, [](managed::Object*, int32_t x, int32_t y, Color* color) {
            *color = Color(float(x), float(y), 0.5f, 1.0f);
        });
    }
};

// The short overloads must fill in what the caller leaves out: mipmaps on for a new texture, Apply
// with updating on and dropping off, and ReadPixels with mipmaps on. The explicit calls next to
// them show that given values replace these.
TEST_F(TextureTest, ConstructorsAndOverloadsPassTheirFixedArguments)
{
    Ref<Texture2D> plain = Texture2D::Create(4, 2);
    Ref<Texture2D> rgb = Texture2D::Create(8, 8, TextureFormat::RGB24, false);
    plain->Apply();
    plain->Apply(false);
    plain->Apply(true, true);
    plain->ReadPixels(Rect(0, 0, 3, 3), 1, 2);
    plain->ReadPixels(Rect(0, 0, 5, 5), 0, 0, false);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"create 4x2 5 10 0", "create 8x8 3 00 0", "apply 10", "apply 00",
                                                 "apply 11", "read 3 at 1,2 1", "read 5 at 0,0 0"}));
}

// The block handed to the engine is the texture's size shifted right by the level, and at least 1
// in each direction: 4 >> 3 is 0 and becomes 1. Level 2 of 100x60 is 25x15.
TEST_F(TextureTest, SetPixelsOfALevelTakesTheLevelsSize)
{
    Ref<Texture2D> texture = managed::New<Texture2D>();
    // One colour is enough, since the fake looks only at whether the array is null.
    Ref<Texture2D::ColorArray> colors = Texture2D::ColorArray::Create(1);
    s_Width = 4;
    s_Height = 4;
    texture->SetPixels(colors);
    texture->SetPixels(colors, 1);
    texture->SetPixels(colors, 3); // a 4x4 texture's level 3 is a 1x1 block
    s_Width = 100;
    s_Height = 60;
    // The shift uses 33 & 31 = 1, giving 50x30, while the engine still receives the level as 33.
    texture->SetPixels(colors, 33); // the level's low five bits: level 1
    texture->SetPixels(nullptr, 2);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"pixels 0,0 4x4 level 0", "pixels 0,0 2x2 level 1",
                                                 "pixels 0,0 1x1 level 3", "pixels 0,0 50x30 level 33",
                                                 "pixels 0,0 25x15 level 2 null"}));
}

TEST_F(TextureTest, GetPixelAnswersTheEnginesColourAndRenderTexturesTheirOwnSize)
{
    Ref<Texture2D> texture = managed::New<Texture2D>();
    const Color c = texture->GetPixel(3, 7);
    EXPECT_EQ(c.r, 3.0f);
    EXPECT_EQ(c.g, 7.0f);
    EXPECT_EQ(c.b, 0.5f);
    s_Width = 12;
    s_Height = 34;
    // Read through the base class on purpose. The calls below show that width and height are
    // chosen by the object's real type: the plain texture answers 12x34, the render texture
    // 640x480.
    Texture& base = *texture;
    EXPECT_EQ(base.get_width(), 12);
    EXPECT_EQ(base.get_height(), 34);
    Ref<RenderTexture> target = managed::New<RenderTexture>();
    Texture& asTexture = *target;
    EXPECT_EQ(asTexture.get_width(), 640);
    EXPECT_EQ(asTexture.get_height(), 480);
}

} // namespace texture_tests
