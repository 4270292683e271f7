// The frame components' pieces that need no engine: the frame-name table, the quality-suffix strip, frame lists
// of the quad sprites and the frame players' lists, and the classes scenes name.

#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/Atlas/TPFramePlayers.h"
#include "Game/Sprites/Atlas/TPFrameVariants.h"
#include "Game/Sprites/Atlas/TPMeshTextureSwitcher.h"
#include "Game/Sprites/Atlas/TPSprite.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using Game::Tests::RaisedClass;
using Game::Tests::SpritesTest;
using managed::Ref;
using managed::String;

// Takes a non-null text only: the tables below turn their null entries into an empty Ref
// themselves, so a null key or name reaches the code under test as a null String and not as empty
// text.
Ref<String> FramePieceText(const char* text)
{
    return String::FromUtf8(text);
}

// A null String becomes "<null>", so a comparison can tell a null result from an empty one; the
// last row of the suffix table depends on that.
std::string FramePieceUtf8(const Ref<String>& text)
{
    return text ? text->ToUtf8() : std::string("<null>");
}

// The frame-name table is reached through a static getter and outlives a single test, so it is
// emptied on both sides of each one. A leftover key would change the entry count that the table
// test ends with.
class FramePiecesTest : public SpritesTest
{
protected:
    void SetUp() override
    {
        SpritesTest::SetUp();
        Game::TPFrameNameTable::GetTable()->Clear();
    }
    void TearDown() override { Game::TPFrameNameTable::GetTable()->Clear(); }
};

TEST_F(FramePiecesTest, FrameNameTableAnswersTheLastNameSetForAKey)
{
    using Game::TPFrameNameTable;
    struct Step
    {
        const char* setKey;  // null: no Set in this step
        const char* setName; // null: a null name
        const char* getKey;  // null: a null key
        const char* expected;
    };
    // The rows run in order on one table, so each row also sees what the earlier ones set. The
    // third row sets "menu" and reads "hud", which shows that a new key leaves the others alone.
    const Step steps[] = {
        {nullptr, nullptr, "hud", ""},    // never set: the empty text
        {"hud", "hud_atlas", "hud", "hud_atlas"},
        {"menu", "menu_atlas", "hud", "hud_atlas"},
        {"hud", "hud2", "hud", "hud2"},    // a key set again takes the new name
        {nullptr, nullptr, "HUD", ""},     // keys are case-sensitive
        {"blank", nullptr, "blank", ""},   // a null name reads as the empty text
        {nullptr, nullptr, nullptr, ""},   // a null key was never set
        {"", "empty_key", "", "empty_key"},
    };
    for (const Step& step : steps)
    {
        // A row without a key skips Set, which raises on a null key; that case is checked on its
        // own after the loop.
        if (step.setKey)
            TPFrameNameTable::Set(FramePieceText(step.setKey),
                                  step.setName ? FramePieceText(step.setName) : Ref<String>());
        Ref<String> got = TPFrameNameTable::Get(step.getKey ? FramePieceText(step.getKey) : Ref<String>());
        // Get must give a String even for a key never set, and the next line dereferences it, so a
        // null ends the test here.
        ASSERT_TRUE(got);
        EXPECT_EQ(got->ToUtf8(), step.expected) << (step.getKey ? step.getKey : "<null>");
    }
    // The two calls treat a null key differently: Get answers the empty text, Set raises.
    EXPECT_EQ(RaisedClass([] { TPFrameNameTable::Set(nullptr, FramePieceText("x")); }),
              managed::ClassOf<managed::ArgumentNullException>());
    // The four entries are "hud", "menu", "blank" and the empty key. Setting "hud" again replaced
    // its entry, "blank" counts although its name was null, and neither the lookups nor the
    // refused Set added anything.
    EXPECT_EQ(TPFrameNameTable::GetTable()->GetCount(), 4);
}

