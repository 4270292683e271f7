// Text sprites against the real engine, headless: objects made through the managed API (a mesh filter, a mesh
// renderer with a material, a box collider), a main camera whose aspect the tests set, and the sprite camera.
// Frames run as the player runs them; the text-filled notification, counted by a script on the text's object,
// tells how often the text was rebuilt.

#include "Game/Core/GameStrings.h"
#include "Game/Core/Language.h"
#include "Game/Core/LocalizationSettings.h"
#include "Game/Sprites/Kit/BMFont.h"
#include "Game/Sprites/MeshSprites/MeshTextFont.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ResourcesCalls.h"
#include "ScriptApi/Core/ScriptableObject.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "ScriptApi/Device/DeviceCalls.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Player/PlayerScriptBindingHooks.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/ContentBuilder/Tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using Game::MeshTextFont;
using Game::MeshTextSprite;
using managed::Ref;
using VelmoEngine::Color;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using Effect = MeshTextSprite::Effect;
using LineAlignment = MeshTextFont::LineAlignment;

// The device generation the quality settings read; 2 is an older device (no quality suffix), 0 (unknown) is
// high-end.
int32_t& TextSpriteGenerationValue()
{
    // Tests run as an older device unless they write another value through the returned reference.
    // The value outlives the test that wrote it, so whoever changes it has to put 2 back, as the
    // high-quality page test does when it ends.
    static int32_t s_Generation = 2;
    return s_Generation;
}

// SetUp registers this as the engine call for the device generation. It reads the value afresh at
// each call, so a test can switch generation between two texts without registering anything again.
int32_t TextSpriteGeneration()
{
    return TextSpriteGenerationValue();
}

// Counts the text-filled notifications its object receives.
class TextFilledCounter : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", TextFilledCounter, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, fills)
    VELMO_METHODS(OnTextFilled)
    void OnTextFilled() { ++fills; }
    // Starts at zero with each new component, so right after the first frame the count itself says
    // how often the text was filled. Later steps compare it with a count taken before.
    int32_t fills = 0;
};

// Registered during static initialisation, before the tests run, so that the counter's class is
// declared by the time MakeText adds it as a component.
monotest::ScriptImageRegistration s_TextSpriteScripts("TextSpriteTestScripts", [](managed::Image& image) {
    managed::DeclareScriptClasses<TextFilledCounter>(image);
});

Ref<managed::String> TextSpriteText(const char* text)
{
    return managed::String::FromUtf8(text);
}

// A null string gets a visible text of its own, so that a failed comparison prints something
// readable instead of going through a null reference.
std::string TextSpriteUtf8(const Ref<managed::String>& text)
{
    return text ? text->ToUtf8() : std::string("<null>");
}

// One quad of the text's corner order at (x, y) of the given size.
void TextSpriteAddQuad(MeshTextSprite& sprite, float x, float y, float w, float h)
{
    // The given y is the top edge, with y pointing up: the corners run top left, top right, bottom
    // right, bottom left. A quad at (2, 1) of size 2 by 2 thus covers x from 2 to 4 and y from 1
    // down to -1.
    const Vector3 corners[4] = {{x, y, 0}, {x + w, y, 0}, {x + w, y - h, 0}, {x, y - h, 0}};
    for (const Vector3& corner : corners)
    {
        // The three lists must grow together, one texture coordinate and one colour per vertex, as
        // the upload refuses lists of different lengths. The values of the last two do not matter
        // to the tests that use this helper.
        sprite.vertexList->Add(corner);
        sprite.uvList->Add(Vector2(0, 0));
        sprite.colorList->Add(Color(1, 1, 1, 1));
    }
}

// The scene shared by the tests: two tagged cameras, one material with a small page texture, and
// one font of eleven glyphs. Texts come from MakeText, which ties them to that font and material.
// Objects made through MakeObject are destroyed by TearDown, while native objects and assets are
// handed to KeepForTearDown.
class TextSpriteSceneTest : public builderscene::SceneTest
{
protected:
    void SetUp() override
    {
        builderscene::SceneTest::SetUp();
        // The tag is stored in UTF-16 but the tag functions take a narrow string, so each unit is
        // cut down to one char. That keeps the name intact as long as the tag is plain ASCII.
        const EngineString spriteTag(std::string(Game::SpriteStrings::kSpriteCameraTag.begin(),
                                                 Game::SpriteStrings::kSpriteCameraTag.end())
                                         .c_str());
        // A negative result means the tag is unknown. The check matters because the tag table can
        // outlive one test: without it, each later SetUp in the same process would register the
        // defaults again.
        if (StringToTag(EngineString("MainCamera")) < 0)
            RegisterDefaultTagsAndLayers();
        VelmoEngine::EngineCall::RegisterEngineCall(VelmoEngine::EngineCall::iPhone_get_generation,
                                                    &TextSpriteGeneration);
        if (StringToTag(spriteTag) < 0)
        {
            // Looks for the first user tag whose name is still empty, so that a tag registered by
            // someone else keeps its number. With the first two user slots taken, for instance,
            // the sprite camera's tag gets the third.
            UInt32 tag = kFirstUserTag;
            while (!TagToString(tag).empty())
                ++tag;
            RegisterTag(tag, spriteTag);
        }
        m_MainCamera = MakeObject("Main Camera");
        m_MainCamera->set_tag(TextSpriteText("MainCamera"));
        m_Camera = m_MainCamera->AddComponent<VelmoEngine::Camera>();
        // 4:3 is the neutral aspect: both the narrower and the wider correction mode leave a text
        // alone at it. Tests that want a correction set another aspect before they make their
        // text.
        SetAspect(4.0f / 3.0f);
        Ref<VelmoEngine::GameObject> spriteCamera = MakeObject("Sprite Camera");
        spriteCamera->set_tag(managed::String::FromUtf16(Game::SpriteStrings::kSpriteCameraTag));
        spriteCamera->AddComponent<VelmoEngine::Camera>();

        // Without a shader the material keeps only the texture slots it was given.
        ::Material* native = ::Material::CreateForShader(nullptr, 0);
        KeepForTearDown(native->GetInstanceID());
        // Indexing creates the empty texture slot. It has to exist before set_mainTexture below,
        // as a material without a shader has no other source for it.
        native->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")];
        m_Material = VelmoEngine::As<VelmoEngine::Material>(Ref<managed::Object>(GetOrCreateScriptingObject(native)));
        m_Page = VelmoEngine::Texture2D::Create(8, 8);
        KeepForTearDown(m_Page->GetInstanceID());
        m_Page->set_name(TextSpriteText("font page"));
        m_Material->set_mainTexture(m_Page);

        Ref<VelmoEngine::GameObject> fontObject = MakeObject("Font");
        m_Font = fontObject->AddComponent<MeshTextFont>();
        ASSERT_TRUE(m_Font);
        KeepScript(m_Font.Get());
        // MakeText gives the same material to each renderer, so the font and its texts start out
        // on the same page texture.
        m_Font->material = m_Material;
        // With a size of 10, one font pixel is 1/10 = 0.1 units at the default glyph scale.
        // Together with the advance of 10 below, each character moves the pen by one unit, which
        // keeps the expected numbers in the tests simple.
        m_Font->bitmapFont->size = 10;
        m_Font->bitmapFont->textureWidth = 64;
        m_Font->bitmapFont->textureHeight = 64;
        // Only the letters A to J and the space have glyphs. The space advances the pen but has no
        // area, so it gives no quad. Tests rely on digits and brackets having no glyph, so adding
        // some here would change their vertex counts.
        for (char16_t code : std::u16string(u"ABCDEFGHIJ "))
        {
            Ref<Game::sBMGlyph> glyph = managed::New<Game::sBMGlyph>();
            glyph->index = code;
            glyph->width = code == u' ' ? 0 : 8;
            glyph->height = code == u' ' ? 0 : 10;
            glyph->advance = 10;
            m_Font->bitmapFont->glyphs->Add(glyph);
        }
    }

    void TearDown() override
    {
        // Newest first, so the texts go before the font and the cameras that were made ahead of
        // them. The list can hold an object that a test has already destroyed itself, as happens
        // with the font's object.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            VelmoEngine::Object::DestroyImmediate(*it);
        m_Objects.clear();
        builderscene::SceneTest::TearDown();
    }

