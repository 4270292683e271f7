/*
 * Generates two procedural textures on the device, reads them back and compares them with the
 * kit's own render of the same package and output, so that both the pixels and the placement of
 * the mip levels are checked.
 */
#include "Runtime/Shaders/Tests/ProceduralTestSupport.h"

using namespace proceduraltest;

namespace
{
class ProceduralTextureGLTest : public ProceduralGLTest
{
};

// A generated texture read back from the device equals the kit's own render
// of its output, level 0 and the first mip level.
TEST_F(ProceduralTextureGLTest, ReadBackEqualsTheKitsRender)
{
    if (IsSkipped())
        return;
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& checker = MakeTexture(kCheckerOutput);
    ProceduralTexture& noise = MakeTexture(kNoiseOutput);
    MakeMaterial(&package, "Bricks", {&checker, &noise}, BricksInputs());
    GenerateNow();
    for (ProceduralTexture* texture : {&checker, &noise})
    {
        ASSERT_EQ(texture->GetUploadState(), ProceduralTexture::kUploadGenerated);
        int width = 0, height = 0;
        // The high half of the 64-bit UID is the output's number, which KitRender takes.
        const UInt32 output = UInt32(texture->GetSubstanceTextureUID() >> 32);
        const std::vector<UInt8> chain = KitRender(kPackage, output, width, height);
        ASSERT_EQ(texture->GetDataWidth(), width);
        ASSERT_EQ(texture->GetDataHeight(), height);
        // The chain is packed without gaps from the largest level down, four bytes a pixel, so
        // level 1 starts at offset level0.
        const size_t level0 = size_t(width) * height * 4;
        const size_t level1 = size_t(width / 2) * (height / 2) * 4;
        // A shorter chain would send the iterators built below past its end.
        ASSERT_GE(chain.size(), level0 + level1);
        EXPECT_TRUE(texturetest::PixelsNear(ReadTextureLevel(texture->GetTextureID(), width, height),
                                            std::vector<UInt8>(chain.begin(), chain.begin() + level0)))
            << output;
        const std::vector<UInt8> expected1(chain.begin() + level0, chain.begin() + level0 + level1);
        EXPECT_TRUE(
            texturetest::PixelsNear(ReadTextureLevel(texture->GetTextureID(), width / 2, height / 2, 1), expected1))
            << output;
    }
}
} // namespace