TEST_F(FramePiecesTest, StripQualitySuffixRemovesOnlyATrailingHighQualitySuffix)
{
    struct Case
    {
        const char* text;  // null: none
        const char* expected;
    };
    // The suffix has three characters and is cut only when at least one more stands before it:
    // "a@2x" has four and gives "a", while "@2x" alone stays. The cut is made once and only at the
    // very end, so "ui@2x@2x" loses its last three characters and keeps the first suffix.
    const Case cases[] = {
        {"ui@2x", "ui"},
        {"a@2x", "a"},            // 4 characters: stripped
        {"@2x", "@2x"},           // 3 characters: too short
        {"ui", "ui"},
        {"ui@2X", "ui@2X"},       // ordinal comparison
        {"ui@2x@2x", "ui@2x"},    // one suffix only
        {"ui@2x.png", "ui@2x.png"},
        {"", ""},
        {nullptr, "<null>"},
    };
    for (const Case& c : cases)
    {
        const Ref<String> text = c.text ? FramePieceText(c.text) : Ref<String>();
        // A null text comes back as null and does not raise, which the helper shows as "<null>".
        EXPECT_EQ(FramePieceUtf8(Game::TPSprite::StripQualitySuffix(text)), c.expected) << (c.text ? c.text : "<null>");
    }
}

TEST_F(FramePiecesTest, AStaticSpriteKeepsTheLastFrameAddedAQuadSpriteKeepsThemAll)
{
    Ref<Game::TPStaticSprite> still = managed::New<Game::TPStaticSprite>();
    Ref<Game::TPSprite> sprite = managed::New<Game::TPSprite>();
    for (const char* name : {"a.png", "b.png", "c.png"})
    {
        // Through the interface, as frame sources add them.
        Ref<Game::ITPFrameTarget> stillTarget(static_cast<Game::ITPFrameTarget*>(still.Get()));
        // The call goes through the interface, so it must still arrive at the static sprite's own
        // AddFrame, which replaces the frame held. The base version would have appended and left
        // three frames.
        stillTarget->AddFrame(Game::TPSpriteFrame::Create(FramePieceText(name), FramePieceText("ui")));
        sprite->AddFrame(Game::TPSpriteFrame::Create(FramePieceText(name), FramePieceText("ui")));
    }
    // The count is asserted, not merely expected, because the next line indexes the list.
    ASSERT_EQ(still->frames->GetCount(), 1);
    EXPECT_EQ((*still->frames)[0]->frameName->ToUtf8(), "c.png");
    ASSERT_EQ(sprite->frames->GetCount(), 3);
    EXPECT_EQ((*sprite->frames)[2]->frameName->ToUtf8(), "c.png");

    // By name through the runtime, as scripts call it: the static sprite's own.
    const managed::Method* add = managed::ClassOf<Game::TPSprite>()->FindMethod("AddFrame", 1, 0);
    ASSERT_NE(add, nullptr);
    const managed::Value argument =
        managed::Value::FromObject(Game::TPSpriteFrame::Create(FramePieceText("d.png"), FramePieceText("ui")));
    // The method was looked up on TPSprite but the receiver is a TPStaticSprite. The invocation
    // has to choose the implementation by the receiver's class: the count stays 1 and "d.png"
    // replaces "c.png", where the base implementation would have made it 2.
    add->Invoke(still.Get(), std::span<const managed::Value>(&argument, 1), nullptr);
    ASSERT_EQ(still->frames->GetCount(), 1);
    EXPECT_EQ((*still->frames)[0]->frameName->ToUtf8(), "d.png");
}

TEST_F(FramePiecesTest, ANewSpriteStartsOpaqueWhiteWithoutFrames)
{
    Ref<Game::TPSprite> sprite = managed::New<Game::TPSprite>();
    EXPECT_EQ(sprite->frames->GetCount(), 0);
    EXPECT_EQ(sprite->materials->GetCount(), 0);
    EXPECT_EQ(sprite->alpha, 1.0f);
    EXPECT_TRUE(sprite->tint.Equals(VelmoEngine::Color::get_white()));
    // The name of a sprite that was never given one reads as empty text, not null, so callers may
    // dereference it.
    EXPECT_EQ(sprite->GetSpriteName()->ToUtf8(), "");
    // A frame made without Create must be usable too: index 0 and an empty name that is not null.
    Ref<Game::TPSpriteFrame> frame = managed::New<Game::TPSpriteFrame>();
    EXPECT_EQ(frame->frameIndex, 0);
    EXPECT_EQ(frame->frameName->ToUtf8(), "");
}