    // Objects should be made through here rather than with Create directly, since TearDown
    // destroys just those in the list.
    Ref<VelmoEngine::GameObject> MakeObject(const char* name)
    {
        Ref<VelmoEngine::GameObject> object = VelmoEngine::GameObject::Create(TextSpriteText(name));
        m_Objects.push_back(object);
        return object;
    }

    // The script asset the engine makes for a class added by type goes with the scene.
    void KeepScript(VelmoEngine::Object* script)
    {
        // An object without a native side, or one without a script asset, is passed over.
        if (auto* native = static_cast<MonoBehaviour*>(script->m_CachedPtr))
            if (native->GetScript() != nullptr)
                KeepForTearDown(native->GetScript()->GetInstanceID());
    }

    void SetAspect(float aspect)
    {
        // Written to the native camera, because a headless run has no window whose shape would
        // give the aspect a test needs.
        static_cast<::Camera*>(m_Camera->m_CachedPtr)->SetAspect(aspect);
    }

    // A text object: mesh filter, mesh renderer with the font's material, box collider, the text sprite and the
    // notification counter. The sprite starts (Start) in the next frame.
    Ref<MeshTextSprite> MakeText(const char* text, Vector3 position = Vector3())
    {
        // The filter, renderer and collider are there before the sprite, and the font and text are
        // written before its first frame. That first frame therefore finds everything it needs,
        // and a text with a font is filled exactly once in it.
        Ref<VelmoEngine::GameObject> object = MakeObject("Text");
        object->get_transform()->set_position(position);
        object->AddComponent<VelmoEngine::MeshFilter>();
        Ref<VelmoEngine::MeshRenderer> renderer = object->AddComponent<VelmoEngine::MeshRenderer>();
        renderer->set_sharedMaterial(m_Material);
        object->AddComponent<VelmoEngine::BoxCollider>();
        Ref<MeshTextSprite> sprite = object->AddComponent<MeshTextSprite>();
        KeepScript(sprite.Get());
        // Each call replaces the counter, so Fills() speaks for the newest text. A test with
        // several texts has to copy this member after each MakeText, or it loses sight of the
        // earlier ones.
        m_Counter = object->AddComponent<TextFilledCounter>();
        KeepScript(m_Counter.Get());
        sprite->set_Font(m_Font);
        sprite->set_Text(TextSpriteText(text));
        return sprite;
    }

    Ref<VelmoEngine::Mesh> MeshOf(MeshTextSprite& sprite)
    {
        // Tests hold on to this mesh across several uploads and rebuilds. That works because the
        // sprite empties and refills the filter's mesh instead of putting a new one in its place.
        return sprite.get_gameObject()->GetComponent<VelmoEngine::MeshFilter>()->get_mesh();
    }

    // Gives -1 when no text was made yet, which can't be mistaken for a text that was never
    // filled.
    int32_t Fills() const { return m_Counter ? m_Counter->fills : -1; }

    std::vector<Ref<VelmoEngine::GameObject>> m_Objects;
    Ref<VelmoEngine::GameObject> m_MainCamera;
    Ref<VelmoEngine::Camera> m_Camera;
    Ref<VelmoEngine::Material> m_Material;
    Ref<VelmoEngine::Texture2D> m_Page;
    Ref<MeshTextFont> m_Font;
    Ref<TextFilledCounter> m_Counter;
};

using builderscene::RunFrame;

// ----- Change tracking

TEST_F(TextSpriteSceneTest, WritesInOneFrameCostOneRebuild)
{
    LogCapture log;
    Ref<MeshTextSprite> sprite = MakeText("ABC");
    RunFrame();
    ASSERT_EQ(Fills(), 1) << log.Console();
    // The processing inside the rebuild raises no second one.
    RunFrame();
    EXPECT_EQ(Fills(), 1);

    // Each of these five writes would be reason enough for a rebuild. The setters just mark the
    // sprite, and the next frame does the work once for all of them, so the count goes from 1 to 2
    // and not to 6.
    sprite->set_Text(TextSpriteText("ABCD"));
    sprite->set_Color(Color(1, 0, 0, 1));
    sprite->set_EffectStyle(Effect::Shadow);
    sprite->set_LineWidth(300);
    sprite->SetCharacterScale(40.0f);
    RunFrame();
    EXPECT_EQ(Fills(), 2);
    RunFrame();
    EXPECT_EQ(Fills(), 2);
    // After the rebuild both kinds of change tracking are at rest, the explicit flag and the
    // comparison with the tracked values. The working lists are empty too, so the next rebuild
    // does not append to this one's quads.
    EXPECT_FALSE(sprite->changed);
    EXPECT_FALSE(sprite->get_HasChanged());
    EXPECT_EQ(sprite->vertexList->count, 0);
}

TEST_F(TextSpriteSceneTest, WritesThatChangeNothingDoNotRebuild)
{
    Ref<MeshTextSprite> sprite = MakeText("ABC");
    RunFrame();
    ASSERT_EQ(Fills(), 1);
    struct Case
    {
        const char* name;
        void (*write)(MeshTextSprite&);
        bool rebuilds;
    };
    // The rows run in order on one sprite and build on each other. The effect colour row leaves a
    // difference behind that the rebuild of the next row takes along, and that row still counts
    // one rebuild, not two.
    const Case cases[] = {
        {"the same text", [](MeshTextSprite& s) { s.set_Text(TextSpriteText("ABC")); }, false},
        {"a null text", [](MeshTextSprite& s) { s.set_Text(nullptr); }, false},
        {"the same colour", [](MeshTextSprite& s) { s.set_Color(Color(1, 1, 1, 1)); }, false},
        {"the same line width", [](MeshTextSprite& s) { s.set_LineWidth(0); }, false},
        {"an effect colour without effect", [](MeshTextSprite& s) { s.set_EffectColor(Color(0, 0, 1, 1)); },
         false},
        {"another colour", [](MeshTextSprite& s) { s.set_Color(Color(0, 1, 0, 1)); }, true},
        {"another text", [](MeshTextSprite& s) { s.set_Text(TextSpriteText("ABCD")); }, true},
        {"the line height", [](MeshTextSprite& s) { s.set_LineHeight(14); }, true},
    };
    for (const Case& c : cases)
    {
        // The difference is taken per row, so a rebuild caused by one row is not charged to the
        // next.
        const int32_t before = Fills();
        c.write(*sprite);
        RunFrame();
        EXPECT_EQ(Fills() - before, c.rebuilds ? 1 : 0) << c.name;
    }
    // The null written earlier did not clear the text: had it done so, that row would have
    // rebuilt. What remains is the last real write.
    EXPECT_EQ(TextSpriteUtf8(sprite->text), "ABCD");
}

// An effect colour written while no effect is drawn asks for nothing; the next rebuild for another reason
// processes the text again, as the tracked colour differs.
TEST_F(TextSpriteSceneTest, EffectColourWithoutEffectIsProcessedWithTheNextRebuild)
{
    Ref<MeshTextSprite> sprite = MakeText("ABC");
    RunFrame();
    sprite->set_EffectColor(Color(0, 0, 1, 1));
    // The two ways of seeing a change part here. The setter raised neither request flag, so no
    // frame will act on it, yet get_HasChanged compares the colour with the tracked one and
    // reports the difference.
    EXPECT_FALSE(sprite->changed);
    EXPECT_FALSE(sprite->shouldProcess);
    EXPECT_TRUE(sprite->get_HasChanged());
    // The colour write is the reason for a rebuild. While processing, the sprite also records the
    // effect colour, so the tracked value becomes blue and the comparison comes out even.
    sprite->set_Color(Color(0.5f, 0.5f, 0.5f, 1));
    RunFrame();
    EXPECT_FALSE(sprite->get_HasChanged());
    EXPECT_FALSE(Color::op_Inequality(sprite->lastEffectColor, Color(0, 0, 1, 1)));
}

// ----- Processing

