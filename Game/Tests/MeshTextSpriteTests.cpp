// The text sprite's managed class as the image declares it, and a new sprite's state before the engine fills its
// stored fields. Everything the sprite does needs the engine: Tools/ContentBuilder/Tests/SpriteScene.

#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

#include <string>

using Game::MeshTextSprite;
using Game::Tests::SpritesTest;

namespace {

// Looks up a class of the sprites image by name, nested types with a "+". A missing image gives
// null just as a missing class does, so assert the result before dereferencing it.
const managed::Class* TextSpriteClass(const char* name)
{
    managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    return image ? image->FindClass(Game::kSpritesNamespace, name) : nullptr;
}

} // namespace

TEST_F(SpritesTest, TextSpriteIsAMeshSpriteAndAFontUser)
{
    const managed::Class* klass = TextSpriteClass("MeshTextSprite");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass->GetParent(), TextSpriteClass("MeshSpriteBase"));
    EXPECT_TRUE(klass->IsSubclassOf(TextSpriteClass("IMeshTextFontUser"), true));

    const managed::Class* effect = TextSpriteClass("MeshTextSprite+Effect");
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->IsEnum());
    // Asserted because index 2 is read next. Outline is expected at position 2 with the value 2,
    // so an entry inserted before it fails here.
    ASSERT_EQ(effect->GetEnumValues().size(), 3u);
    EXPECT_EQ(effect->GetEnumValues()[2].name, "Outline");
    EXPECT_EQ(effect->GetEnumValues()[2].value, 2);
    // The field has to be declared with the enum type itself; a plain integer field would not
    // match.
    EXPECT_EQ(klass->FindField("effect")->GetTypeClass(), effect);
}

// What the scene stores, and what is the running sprite's own (kept out of the scene, traced all the same).
TEST_F(SpritesTest, TextSpriteStoresItsSettingsNotItsBuffers)
{
    const managed::Class* klass = TextSpriteClass("MeshTextSprite");
    ASSERT_NE(klass, nullptr);
    struct Case
    {
        const char* field;
        // Covers only the fields listed: a field added to the sprite needs its own row to have its
        // storage checked.
        bool stored;
    };
    const Case cases[] = {
        {"font", true},         {"text", true},           {"lineWidth", true},      {"legacyLineWidth", true},
        {"color", true},        {"effectColor", true},    {"glyphScale", true},     {"rightEdgeX", true},
        {"aspectCorrect", true}, {"processedText", false}, {"printedSize", false},   {"changed", false},
        {"lastText", false},    {"geometry", false},      {"vertexList", false},    {"meshA", false},
    };
    for (const Case& c : cases)
    {
        const managed::Field* field = klass->FindField(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        // The flag marks what is left out, so a stored field is one where the bit is 0.
        EXPECT_EQ((field->GetFlags() & managed::kFieldNotSerialized) == 0, c.stored) << c.field;
    }
    // Font and Text are the properties, font and text the stored fields above; the names differ by
    // case alone.
    for (const char* property : {"Font", "Text", "EffectStyle", "LineHeight", "HasChanged", "PrintedSize"})
        EXPECT_NE(klass->FindProperty(property), nullptr) << property;
}

TEST_F(SpritesTest, NewTextSpriteStartsEmptyWithProcessingRequested)
{
    managed::Ref<MeshTextSprite> sprite = managed::New<MeshTextSprite>();
    // The text starts as an empty string but processedText as null, so an empty result and one not
    // yet made can be told apart.
    ASSERT_TRUE(sprite->text);
    EXPECT_EQ(sprite->text->GetLength(), 0u);
    EXPECT_FALSE(sprite->processedText);
    EXPECT_TRUE(sprite->supportEncoding);
    EXPECT_TRUE(sprite->multiLine);
    EXPECT_EQ(sprite->defaultLineWidth, -1);
    EXPECT_EQ(sprite->symbolTint, Game::MeshTextFont::SymbolTint::Plain);
    EXPECT_EQ(sprite->alignment, Game::MeshTextFont::LineAlignment::Center);
    EXPECT_EQ(sprite->effect, MeshTextSprite::Effect::None);
    EXPECT_EQ(sprite->effectColor.a, 1.0f);
    EXPECT_EQ(sprite->effectColor.r, 0.0f);
    EXPECT_EQ(sprite->color.r, 1.0f);
    EXPECT_TRUE(sprite->shouldProcess);
    // True before any value has been written. Recording the values with set_HasChanged(false) ends
    // this state, as the next test shows.
    EXPECT_TRUE(sprite->get_HasChanged());
    EXPECT_EQ(sprite->geometryMatrix.m00, 1.0f);
    EXPECT_EQ(sprite->geometryMatrix.m33, 1.0f);
    EXPECT_TRUE(sprite->geometry && sprite->vertexList && sprite->normalList && sprite->tangentList &&
                sprite->uvList && sprite->colorList);
    EXPECT_TRUE(sprite->useMeshA);
    // The base's defaults come with it.
    EXPECT_TRUE(sprite->fitCollider);
    EXPECT_EQ(sprite->referenceResolution.x, 640.0f);
}

// Recording processed values clears the request; a later write of a tracked value asks again.
TEST_F(SpritesTest, HasChangedComparesTheTrackedValues)
{
    managed::Ref<MeshTextSprite> sprite = managed::New<MeshTextSprite>();
    // Gives the cases a baseline. On a new sprite get_HasChanged is already true, so without this
    // a write could not be told from the starting state.
    sprite->set_HasChanged(false);
    EXPECT_FALSE(sprite->get_HasChanged());
    struct Case
    {
        const char* name;
        void (*change)(MeshTextSprite&);
    };
    // Each row has to write a value that differs from the current one, or there is nothing to
    // detect: encoding and multi-line start true and so are set to false, and the effect goes from
    // None to Shadow. One sprite serves the whole table, so the changes add up from row to row.
    const Case cases[] = {
        {"text", [](MeshTextSprite& s) { s.text = managed::String::FromUtf8("x"); }},
        {"line width", [](MeshTextSprite& s) { s.lineWidth = 5; }},
        {"encoding", [](MeshTextSprite& s) { s.supportEncoding = false; }},
        {"multi-line", [](MeshTextSprite& s) { s.multiLine = false; }},
        {"password", [](MeshTextSprite& s) { s.password = true; }},
        {"last character", [](MeshTextSprite& s) { s.showLastPasswordChar = true; }},
        {"effect", [](MeshTextSprite& s) { s.effect = MeshTextSprite::Effect::Shadow; }},
        {"effect colour", [](MeshTextSprite& s) { s.effectColor = VelmoEngine::Color(1, 0, 0, 1); }},
    };
    for (const Case& c : cases)
    {
        c.change(*sprite);
        EXPECT_TRUE(sprite->get_HasChanged()) << c.name;
        // Makes the new value the baseline, so that the next row's result comes from its own write
        // and not from this one.
        sprite->set_HasChanged(false);
        EXPECT_FALSE(sprite->get_HasChanged()) << c.name;
    }
    // Asking directly sets both flags, with no tracked value written.
    sprite->set_HasChanged(true);
    EXPECT_TRUE(sprite->shouldProcess);
    EXPECT_TRUE(sprite->changed);
}