TEST_F(FramePiecesTest, TPAnimationCountsItsFramesAsOfTheLastAdd)
{
    Ref<Game::TPAnimation> player = managed::New<Game::TPAnimation>();
    // Frame numbers count from 1 in this player, so the default already names the first frame.
    // TPMeshAnimation starts at 0 instead, which is no valid number for its SetFrame.
    EXPECT_EQ(player->currentFrame, 1);
    EXPECT_EQ(player->fps, 30);
    EXPECT_FALSE(player->loop);
    // No list before the first ClearFrames.
    using Frames = Game::TPAnimation::FrameArray;
    Ref<Frames> two = Frames::Create({managed::New<Game::TPAtlasTexture>(), managed::New<Game::TPAtlasTexture>()});
    // ClearFrames is what creates the list, so it has to come before the first AddFrames, which
    // raises without it.
    EXPECT_EQ(RaisedClass([&] { player->AddFrames(two); }), managed::ClassOf<managed::NullReferenceException>());
    player->ClearFrames();
    player->AddFrames(two);
    player->AddFrames(Frames::Create({managed::New<Game::TPAtlasTexture>()}));
    // The count covers the whole list after the add, 2 + 1 = 3, not only the frames of the last
    // call.
    EXPECT_EQ(player->frameCount, 3);
    EXPECT_EQ(player->frames->GetCount(), 3);
    // Clearing leaves the count of the last add.
    player->ClearFrames();
    EXPECT_EQ(player->frames->GetCount(), 0);
    // frameCount is written by AddFrames alone here, so after a clear it disagrees with the list
    // until the next add. Code that needs the current number has to ask the list.
    EXPECT_EQ(player->frameCount, 3);
    EXPECT_EQ(RaisedClass([&] { player->AddFrames(nullptr); }), managed::ClassOf<managed::ArgumentNullException>());
    // Nothing to draw: an empty list, or a frame number the list does not reach.
    Ref<Game::TPAtlasTexture> drawn;
    VelmoEngine::Rect rect;
    EXPECT_FALSE(player->GetDrawnFrame(drawn, rect));
    player->AddFrames(Frames::Create({managed::New<Game::TPAtlasTexture>()}));
    // The list holds one frame and number 2 points just past it. GetDrawnFrame answers false for
    // that, while GetWidth raises, so a caller that cannot be sure of the number should ask
    // GetDrawnFrame first.
    player->currentFrame = 2;
    EXPECT_FALSE(player->GetDrawnFrame(drawn, rect));
    EXPECT_EQ(RaisedClass([&] { player->GetWidth(); }), managed::ClassOf<managed::ArgumentOutOfRangeException>());
    player->currentFrame = 1;
    EXPECT_TRUE(player->GetDrawnFrame(drawn, rect));
    player->SetPosition(3.0f, 4.0f);
    player->SetScale(2.0f);
    EXPECT_EQ(player->GetPosition().x, 3.0f);
    EXPECT_EQ(player->GetPosition().y, 4.0f);
    EXPECT_EQ(player->GetScale(), 2.0f);
}

TEST_F(FramePiecesTest, TPMeshAnimationIgnoresNumbersPastItsFramesAndRefusesThoseBelowOne)
{
    Ref<Game::TPMeshAnimation> player = managed::New<Game::TPMeshAnimation>();
    EXPECT_EQ(player->fps, 25.0f);
    EXPECT_TRUE(player->playOnStart);
    EXPECT_TRUE(player->loop);
    EXPECT_EQ(player->currentFrame, 0);
    // No frames resolved yet: every number past none is ignored, 0 and below are out of range.
    player->SetFrame(1);
    player->SetFrame(7);
    // Numbers count from 1, so 0 already lies before the first frame. Unlike the numbers past the
    // end, these raise even when there are no frames at all.
    for (int32_t n : {0, -1})
        EXPECT_EQ(RaisedClass([&] { player->SetFrame(n); }), managed::ClassOf<managed::IndexOutOfRangeException>())
            << n;
    // No keys resolve to an empty list.
    player->ResolveFrames();
    // ResolveFrames leaves an array of length 0 and not null when there are no keys, so its length
    // can be read straight away.
    ASSERT_TRUE(player->frameList);
    EXPECT_EQ(player->frameList->GetLength(), 0);
    // The same number is tried again now that the list exists: 0 is out of range with an empty
    // list just as it was before resolving.
    EXPECT_EQ(RaisedClass([&] { player->SetFrame(0); }), managed::ClassOf<managed::IndexOutOfRangeException>());
}

