// The localised components on the real engine: a text mesh filled from its key at start, textures swapped for
// the current language's counterpart (by the texture's name, exact target types only, again after each load), the
// language helper's choice, and the language test panel's handling of a change.
#include "Game/Tests/LanguageTestSupport.h"

#include "Game/Core/LanguageTestPanel.h"
#include "Game/Core/LocalizedComponents.h"

#include "ScriptApi/GUI/GUISkin.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/GUI/GUITexture.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/SkinnedMeshRenderer.h"
#include "ScriptApi/Rendering/Text.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Runtime/Fonts/TextMesh.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/TextMeshLayout.h"
#include "Runtime/IMGUI/Tests/StaticTestFont.h"
#include "Runtime/IMGUI/GUISkinSlots.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/InputEvent.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <string>
#include <vector>

namespace localized_components_tests {

using Game::Language;
using Game::LanguageCode;
using Game::LocalizedAsset;
using managed::Ref;
using VelmoEngine::IsSome;
namespace GS = Game::GameStrings;
namespace ve = VelmoEngine;

// Declares _MainTex, the property behind a material's main texture. One empty pass is enough to
// make it a valid shader.
const char* const kTextureShader =
    "Shader \"Test/Localized\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} } SubShader { Pass { } } }";

// Ships two languages, EN and DE, with one sheet and one key, so a text or texture shows at once
// which language it came from. Objects made outside the scene are kept in a list and destroyed by
// the fixture.
class LocalizedComponentsTest : public Game::Tests::LanguageTest
{
protected:
    void SetUp() override
    {
        LanguageTest::SetUp();
        InstallSettings({"Main"});
        InstallSection("EN", "Main", Game::Tests::EntriesXml({{"title", "Towers"}}));
        InstallSection("DE", "Main", Game::Tests::EntriesXml({{"title", "Türme"}}));
    }
    void TearDown() override
    {
        // The objects go while the base fixture is still up. IsSome skips those already destroyed,
        // for example by an unload of unused assets.
        for (const Ref<ve::Object>& made : m_Made)
            if (IsSome(made))
                ve::Object::DestroyImmediate(made);
        m_Made.clear();
        LanguageTest::TearDown();
        // The shader goes last, since the materials in the list were created from it and refer to
        // it until they are destroyed.
        if (m_Shader != nullptr)
            DeleteObject(m_Shader);
        m_Shader = nullptr;
    }

    Ref<ve::Texture2D> MakeTexture(const std::string& name)
    {
        Ref<ve::Texture2D> texture = ve::Texture2D::Create(2, 2);
        texture->set_name(Str(name));
        // A texture belongs to no scene object, so nothing else would destroy it; the list does so
        // in TearDown.
        m_Made.push_back(texture);
        return texture;
    }
    // A material of a shader with a main texture, so that it keeps what is written to it.
    Ref<ve::Material> MakeMaterial(const Ref<ve::Texture>& texture)
    {
        if (m_Shader == nullptr)
        {
            // Made on first use and shared by the test's materials, so tests that need no material
            // create no shader.
            m_Shader = static_cast<::Shader*>(ProduceObject(::Shader::kClassID, 0, kMemShader, 0));
            m_Shader->SetScript(EngineString(kTextureShader));
        }
        ::Material* native = ::Material::CreateForShader(m_Shader, 0);
        Ref<ve::Material> material = managed::New<ve::Material>();
        // Joins the managed material to the native one. This must come before the main texture is
        // set, because the setter works on the native object.
        BindScriptingObject(material.Get(), native);
        material->set_mainTexture(texture);
        m_Made.push_back(material);
        return material;
    }
    // The language's counterpart of a texture named name, itself named name.
    Ref<ve::Texture2D> ShipCounterpart(const std::string& language, const std::string& name)
    {
        Ref<ve::Texture2D> texture = MakeTexture(name);
        // The path is root, language, separator and texture name. The counterpart keeps the name
        // of the original, so the next switch can find the following language's texture from the
        // one now in place.
        SetResource(std::string(GS::kLangAssetsRoot) + language + std::string(GS::kLangAssetSeparator) + name, texture);
        return texture;
    }
    static std::string MeshText(const Ref<ve::TextMesh>& mesh)
    {
        // Reads the native component and not the managed property, so the test sees the text the
        // mesh will really draw. A destroyed mesh gives a text that matches no expected value, and
        // the check fails with a readable message.
        const auto* native = static_cast<const ::TextMesh*>(GetCachedPtrFromScriptingObject(mesh.Get()));
        return native != nullptr ? std::string(native->GetText().c_str()) : std::string("<gone>");
    }

