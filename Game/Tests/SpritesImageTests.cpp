/*
 * Checks that the sprite kit's managed image, registered by the fixture, finds the kit's classes
 * by name and gives the same class object as ClassOf.
 */
#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/Kit/BetterList.h"
#include "Game/Sprites/Kit/ByteReader.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"

using Game::Tests::SpritesTest;

TEST_F(SpritesTest, ImageListsTheKitsClasses)
{
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->FindClass(Game::kSpritesNamespace, "ByteReader"), nullptr);
    EXPECT_EQ(image->FindClass(Game::kSpritesNamespace, "ByteReader"), managed::ClassOf<Game::ByteReader>());
    // In managed names the backtick is followed by the number of type parameters, and a plus sign
    // separates a nested type from its outer one.
    for (const char* generic : {"BetterList`1", "BetterListEnumerator`1", "BetterList`1+CompareFunc"})
        EXPECT_NE(image->FindClass(Game::kSpritesNamespace, generic), nullptr) << generic;
}