TEST_F(FramePiecesTest, ScenesFindEachComponentClassWithItsParent)
{
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    ASSERT_NE(image, nullptr);
    struct Case
    {
        const char* name;
        const char* parent;
    };
    // The classes are looked up by text, so renaming one or giving it another parent fails here
    // with the class name in the message, even where the C++ code still compiles.
    const Case cases[] = {
        {"TPSprite", "MonoBehaviour"},
        {"TPStaticSprite", "TPSprite"},
        {"TPMeshAnimation", "TPTextureBase"},
        {"TPAnimation", "MonoBehaviour"},
        {"TPMeshTextureSwitcher", "MonoBehaviour"},
        {"TPEmptyBehaviour", "MonoBehaviour"},
        {"TPMeshAnimationVariant", "TPMeshAnimation"},
        {"TPMeshSpriteAnimationVariant", "TPMeshSpriteAnimation"},
        {"TPMeshTextureVariantA", "TPMeshTexture"},
        {"TPMeshTextureVariantB", "TPMeshTexture"},
        {"TPSkinnedMeshTextureVariant", "TPSkinnedMeshTexture"},
        {"TPSpriteAnimationVariant", "TPSpriteAnimation"},
        {"TPSpriteVariant", "TPSprite"},
        {"TPSpriteTextureVariant", "TPSpriteTexture"},
        {"TPStaticSpriteVariant", "TPStaticSprite"},
    };
    for (const Case& c : cases)
    {
        const managed::Class* klass = image->FindClass(Game::kSpritesNamespace, c.name);
        ASSERT_NE(klass, nullptr) << c.name;
        ASSERT_NE(klass->GetParent(), nullptr) << c.name;
        EXPECT_EQ(klass->GetParent()->GetName(), c.parent) << c.name;
    }
    // The frame entry is stored by value in the sprites' lists; the interface is one.
    const managed::Class* frame = image->FindClass(Game::kSpritesNamespace, "TPSpriteFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->GetFlags() & managed::kClassSerializable, 0u);
    const managed::Class* target = image->FindClass(Game::kSpritesNamespace, "ITPFrameTarget");
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(managed::ClassOf<Game::TPSprite>()->IsSubclassOf(target, true));
}

TEST_F(FramePiecesTest, TheSettingsAreStoredWithTheSceneAndTheRunTimeStateIsNot)
{
    struct Case
    {
        const managed::Class* klass;
        const char* field;
        bool stored;
    };
    const managed::Class* sprite = managed::ClassOf<Game::TPSprite>();
    const managed::Class* mesh = managed::ClassOf<Game::TPMeshAnimation>();
    const managed::Class* gui = managed::ClassOf<Game::TPAnimation>();
    const managed::Class* switcher = managed::ClassOf<Game::TPMeshTextureSwitcher>();
    // Each row is checked on the class named in it, because the same field name can differ between
    // classes: "frames" is stored for TPSprite but not for TPAnimation, whose list is filled at
    // run time through AddFrames.
    const Case cases[] = {
        {sprite, "frames", true},         {sprite, "pivotCenter", true},   {sprite, "followCollider", true},
        {sprite, "startFrame", true},     {sprite, "meshTexture", false},  {sprite, "materials", false},
        {sprite, "spriteName", false},    {sprite, "alpha", false},        {mesh, "frameNames", true},
        {mesh, "fps", true},              {mesh, "frameList", false},      {mesh, "currentFrame", false},
        {gui, "frames", false},           {gui, "fps", true},              {switcher, "loadMaterial", true},
        {switcher, "meshTexture", false},
    };
    for (const Case& c : cases)
    {
        const managed::Field* field = c.klass->FindField(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        const uint32_t flags = field->GetFlags();
        // A field counts as stored when it is public and does not carry the not-serialized flag;
        // both have to hold. Run-time state can therefore stay public for other code as long as it
        // carries that flag.
        const bool stored = (flags & managed::kFieldPublic) != 0 && (flags & managed::kFieldNotSerialized) == 0;
        EXPECT_EQ(stored, c.stored) << c.klass->GetName() << "." << c.field;
    }
}

} // namespace