    std::vector<Ref<ve::Object>> m_Made;
    ::Shader* m_Shader = nullptr;
};

// ---- LocalizedTextMesh ----

TEST_F(LocalizedComponentsTest, ATextMeshTakesItsKeysTextWhenItStarts)
{
    const Ref<ve::GameObject> go = MakeGameObject("Title");
    const Ref<ve::TextMesh> mesh = Add<ve::TextMesh>(go);
    mesh->set_text(Str("scene text"));
    const Ref<Game::LocalizedTextMesh> localized = Add<Game::LocalizedTextMesh>(go);
    // The key is set after the component was added, which works because it is read at the start,
    // in the first step.
    localized->key = Str("title");
    EXPECT_EQ(MeshText(mesh), "scene text") << "not before its start";
    Step();
    EXPECT_EQ(MeshText(mesh), "Towers");
    EXPECT_EQ(Errors("LocalizedTextMesh"), 0u);

    // Once only: a later switch leaves it.
    ASSERT_TRUE(Language::SwitchLanguage(LanguageCode::DE));
    Step();
    EXPECT_EQ(MeshText(mesh), "Towers");
    // Apply looks the key up in the language current at the call, so it fetches the German text
    // that the switch alone did not bring.
    localized->Apply(Str("title"));
    EXPECT_EQ(MeshText(mesh), "Türme");
}

TEST_F(LocalizedComponentsTest, ATextMeshWithoutKeyOrWithoutMeshLogsAnErrorNamingItsObject)
{
    const Ref<ve::GameObject> keyless = MakeGameObject("Keyless");
    const Ref<ve::TextMesh> mesh = Add<ve::TextMesh>(keyless);
    mesh->set_text(Str("scene text"));
    // This object has a mesh but no key and the next one a key but no mesh, so each error has
    // exactly one cause. The total of two at the end shows that neither object logs both.
    Add<Game::LocalizedTextMesh>(keyless);
    const Ref<Game::LocalizedTextMesh> meshless = Add<Game::LocalizedTextMesh>(MakeGameObject("Meshless"));
    meshless->key = Str("title");
    Step();
    EXPECT_EQ(MeshText(mesh), "scene text");
    EXPECT_EQ(Errors(std::string(GS::kLocTextNoKey) + "Keyless"), 1u);
    EXPECT_EQ(Errors(std::string(GS::kLocTextNoMesh) + "Meshless"), 1u);
    EXPECT_EQ(Errors("LocalizedTextMesh"), 2u);
}

// ---- LocalizedAsset ----

TEST_F(LocalizedComponentsTest, EachKindOfTargetTakesTheCounterpartOfItsTextureByName)
{
    // The targets begin with textures of their own that are also named Logo. Comparing pointers
    // therefore shows a real swap, which comparing names could not.
    const Ref<ve::Texture2D> english = ShipCounterpart("EN", "Logo");
    const Ref<ve::Texture2D> german = ShipCounterpart("DE", "Logo");

    const Ref<ve::Material> material = MakeMaterial(MakeTexture("Logo"));
    const Ref<ve::GameObject> screen = MakeGameObject("Screen");
    const Ref<ve::GUITexture> element = Add<ve::GUITexture>(screen);
    element->set_texture(MakeTexture("Logo"));
    const Ref<ve::GameObject> board = MakeGameObject("Board");
    const Ref<ve::MeshRenderer> renderer = Add<ve::MeshRenderer>(board);
    renderer->set_material(MakeMaterial(MakeTexture("Logo")));

    // Asks the target again on each call, so the check sees the texture in place now, including
    // one on a material the renderer may have replaced.
    const auto texture = [&](const char* which) -> Ref<ve::Texture> {
        if (std::string(which) == "material")
            return material->get_mainTexture();
        if (std::string(which) == "element")
            return element->get_texture();
        return renderer->get_material()->get_mainTexture();
    };
    const std::vector<Ref<ve::Object>> targets = {material, element, renderer};
    for (const Ref<ve::Object>& target : targets)
        Add<LocalizedAsset>(MakeGameObject("Localized"))->target = target;
    // Runs the start of the three components, which does the first swap, to English.
    Step();
    for (const char* which : {"material", "element", "renderer"})
        EXPECT_EQ(texture(which).Get(), english.Get()) << which << " at start";

    // Every load refreshes them; the counterpart is found by the name the current texture has.
    ASSERT_TRUE(Language::SwitchLanguage(LanguageCode::DE));
    // No step lies between the switch and this check: the targets are refreshed during
    // SwitchLanguage itself, not in a later frame.
    for (const char* which : {"material", "element", "renderer"})
        EXPECT_EQ(texture(which).Get(), german.Get()) << which << " after the switch";
    // Switching to the current language loads it again and refreshes the targets again. The German
    // texture is also named Logo, so it finds itself and stays.
    ASSERT_TRUE(Language::SwitchLanguage(LanguageCode::DE));
    EXPECT_EQ(texture("material").Get(), german.Get()) << "refreshing again is harmless";
    ASSERT_TRUE(Language::SwitchLanguage(LanguageCode::EN));
    EXPECT_EQ(texture("material").Get(), english.Get());
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(LocalizedComponentsTest, OnlyTheThreeExactTypesAreLocalisedAndAMissingCounterpartChangesNothing)
{
    ShipCounterpart("EN", "Logo");
    const Ref<ve::Texture2D> plain = MakeTexture("Plain");
    const Ref<ve::Material> material = MakeMaterial(plain);
    // Called directly, without a component. A texture with no counterpart is an ordinary case: it
    // stays in place and nothing is logged.
    LocalizedAsset::Localize(material);
    EXPECT_EQ(material->get_mainTexture().Get(), plain.Get()) << "no counterpart";
    EXPECT_EQ(log.Count(), 0u);

    struct Row
    {
        const char* what;
        Ref<ve::Object> target;
        std::string error;
    };
    // Also a renderer, but the target's type must match exactly. A type that merely shares the
    // base class with MeshRenderer is refused, and the error ends with its type name.
    const Ref<ve::SkinnedMeshRenderer> skinned = Add<ve::SkinnedMeshRenderer>(MakeGameObject("Skinned"));
    const Row rows[] = {
        {"none", nullptr, std::string(GS::kLocAssetNoTarget)},
        {"a texture", MakeTexture("Logo"), std::string(GS::kLocAssetUnsupported) + "Texture2D"},
        {"another renderer", skinned, std::string(GS::kLocAssetUnsupported) + "SkinnedMeshRenderer"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        log.Clear();
        LocalizedAsset::Localize(row.target);
        // The first count covers all errors and the second the expected text, so together they
        // allow this one error and no other.
        EXPECT_EQ(Errors(), 1u);
        EXPECT_EQ(Errors(row.error), 1u);
    }
}

// ---- LanguageHelper ----

TEST_F(LocalizedComponentsTest, TheHelperAnswersTheCurrentLanguagesValueElseTheFirstWithAWarning)
{
    const Ref<ve::Texture2D> red = MakeTexture("Red");
    const Ref<ve::Texture2D> blue = MakeTexture("Blue");
    const Ref<Game::LanguageHelper> helper = managed::New<Game::LanguageHelper>();
    EXPECT_EQ(helper->GetValue(), nullptr) << "no entries";
    // Null entries and an empty array are handled alike: the answer is null, without a warning.
    helper->entries = Game::LanguageHelper::EntryArray::Create(0);
    EXPECT_EQ(helper->GetValue(), nullptr) << "empty";
    EXPECT_EQ(log.Count(), 0u);

    // Neither entry is English, so the current language has no match and the first entry, red, is
    // the answer.
    helper->entries = Game::LanguageHelper::EntryArray::Create(2);
    (*helper->entries)[0] = Game::LanguageHelperEntry{red, LanguageCode::FR};
    (*helper->entries)[1] = Game::LanguageHelperEntry{blue, LanguageCode::DE};
    ASSERT_EQ(Language::get_CurrentLanguage(), LanguageCode::EN);
    log.Clear();
    EXPECT_EQ(helper->GetValue().Get(), red.Get());
    // Asked a second time because the warning is not held back after the first: two calls give two
    // lines.
    EXPECT_EQ(helper->GetValue().Get(), red.Get());
    EXPECT_EQ(Lines(kLogTypeWarning, GS::kLangHelperNoMatchHead), 2u) << "one warning a call";

    ASSERT_TRUE(Language::SwitchLanguage(LanguageCode::DE));
    log.Clear();
    // Blue is the second entry, so this answer comes from the match and not from the fallback, and
    // no warning is logged.
    EXPECT_EQ(helper->GetValue().Get(), blue.Get());
    EXPECT_EQ(log.Count(), 0u);
}

// ---- The language test panel ----

TEST_F(LocalizedComponentsTest, ThePanelLogsAChangeEvenWithoutTheLanguagesFont)
{
    // The panel is told of changes from the moment it is made; no step is needed before the
    // switch.
    const Ref<Game::LanguageTestPanel> panel = Make<Game::LanguageTestPanel>("LanguagePanel");
    ASSERT_EQ(Language::get_CurrentLanguage(), LanguageCode::EN);
    log.Clear();
    ASSERT_TRUE(Language::SwitchLanguage(Str("DE")));
    EXPECT_EQ(Lines(kLogTypeLog, std::string(GS::kLangPanelChanged) + "DE"), 1u);
    EXPECT_EQ(Lines(kLogTypeLog, GS::kLangPanelFontSet), 0u) << "DE ships no panel font";
    // Without a font there is nothing to hand to the skin, so no change is left waiting for the
    // next GUI pass.
    EXPECT_EQ(panel->pendingFont, nullptr);
}

// The GUI's built-in resources: the game skin, the default font and stand-ins of the GUI's shaders.
class GuiResources final : public BuiltinResourceHooks
{
public:
    // Only the shaders are deleted here, as they were made on request. The skin and the font are
    // borrowed and belong to the test, which destroys them itself.
    ~GuiResources()
    {
        for (::Shader* shader : m_Shaders)
            DeleteObject(shader);
    }
    Object* GetBuiltinResource(int classID, const char* name) override
    {
        const std::string file(name);
        if (file == "GameSkin/GameSkin.guiskin")
            return skin;
        if (classID == kFontClassID && file == "Arial.ttf")
            return font;
        // A find from the end limited to position 0 is a test for a prefix, so each shader whose
        // name begins with Internal-GUI is answered with a minimal one of its own.
        if (classID == kShaderClassID && file.rfind("Internal-GUI", 0) == 0)
        {
            ::Shader* shader = static_cast<::Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
            shader->SetScript(EngineString(("Shader \"Hidden/" + file + "\" { SubShader { Pass { } } }").c_str()));
            m_Shaders.push_back(shader);
            return shader;
        }
        // Null for other names, so the test does not quietly lean on resources it has not set up.
        return nullptr;
    }
    Object* skin = nullptr;
    Font* font = nullptr;

private:
    std::vector<::Shader*> m_Shaders;
};

// A click of the real GUI at (x, y) in GUI pixels (from the top left): down, then up, each with its layout pass.
void Click(float x, float y)
{
    // A button acts on the release, and only if the press before it was on the same button.
    // Sending just one of the two events would do nothing.
    for (int type : {InputEvent::kMouseDown, InputEvent::kMouseUp})
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        event.button = 0;
        event.clickCount = 1;
        GetGUIEventDispatcher().DoGUIEvent(event, true);
    }
}

TEST_F(LocalizedComponentsTest, ThePanelsButtonsSwitchToTheirLanguage)
{
    // Started first: its scan of the shipped languages unloads unused assets, the font below among them.
    ASSERT_EQ(Language::get_CurrentLanguage(), LanguageCode::EN);
    // The fixture starts no GUI: made before the panel, whose enabling registers it.
    const bool madeGui = GetGUIEventDispatcherPtr() == nullptr;
    // Remembers whether the dispatcher was made here, since one that existed before must not be
    // cleaned up by this test.
    if (madeGui)
        InitGUIEventDispatcher();
    // Declared before the skin, the resources and their restorer, so it is destroyed after them
    // and the dispatcher goes last. It also runs when an ASSERT leaves the test early; the panel
    // is then still null, hence the IsSome check.
    struct GuiCleanup
    {
        bool made;
        Ref<Game::LanguageTestPanel> panel;
        ~GuiCleanup()
        {
            // Out of the dispatcher's list before the dispatcher goes.
            if (IsSome(panel))
                panel->set_enabled(false);
            if (made)
                CleanupGUIEventDispatcher();
        }
    } cleanup{madeGui, nullptr};
    const Ref<ve::GUISkin> skin = ve::ScriptableObject::CreateInstance<ve::GUISkin>();
    ASSERT_TRUE(skin);
    // The list keeps the skin for TearDown, after the restorer below has cleared the GUI's
    // references to it.
    m_Made.push_back(skin);
    GuiResources resources;
    // The hooks hand out native objects, so the managed skin is turned into the native one through
    // its instance id.
    resources.skin = ::Object::IDToPointer(skin->GetInstanceID());
    Font* font = CreateObjectFromCode<Font>();
    imguitest::SetMonospaceGlyphs(*font, 'z');
    resources.font = font;
    BuiltinResourceHooks& savedResources = GetBuiltinResourceHooks();
    SetBuiltinResourceHooks(&resources);
    // Drops skins cached under the former hooks; the next GUI pass then asks the hooks again and
    // gets the test's skin.
    ClearBuiltinSkins();
    // Puts the GUI's global state back. It is declared after resources and so runs before it:
    // cached materials are dropped while their shaders still exist.
    struct ResourcesBack
    {
        BuiltinResourceHooks& saved;
        Font* font;
        ~ResourcesBack()
        {
            ClearBuiltinSkins();
            GUIStyle::ResetMaterials();
            GUIStyle::SetDefaultFont(nullptr);
            TextMeshLayout::FlushCache();
            SetBuiltinResourceHooks(&saved);
            // The font is destroyed last, once the skins, the default font and the text layout
            // cache no longer refer to it.
            DestroyObjectChecked(font, true);
        }
    } resourcesBack{savedResources, font};
    TextMeshLayout::FlushCache();
    GUIStyle::ResetMaterials();
    GUIStyle::SetDefaultFont(nullptr);
    Font* germanFont = CreateObjectFromCode<Font>();
    germanFont->SetName("PanelFont");
    imguitest::SetMonospaceGlyphs(*germanFont, 'z');
    // The cast gives null if the wrapper is not of the managed Font type, and the ASSERT below
    // then ends the test before the font is used.
    const Ref<ve::Font> german(dynamic_cast<ve::Font*>(GetOrCreateScriptingObject(germanFont)));
    ASSERT_TRUE(german);
    m_Made.push_back(german);
    // The panel looks for a font under the folder of the new language. With this one in place the
    // switch to DE finds a font, unlike in the test before.
    SetResource(std::string(GS::kLangAssetsRoot) + "DE/" + std::string(GS::kLangPanelFontName), german);

    const Ref<Game::LanguageTestPanel> panel = Make<Game::LanguageTestPanel>("LanguagePanel");
    // Handed to the cleanup at once, so that the panel is disabled before the dispatcher goes,
    // whichever check ends the test.
    cleanup.panel = panel;
    Step();
    InputEvent repaint;
    repaint.type = InputEvent::kRepaint;
    // One drawing pass before any click shows that the panel can be built from the test's skin and
    // font without errors.
    GetGUIEventDispatcher().DoGUIEvent(repaint, false);
    EXPECT_EQ(Errors(), 0u);

    // Down the panel's left edge: the sample texts do nothing, the first button (DE, the lowest shipped) switches.
    const float x = Game::LanguageTestPanel::kLeft + 10.0f;
    float y = Game::LanguageTestPanel::kTop;
    // The layout decides where the buttons lie, so the test searches for them: it clicks every 2
    // pixels downwards and stops at the first change of language. The position y then tells where
    // that button begins.
    for (; y < Game::LanguageTestPanel::kTop + Game::LanguageTestPanel::kHeight; y += 2.0f)
    {
        Click(x, y);
        if (Language::get_CurrentLanguage() != LanguageCode::EN)
            break;
    }
    EXPECT_EQ(Language::get_CurrentLanguage(), LanguageCode::DE) << "no button switched";
    // A switch within the first 20 pixels would mean that a button, and not the sample texts,
    // stands at the top.
    EXPECT_GT(y, Game::LanguageTestPanel::kTop + 20.0f) << "the two texts come first";
    EXPECT_EQ(Lines(kLogTypeLog, std::string(GS::kLangPanelChanged) + "DE"), 1u);
    EXPECT_EQ(Lines(kLogTypeLog, std::string(GS::kLangPanelFontSet) + "PanelFont"), 1u);

    // The German font becomes the skin's at the next pass.
    EXPECT_EQ(panel->pendingFont.Get(), german.Get());
    // The font is not put into the skin during the click that chose it; it waits in pendingFont.
    // The next pass moves it to the skin and clears the field, so it is applied once.
    GetGUIEventDispatcher().DoGUIEvent(repaint, false);
    EXPECT_EQ(panel->pendingFont, nullptr);
    EXPECT_EQ(skin->get_font().Get(), german.Get());
}

} // namespace localized_components_tests
