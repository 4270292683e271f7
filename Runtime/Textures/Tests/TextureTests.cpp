#include "Runtime/Textures/Tests/TextureTestSupport.h"

using namespace texturetest;

class TextureBaseTest : public TextureTest
{
};

TEST_F(TextureBaseTest, ClassesAreRegistered)
{
    EXPECT_TRUE(IsDerivedFromClassID(kTexture2DClassID, kTextureClassID));
    EXPECT_TRUE(IsDerivedFromClassID(kTextureClassID, kNamedObjectClassID));
}
