#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/MeshSprites/MeshTextFont.h"
#include "Game/Sprites/MeshSprites/MeshTextGeometry.h"
#include "Game/Sprites/Kit/SpriteTools.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

using Game::Tests::SpritesTest;

TEST_F(SpritesTest, TextClassesAreDeclared)
{
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    ASSERT_NE(image, nullptr);
    for (const char* name : {"SpriteTools", "SpriteMath", "MeshTextFont", "MeshTextFont+LineAlignment",
                             "MeshTextFont+SymbolTint", "IMeshTextFontUser", "MeshTextGeometry"})
        EXPECT_NE(image->FindClass(Game::kSpritesNamespace, name), nullptr) << name;
    const managed::Class* font = managed::ClassOf<Game::MeshTextFont>();
    ASSERT_NE(font, nullptr);
    for (const char* field : {"material", "owner", "bitmapFont", "textureName", "loadedTexture", "colorStack",
                              "uvRect", "spacingX", "spacingY"})
        EXPECT_NE(font->FindField(field), nullptr) << field;
    for (const char* property : {"material", "uvRect", "spacingX", "spacingY", "size", "texture"})
        EXPECT_NE(font->FindProperty(property), nullptr) << property;
}
