/*
 * Asks the managed runtime for the text classes and their members by name, as a script would, and
 * fails when a lookup finds nothing. Classes come from the sprites image by namespace and name, or
 * from ClassOf for a C++ type; fields, properties and methods are then looked up on the class
 * object. The names are plain strings, so renaming a member on one side alone still compiles and
 * is caught by a failed lookup here. What the methods compute is not checked.
 */
#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/MeshSprites/MeshTextFont.h"
#include "Game/Sprites/MeshSprites/MeshTextGeometry.h"
#include "Game/Sprites/Kit/SpriteTools.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Core/MonoBehaviour.h"

using Game::Tests::SpritesTest;

TEST_F(SpritesTest, TextClassesAreDeclared)
{
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    ASSERT_NE(image, nullptr);
    // A "+" joins a nested type to its outer one, so MeshTextFont::LineAlignment is found as
    // "MeshTextFont+LineAlignment".
    for (const char* name : {"SpriteTools", "SpriteMath", "MeshTextFont", "MeshTextFont+LineAlignment",
                             "MeshTextFont+SymbolTint", "IMeshTextFontUser", "MeshTextGeometry"})
        EXPECT_NE(image->FindClass(Game::kSpritesNamespace, name), nullptr) << name;
    const managed::Class* font = managed::ClassOf<Game::MeshTextFont>();
    ASSERT_NE(font, nullptr);
    for (const char* field : {"material", "owner", "bitmapFont", "textureName", "loadedTexture", "colorStack",
                              "uvRect", "spacingX", "spacingY"})
        EXPECT_NE(font->FindField(field), nullptr) << field;
    // material, uvRect, spacingX and spacingY are looked up both as fields and as properties, so
    // both declarations have to stay.
    for (const char* property : {"material", "uvRect", "spacingX", "spacingY", "size", "texture"})
        EXPECT_NE(font->FindProperty(property), nullptr) << property;
}

TEST_F(SpritesTest, TextMembersScriptsCallByName)
{
    struct Case
    {
        const managed::Class* klass;
        const char* method;
        // Parameter count without the object the method is called on: MeasureText(text, encoding,
        // tint) is 3. It also tells overloads apart, as in the three WrapText rows.
        int arity;
    };
    const managed::Class* font = managed::ClassOf<Game::MeshTextFont>();
    const managed::Class* tools = managed::ClassOf<Game::SpriteTools>();
    const managed::Class* math = managed::ClassOf<Game::SpriteMath>();
    const managed::Class* geometry = managed::ClassOf<Game::MeshTextGeometry>();
    const Case cases[] = {
        {font, "MeasureText", 3},        {font, "WrapText", 5},          {font, "WrapText", 4},
        {font, "WrapText", 3},           {font, "TerminateLine", 1},     {font, "EmitGlyphs", 10},
        {font, "LoadTexture", 0},        {font, "RefreshTextSprites", 0}, {font, "IsSameFont", 1},
        {font, "FontsMatch", 2},         {font, "LogNotice", 0},         {font, "get_texture", 0},
        {font, "set_spacingX", 1},       {font, "get_size", 0},          {tools, "StripColorCodes", 1},
        {tools, "ParseColorCode", 3},    {tools, "ParseHexColor", 2},    {tools, "FindAllOfType", 1},
        {tools, "AngleDirection", 3},    {tools, "SignedAngle360", 3},   {tools, "TypeLabelOf", 1},
        {tools, "HierarchyPath", 1},     {tools, "FormatClock", 2},      {math, "HexDigitValue", 1},
        {math, "ConvertToPixels", 4},    {math, "ConvertToTexCoords", 3}, {math, "MakePixelPerfect", 1},
        {geometry, "get_HasGeometry", 0}, {geometry, "get_IsTransformed", 0}, {geometry, "Clear", 0},
        {geometry, "TransformVertices", 2}, {geometry, "AppendTo", 5},
    };
    for (const Case& c : cases)
    {
        // Stops the test on a null class. The checks after the loop use tools, font and geometry
        // without testing them again, so each of them needs at least one row in the table.
        ASSERT_NE(c.klass, nullptr) << c.method;
        EXPECT_NE(c.klass->FindMethod(c.method, c.arity), nullptr) << c.klass->GetFullName() << "." << c.method;
    }
    EXPECT_TRUE(tools->IsSubclassOf(managed::ClassOf<VelmoEngine::MonoBehaviour>(), false));
    EXPECT_TRUE(font->IsSubclassOf(managed::ClassOf<VelmoEngine::MonoBehaviour>(), false));
    const managed::Class* user = managed::ClassOf<Game::IMeshTextFontUser>();
    ASSERT_NE(user, nullptr);
    EXPECT_NE(user->FindMethod("GetLayoutLineHeight", 0), nullptr);
    EXPECT_NE(user->FindProperty("Font"), nullptr);
    for (const char* field : {"vertices", "uvs", "colors", "transformed", "normal", "tangent"})
        EXPECT_NE(geometry->FindField(field), nullptr) << field;
}
