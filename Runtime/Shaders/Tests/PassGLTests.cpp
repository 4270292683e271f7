#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"

// Pixels of a fixed-function pass on the process's real device (level 2 or 3):
// one stage "texture times primary colour" and a blend bound to material
// properties, the way a material applies it (its state key prepared first).
namespace
{
class PassGLTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped())
            return;
        ShaderKit::InitShaderKit();
    }
    void TearDown() override
    {
        if (m_Texture != 0 && m_Device)
            Device().DeleteTexture(m_Texture);
        if (m_Pass != nullptr)
            m_Pass->Release();
        m_Pass = nullptr;
        ShaderKit::CleanupShaderKit();
        GfxDeviceGLESTest::TearDown();
    }

    // A pass with the default state, blend factors read from "_SrcBlend" and "_DstBlend",
    // fog off and one stage sampling "_MainTex" times the primary colour.
    ShaderKit::Pass& MakeModulatePass()
    {
        m_Pass = ShaderKit::Pass::Create(ShaderKit::kPassNormal);
        ShaderKit::ShaderState& state = m_Pass->state;
        state.depth.zTest = ShaderKit::FloatVal{4, -1};
        state.depth.zWrite = ShaderKit::FloatVal{1, -1};
        state.raster.cullMode = ShaderKit::FloatVal{2, -1};
        state.blend.srcBlend = ShaderKit::FloatVal{0, FastPropertyName("_SrcBlend").index};
        state.blend.dstBlend = ShaderKit::FloatVal{0, FastPropertyName("_DstBlend").index};
        state.blend.srcBlendAlpha = state.blend.srcBlend;
        state.blend.dstBlendAlpha = state.blend.dstBlend;
        state.blend.colorMask = ShaderKit::FloatVal{15, -1};
        ShaderKit::TextureBinding stage{};
        stage.textureName = FastPropertyName("_MainTex").index;
        stage.textureDimension = 2;
        stage.colorCombiner = stage.alphaCombiner = 0x01010100u; // texture x primary
        stage.constantColorName = -1;
        stage.matrixName = -1;
        for (SInt32& name : stage.constantColorComponentNames)
            name = -1;
        m_Pass->stages.push_back(stage);
        m_Pass->state.GetOrCreateDeviceStates(0, ShaderKit::g_GlobalProperties); // as the build does
        return *m_Pass;
    }
    // A 2x2 texture of one RGBA colour on the material's sheet.
    void SetTexture(ShaderKit::PropertySheet& sheet, UInt8 r, UInt8 g, UInt8 b, UInt8 a)
    {
        m_Texture = Device().CreateTextureID();
        std::vector<UInt8> texels;
        for (int i = 0; i < 4; ++i)
            texels.insert(texels.end(), {r, g, b, a});
        Device().UploadTexture2D(m_Texture, 2, texels.data(), int(texels.size()), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
        Device().SetTextureParams(m_Texture, 2, 0, 1, 1, false);
        sheet.SetTextureByID(FastPropertyName("_MainTex").index, m_Texture, 2, 2, 0.5f, 0.5f, 1, 1);
    }
    // Clears the display to opaque blue and draws a full-screen quad of the primary colour with the pass.
    std::vector<UInt8> Draw(ShaderKit::Pass& pass, UInt32 stateKey, const ShaderKit::PropertySheet& sheet,
                            float primaryAlpha)
    {
        const float blue[4] = {0, 0, 1, 1};
        Device().Clear(kClearAll, blue, 1, 0);
        Matrix4x4f identity;
        Device().SetWorldMatrix(identity.GetPtr());
        Device().SetViewMatrix(identity.GetPtr());
        Device().SetProjectionMatrix(identity.GetPtr());
        pass.ApplyPass(stateKey, sheet, nullptr);
        Device().ImmediateBegin(kPrimitiveQuads);
        Device().ImmediateColor(1, 1, 1, primaryAlpha);
        // Clockwise: the engine's front faces (back faces are culled).
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& corner : corners)
        {
            Device().ImmediateTexCoordAll(0.5f, 0.5f, 0);
            Device().ImmediateVertex(corner[0], corner[1], 0);
        }
        Device().ImmediateEnd();
        return ReadDisplay();
    }
    static void ExpectCentre(const std::vector<UInt8>& pixels, const int expected[4])
    {
        const HeadlessDisplay& display = *GetGfxTestDisplay();
        const size_t centre = (size_t(display.GetHeight() / 2) * display.GetWidth() + display.GetWidth() / 2) * 4;
        ASSERT_GE(pixels.size(), centre + 4);
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(int(pixels[centre + c]) - expected[c]), 1)
                << "channel " << c << ": " << int(pixels[centre + c]);
    }

    ShaderKit::Pass* m_Pass = nullptr;
    TextureID m_Texture = 0;
};

TEST_F(PassGLTest, TextureTimesPrimaryWithAPropertyBoundBlend)
{
    ShaderKit::PropertySheet sheet;
    SetTexture(sheet, 200, 100, 50, 255);
    const int src = FastPropertyName("_SrcBlend").index, dst = FastPropertyName("_DstBlend").index;
    ShaderKit::Pass& pass = MakeModulatePass();
    ShaderKit::PropertySheet defaults;
    defaults.SetFloat(src, 1);
    defaults.SetFloat(dst, 0);
    ASSERT_TRUE(pass.IsSupported(defaults));
    dynamic_array<SInt32> shaderList;
    pass.CollectStateProperties(&defaults, shaderList);
    ASSERT_FALSE(pass.state.stateUsesUndeclaredProperties);

    // SrcAlpha, OneMinusSrcAlpha: half of (200, 100, 50, 127.5) over opaque blue.
    sheet.SetFloat(src, 5);
    sheet.SetFloat(dst, 10);
    pass.GetOrCreateDeviceStates(1, &sheet);
    const int over[4] = {100, 50, 153, 191};
    ExpectCentre(Draw(pass, 1, sheet, 0.5f), over);

    // The material's next key: SrcAlpha, Zero.
    sheet.SetFloat(dst, 0);
    pass.GetOrCreateDeviceStates(2, &sheet);
    const int alone[4] = {100, 50, 25, 64};
    ExpectCentre(Draw(pass, 2, sheet, 0.5f), alone);

    // One, Zero: the stage's colour as it is.
    sheet.SetFloat(src, 1);
    pass.GetOrCreateDeviceStates(3, &sheet);
    const int plain[4] = {200, 100, 50, 255};
    ExpectCentre(Draw(pass, 3, sheet, 1.0f), plain);
}
} // namespace