TEST_F(TextSpriteSceneTest, PasswordMasksEveryCharacterOrAllButTheLast)
{
    Ref<MeshTextSprite> sprite = MakeText("");
    RunFrame();
    struct Case
    {
        const char* text;
        bool showLast;
        const char* shown;
    };
    const Case cases[] = {
        {"ABCDE", false, "*****"},
        {"ABCDE", true, "****E"},
        {"A", true, "A"},
        {"", false, ""},
        {"", true, ""},
    };
    for (const Case& c : cases)
    {
        sprite->set_Password(true);
        sprite->set_ShowLastPasswordChar(c.showLast);
        // No frame runs between the writes and the read: get_ProcessedText brings the text up to
        // date itself when something changed. With the last character shown, "ABCDE" becomes four
        // stars and the E, and a single "A" has nothing before it to mask.
        sprite->set_Text(TextSpriteText(c.text));
        EXPECT_EQ(TextSpriteUtf8(sprite->get_ProcessedText()), c.shown) << c.text << " " << c.showLast;
        if (std::string(c.text).empty())
        {
            // An empty text still reports a size of 1 by 1 and not 0, so callers that divide by
            // the printed size do not meet a zero.
            EXPECT_EQ(sprite->get_PrintedSize().x, 1.0f);
            EXPECT_EQ(sprite->get_PrintedSize().y, 1.0f);
        }
    }
}

TEST_F(TextSpriteSceneTest, PasswordWrittenFalseStillTurnsMultiLineAndEncodingOff)
{
    Ref<MeshTextSprite> sprite = MakeText("AB");
    sprite->set_Password(true);
    // Going back to false does not undo what the first write did. Whoever turns the password mode
    // off has to turn multi-line and encoding on again if they are wanted.
    sprite->set_Password(false);
    EXPECT_FALSE(sprite->password);
    EXPECT_FALSE(sprite->multiLine);
    EXPECT_FALSE(sprite->supportEncoding);
    sprite->set_Password(true);
    // The exclusion works the other way round as well: turning on multi-line, or encoding below,
    // ends the password mode, so the password never gets combined with either.
    sprite->set_MultiLine(true);
    EXPECT_FALSE(sprite->password);
    sprite->set_Password(true);
    sprite->set_SupportEncoding(true);
    EXPECT_FALSE(sprite->password);
}

TEST_F(TextSpriteSceneTest, ZeroLineWidthFallsBackToTheDefaultWidth)
{
    Ref<MeshTextSprite> sprite = MakeText("AB");
    struct Case
    {
        int32_t defaultWidth;
        int32_t start;
        int32_t written;
        int32_t stored;
    };
    // A written 0 means "use the default", and a default of -1 means there is none, so the 0
    // itself is stored. A written width other than 0, such as 80, is stored as it is even when a
    // default of 120 exists.
    const Case cases[] = {{120, 50, 0, 120}, {-1, 50, 0, 0}, {120, 50, 80, 80}, {-1, 0, 0, 0}};
    for (const Case& c : cases)
    {
        // The two fields are set directly, past the setter, so that the setter under test starts
        // from a known state.
        sprite->defaultLineWidth = c.defaultWidth;
        sprite->lineWidth = c.start;
        sprite->set_LineWidth(c.written);
        EXPECT_EQ(sprite->lineWidth, c.stored) << c.defaultWidth << " " << c.written;
    }
}

TEST_F(TextSpriteSceneTest, TheEscapeBecomesALineBreak)
{
    // The source holds a backslash and an n as two characters, which processing turns into one
    // line break. Seven units such as "AB\nCD" written out thus become five.
    Ref<MeshTextSprite> sprite = MakeText("AB\\nCD");
    EXPECT_EQ(TextSpriteUtf8(sprite->get_ProcessedText()), "AB\nCD");
}

// The printed width is at least the line width over the object's x scale when that scale is above 1.
TEST_F(TextSpriteSceneTest, PrintedWidthKeepsTheScaledLineWidthAsMinimum)
{
    Ref<MeshTextSprite> sprite = MakeText("A");
    struct Case
    {
        float scale;
        float least;
    };
    // At scale 2 the minimum is 300 / 2 = 150, far more than the one unit a single "A" takes. At 1
    // and 0.5 the line width sets no minimum, and just the general lower bound of 1 holds.
    const Case cases[] = {{2.0f, 150.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}};
    for (const Case& c : cases)
    {
        sprite->get_transform()->set_localScale(Vector3(c.scale, 1, 1));
        sprite->set_LineWidth(300);
        // From the second round on the line width is already 300 and writing it asks for nothing.
        // The new scale is therefore made to count by marking the sprite explicitly.
        sprite->MarkAsChanged();
        EXPECT_GE(sprite->get_PrintedSize().x, c.least) << c.scale;
        EXPECT_GE(sprite->get_PrintedSize().y, 1.0f) << c.scale;
        if (c.scale <= 1.0f)
        {
            // Shows that the minimum is really off at these scales: were it applied, the width
            // would be at least 300 at scale 1 and 600 at 0.5.
            EXPECT_LT(sprite->get_PrintedSize().x, 150.0f) << c.scale;
        }
    }
}

TEST_F(TextSpriteSceneTest, WithoutAFontThePrintedSizeIsOne)
{
    Ref<MeshTextSprite> sprite = MakeText("ABC");
    // The font is taken away before the first frame, so start-up itself has to cope without one.
    // The count stays at 0 because nothing is filled, and no exception may show in the log.
    sprite->set_Font(nullptr);
    EXPECT_EQ(sprite->get_PrintedSize().x, 1.0f);
    EXPECT_EQ(sprite->get_PrintedSize().y, 1.0f);
    LogCapture log;
    RunFrame();
    EXPECT_EQ(Fills(), 0);
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

// ----- Scales and the aspect correction

TEST_F(TextSpriteSceneTest, CharacterScaleInThousandths)
{
    Ref<MeshTextSprite> sprite = MakeText("AB");
    RunFrame();
    // A base scale that differs from the one written next makes the fallback visible. 40
    // thousandths give 0.04, while 0 means "no scale of its own" and brings back the base of 0.1.
    sprite->baseGlyphScale = Vector2(0.1f, 0.1f);
    sprite->SetCharacterScale(40.0f);
    EXPECT_FLOAT_EQ(sprite->glyphScale.x, 0.04f);
    EXPECT_FLOAT_EQ(sprite->glyphScale.y, 0.04f);
    EXPECT_TRUE(sprite->changed);
    sprite->SetCharacterScale(0.0f);
    EXPECT_FLOAT_EQ(sprite->glyphScale.x, 0.1f);
}

TEST_F(TextSpriteSceneTest, FirstUpdateTakesTheFontIntoUse)
{
    Ref<MeshTextSprite> sprite = MakeText("AB");
    RunFrame();
    // One font pixel per unit of character size; the line height from the font.
    EXPECT_FLOAT_EQ(sprite->glyphScale.x, 0.1f);
    EXPECT_FLOAT_EQ(sprite->glyphScale.y, 0.1f);
    // MakeText sets no line height, so start-up fills in the font's 10 and keeps it as the default
    // too. A text that already has a height keeps its own, as the start-up test further down
    // shows.
    EXPECT_EQ(sprite->lineHeight, 10);
    EXPECT_EQ(sprite->defaultLineHeight, 10);
    EXPECT_EQ(managed::ObjectOf(m_Font->owner.Get()), static_cast<managed::Object*>(sprite.Get()));
    EXPECT_EQ(sprite->normalTexture.Get(), static_cast<VelmoEngine::Texture*>(m_Page.Get()));
    EXPECT_EQ(sprite->defaultFont.Get(), m_Font.Get());
}

TEST_F(TextSpriteSceneTest, AspectModeTurnsTheCorrectionOnAgainstFourThirds)
{
    struct Case
    {
        Game::AspectMode mode;
        float aspect;
        bool corrected;
    };
    // 4:3 is about 1.333, so 16:9 at 1.778 counts as wider and 3:4 at 0.75 as narrower. Equality
    // counts as neither, which leaves Always as the one mode that corrects at 4:3.
    const Case cases[] = {
        {Game::AspectMode::WhenNarrower, 16.0f / 9.0f, false}, {Game::AspectMode::WhenNarrower, 4.0f / 3.0f, false},
        {Game::AspectMode::WhenNarrower, 3.0f / 4.0f, true},   {Game::AspectMode::WhenWider, 16.0f / 9.0f, true},
        {Game::AspectMode::WhenWider, 4.0f / 3.0f, false},     {Game::AspectMode::Always, 4.0f / 3.0f, true},
        {Game::AspectMode::None, 16.0f / 9.0f, false},
    };
    for (const Case& c : cases)
    {
        // The aspect and the mode both have to be in place before the frame in which the text
        // starts, as that is when the decision is made.
        SetAspect(c.aspect);
        Ref<MeshTextSprite> sprite = MakeText("AB", Vector3(3, 2, 0));
        sprite->aspectMode = c.mode;
        RunFrame();
        EXPECT_EQ(sprite->aspectCorrect, c.corrected) << static_cast<int>(c.mode) << " " << c.aspect;
    }
}

// 16:9 against 4:3: positions and glyph scales times 1.3333.
TEST_F(TextSpriteSceneTest, CorrectionScalesPositionAndGlyphScale)
{
    SetAspect(16.0f / 9.0f);
    Ref<MeshTextSprite> sprite = MakeText("AB", Vector3(3, 2, 0));
    // The flags are set by hand and no frame runs, so the aspect mode has no say and the
    // correction is looked at on its own. The factor is (16/9) / (4/3) = 4/3: x goes from 3 to 4,
    // y from 2 to 2.667, and the glyph scale from 0.03 to 0.04.
    sprite->aspectCorrect = true;
    sprite->verticalAspectCorrection = true;
    sprite->baseGlyphScale = Vector2(0.03f, 0.03f);
    sprite->ReapplyAspectCorrection();
    const Vector3 moved = sprite->get_transform()->get_position();
    EXPECT_NEAR(moved.x, 4.0f, 1e-4f);
    EXPECT_NEAR(moved.y, 2.6666667f, 1e-4f);
    EXPECT_NEAR(sprite->glyphScale.x, 0.04f, 1e-6f);
    EXPECT_TRUE(sprite->aspectApplied);
    // Once only: a second call changes nothing.
    sprite->ApplyAspectCorrectionOnce();
    // aspectApplied blocks the second call. Without it the factor would be applied again and x
    // would end at 5.333.
    EXPECT_NEAR(sprite->get_transform()->get_position().x, 4.0f, 1e-4f);
    // A character scale written later gets the factor too: 30 thousandths are 0.03, times 4/3
    // gives 0.04. Unlike the position, it is computed from the written value each time and so does
    // not build up.
    sprite->SetCharacterScale(30.0f);
    EXPECT_NEAR(sprite->glyphScale.x, 0.04f, 1e-6f);
}

// ----- Mesh building, from quads put into the lists as the glyph emission appends them

TEST_F(TextSpriteSceneTest, UploadCentresTheTextAndSizesTheCollider)
{
    Ref<MeshTextSprite> sprite = MakeText("", Vector3(1, 1, 0));
    RunFrame();
    // The two quads touch and form one box from x 2 to 6 and y 1 to -1, with its centre at (4, 0).
    // Centring shifts each vertex by -4 in x, so the first corner lands at -2 and the half sizes
    // are 2 and 1.
    TextSpriteAddQuad(*sprite, 2, 1, 2, 2);
    TextSpriteAddQuad(*sprite, 4, 1, 2, 2);
    // Called directly and not through a frame, so that the upload works on the quads put in above
    // and not on a fresh layout of the empty text.
    sprite->FillAndUpload(nullptr);
    Ref<VelmoEngine::Mesh> mesh = MeshOf(*sprite);
    ASSERT_EQ(mesh->get_vertexCount(), 8);
    const VelmoEngine::Bounds box = mesh->get_bounds();
    EXPECT_NEAR(box.center.x, 0.0f, 1e-5f);
    EXPECT_NEAR(box.center.y, 0.0f, 1e-5f);
    EXPECT_NEAR(box.extents.x, 2.0f, 1e-5f);
    EXPECT_NEAR(box.extents.y, 1.0f, 1e-5f);
    const Vector3 size = sprite->get_gameObject()->GetComponent<VelmoEngine::BoxCollider>()->get_size();
    EXPECT_NEAR(size.x, 4.0f, 1e-5f);
    EXPECT_NEAR(size.y, 2.0f, 1e-5f);
    EXPECT_NEAR(size.z, 0.0f, 1e-5f);
    // Centred text stays where it stands; the lists are empty again.
    EXPECT_NEAR(sprite->get_transform()->get_position().x, 1.0f, 1e-5f);
    EXPECT_EQ(sprite->vertexList->count, 0);
    ASSERT_TRUE(sprite->fittedVertices);
    EXPECT_NEAR((*sprite->fittedVertices)[0].x, -2.0f, 1e-5f);
    // The text's index order, two triangles per quad.
    Ref<managed::Array<int32_t>> triangles = mesh->get_triangles();
    const std::vector<int32_t> expected{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    EXPECT_EQ(std::vector<int32_t>(triangles->begin(), triangles->end()), expected);
}

// The right edge stays at its world x whatever the text's length; the left edge likewise; an edge recorded at
// exactly 0 is no anchor.
TEST_F(TextSpriteSceneTest, AnchoredEdgeStaysWhateverTheLength)
{
    struct Case
    {
        LineAlignment alignment;
        float edge;
        int quads;
        float x;  // the object's world x after the upload
    };
    // Each quad is 2 wide, so half the text's width equals the number of quads. A right edge at 5
    // gives 5 - 3 = 2 for three quads, a left edge at -5 gives -5 + 4 = -1 for four. The last two
    // rows have no usable anchor and keep the object at its 1.5.
    const Case cases[] = {
        {LineAlignment::Right, 5.0f, 1, 4.0f},  {LineAlignment::Right, 5.0f, 3, 2.0f},
        {LineAlignment::Right, 5.0f, 6, -1.0f}, {LineAlignment::Left, -5.0f, 1, -4.0f},
        {LineAlignment::Left, -5.0f, 4, -1.0f}, {LineAlignment::Right, 0.0f, 3, 1.5f},
        {LineAlignment::Center, 5.0f, 3, 1.5f},
    };
    for (const Case& c : cases)
    {
        Ref<MeshTextSprite> sprite = MakeText("", Vector3(1.5f, 0, 0));
        RunFrame();
        sprite->alignment = c.alignment;
        // The centred row gets a right edge as well, to show that the alignment decides and not
        // just the presence of a recorded edge.
        sprite->rightEdgeX = c.alignment == LineAlignment::Right || c.alignment == LineAlignment::Center ? c.edge : 0;
        sprite->leftEdgeX = c.alignment == LineAlignment::Left ? c.edge : 0;
        for (int q = 0; q < c.quads; ++q)
            TextSpriteAddQuad(*sprite, static_cast<float>(q) * 2, 0, 2, 1);
        sprite->FillAndUpload(nullptr);
        EXPECT_NEAR(sprite->get_transform()->get_position().x, c.x, 1e-4f)
            << static_cast<int>(c.alignment) << " " << c.edge << " " << c.quads;
    }
}

// 16 249 quads (64 996 vertices) are one mesh; 16 250 (65 000) are refused: the mesh is cleared, one error ends in
// the count, and the previous text's indices do not come back with the new vertices.
TEST_F(TextSpriteSceneTest, SixtyFiveThousandVerticesAreRefused)
{
    Ref<MeshTextSprite> sprite = MakeText("");
    RunFrame();
    for (int q = 0; q < 100; ++q)
        TextSpriteAddQuad(*sprite, static_cast<float>(q), 0, 1, 1);
    sprite->FillAndUpload(nullptr);
    Ref<VelmoEngine::Mesh> mesh = MeshOf(*sprite);
    ASSERT_EQ(mesh->get_triangles()->GetLength(), 600);

    struct Case
    {
        int quads;
        bool uploads;
    };
    // The order of the rows matters. The first refusal follows a small text, the accepted one
    // follows a refusal, and the last refusal follows a large mesh, so leftovers would show in
    // both directions.
    for (const Case c : {Case{16250, false}, Case{16249, true}, Case{16300, false}})
    {
        // A new capture for each row, so that an error logged by an earlier row can't satisfy or
        // spoil this one.
        LogCapture log;
        // The quads lie in a grid of 100 columns, but their places do not matter here. Only the
        // number of vertices, four times the quads, decides.
        for (int q = 0; q < c.quads; ++q)
            TextSpriteAddQuad(*sprite, static_cast<float>(q % 100), static_cast<float>(q / 100), 1, 1);
        sprite->FillAndUpload(nullptr);
        const int vertices = c.quads * 4;
        if (c.uploads)
        {
            EXPECT_EQ(mesh->get_vertexCount(), vertices);
            EXPECT_EQ(mesh->get_triangles()->GetLength(), c.quads * 6);
            EXPECT_FALSE(log.Contains(std::string(Game::SpriteStrings::kTextSpriteTooManyVertices)))
                << log.Console();
        }
        else
        {
            EXPECT_EQ(mesh->get_vertexCount(), 0) << c.quads;
            EXPECT_EQ(mesh->get_triangles()->GetLength(), 0) << c.quads;
            EXPECT_TRUE(log.Contains(std::string(Game::SpriteStrings::kTextSpriteTooManyVertices) +
                                     std::to_string(vertices)))
                << log.Console();
        }
        // The lists are emptied after a refusal too. If they were not, the next row's quads would
        // come on top of these and its count would be wrong.
        EXPECT_EQ(sprite->vertexList->count, 0);
    }
}

// Lists that are not whole quads with as many texture coordinates and colours are not uploaded.
TEST_F(TextSpriteSceneTest, BrokenListsAreNotUploaded)
{
    Ref<MeshTextSprite> sprite = MakeText("");
    RunFrame();
    TextSpriteAddQuad(*sprite, 0, 0, 1, 1);
    sprite->FillAndUpload(nullptr);
    Ref<VelmoEngine::Mesh> mesh = MeshOf(*sprite);
    ASSERT_EQ(mesh->get_vertexCount(), 4);
    struct Case
    {
        const char* name;
        int vertices, uvs, colors;
    };
    // The first row has lists of equal length, but 6 is not a multiple of 4. The other two have
    // two whole quads with one list too short, so each row breaks a different condition.
    const Case cases[] = {{"six vertices", 6, 6, 6}, {"fewer uvs", 8, 7, 8}, {"fewer colours", 8, 8, 4}};
    for (const Case& c : cases)
    {
        for (int i = 0; i < c.vertices; ++i)
            sprite->vertexList->Add(Vector3(static_cast<float>(i), 0, 0));
        for (int i = 0; i < c.uvs; ++i)
            sprite->uvList->Add(Vector2());
        for (int i = 0; i < c.colors; ++i)
            sprite->colorList->Add(Color());
        // Unlike a text with too many vertices, which clears the mesh, refused lists leave the
        // earlier quad in place, hence the 4 vertices below.
        EXPECT_FALSE(sprite->UploadBuffers(sprite->vertexList, nullptr, nullptr, sprite->uvList, sprite->colorList))
            << c.name;
        EXPECT_EQ(mesh->get_vertexCount(), 4) << c.name;
        // UploadBuffers is called without FillAndUpload around it, so the lists are cleared by
        // hand to let the next row start from zero.
        sprite->vertexList->Clear();
        sprite->uvList->Clear();
        sprite->colorList->Clear();
    }
}

// Nothing to draw with a font set: the mesh shows nothing rather than the previous text.
TEST_F(TextSpriteSceneTest, NothingToDrawClearsTheMesh)
{
    Ref<MeshTextSprite> sprite = MakeText("");
    RunFrame();
    TextSpriteAddQuad(*sprite, 0, 0, 1, 1);
    sprite->FillAndUpload(nullptr);
    Ref<VelmoEngine::Mesh> mesh = MeshOf(*sprite);
    ASSERT_EQ(mesh->get_vertexCount(), 4);
    // The space has an advance but no area, so the layout runs and yields no quad. This is a real
    // rebuild with an empty result, not one that is skipped.
    sprite->set_Text(TextSpriteText(" "));
    RunFrame();
    EXPECT_EQ(mesh->get_vertexCount(), 0);
}

TEST_F(TextSpriteSceneTest, IndicesFollowTheFont)
{
    Ref<MeshTextSprite> sprite = MakeText("");
    // Eight vertices are two quads; the second one's indices are the first one's plus 4. The
    // arrays are set directly because BuildTriangles works from their length.
    sprite->vertices = managed::Array<Vector3>::Create(8);
    sprite->uvs = managed::Array<Vector2>::Create(8);
    sprite->BuildTriangles();
    EXPECT_EQ(std::vector<int32_t>(sprite->triangles->begin(), sprite->triangles->end()),
              (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    // Without a font the first triangle of each quad is 0, 3, 1 instead of 0, 1, 2. Removing the
    // font therefore changes the index order, not just the look.
    sprite->set_Font(nullptr);
    sprite->BuildTriangles();
    EXPECT_EQ(std::vector<int32_t>(sprite->triangles->begin(), sprite->triangles->end()),
              (std::vector<int32_t>{0, 3, 1, 2, 3, 0, 4, 7, 5, 6, 7, 4}));
    // Not whole quads: the indices stay.
    sprite->vertices = managed::Array<Vector3>::Create(6);
    sprite->uvs = managed::Array<Vector2>::Create(6);
    sprite->BuildTriangles();
    EXPECT_EQ(sprite->triangles->GetLength(), 12);
}

TEST_F(TextSpriteSceneTest, ComputeSizeIsTheBoxAroundEveryVertex)
{
    Ref<MeshTextSprite> sprite = MakeText("");
    Ref<managed::Array<Vector3>> corners = managed::Array<Vector3>::Create(3);
    (*corners)[0] = Vector3(-2, -1, 0);
    (*corners)[1] = Vector3(4, 3, 1);
    (*corners)[2] = Vector3(0, 0, 0);
    // The extent is taken per axis: x from -2 to 4 gives 6, y from -1 to 3 gives 4, z from 0 to 1
    // gives 1. The third corner lies inside and adds nothing. A null array gives a zero size and
    // does not raise.
    const Vector3 size = sprite->ComputeSize(corners);
    EXPECT_FLOAT_EQ(size.x, 6.0f);
    EXPECT_FLOAT_EQ(size.y, 4.0f);
    EXPECT_FLOAT_EQ(size.z, 1.0f);
    EXPECT_FLOAT_EQ(sprite->ComputeSize(nullptr).x, 0.0f);
}

TEST_F(TextSpriteSceneTest, ScreenLayoutOnlyLogsItsLine)
{
    Ref<MeshTextSprite> sprite = MakeText("AB", Vector3(2, 0, 0));
    LogCapture log;
    sprite->Relayout();
    EXPECT_TRUE(log.Contains(std::string(Game::SpriteStrings::kTextSpriteLayoutNotice))) << log.Console();
    EXPECT_NEAR(sprite->get_transform()->get_position().x, 2.0f, 1e-6f);
    EXPECT_FALSE(sprite->ExtraFlag());
}

TEST_F(TextSpriteSceneTest, MaxAndMinXRaiseForNoVertices)
{
    Ref<MeshTextSprite> sprite = MakeText("");
    Ref<managed::Array<Vector3>> corners = managed::Array<Vector3>::Create(2);
    (*corners)[0] = Vector3(-2, 0, 0);
    (*corners)[1] = Vector3(3, 0, 0);
    EXPECT_FLOAT_EQ(sprite->MaxX(corners), 3.0f);
    EXPECT_FLOAT_EQ(sprite->MinX(corners), -2.0f);
    // There is no fallback value for an empty array, and null raises as well, in contrast to
    // ComputeSize. Callers have to make sure that there is at least one vertex.
    EXPECT_EQ(monotest::RaisedBy([&] { sprite->MaxX(managed::Array<Vector3>::Create(0)); }).first,
              "IndexOutOfRangeException");
    EXPECT_EQ(monotest::RaisedBy([&] { sprite->MinX(nullptr); }).first, "NullReferenceException");
}

// ----- Through the font's layout

// The layout-space quads of a rebuild (the geometry buffer keeps them) and their colours.
struct TextSpriteQuads
{
    std::vector<Vector3> corners;
    std::vector<Color> colors;
};

// Copies the buffer out, so that the result of one rebuild can be compared with the next one after
// the sprite has refilled it. Colours are read by vertex index, so there must be one for each
// vertex.
TextSpriteQuads TextSpriteBuilt(MeshTextSprite& sprite)
{
    TextSpriteQuads out;
    for (int32_t i = 0; i < sprite.geometry->vertices->count; ++i)
    {
        out.corners.push_back((*sprite.geometry->vertices)[i]);
        out.colors.push_back((*sprite.geometry->colors)[i]);
    }
    return out;
}

// A shadow is one copy, an outline four, each offset by one font pixel and in the effect colour (its alpha times
// the text's), drawn before the glyphs, which come last as they are without an effect.
TEST_F(TextSpriteSceneTest, ShadowAndOutlineCopiesComeFirstThenTheGlyphs)
{
    Ref<MeshTextSprite> sprite = MakeText("AB");
    // Half alpha on the text and full alpha on the effect make the product visible: the copies are
    // expected in blue with an alpha of 0.5.
    sprite->set_Color(Color(1, 1, 1, 0.5f));
    sprite->set_EffectColor(Color(0, 0, 1, 1));
    RunFrame();
    const TextSpriteQuads plain = TextSpriteBuilt(*sprite);
    ASSERT_EQ(plain.corners.size(), 8u);
    const float p = 0.1f;  // one font pixel at the character size 10
    struct Case
    {
        Effect effect;
        std::vector<Vector2> offsets;
    };
    // An effect value outside the known ones, here 7, is drawn like a shadow. The order of the
    // outline's offsets is the order in which its copies are expected in the buffer.
    const Case cases[] = {
        {Effect::Shadow, {{p, -p}}},
        {static_cast<Effect>(7), {{p, -p}}},
        {Effect::Outline, {{p, -p}, {-p, p}, {p, p}, {-p, -p}}},
    };
    for (const Case& c : cases)
    {
        sprite->set_EffectStyle(c.effect);
        RunFrame();
        const TextSpriteQuads built = TextSpriteBuilt(*sprite);
        const size_t n = plain.corners.size();
        // Two letters are 8 corners, so a shadow gives 16 and an outline 40. Copy number k begins
        // at 8 * k, and the glyphs themselves begin after the last copy, at 8 for the shadow and
        // 32 for the outline.
        ASSERT_EQ(built.corners.size(), n * (c.offsets.size() + 1)) << static_cast<int>(c.effect);
        for (size_t copy = 0; copy < c.offsets.size(); ++copy)
            for (size_t i = 0; i < n; ++i)
            {
                const Vector3& got = built.corners[copy * n + i];
                EXPECT_NEAR(got.x, plain.corners[i].x + c.offsets[copy].x, 1e-5f) << copy << " " << i;
                EXPECT_NEAR(got.y, plain.corners[i].y + c.offsets[copy].y, 1e-5f) << copy << " " << i;
                EXPECT_FALSE(Color::op_Inequality(built.colors[copy * n + i], Color(0, 0, 1, 0.5f))) << copy;
            }
        for (size_t i = 0; i < n; ++i)
        {
            const size_t at = c.offsets.size() * n + i;
            EXPECT_NEAR(built.corners[at].x, plain.corners[i].x, 1e-6f) << i;
            EXPECT_NEAR(built.corners[at].y, plain.corners[i].y, 1e-6f) << i;
            EXPECT_FALSE(Color::op_Inequality(built.colors[at], plain.colors[i])) << i;
        }
        EXPECT_EQ(MeshOf(*sprite)->get_vertexCount(), static_cast<int32_t>(built.corners.size()));
    }
    // A zero scale draws no effect.
    sprite->get_transform()->set_localScale(Vector3(0, 1, 1));
    sprite->MarkAsChanged();
    RunFrame();
    // The sprite still has the outline of the last row, so the count of 8 instead of 40 comes from
    // the zero scale alone.
    EXPECT_EQ(TextSpriteBuilt(*sprite).corners.size(), plain.corners.size());
}

// A centred text's box sits on the object's origin; a right-aligned one keeps its right edge at the recorded world
// x whatever its length; the collider takes the box's size.
TEST_F(TextSpriteSceneTest, LaidOutTextIsCentredOrKeepsItsRightEdge)
{
    for (const char* text : {"A", "ABCD", "ABCDEFGHIJ"})
    {
        Ref<MeshTextSprite> centred = MakeText(text, Vector3(2, 1, 0));
        Ref<MeshTextSprite> right = MakeText(text, Vector3(2, 1, 0));
        right->alignment = LineAlignment::Right;
        right->rightEdgeX = 3.0f;
        RunFrame();
        const VelmoEngine::Bounds box = MeshOf(*centred)->get_bounds();
        EXPECT_NEAR(box.center.x, 0.0f, 1e-5f) << text;
        EXPECT_NEAR(box.center.y, 0.0f, 1e-5f) << text;
        EXPECT_GT(box.extents.x, 0.0f) << text;
        EXPECT_NEAR(centred->get_transform()->get_position().x, 2.0f, 1e-5f) << text;
        const Vector3 size = centred->get_gameObject()->GetComponent<VelmoEngine::BoxCollider>()->get_size();
        // The box gives half sizes, the collider full ones, hence the factor 2.
        EXPECT_NEAR(size.x, 2 * box.extents.x, 1e-5f) << text;
        EXPECT_NEAR(size.y, 2 * box.extents.y, 1e-5f) << text;

        const VelmoEngine::Bounds rightBox = MeshOf(*right)->get_bounds();
        // The mesh is in the object's own space. The object is neither scaled nor turned, so
        // adding its position to the box's right side gives the world x directly.
        const float edge = right->get_transform()->get_position().x + rightBox.center.x + rightBox.extents.x;
        EXPECT_NEAR(edge, 3.0f, 1e-4f) << text;
    }
}

TEST_F(TextSpriteSceneTest, OnlyTheFirstLineWithoutMultiLineOrInPasswordMode)
{
    Ref<MeshTextSprite> sprite = MakeText("AB\nCD");
    RunFrame();
    EXPECT_EQ(TextSpriteUtf8(sprite->get_ProcessedText()), "AB\nCD");
    sprite->set_MultiLine(false);
    EXPECT_EQ(TextSpriteUtf8(sprite->get_ProcessedText()), "AB");
    // The first line is cut off before masking, so two stars remain for "AB" and not five for the
    // whole text.
    sprite->set_Password(true);
    EXPECT_EQ(TextSpriteUtf8(sprite->get_ProcessedText()), "**");
}

// The wrapping width is the line width over the object's x scale.
TEST_F(TextSpriteSceneTest, WrapsAtTheLineWidthOverTheScale)
{
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += i == 0 ? "ABCD" : " ABCD";  // 1990 font pixels
    Ref<MeshTextSprite> sprite = MakeText(words.c_str());
    RunFrame();
    sprite->set_LineWidth(300);  // 3000 font pixels at the character size 10
    EXPECT_EQ(TextSpriteUtf8(sprite->get_ProcessedText()).find('\n'), std::string::npos);
    sprite->get_transform()->set_localScale(Vector3(2, 2, 1));  // 1500
    sprite->MarkAsChanged();
    const std::string wrapped = TextSpriteUtf8(sprite->get_ProcessedText());
    ASSERT_NE(wrapped.find('\n'), std::string::npos) << wrapped;
    // 1500 font pixels over an advance of 10 leave room for at most 150 characters, so the first
    // break can't come later. The 199 characters then need two lines, which gives the height of 20
    // below.
    EXPECT_LE(wrapped.find('\n'), 150u);
    EXPECT_GE(sprite->get_PrintedSize().x, 150.0f);
    EXPECT_FLOAT_EQ(sprite->get_PrintedSize().y, 20.0f);  // two lines of the font's line height
}

// The localisation's resources: its settings and one section file, served by Resources.Load.
std::map<std::string, Ref<managed::Object>>& TextSpriteResources()
{
    // The map keeps its objects alive beyond a test, so a test that fills it has to clear it
    // again.
    static std::map<std::string, Ref<managed::Object>> s_Resources;
    return s_Resources;
}
Ref<managed::Object> TextSpriteLoad(const managed::String* path, managed::Object*)
{
    // A null path is looked up as an empty one, and an unknown path gives null, which is how a
    // missing resource is reported. The requested type is not looked at.
    const auto found = TextSpriteResources().find(path != nullptr ? path->ToUtf8() : std::string());
    return found != TextSpriteResources().end() ? found->second : nullptr;
}

TEST_F(TextSpriteSceneTest, LocalizedEntryGivesTextScaleAndWidth)
{
    namespace GS = Game::GameStrings;
    const Ref<Game::LocalizationSettings> settings =
        VelmoEngine::ScriptableObject::CreateInstance<Game::LocalizationSettings>();
    ASSERT_TRUE(settings);
    KeepForTearDown(settings->GetInstanceID());
    settings->sectionNames = Game::LocalizationSettings::NameArray::Create(1);
    (*settings->sectionNames)[0] = TextSpriteText("menu");
    settings->defaultLanguage = TextSpriteText("EN");
    ::TextAsset* file = static_cast<::TextAsset*>(ProduceObject(::TextAsset::kClassID, 0, kMemBaseObject, 0));
    // The value attribute carries two numbers joined by a dash, which come out below as a
    // character scale of 40, that is 0.04, and a line width of 40. The element's content is the
    // text to show.
    file->SetScript(EngineString("<texts><entry key=\"size\" value=\"40-40\">40</entry></texts>"));
    KeepForTearDown(file->GetInstanceID());
    const std::string root(GS::kLangRoot);
    TextSpriteResources()[root + std::string(GS::kLangSettingsName)] = settings;
    TextSpriteResources()[root + "EN" + std::string(GS::kLangSeparator) + "menu"] =
        Ref<managed::Object>(GetOrCreateScriptingObject(file));
    VelmoEngine::EngineCall::RegisterEngineCall(VelmoEngine::EngineCall::Resources_Load, &TextSpriteLoad);
    // Done after the loader and its resources are in place, so that the language data is read anew
    // from them and not kept from an earlier use.
    Game::Language::ResetForTests();
    // The chosen language is stored as a preference.
    MemoryPreferenceStore preferences;
    // Undoes the global changes even when an assertion leaves the test early. It is declared after
    // the preference store and so is destroyed before it, which puts the previous store back while
    // this one still exists.
    struct Restore
    {
        PreferenceStore* previous;
        ~Restore()
        {
            Game::Language::ResetForTests();
            TextSpriteResources().clear();
            RegisterScriptBindings();
            SetPreferenceStore(previous);
        }
    } restore{GetPreferenceStore()};
    SetPreferenceStore(&preferences);

    Ref<MeshTextSprite> sprite = MakeText("AB");
    RunFrame();
    sprite->SetLocalizedText(TextSpriteText("size"), TextSpriteText("menu"));
    EXPECT_EQ(TextSpriteUtf8(sprite->text), "40");
    EXPECT_FLOAT_EQ(sprite->glyphScale.x, 0.04f);
    EXPECT_EQ(sprite->lineWidth, 40);
    LogCapture log;
    // An unknown key is shown between two markers, which makes the gap visible on screen. The line
    // width of 40 from the entry before does not carry over: it goes back to 0.
    sprite->SetLocalizedText(TextSpriteText("missing"), TextSpriteText("menu"));
    EXPECT_EQ(TextSpriteUtf8(sprite->text), std::string(GS::kLangMarker) + "missing" + std::string(GS::kLangMarker));
    EXPECT_EQ(sprite->lineWidth, 0);
}

// The double buffer hands out its two meshes in turn, made when missing and cleared for another vertex count or
// when a rebuild is already asked for.
TEST_F(TextSpriteSceneTest, NextMeshAlternatesItsTwoMeshes)
{
    Ref<MeshTextSprite> sprite = MakeText("");
    // The flag goes both ways. Coming in true it asks for a cleared mesh, and going out true it
    // tells the caller that the mesh is empty and must be filled completely.
    bool rebuild = false;
    Ref<VelmoEngine::Mesh> first = sprite->NextMesh(rebuild, 4);
    EXPECT_TRUE(rebuild);
    EXPECT_EQ(first.Get(), sprite->meshB.Get());
    EXPECT_EQ(first->get_hideFlags(), VelmoEngine::HideFlags::DontSave);
    rebuild = false;
    Ref<VelmoEngine::Mesh> second = sprite->NextMesh(rebuild, 4);
    EXPECT_TRUE(rebuild);
    EXPECT_EQ(second.Get(), sprite->meshA.Get());
    struct Case
    {
        int32_t count;
        bool asked;
        bool rebuilds;
    };
    first->set_vertices(managed::Array<Vector3>::Create(4));
    for (const Case c : {Case{4, false, false}, Case{8, false, true}, Case{0, true, true}})
    {
        // Filled again for each row, because a row that asks for a rebuild empties the mesh. With
        // 4 vertices in it, a count of 4 keeps them, a count of 8 clears them, and the last row
        // clears them because the rebuild was already asked for.
        first->set_vertices(managed::Array<Vector3>::Create(4));
        sprite->useMeshA = true;  // the next call takes meshB, the first one
        rebuild = c.asked;
        EXPECT_EQ(sprite->NextMesh(rebuild, c.count).Get(), first.Get());
        EXPECT_EQ(rebuild, c.rebuilds) << c.count;
        EXPECT_EQ(first->get_vertexCount(), c.rebuilds ? 0 : 4) << c.count;
    }
    // The two meshes belong to no object in the list, so they are handed over separately to go
    // with the scene.
    KeepForTearDown(first->GetInstanceID());
    KeepForTearDown(second->GetInstanceID());
}

TEST_F(TextSpriteSceneTest, AlignToPointScalesTheDesignX)
{
    Ref<MeshTextSprite> sprite = MakeText("", Vector3(0, 0, 0));
    sprite->designPosition = Vector3(4, 1, 2);
    sprite->vertices = managed::Array<Vector3>::Create(1);
    (*sprite->vertices)[0] = Vector3(0, -1, 0);
    sprite->AlignToPoint(Vector3(0, 2, 0), 3.0f, 2.0f);
    const Vector3 placed = sprite->get_transform()->get_position();
    EXPECT_FLOAT_EQ(placed.x, 6.0f);
    EXPECT_FLOAT_EQ(placed.y, 4.0f);
    // The depth is the design position's 2 and not the point's 0.
    EXPECT_FLOAT_EQ(placed.z, 2.0f);
    sprite->vertices = nullptr;
    EXPECT_EQ(monotest::RaisedBy([&] { sprite->AlignToPoint(Vector3(), 1, 1); }).first, "NullReferenceException");
}

// A changed font property rebuilds, in the next frame, the enabled text sprites on active objects that use it.
TEST_F(TextSpriteSceneTest, ChangedFontRebuildsItsEnabledSprites)
{
    Ref<MeshTextSprite> shown = MakeText("AB");
    // The member moves on to the next text, so each counter is copied right after its text is
    // made.
    Ref<TextFilledCounter> shownFills = m_Counter;
    Ref<MeshTextSprite> disabled = MakeText("AB");
    Ref<TextFilledCounter> disabledFills = m_Counter;
    RunFrame();
    ASSERT_EQ(shownFills->fills, 1);
    ASSERT_EQ(disabledFills->fills, 1);
    // Disabled before the font changes: the font reaches just the sprites that are enabled, so
    // this one's count stays at 1.
    disabled->set_enabled(false);
    m_Font->set_spacingX(2);
    RunFrame();
    EXPECT_EQ(shownFills->fills, 2);
    EXPECT_EQ(disabledFills->fills, 1);
    // The same value again changes nothing.
    m_Font->set_spacingX(2);
    RunFrame();
    EXPECT_EQ(shownFills->fills, 2);
}

// With normals asked for, every vertex gets the quads' one normal and tangent.
TEST_F(TextSpriteSceneTest, GeneratedNormalsAndTangentsReachTheMesh)
{
    Ref<MeshTextSprite> sprite = MakeText("ABC");
    sprite->generateNormals = true;
    RunFrame();
    Ref<VelmoEngine::Mesh> mesh = MeshOf(*sprite);
    const int32_t count = mesh->get_vertexCount();
    ASSERT_EQ(count, 12);
    Ref<managed::Array<Vector3>> normals = mesh->get_normals();
    Ref<managed::Array<VelmoEngine::Vector4>> tangents = mesh->get_tangents();
    ASSERT_EQ(normals->GetLength(), count);
    ASSERT_EQ(tangents->GetLength(), count);
    // Index 5 lies in the second quad, so this also shows that the values are repeated beyond the
    // first four vertices.
    EXPECT_NEAR((*normals)[5].z, -1.0f, 1e-6f);
    EXPECT_NEAR((*tangents)[5].x, 1.0f, 1e-6f);
    EXPECT_NEAR((*tangents)[5].w, -1.0f, 1e-6f);
    // Without them the next rebuild leaves the mesh no tangents.
    sprite->generateNormals = false;
    // The field is written directly and has no setter that would notice the change, so the rebuild
    // is asked for by hand.
    sprite->MarkAsChanged();
    RunFrame();
    EXPECT_EQ(mesh->get_tangents()->GetLength(), 0);
}

// Start-up settles what depends on the font: the defaults take the stored values, and an older float line width
// becomes the line width (rounded half to even) and is cleared.
TEST_F(TextSpriteSceneTest, StartUpSettlesTheDefaults)
{
    struct Case
    {
        float legacy;
        int32_t lineWidth;
        int32_t expected;
    };
    // 2.5 lies halfway and goes to the even 2, while 120.6 goes to 121. Zero and negative old
    // widths do not count as set: the line width of 7 stays and the old field is left as it was.
    for (const Case c : {Case{2.5f, 7, 2}, Case{120.6f, 7, 121}, Case{0.0f, 7, 7}, Case{-3.0f, 7, 7}})
    {
        Ref<MeshTextSprite> sprite = MakeText("AB");
        sprite->legacyLineWidth = c.legacy;
        sprite->lineWidth = c.lineWidth;
        // Values that are already there win over the font's. The 0.2 and 12 would become 0.1 and
        // 10 if start-up took them from the font regardless.
        sprite->glyphScale = Vector2(0.2f, 0.2f);
        sprite->lineHeight = 12;
        RunFrame();
        EXPECT_EQ(sprite->lineWidth, c.expected) << c.legacy;
        EXPECT_EQ(sprite->legacyLineWidth, c.legacy > 0 ? 0.0f : c.legacy) << c.legacy;
        // Taken before the upgrade.
        EXPECT_EQ(sprite->defaultLineWidth, c.lineWidth) << c.legacy;
        EXPECT_FLOAT_EQ(sprite->baseGlyphScale.x, 0.2f);
        EXPECT_EQ(sprite->lineHeight, 12);
        EXPECT_EQ(sprite->defaultLineHeight, 12);
    }
}

// A destroyed font counts as none: the text is not rebuilt and nothing raises.
TEST_F(TextSpriteSceneTest, DestroyedFontCountsAsNone)
{
    Ref<MeshTextSprite> sprite = MakeText("AB");
    RunFrame();
    ASSERT_EQ(Fills(), 1);
    // m_Font still refers to the managed object, but its native side is gone. The sprite has to
    // treat such a reference like null, or the frame below would raise.
    VelmoEngine::Object::DestroyImmediate(m_Font->get_gameObject());
    LogCapture log;
    sprite->set_Text(TextSpriteText("CD"));
    RunFrame();
    EXPECT_EQ(Fills(), 1);
    EXPECT_EQ(sprite->get_PrintedSize().x, 1.0f);
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
    // Writing the destroyed font again is no change.
    sprite->set_Font(m_Font);
    RunFrame();
    EXPECT_EQ(Fills(), 1);
}

// On a high-end device the start-up shows the font's high-quality page on the sprite's own material, and the
// update keeps it until the font's page changes; an older device without a page of the plain name shows the font's.
TEST_F(TextSpriteSceneTest, HighQualityPageStaysUntilTheFontChangesItsPage)
{
    ResourceManager* resources = GetResourceManagerPtr();
    const bool madeHere = resources == nullptr;
    // A headless run may have no resource manager. One made here is removed again at the end,
    // while one that was already there is used and left in place.
    if (madeHere)
    {
        resources = CreateObjectFromCode<ResourceManager>();
        ASSERT_NE(resources, nullptr);
        SetManagerPtrInContext(kResourceManagerSlot, resources);
    }
    ScriptBindingHooks* previousHooks = &GetScriptBindingHooks();
    InstallPlayerScriptBindingHooks();
    struct Restore
    {
        ResourceManager* resources;
        ScriptBindingHooks* hooks;
        ~Restore()
        {
            TextSpriteGenerationValue() = 2;
            SetScriptBindingHooks(hooks);
            // The slot is emptied before the object is destroyed, so that at no moment it points
            // to a destroyed manager.
            if (resources != nullptr)
            {
                SetManagerPtrInContext(kResourceManagerSlot, nullptr);
                DestroyObjectChecked(resources);
            }
        }
    } restore{madeHere ? resources : nullptr, previousHooks};
    // A name no other test's resource has (the table may be shared).
    Ref<VelmoEngine::Texture2D> high = VelmoEngine::Texture2D::Create(4, 4);
    KeepForTearDown(high->GetInstanceID());
    high->set_name(TextSpriteText("TextSpritePage@2x"));
    // The key is in lower case, while the font names its texture in mixed case and without the
    // suffix. The high-end device is therefore expected to add the suffix and to find the entry
    // whatever the case.
    resources->AddResource("fonts/textspritepage@2x", PPtr<Object>(static_cast<::Object*>(high->m_CachedPtr)));
    m_Font->textureName = TextSpriteText("Fonts/TextSpritePage");

    LogCapture log;
    // Set before the text is made, as start-up reads the generation when it picks the page.
    TextSpriteGenerationValue() = 0;
    Ref<MeshTextSprite> sprite = MakeText("AB");
    RunFrame();
    // The first frame picks the page at start-up; the second shows that a plain update does not
    // put the font's page back.
    RunFrame();
    Ref<VelmoEngine::Renderer> renderer = sprite->get_gameObject()->GetComponent<VelmoEngine::Renderer>();
    EXPECT_EQ(renderer->get_material()->get_mainTexture().Get(), static_cast<VelmoEngine::Texture*>(high.Get()));
    EXPECT_EQ(sprite->texture.Get(), static_cast<VelmoEngine::Texture*>(high.Get()));
    // The shared material still has the font's page. The sprite changed a material of its own, so
    // other texts with this font are not affected.
    EXPECT_EQ(m_Material->get_mainTexture().Get(), static_cast<VelmoEngine::Texture*>(m_Page.Get()));

    // The font's page changes: the sprite follows it.
    Ref<VelmoEngine::Texture2D> other = VelmoEngine::Texture2D::Create(4, 4);
    KeepForTearDown(other->GetInstanceID());
    m_Material->set_mainTexture(other);
    RunFrame();
    EXPECT_EQ(sprite->texture.Get(), static_cast<VelmoEngine::Texture*>(other.Get()));
    EXPECT_EQ(renderer->get_material()->get_mainTexture().Get(), static_cast<VelmoEngine::Texture*>(other.Get()));

    // An older device asks for the plain name, which is missing: the font's page.
    TextSpriteGenerationValue() = 2;
    Ref<MeshTextSprite> older = MakeText("AB");
    RunFrame();
    EXPECT_EQ(older->texture.Get(), static_cast<VelmoEngine::Texture*>(other.Get()));
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

// Colour codes reach the layout only with encoding on; off, their characters are laid out as text.
TEST_F(TextSpriteSceneTest, ColourCodesFollowTheEncodingSetting)
{
    Ref<MeshTextSprite> sprite = MakeText("[FF0000]A[-]B");
    RunFrame();
    TextSpriteQuads built = TextSpriteBuilt(*sprite);
    // The codes give no glyphs, so two letters remain, 8 corners. Corner 0 belongs to the A in red
    // and corner 4 to the B, where the closing code has brought the text's own colour back.
    ASSERT_EQ(built.corners.size(), 8u);
    EXPECT_FALSE(Color::op_Inequality(built.colors[0], Color(1, 0, 0, 1)));
    EXPECT_FALSE(Color::op_Inequality(built.colors[4], Color(1, 1, 1, 1)));
    sprite->set_SupportEncoding(false);
    RunFrame();
    built = TextSpriteBuilt(*sprite);
    // F, F, A, B of the font's glyphs (digits and brackets it lacks), all in the text's colour.
    EXPECT_EQ(built.corners.size(), 16u);
    EXPECT_FALSE(Color::op_Inequality(built.colors[0], Color(1, 1, 1, 1)));
}

} // namespace
